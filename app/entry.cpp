/*
 * Turns the command line into a first image path, then runs a small state machine that moves
 * between the launcher, a check of the disc image and the game. One path buffer and one launch
 * request live through the whole loop, so what the launcher leaves in them is what gets checked
 * and then run. A game is started only after its image has passed the check, and a failed check
 * leads back to the launcher. The launcher and the game are reached through the two function
 * pointers in EntryOps.
 */
#include "app/entry.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "common/log.h"
#include "common/text.h"
#include "common/timing.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "settings/settings.h"  // kDiscFile

namespace {

constexpr const char* kWarningTitle = "Zeltor Recomp — Disco Requerido";
// Used as a format string with exactly one argument, the image path, so any rewording must keep
// its single %s.
constexpr const char* kWarningText =
    "No se ha encontrado una imagen de disco valida de Zeltor.\n\nRuta actual: %s\n\n"
    "Por favor, selecciona el archivo 'Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso'\n"
    "en el lanzador o colócalo en el directorio raíz del proyecto.";
constexpr const char* kErrorTitle = "Zeltor Recomp — Error";
constexpr const char* kErrorText =
    "No se pudo inicializar la interfaz grafica de Zeltor Recomp.\n"
    "Asegurate de tener instalados los controladores de tu tarjeta grafica y SDL2.dll.";

// Show leads to Inspect and Inspect to Run; a rejected image, or a game result of 1 or 2, leads
// back to Show.
enum class Step { Show, Inspect, Run };

// The entry's own, narrow reading of disc.cfg: the first line with line ends
// and blanks taken off its end; the launcher applies the fuller rules.
void read_last_image(char* path, size_t cap) {
    FILE* file = host_fopen(kDiscFile, "r");
    // Leaves path untouched, so the caller must pass in a buffer that already holds a string.
    if (!file) return;
    if (fgets(path, static_cast<int>(cap), file)) {
        // Trims from the end only: "game.iso \r\n" becomes "game.iso", while leading blanks stay.
        // A line of nothing but blanks ends up empty, which the caller treats as no saved path.
        size_t len = strlen(path);
        while (len > 0 && (path[len - 1] == '\n' || path[len - 1] == '\r' || path[len - 1] == ' ')) path[--len] = '\0';
    } else {
        path[0] = '\0';
    }
    fclose(file);
}

}  // namespace

int run_entry(int argc, char** argv, const EntryOps& ops) {
    log_line("Iniciando Zeltor: Vornhal (Quillox Native Port)...");

    char image_path[kIsoPathCapacity] = "";
    bool skip_launcher = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--no-launcher") == 0) {
            skip_launcher = true;
        } else if (strcmp(argv[i], "--iso") == 0 && i + 1 < argc) {
            // A repeated --iso overwrites the earlier one, and an --iso with nothing after it is
            // ignored.
            copy_text(image_path, sizeof image_path, argv[++i]);
        }
    }
    // The command line wins over the saved path, and that over the default name. Only the default
    // is tested for existence here; a saved path that no longer exists still wins and is left for
    // Inspect to judge.
    if (!image_path[0]) read_last_image(image_path, sizeof image_path);
    if (!image_path[0] && host_path_exists(kDefaultImageName)) copy_text(image_path, sizeof image_path, kDefaultImageName);

    LaunchRequest request;
    // Zeroed so that Run's log line reads defined settings even when the launcher was skipped.
    memset(&request, 0, sizeof request);
    DiscInfo disc;
    memset(&disc, 0, sizeof disc);
    // Reading the whole boot executable is done now, once for the chosen
    // image, not when the player presses Play.
    kept_disc_identity(image_path, &request.identity);

    Step step = skip_launcher ? Step::Inspect : Step::Show;
    for (;;) {
        switch (step) {
            case Step::Show: {
                log_line("Mostrando pantalla principal de configuracion y launcher...");
                // The path goes in as a writable buffer, so the launcher can replace it. Any
                // result other than 1 or 2 counts as a request to play.
                int result = ops.run_launcher(image_path, sizeof image_path, &request);
                if (result == 1) {
                    log_line("Lanzador cerrado por el usuario (Salir).");
                    return 0;
                }
                if (result == 2) {
                    log_line("Fallo al inicializar lanzador grafico.");
                    host_message_box(HostBoxKind::Error, kErrorTitle, kErrorText);
                    return 1;
                }
                step = Step::Inspect;
                break;
            }
            case Step::Inspect: {
                // Also fills disc, whose title and serial Run logs. On failure the launcher opens
                // even if --no-launcher was given.
                if (!validate_disc_image(image_path, &disc)) {
                    char text[1024];
                    format_text(text, sizeof text, kWarningText, image_path[0] ? image_path : "(ninguna)");
                    host_message_box(HostBoxKind::Warning, kWarningTitle, text);
                    step = Step::Show;
                    break;
                }
                timing_mark("image_validated");
                copy_text(request.iso_path, sizeof request.iso_path, image_path);
                // Asked again because the launcher may have changed the path since the call before
                // the loop.
                kept_disc_identity(image_path, &request.identity);
                timing_mark("identity_kept");
                // A different executable is only logged; the launch goes on. An unknown identity
                // logs nothing, since its crc would mean nothing.
                if (request.identity.known && request.identity.crc != kGameBootCrc) {
                    char line[kLogMessageCapacity];
                    format_text(line, sizeof line,
                                "Ejecutable de otra version del juego: %s con CRC %08X (se esperaba %08X); "
                                "no se ofrecen los parches de Zeltor.",
                                request.identity.serial[0] ? request.identity.serial : "(sin serie)",
                                static_cast<unsigned>(request.identity.crc),
                                static_cast<unsigned>(kGameBootCrc));
                    log_line(line);
                }
                step = Step::Run;
                break;
            }
            case Step::Run: {
                char line[kLogMessageCapacity];
                // An aspect_ratio of 0 is logged as Widescreen: 1, any other value as 0.
                format_text(line, sizeof line,
                            "Lanzando ejecucion de juego: %s [%s] | Escala GS: %dx | 60FPS: %d | Widescreen: %d",
                            disc.title, disc.serial, static_cast<int>(request.settings.render_scale),
                            static_cast<int>(request.settings.fps_patch_60),
                            request.settings.aspect_ratio == 0 ? 1 : 0);
                log_line(line);
                const int result = ops.run_game(&request);
                // Going back to Show keeps image_path and request, so the launcher starts from the
                // last choices.
                if (result == 1) {
                    log_line("Regresando a la pantalla principal desde el juego...");
                    step = Step::Show;
                    break;
                }
                if (result == 2) {
                    // The runner has told the player why in its box; the
                    // launcher's Play tab says what is missing, and the player
                    // can mend it and try again.
                    log_line("No se pudo iniciar el juego (motor no encontrado o no arrancado). "
                             "Volviendo a la pantalla principal...");
                    step = Step::Show;
                    break;
                }
                log_line("Sesion de juego finalizada correctamente.");
                return 0;
            }
        }
    }
}
