#include "runner/runner.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "common/timing.h"
#include "disc/disc_reader.h"
#include "runner/config_writer.h"
#include "runner/emulator_paths.h"
#include "runner/flatpak.h"
#include "runner/graphics_look.h"
#include "runner/locator.h"
#include "runner/pcsx2_data.h"
#include "runner/renderer_check.h"

namespace {

constexpr const char* kNotFoundTitle = "Zeltor: Vornhal — Error";
constexpr const char* kStartFailedTitle = "Error de Ejecución";
constexpr const char* kStartFailedText = "Fallo al iniciar el juego Zeltor.";

// Messages with values go through one 512-byte buffer, so a long one is cut
// at 511 bytes; whatever it describes is not.
void log_runner_format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void log_runner_format(const char* format, ...) {
    char message[kLogMessageCapacity];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log_runner_line(message);
}

// The run cannot start: the player is told and the entry ends the program.
int report_start_failure(uint32_t error) {
    log_runner_format("Fallo al iniciar el proceso del juego. Error code: %lu", static_cast<unsigned long>(error));
    host_message_box(HostBoxKind::Error, kStartFailedTitle, kStartFailedText);
    return 2;
}

bool visit_window(HostWindow window, void* context) {
    return find_emulator_window(window, static_cast<WindowSearch*>(context));
}

bool has_emulator_class(HostWindow window) {
    char name[kWindowTitleCapacity];
    host_window_class(window, name, sizeof name);
    for (const char* emulator_class : kEmulatorWindowClasses)
        if (text_equals_ignore_case(name, emulator_class)) return true;
    return false;
}

HostWindow keep_emulator_title(void* context) {
    WindowSearch search = *static_cast<const WindowSearch*>(context);
    return retitle_emulator_window(&search);
}

}  // namespace

bool find_emulator_window(HostWindow window, WindowSearch* search) {
    if (search->by_class ? !has_emulator_class(window) : host_window_process_id(window) != search->process_id)
        return true;
    if (!host_window_visible(window)) return true;
    char title[kWindowTitleCapacity];
    host_window_title(window, title, sizeof title);
    if (!title[0]) return true;
    search->window = window;
    return false;
}

HostWindow retitle_emulator_window(WindowSearch* search) {
    search->window = 0;
    host_enum_windows(visit_window, search);
    if (search->window == 0) return 0;
    // Our own rename comes back as a change too: only a title that is not
    // ours is set again, so the two never chase each other.
    char title[kWindowTitleCapacity];
    host_window_title(search->window, title, sizeof title);
    if (strcmp(title, kGameWindowTitle) != 0) host_set_window_title(search->window, kGameWindowTitle);
    return search->window;
}

int run_game(const LaunchRequest* request) {
    log_runner_line("Preparando ejecucion transparente de Zeltor...");

    char executable[kPathCapacity] = "";
    if (!locate_emulator(executable, sizeof executable)) {
        log_runner_line("Error: No se encontro el motor de renderizado en el equipo.");
        host_message_box(HostBoxKind::Error, kNotFoundTitle, emulator_not_found_text());
        return 2;
    }
    log_runner_format("Motor grafico localizado: %s", executable);
    timing_mark("emulator_located");

    // The launcher's look at the drivers; a start without its answer (Play
    // while it ran, or --no-launcher) waits for that same look, at most until
    // its limit.
    LaunchRequest resolved = *request;
    if (!resolved.renderers.checked) resolved.renderers = machine_renderer_support();
    const RendererChoice renderer =
        choose_renderer(resolved.settings.recomp_backend, resolved.renderers, kRendererPlatform);
    char fallback[kLogMessageCapacity];
    if (renderer_fallback_text(renderer, resolved.renderers, kRendererPlatform, fallback, sizeof fallback))
        log_runner_line(fallback);
    timing_mark("renderer_chosen");

    // The files go where this PCSX2 reads them; with no folder to name, the
    // game still runs with PCSX2's own settings.
    Pcsx2Folders folders;
    if (find_pcsx2_folders(executable, &folders)) write_emulator_config(&resolved, &folders);
    timing_mark("files_written");

    // PCSX2 opens no cue sheets: for one, it is given the data track's file.
    char picked[kPathCapacity];
    if (!emulator_image_path(request->iso_path, picked, sizeof picked)) {
        if (strlen(request->iso_path) >= sizeof picked) return report_start_failure(host_error_path_too_long());
        copy_text(picked, sizeof picked, request->iso_path);
    }
    char image[kPathCapacity];
    memset(image, 0, sizeof image);
    if (!host_full_path(picked, image, sizeof image)) {
        // A relative path that fits still names the image, since the emulator
        // starts in our folder; a cut one would name some other file.
        if (strlen(picked) >= sizeof image) return report_start_failure(host_error_path_too_long());
        copy_text(image, sizeof image, picked);
    }

    bool fullscreen = request->settings.fullscreen != 0;
    // The command line is what the log shows (and what a host that takes one
    // line runs); the argument vector carries the same tokens without any
    // quoting, so no character of a path can add or change an argument.
    char command[kCommandLineCapacity];
    // A window is asked for outright: PCSX2.ini's own full-screen choice
    // would win over the per-game file.
    const char* screen = fullscreen ? "-fullscreen" : "-nofullscreen";
    format_text(command, sizeof command, "\"%s\" -nogui -batch %s -- \"%s\"", executable, screen, image);
    const char* argv[7];
    int argc = 0;
    argv[argc++] = executable;
    argv[argc++] = "-nogui";
    argv[argc++] = "-batch";
    argv[argc++] = screen;
    argv[argc++] = "--";
    argv[argc++] = image;
    argv[argc] = nullptr;

    log_runner_format("Lanzando ejecutable transparente: %s", command);

    HostProcess process = {};
    uint32_t error = 0;
    timing_mark("spawn_called");
    if (!host_start_process(command, argv, &process, &error)) return report_start_failure(error);
    // On Linux the spawn returns once the emulator's program is exec'd.
    timing_mark("emulator_started");

    // The watch ends with the wait, so a later process that gets the same id
    // keeps its own titles.
    WindowSearch search = {process.pid, is_flatpak_export(executable), 0};
    HostWindowWatch watch = {};
    host_start_window_watch(search.by_class ? 0 : process.pid, kRetitlePollMs, keep_emulator_title, &search, &watch);
    log_runner_line("Juego iniciado a pantalla completa con cero interfaces intermedias. Esperando sesion...");
    if (request->emulator_started != nullptr) request->emulator_started();

    uint32_t exit_code = host_wait_process(&process);
    host_stop_window_watch(&watch);
    log_runner_format("Sesion de Zeltor finalizada. Exit code: %lu", static_cast<unsigned long>(exit_code));
    return 1;
}
