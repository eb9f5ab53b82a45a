// Preloaded into a program (LD_PRELOAD) to count its presented frames: each
// SDL_GL_SwapWindow goes to SDL as usual and then bumps a counter in a shared
// file (ZELTOR_FRAME_COUNTER), with the time of the first one.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "bench/frame_counter.h"

struct SDL_Window;

namespace {

FrameCounter* counter() {
    static FrameCounter* shared = [] {
        const char* path = getenv("ZELTOR_FRAME_COUNTER");
        if (!path) return static_cast<FrameCounter*>(nullptr);
        int fd = open(path, O_RDWR);
        if (fd < 0) return static_cast<FrameCounter*>(nullptr);
        void* map = mmap(nullptr, sizeof(FrameCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return map == MAP_FAILED ? nullptr : static_cast<FrameCounter*>(map);
    }();
    return shared;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    FrameCounter* c = counter();
    if (!c) return;
    if (c->frames.fetch_add(1) == 0) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        c->first_frame_ns = uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
    }
}
