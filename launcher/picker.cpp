// The disc image picker: the host's open-file dialog, owned by the launcher
// window. The frame loop stands still while it is open, input that reached the
// launcher meanwhile is dropped, and the launcher is raised again afterwards.

#include "launcher/picker.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "host/host.h"
#include "common/records.h"
#include "disc/disc_reader.h"
#include "settings/settings.h"

namespace {

const HostFileFilter kFilters[2] = {
    {"Imagenes de PlayStation 2 (*.iso;*.bin;*.cso;*.chd)", kDiscImagePatterns},
    {"Todos los archivos (*.*)", "*.*"},
};

constexpr uint32_t kFileDialogEnableSizing = 0x00800000;

uint64_t native_window_id(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            return static_cast<uint64_t>(info.info.x11.window);
#endif
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
        case SDL_SYSWM_WINDOWS:
            return reinterpret_cast<uint64_t>(info.info.win.window);
#endif
        default:
            return 0;
    }
}

}  // namespace

bool pick_disc_image(SDL_Window* window, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return false;

    HostFileDialog dialog{};
    dialog.owner = native_window_id(window);
    dialog.title = "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)";
    dialog.filters = kFilters;
    dialog.filter_count = 2;
    dialog.initial_name = nullptr;
    dialog.options = kFileDialogEnableSizing | kFileDialogExplorer | kFileDialogFileMustExist |
                     kFileDialogPathMustExist | kFileDialogEnableHook | kFileDialogNoChangeDir;

    char chosen[kPathCapacity];
    memset(chosen, 0, sizeof chosen);
    const bool ok = host_open_file_dialog(dialog, chosen, sizeof chosen);

    if (window != nullptr) {
        // Clicks and keys that reached the launcher while the dialog was open
        // were meant for the dialog, not for the launcher.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        SDL_RaiseWindow(window);
        // A window manager may let the raise pass without the keyboard; ask
        // for it too, where the platform allows (X11).
        SDL_SetWindowInputFocus(window);
    }

    if (!ok || chosen[0] == '\0') return false;
    // A name the settings cannot hold is taken as a cancel, so the image in
    // use stays the one that is remembered.
    if (picked_path_refusal(chosen, capacity)) return false;
    const size_t n = strnlen(chosen, sizeof chosen);
    memset(out, 0, capacity);
    memcpy(out, chosen, n);
    return true;
}

const char* picked_path_refusal(const char* path, size_t capacity) {
    if (!path || !path[0]) return "la ruta está vacía";
    // settings.toml and disc.cfg could not hold the name.
    if (!path_fits_settings_line(path))
        return "su ruta lleva comillas dobles o saltos de línea, que el archivo de ajustes no puede guardar: "
               "cambia el nombre del archivo o de su carpeta";
    // A cut path names another file: one that does not fit is refused, never
    // shortened.
    if (capacity == 0 || strnlen(path, capacity) > capacity - 1 || strnlen(path, kPathCapacity) >= kPathCapacity)
        return "su ruta es demasiado larga para guardarla: mueve la imagen a una carpeta con una ruta más corta";
    return nullptr;
}
