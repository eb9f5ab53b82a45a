// Dear ImGui's OpenGL 3 renderer, built so that its OpenGL loader runs once
// per process, as the renderer does itself from Dear ImGui 1.90 on.
//
// Before that, every renderer init loads the OpenGL library and its functions
// again and adds one more exit handler. The launcher inits the renderer in
// every game round, each time after the OpenGL driver has been loaded anew
// (SDL_Quit unloads it), and its exit handler then lies above the driver's in
// the C library's list: the slots the unloaded driver gives back can never be
// reused, and the list grows by several hundred handlers (about 12 KiB) a
// round.

// The loader's init, "int imgl3wInit(void)", becomes gl_loader_initvoid();
// the renderer's call, "imgl3wInit()", becomes gl_loader_init(), below.
#define imgl3wInit(none) gl_loader_init##none()

namespace {
int gl_loader_init();
}

#include ZELTOR_IMGUI_OPENGL3_SOURCE

namespace {
int gl_loader_init() {
    // A failed load is tried again at the next init, as the renderer would.
    static bool loaded = false;
    if (!loaded) loaded = gl_loader_initvoid() == 0;
    return loaded ? 0 : -1;
}
}  // namespace
