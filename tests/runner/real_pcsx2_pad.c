// A game controller that the real PCSX2 sees through its own SDL3: preloaded
// into pcsx2-qt (LD_PRELOAD), it wraps SDL_Init and SDL_InitSubSystem and,
// once the joystick subsystem is up, attaches SDL's virtual gamepad and opens
// it. A thread then presses and releases its buttons as the test writes lines
// "down N" / "up N" (N an SDL_GamepadButton) to the file named by
// ZELTOR_PAD_COMMANDS, and writes each line to ZELTOR_PAD_SEEN once SDL's own
// state of the pad shows it (SDL updates that state as PCSX2 reads its
// events): the test then knows PCSX2 has had the press. SDL's functions are
// looked up at run time, so this links nothing and does nothing in a program
// without SDL3 (the launcher, whose SDL2 is linked in, passes it on to PCSX2
// in its environment).
// Built against Debian sid's SDL3 headers (libsdl3-dev, unpacked in the root).

#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef bool (*init_fn)(SDL_InitFlags);
typedef SDL_InitFlags (*was_init_fn)(SDL_InitFlags);
typedef SDL_JoystickID (*attach_fn)(const SDL_VirtualJoystickDesc*);
typedef SDL_Joystick* (*open_fn)(SDL_JoystickID);
typedef bool (*set_button_fn)(SDL_Joystick*, int, bool);
typedef bool (*get_button_fn)(SDL_Joystick*, int);

static SDL_Joystick* g_pad;
static set_button_fn g_set_button;
static get_button_fn g_get_button;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

// Sets the button and waits until SDL's state of the pad has taken it, then
// writes the line to the seen file. The test bounds the wait: it gives up
// when the line does not come.
static void apply(int button, bool down, const char* line) {
    g_set_button(g_pad, button, down);
    while (g_get_button(g_pad, button) != down) usleep(2000);
    const char* seen = getenv("ZELTOR_PAD_SEEN");
    FILE* file = seen ? fopen(seen, "a") : NULL;
    if (file) {
        fputs(line, file);
        fclose(file);
    }
}

// Reads the commands file for new lines: a command follower, not a wait for
// anything, so its pause between two looks bounds nothing.
static void* follow_commands(void* path) {
    long offset = 0;
    char line[64];
    for (;;) {
        FILE* file = fopen((const char*)path, "r");
        if (file) {
            fseek(file, offset, SEEK_SET);
            while (fgets(line, sizeof line, file) && strchr(line, '\n')) {
                offset = ftell(file);
                int button = -1;
                if (sscanf(line, "down %d", &button) == 1)
                    apply(button, true, line);
                else if (sscanf(line, "up %d", &button) == 1)
                    apply(button, false, line);
            }
            fclose(file);
        }
        usleep(20000);
    }
    return NULL;
}

static void attach_pad(void) {
    const char* commands = getenv("ZELTOR_PAD_COMMANDS");
    if (!commands) return;
    was_init_fn was_init = (was_init_fn)dlsym(RTLD_DEFAULT, "SDL_WasInit");
    attach_fn attach = (attach_fn)dlsym(RTLD_DEFAULT, "SDL_AttachVirtualJoystick");
    open_fn open_joystick = (open_fn)dlsym(RTLD_DEFAULT, "SDL_OpenJoystick");
    g_set_button = (set_button_fn)dlsym(RTLD_DEFAULT, "SDL_SetJoystickVirtualButton");
    g_get_button = (get_button_fn)dlsym(RTLD_DEFAULT, "SDL_GetJoystickButton");
    if (!was_init || !attach || !open_joystick || !g_set_button || !g_get_button ||
        !(was_init(SDL_INIT_JOYSTICK) & SDL_INIT_JOYSTICK))
        return;
    pthread_mutex_lock(&g_lock);
    if (!g_pad) {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        desc.name = "Zeltor test gamepad";
        SDL_JoystickID id = attach(&desc);
        if (id) g_pad = open_joystick(id);
        if (g_pad) {
            pthread_t thread;
            pthread_create(&thread, NULL, follow_commands, (void*)commands);
            pthread_detach(thread);
            fprintf(stderr, "zeltor test pad: attached as joystick %u\n", (unsigned)id);
        }
    }
    pthread_mutex_unlock(&g_lock);
}

bool SDL_Init(SDL_InitFlags flags) {
    init_fn real = (init_fn)dlsym(RTLD_NEXT, "SDL_Init");
    bool ok = real && real(flags);
    if (ok) attach_pad();
    return ok;
}

bool SDL_InitSubSystem(SDL_InitFlags flags) {
    init_fn real = (init_fn)dlsym(RTLD_NEXT, "SDL_InitSubSystem");
    bool ok = real && real(flags);
    if (ok) attach_pad();
    return ok;
}
