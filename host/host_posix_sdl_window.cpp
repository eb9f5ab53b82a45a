// Host layer for Linux: the launcher's own SDL window, over SDL's own X
// connection on the thread that made it.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "host/host.h"

bool host_withdraw_sdl_window(SDL_Window* window) {
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // The ICCCM's withdrawal: the window manager forgets the window, and
    // once the server has taken it SDL finds the window unmapped and waits on
    // nothing.
    if (!XWithdrawWindow(display, info.info.x11.window, DefaultScreen(display))) return false;
    XSync(display, False);
    return true;
}
