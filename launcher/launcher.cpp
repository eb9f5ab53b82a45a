// The launcher window: set-up, the frame loop and teardown of one call.
// Teardown releases in reverse order; nothing survives the call but, after a
// Play, SDL itself (its window gone), ended once the game runs
// (finish_launcher_teardown).

#include "launcher/launcher.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/log.h"
#include "common/text.h"
#include "common/timing.h"
#include "host/host.h"
#include "launcher/browser.h"
#include "launcher/imgui_backends.h"
#include "launcher/launcher_state.h"
#include "launcher/session.h"
#include "launcher/widgets.h"
#include "library/worker.h"
#include "runner/graphics_look.h"
#include "runner/renderer_check.h"
#include "settings/settings.h"

// Asking for the default sound device's format came with SDL 2.24.
#define ZELTOR_SDL_HAS_DEFAULT_AUDIO_INFO SDL_VERSION_ATLEAST(2, 24, 0)

namespace {

// SDL (its window gone), left by a Play's teardown until the game has started.
bool g_sdl_left = false;

constexpr const char* kWindowTitle = "Zeltor: Vornhal - PS2 Native PC Recomp Launcher";

const char* const kBoldFonts[] = {"assets/fonts/LatoLatin-Bold.ttf",
                                  "../assets/fonts/LatoLatin-Bold.ttf"};
const char* const kRegularFonts[] = {"assets/fonts/LatoLatin-Regular.ttf",
                                     "../assets/fonts/LatoLatin-Regular.ttf"};
const char* const kBackdrops[] = {"assets/img/zeltor_poster.bmp", "assets/img/zeltor_cover.bmp",
                                  "assets/img/zeltor_backdrop.bmp"};

const char* first_existing(const char* const* candidates, int count) {
    for (int i = 0; i < count; ++i)
        if (host_path_exists(candidates[i])) return candidates[i];
    return nullptr;
}

// Without a display SDL falls back to drivers that draw nowhere; a launcher the
// player cannot see is one that cannot start.
bool video_driver_shows_windows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

SDL_Window* create_window() {
    SDL_DisplayMode desktop;
    int width = 1920;
    int height = 1080;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        width = desktop.w;
        height = desktop.h;
    }
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_OPENGL |
                                              SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) return window;
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
}

void load_backdrop(LauncherState& state) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    for (const char* candidate : kBackdrops) {
        if (!host_path_exists(candidate)) continue;
        SDL_RWops* stream = SDL_RWFromFile(candidate, "rb");
        if (stream == nullptr) continue;
        SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
        if (loaded == nullptr) continue;
        SDL_Surface* surface = banner_picture_rgba(loaded);
        SDL_FreeSurface(loaded);
        if (surface == nullptr) continue;
        if (surface->w > max_size || surface->h > max_size) {
            SDL_FreeSurface(surface);
            continue;
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, surface->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        state.backdropTexture = texture;
        state.backdropWidth = surface->w;
        state.backdropHeight = surface->h;
        state.backdropOpaque = rgba_picture_opaque(surface);
        SDL_FreeSurface(surface);
        if (texture != 0) return;
    }
}

void handle_event(LauncherState& state, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            state.running = false;
            state.result = 1;
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.scancode) {
                case SDL_SCANCODE_ESCAPE:
                    state.running = false;
                    state.result = 1;
                    break;
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                    if (state.disc.valid) {
                        state.running = false;
                        state.result = 0;
                    }
                    break;
                case SDL_SCANCODE_F11:
                    if (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
                        // Sized by the full screen's scale, but never larger
                        // than the screen (1024 x 576 does not fit on 800 x 600).
                        int width = static_cast<int>(state.metrics.windowedWidth);
                        int height = static_cast<int>(state.metrics.windowedHeight);
                        SDL_Rect usable;
                        const int display = SDL_GetWindowDisplayIndex(state.window);
                        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
                            if (width > usable.w) width = usable.w;
                            if (height > usable.h) height = usable.h;
                        }
                        SDL_SetWindowFullscreen(state.window, 0);
                        SDL_SetWindowSize(state.window, width, height);
                        SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED);
                    } else {
                        SDL_SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_DROPFILE:
            // A file dropped on the window is picked, as from the dialog;
            // an open browser has nothing left to choose.
            if (event.drop.file) {
                close_browser(state);
                take_picked_image(state, event.drop.file);
                SDL_free(event.drop.file);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED) {
                state.width = event.window.data1;
                state.height = event.window.data2;
            }
            break;
        default:
            break;
    }
}

// A minimised window reports no size: nothing can be seen, so sleep until
// something happens instead of drawing.
void wait_while_sizeless(SDL_Window* window) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const bool sizeless =
        w <= 0 || h <= 0 || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    if (sizeless) SDL_WaitEvent(nullptr);
}

// Seconds of one refresh of the window's display; 60 Hz when unknown.
double refresh_interval(SDL_Window* window) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

using Clock = std::chrono::steady_clock;

// When vsync is not honoured a swap returns at once; sleep out the rest of the
// refresh interval so the loop does not spin a core.
void pace_swap(Clock::time_point* last_swap, double interval) {
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - *last_swap).count();
    if (elapsed < interval * 0.75) {
        std::this_thread::sleep_for(std::chrono::duration<double>(interval - elapsed));
        *last_swap = Clock::now();
    } else {
        *last_swap = now;
    }
}

// Controller buttons and sticks held down, kept from the controller events:
// while any is held, frames go on so that Dear ImGui repeats navigation.
struct HeldControls {
    SDL_JoystickID ids[8];
    uint32_t buttons[8];  // bit per SDL_GameControllerButton
    uint32_t axes[8];     // bit per SDL_GameControllerAxis beyond the dead zone
    int count;
};

// Stick or trigger travel below this counts as resting (Dear ImGui's own
// dead zone for navigation).
constexpr int kAxisRest = 8000;

int held_slot(HeldControls* held, SDL_JoystickID id) {
    for (int i = 0; i < held->count; ++i)
        if (held->ids[i] == id) return i;
    if (held->count == 8) return -1;
    const int i = held->count++;
    held->ids[i] = id;
    held->buttons[i] = 0;
    held->axes[i] = 0;
    return i;
}

void note_held_control(HeldControls* held, const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int i = held_slot(held, event.cbutton.which);
            if (i < 0 || event.cbutton.button >= 32) break;
            const uint32_t bit = 1u << event.cbutton.button;
            if (event.type == SDL_CONTROLLERBUTTONDOWN)
                held->buttons[i] |= bit;
            else
                held->buttons[i] &= ~bit;
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int i = held_slot(held, event.caxis.which);
            if (i < 0 || event.caxis.axis >= 32) break;
            const uint32_t bit = 1u << event.caxis.axis;
            if (event.caxis.value > kAxisRest || event.caxis.value < -kAxisRest)
                held->axes[i] |= bit;
            else
                held->axes[i] &= ~bit;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            for (int i = 0; i < held->count; ++i) {
                if (held->ids[i] != event.cdevice.which) continue;
                held->ids[i] = held->ids[held->count - 1];
                held->buttons[i] = held->buttons[held->count - 1];
                held->axes[i] = held->axes[held->count - 1];
                --held->count;
                break;
            }
            break;
        default:
            break;
    }
}

bool input_held(const HeldControls& held) {
    if (SDL_GetMouseState(nullptr, nullptr) != 0) return true;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int i = 0; i < count; ++i)
        if (keys[i] != 0) return true;
    for (int i = 0; i < held.count; ++i)
        if (held.buttons[i] != 0 || held.axes[i] != 0) return true;
    return false;
}

// Frames drawn after the last event: Dear ImGui settles hover, focus and the
// size of a popup that just opened over the frames that follow one.
constexpr int kSettleFrames = 3;
// Longest sleep between two looks at the queue while nothing happens; with a
// controller plugged in, one refresh, since the loop reads controllers itself
// (see run_frame_loop).
constexpr int kIdleWaitMs = 500;
constexpr int kControllerReadMs = 16;
// While the graphics look runs, its answer is looked for this often.
constexpr int kLookPollMs = 50;

// Where SDL's motion events last put the pointer in the window.
struct EventPointer {
    bool known;  // false before the first motion and after the pointer left
    float x, y;
};

void note_pointer(EventPointer* pointer, const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        pointer->known = true;
        pointer->x = static_cast<float>(event.motion.x);
        pointer->y = static_cast<float>(event.motion.y);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        pointer->known = false;
    }
}

void draw_frame(LauncherState& state, const EventPointer& pointer) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The backend adds the pointer's position as SDL last polled it after the
    // queued events, and on X11 SDL's answer can lag the motion events it has
    // already delivered: a click just after a move would land where the
    // pointer was before. The events' position is the one that counts.
    if (pointer.known) ImGui::GetIO().AddMousePosEvent(pointer.x, pointer.y);
    // Fonts made again for a new scale reach the renderer by themselves.
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    fit_launcher_to_window(state, static_cast<int>(size.x), static_cast<int>(size.y));
    // After the backend's frame, which clears the controller flag it has no
    // controller for.
    feed_pad_navigation(state);
    ImGui::NewFrame();
    draw_launcher_main(state);
    ImGui::Render();
    glViewport(0, 0, state.width, state.height);
    // The main window draws no background of its own: the clear, in its
    // colour, stands for it, so no pixel is filled twice for nothing.
    const ImU32 bg = ImGui::GetColorU32(ImGuiCol_WindowBg);
    glClearColor(static_cast<float>((bg >> IM_COL32_R_SHIFT) & 0xff) / 255.0f,
                 static_cast<float>((bg >> IM_COL32_G_SHIFT) & 0xff) / 255.0f,
                 static_cast<float>((bg >> IM_COL32_B_SHIFT) & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(state.window);
}

// The look's answer for the Play tab; when the chosen backend cannot be
// written, the log gets the tab's line too.
void take_renderer_look(LauncherState& state) {
    state.renderers = machine_renderer_support();
    const RendererChoice choice = choose_renderer(state.settings.recomp_backend, state.renderers, kRendererPlatform);
    char text[kLogMessageCapacity];
    if (renderer_fallback_text(choice, state.renderers, kRendererPlatform, text, sizeof text)) log_line(text);
}

// Draws only when something may have changed: an event of any kind (input,
// window, controller), the settling frames after it, and every frame while a
// key, button or stick is held. Otherwise it sleeps in the event wait.
void run_frame_loop(LauncherState& state) {
    // Left to SDL, controllers are read in every event pump, and while one is
    // plugged in (a handheld's always is) SDL's event wait becomes a poll
    // every millisecond. The loop reads them itself, once per wake; SDL_Quit
    // drops the hint with the others.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    const double interval = refresh_interval(state.window);
    Clock::time_point last_swap = Clock::now();
    HeldControls held{};
    EventPointer pointer{};
    int settle = kSettleFrames;
    while (state.running) {
        wait_while_sizeless(state.window);
        const bool looking = !state.renderers.checked && state.renderers.look_failed == kLookAnswered;
        if (settle == 0 && !input_held(held))
            SDL_WaitEventTimeout(nullptr, looking                    ? kLookPollMs
                                          : SDL_NumJoysticks() > 0 ? kControllerReadMs
                                                                   : kIdleWaitMs);
        SDL_JoystickUpdate();  // controller events join the queue
        SDL_Event event;
        const int64_t woke_us = timing_now_us();
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            // Keys the open browser takes (Escape, Return among them) are its
            // own: they neither quit nor play.
            if (!browser_takes_event(state, event)) handle_event(state, event);
            handle_pad_event(state, event);
            note_held_control(&held, event);
            note_pointer(&pointer, event);
            settle = kSettleFrames;
        }
        // What the worker found, applied between two frames.
        if (work_finish_all(&state) > 0) settle = kSettleFrames;
        // A new size (F11, the window manager, another display) redraws even
        // should its event have gone to another part of the loop.
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(state.window, &width, &height);
        if (width > 0 && height > 0 && (width != state.fittedWidth || height != state.fittedHeight))
            settle = kSettleFrames;
        // The look's answer, never waited for: the window draws on meanwhile.
        if (looking && machine_renderer_look_settled(0)) {
            take_renderer_look(state);
            settle = kSettleFrames;
        }
        if (settle == 0 && !input_held(held)) continue;
        if (settle > 0) --settle;
        draw_frame(state, pointer);
        // The press that plays is answered on screen before the window goes:
        // one frame of the launcher's own that says the game is starting,
        // which gamescope keeps up until PCSX2 shows its first.
        if (!state.running && state.result == 0 && !state.gameStarting) {
            timing_mark_at("play_events_taken", woke_us);
            timing_mark("play_frame_drawn");
            state.gameStarting = true;
            draw_frame(state, pointer);
            timing_mark("starting_frame_drawn");
        }
        // Dear ImGui takes a batch of input over several frames (the pointer's
        // move, then its button going down, then up): its settling starts
        // once the last of them has been taken.
        if (ImGui::GetCurrentContext()->InputEventsQueue.Size > 0) settle = kSettleFrames;
        // No frame follows the last: nothing to pace, and Play is waiting.
        if (state.running) pace_swap(&last_swap, interval);
        // Once the first frame is up (the first Play of a process only; the
        // child runs once per process): it starts in about a millisecond and
        // then runs on its own, up to seconds under Wine.
        start_machine_renderer_look();
        if (!state.readyChecked && settle == 0) {
            // Once the window shows its settled first frames.
            check_pcsx2_for_play(state);
            settle = kSettleFrames;
        }
    }
}

// A first start on a Deck's screen: the Deck's card, not the desktop's 4K
// defaults, and saved at once so the first game runs with it.
void start_as_on_a_deck(LauncherState& state, int width, int height) {
    apply_preset(1, &state.settings);
    save_launcher_settings(state);
    char line[kLogMessageCapacity];
    if (steam_deck_says_so())
        snprintf(line, sizeof line,
                 "Primer inicio en una Steam Deck (SteamDeck=1): se elige el modo Steam Deck y se guarda en %s.",
                 kSettingsFile);
    else
        snprintf(line, sizeof line,
                 "Primer inicio en gamescope con una pantalla de %dx%d: se elige el modo Steam Deck y se guarda en %s.",
                 width, height, kSettingsFile);
    log_line(line);
}

// The worker's wake: an event the loop's wait returns for. SDL's queue is
// safe to push to from any thread.
void wake_frame_loop() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

// The default sound device's channels, for the upmix the game run decides on;
// SDL's sound is up here already, so the question costs only its answer.
int default_output_channels() {
#if ZELTOR_SDL_HAS_DEFAULT_AUDIO_INFO
    SDL_AudioSpec format = {};
    return SDL_GetDefaultAudioInfo(nullptr, &format, 0) == 0 ? format.channels : 0;
#else
    return 0;
#endif
}

void hand_back(const LauncherState& state, char* path, size_t capacity, LaunchRequest* request) {
    if (request != nullptr) {
        request->settings = state.settings;
        // Asked at each Play, as a handheld may be docked to other speakers
        // between two games; only surround needs the answer.
        request->output_channels =
            state.result == 0 && state.settings.audio_surround == 1 ? default_output_channels() : 0;
        request->renderers = state.renderers;
        request->emulator_started = nullptr;
        memset(request->iso_path, 0, sizeof request->iso_path);
        copy_text(request->iso_path, sizeof request->iso_path, state.imagePath);
    }
    if (path != nullptr && capacity != 0) copy_text(path, capacity, state.imagePath);
}

}  // namespace

void finish_launcher_teardown() {
    if (!g_sdl_left) return;
    g_sdl_left = false;
    SDL_Quit();
    timing_mark("sdl_ended");
}

int run_launcher(char* path, size_t capacity, LaunchRequest* request) {
    // A game start that failed before the emulator ran left it here.
    finish_launcher_teardown();
    LauncherState state{};

    if (path != nullptr && path[0] != '\0')
        copy_text(state.imagePath, sizeof state.imagePath, path);
    // Before the load: a player who has settings keeps them, whatever the machine.
    const bool first_start = !host_path_exists(kSettingsFile);
    load_settings(&state.settings, state.imagePath, sizeof state.imagePath);
    if (path != nullptr && capacity != 0 && state.imagePath[0] != '\0')
        copy_text(path, capacity, state.imagePath);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) return 2;
    if (!video_driver_shows_windows()) {
        SDL_Quit();
        return 2;
    }
    SDL_SetHint("SDL_RENDER_SCALE_QUALITY", "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    state.window = create_window();
    if (state.window == nullptr) {
        SDL_Quit();
        return 2;
    }
    SDL_GetWindowSize(state.window, &state.width, &state.height);

    state.glContext = SDL_GL_CreateContext(state.window);
    if (state.glContext == nullptr) {
        // Without a context nothing can be drawn: release what exists and
        // report that the interface cannot start.
        SDL_DestroyWindow(state.window);
        SDL_Quit();
        return 2;
    }
    SDL_GL_MakeCurrent(state.window, state.glContext);
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad |
                      ImGuiConfigFlags_NoMouseCursorChange;
    io.IniFilename = nullptr;

    state.boldFontFile = first_existing(kBoldFonts, 2);
    state.regularFontFile = first_existing(kRegularFonts, 2);
    fit_launcher_to_window(state, state.width, state.height);

    ImGui_ImplSDL2_InitForOpenGL(state.window, state.glContext);
    zeltor_backend_leave_gamepads_alone();
    ImGui_ImplOpenGL3_Init("#version 330");

    load_backdrop(state);

    inspect_chosen_image(state);
    // No usable image known: look where players keep theirs, never waiting.
    if (!state.disc.valid) start_disc_search(state);

    SDL_DisplayMode output;
    if (SDL_GetDesktopDisplayMode(0, &output) != 0) output.w = output.h = 0;
    state.deckLike = deck_like(output.w, output.h);
    if (first_start && state.deckLike) start_as_on_a_deck(state, output.w, output.h);

    state.currentPreset = derive_preset_from_settings(state.settings);
    state.currentTab = 0;
    state.running = true;
    state.result = 0;

    work_set_wake(wake_frame_loop);
    run_frame_loop(state);
    if (state.result == 0) {
        timing_mark("loop_ended");
        // Off the screen now, so that the destroy below waits on no window
        // manager while the player waits for the game. Not in gamescope:
        // there, a window withdrawn at once left the frame before the
        // starting one on the output, while SDL's slower destroy leaves the
        // starting frame up until PCSX2's first.
        if (!under_gamescope()) host_withdraw_sdl_window(state.window);
        timing_mark("window_withdrawn");
    }
    // Never waited for: what the worker still does for this showing is dropped.
    work_set_wake(nullptr);
    work_end_showing();
    // Quitting ends a look still running; Play leaves it to the game start.
    if (state.result != 0) end_machine_renderer_look();

    // A found image becomes the player's once played.
    if (state.result == 0) state.foundInUse = false;
    hand_back(state, path, capacity, request);
    save_settings(&state.settings, kept_image_path(state));
    if (state.result == 0) timing_mark("settings_saved");

    close_browser(state);
    close_pads(&state.pad);
    if (state.backdropTexture != 0) glDeleteTextures(1, &state.backdropTexture);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(nullptr);
    SDL_GL_DeleteContext(state.glContext);
    SDL_DestroyWindow(state.window);
    if (state.result == 0) timing_mark("window_destroyed");
    if (state.result == 0 && request != nullptr) {
        // SDL ends after the game has started: its end can wait on the sound
        // driver's own threads (ALSA's device watch sleeps 100 ms at a time),
        // and the player is waiting for the game. In one SDL_Quit: ended part
        // by part, SDL left some 90 KiB more resident after every game.
        g_sdl_left = true;
        request->emulator_started = finish_launcher_teardown;
    } else {
        SDL_Quit();
    }
    return state.result;
}
