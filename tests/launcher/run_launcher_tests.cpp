// run_launcher itself, in this process, on a private X server: what it hands
// back to its caller and what it saves, for each way the window is left.

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "host/host.h"
#include "common/text.h"
#include "launcher/browser.h"
#include "launcher/gamepad.h"
#include "launcher/launcher.h"
#include "library/disc_search.h"
#include "library/worker.h"
#include "settings/settings.h"
#include "tests/launcher/frame_harness.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"
#include "tests/support/posix_test.h"
#include "tests/support/temp_dir.h"

// The frames run_launcher presents here: this definition, in the program,
// is the one the launcher's code linked into it calls; it hands each frame on
// to SDL's and counts it.
std::atomic<uint64_t> g_presented{0};
// With g_keep_frames set, each frame's pixels (RGBA, bottom row first, as
// OpenGL reads them) are kept until the next: the last one the launcher
// presented can be looked at once it has ended.
std::atomic<bool> g_keep_frames{false};
std::vector<unsigned char> g_last_frame;
int g_last_frame_width = 0, g_last_frame_height = 0;
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap sdl = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (g_keep_frames.load()) {
        SDL_GL_GetDrawableSize(window, &g_last_frame_width, &g_last_frame_height);
        g_last_frame.resize(static_cast<size_t>(g_last_frame_width) * g_last_frame_height * 4);
        glReadPixels(0, 0, g_last_frame_width, g_last_frame_height, GL_RGBA, GL_UNSIGNED_BYTE, g_last_frame.data());
    }
    if (sdl) sdl(window);
    g_presented.fetch_add(1);
}

namespace {

const char* const kTitle = "Zeltor: Vornhal - PS2 Native PC Recomp Launcher";

class RunLauncher : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(x.start(1920, 1080)) << "Xvfb or openbox failed to start";
        env.set("DISPLAY", x.display_name());
    }
    void TearDown() override {
        x.stop();
        TempDirTest::TearDown();
    }

    // Runs the launcher here while another thread presses key once its
    // window shows its first frame.
    int run_pressing(const char* key, char* path, size_t capacity, LaunchRequest* request) {
        int result = -1;
        EXPECT_TRUE(x.press_once_shown(
            kTitle, key,
            [&] {
                const Rgb c = x.grab().at(12, 12);
                return std::abs(c.r - 10) <= 4 && std::abs(c.g - 20) <= 4 && std::abs(c.b - 38) <= 4;
            },
            30000, [&] { result = run_launcher(path, capacity, request); }));
        return result;
    }

    XSession x;
    ScopedEnv env;
};

TEST_F(RunLauncher, HandsBackSettingsAndPath) {
    struct Case {
        const char* disc_cfg;  // null: no disc.cfg
        const char* given;
        size_t capacity;
        const char* path_after;  // the caller's buffer afterwards
        const char* image;       // the launcher's image path
    };
    const Case cases[] = {
        {nullptr, "given.iso", 512, "given.iso", "given.iso"},
        {"from_cfg.iso\n", "given.iso", 512, "from_cfg.iso", "from_cfg.iso"},
        {"from_cfg.iso\n", "given.iso", 5, "from", "from_cfg.iso"},
        {"from_cfg.iso\n", "given.iso", 0, "given.iso", "from_cfg.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " capacity " + std::to_string(c.capacity));
        host_remove_file("settings.toml");
        host_remove_file("disc.cfg");
        if (c.disc_cfg) write_file("disc.cfg", c.disc_cfg);
        char path[512];
        copy_text(path, sizeof path, c.given);
        LaunchRequest request;
        memset(&request, 'x', sizeof request);

        EXPECT_EQ(run_pressing("Escape", path, c.capacity, &request), 1);

        EXPECT_STREQ(path, c.path_after);
        EXPECT_STREQ(request.iso_path, c.image);
        // Quitting leaves nothing for a game start.
        EXPECT_EQ(request.emulator_started, nullptr);
        EXPECT_EQ(SDL_WasInit(0), 0u);
        for (size_t i = strlen(c.image); i < sizeof request.iso_path; ++i)
            ASSERT_EQ(request.iso_path[i], '\0') << i;
        const LauncherSettings defaults = default_settings();
        EXPECT_EQ(memcmp(&request.settings, &defaults, sizeof defaults), 0);
        // Saved at the end even though the player quit.
        EXPECT_NE(read_file("settings.toml").find(std::string("iso_path = \"") + c.image + "\""),
                  std::string::npos);
        EXPECT_EQ(read_file("disc.cfg"), std::string(c.image) + "\n");
    }
}

TEST_F(RunLauncher, ReturnPlaysAValidDisc) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    write_file("settings.toml", "render_scale = 3\naspect_ratio = 1\n");
    char path[512];
    copy_text(path, sizeof path, "game.iso");
    LaunchRequest request{};
    EXPECT_EQ(run_pressing("Return", path, sizeof path, &request), 0);
    EXPECT_STREQ(request.iso_path, "game.iso");
    EXPECT_EQ(request.settings.render_scale, 3);
    EXPECT_EQ(request.settings.aspect_ratio, 1);
    EXPECT_EQ(request.settings.volume_master, 100);
    // The window is gone; SDL itself is left for once the game runs, which
    // the request's call ends.
    EXPECT_TRUE(x.window_gone(kTitle));
    EXPECT_EQ(request.emulator_started, &finish_launcher_teardown);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    request.emulator_started();
    EXPECT_EQ(SDL_WasInit(0), 0u);

    // A start that never ran the emulator leaves it to the next showing.
    EXPECT_EQ(run_pressing("Return", path, sizeof path, &request), 0);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(run_pressing("Escape", path, sizeof path, &request), 1);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(request.emulator_started, nullptr);
}

TEST_F(RunLauncher, WorksWithoutRequestOrPath) {
    EXPECT_EQ(run_pressing("Escape", nullptr, 0, nullptr), 1);
    EXPECT_NE(read_file("settings.toml").find("fullscreen = 1"), std::string::npos);
    // Called again, everything is made anew.
    EXPECT_EQ(run_pressing("Escape", nullptr, 0, nullptr), 1);
}

// ---- A game controller -----------------------------------------------------------

// Dear ImGui's banner gradient at the top left: the window shows its first frame.
bool first_frame_shown(XSession& x) {
    const Rgb c = x.grab().at(12, 12);
    return std::abs(c.r - 10) <= 4 && std::abs(c.g - 20) <= 4 && std::abs(c.b - 38) <= 4;
}

// A controller of SDL's own making, plugged in before the launcher starts, so
// the launcher finds it as it finds a real one at start-up. Its buttons are
// pressed from another thread while the launcher runs here; each press waits
// until the launcher's loop has seen it go down and up.
class RunLauncherWithController : public LauncherFrameTest {
protected:
    void SetUp() override {
        LauncherFrameTest::SetUp();
        link_launcher_fonts(LATO_DIR);
        ASSERT_TRUE(x.start(1920, 1080)) << "Xvfb or openbox failed to start";
        env.set("DISPLAY", x.display_name());
    }
    void TearDown() override {
        SDL_Quit();
        x.stop();
        LauncherFrameTest::TearDown();
    }

    // Plugs the controller in with these buttons down.
    void plug_in(std::initializer_list<SDL_GameControllerButton> held) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = 15;  // the standard buttons in SDL's order: button i is button i
        desc.button_mask = (1u << 15) - 1;
        desc.name = "Zeltor test controller";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        for (SDL_GameControllerButton b : held) SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
        SDL_JoystickUpdate();
    }

    // From the player's thread. The launcher's loop updates the controller;
    // the state read back changes only once it has.
    bool set(SDL_GameControllerButton button, bool down) {
        if (x.window_gone(kTitle)) return false;
        return set_seen(button, down);
    }
    bool set_seen(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
        return wait_until([&] { return (SDL_JoystickGetButton(pad, button) != 0) == down; }, 30000);
    }
    // What the launcher's loop last took from the controller is acted on:
    // each event sets off frames, and either the second of them from here on
    // is drawn (the first may have begun before), or they were drawn already
    // and the launcher rests.
    bool acted_on() {
        return wait_for_rest([] { return g_presented.load(); }, 30000, g_presented.load() + 2);
    }
    // Down and up, and acted on.
    bool press(SDL_GameControllerButton button) {
        return set(button, true) && set(button, false) && acted_on();
    }
    // The launcher still runs: with a button down that it does not use, it
    // draws frame after frame.
    bool still_runs() {
        if (!set(SDL_CONTROLLER_BUTTON_LEFTSTICK, true)) return false;
        const uint64_t from = g_presented.load();
        const bool drawing = wait_until([&] { return g_presented.load() >= from + 2; }, 30000);
        return set(SDL_CONTROLLER_BUTTON_LEFTSTICK, false) && drawing;
    }
    // The launcher has opened the controller: noted when the test saw it, no
    // sooner than the launcher did.
    bool wait_until_opened(SDL_JoystickID pad_id) {
        if (!wait_until([&] { return SDL_GameControllerFromInstanceID(pad_id) != nullptr; }, 30000))
            return false;
        opened_at = std::chrono::steady_clock::now();
        frames_at_opening = g_presented.load();
        return true;
    }
    // Past the settling of the new controller: its time by the clock, and
    // two frames since the opening (each takes the controls), or the
    // launcher at rest after them.
    bool past_settling() {
        std::this_thread::sleep_until(opened_at + std::chrono::milliseconds(kPadSettleMs + 50));
        return wait_for_rest([] { return g_presented.load(); }, 30000, frames_at_opening + 2);
    }
    XSession x;
    ScopedEnv env;
    SDL_Joystick* pad = nullptr;  // SDL_Quit in the launcher closes it
    std::chrono::steady_clock::time_point opened_at;
    uint64_t frames_at_opening = 0;
};

TEST_F(RunLauncherWithController, DrivesTheLauncherAndPlaysOnAFreshStart) {
    // Where the first list of the Picture tab lies, from the same layout drawn
    // here without a window.
    state.settings = default_settings();
    state.currentTab = 1;
    open(1920, 1080);
    frame();
    frame();
    const ItemRect picture_tab = item("Picture");
    close();

    ASSERT_TRUE(make_game_iso("game.iso"));
    char path[512];
    copy_text(path, sizeof path, "game.iso");
    LaunchRequest request{};
    // Back and Start still down from the emulator's exit chord. Start is
    // reported only just after the launcher opened the controller, as drivers
    // do that send what is down with their first report.
    ASSERT_NO_FATAL_FAILURE(plug_in({SDL_CONTROLLER_BUTTON_BACK}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);

    bool held_start_played = true, b_quit = true, tab_changed = false, steps_seen = false;
    std::thread player([&] {
        if (!wait_until_opened(pad_id) || !set_seen(SDL_CONTROLLER_BUTTON_START, true)) return;
        Window window = 0;
        if (!x.wait_for_focused_window(kTitle, &window, 30000)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        // Taken as a play, Start would have ended the launcher.
        held_start_played = !still_runs();
        if (held_start_played || !set(SDL_CONTROLLER_BUTTON_BACK, false)) return;

        // B with nothing open: nothing happens.
        if (!press(SDL_CONTROLLER_BUTTON_B)) return;
        b_quit = !still_runs();
        if (b_quit) return;

        // R1: the Picture tab, underlined.
        if (!press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) return;
        tab_changed = wait_until(
            [&] {
                const Rgb c = x.grab().at(static_cast<int>(picture_tab.centre().x),
                                          static_cast<int>(picture_tab.max.y) + 2);
                return std::abs(c.r - 0) <= 3 && std::abs(c.g - 230) <= 3 &&
                       std::abs(c.b - 118) <= 3;
            },
            10000);
        // Down to the screen mode list; A opens it, B closes it unchanged; A,
        // one entry down and A choose "Ventana Sin Bordes". Three down to the
        // 60 FPS patch, A unticks it.
        const SDL_GameControllerButton steps[] = {
            SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A,
            SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_B,
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_DPAD_DOWN,
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_DPAD_DOWN,
            SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
            SDL_CONTROLLER_BUTTON_A};
        for (SDL_GameControllerButton b : steps)
            if (!press(b)) return;
        steps_seen = true;

        // Start, let go since the launcher opened, pressed again: play. The
        // launcher ends at once and takes the controller with it, so this is
        // the last touch.
        if (!set(SDL_CONTROLLER_BUTTON_START, false) || !acted_on()) return;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();

    EXPECT_FALSE(held_start_played);
    EXPECT_FALSE(b_quit);
    EXPECT_TRUE(tab_changed);
    EXPECT_TRUE(steps_seen);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(request.iso_path, "game.iso");
    EXPECT_EQ(request.settings.fullscreen, 2);
    EXPECT_EQ(request.settings.fps_patch_60, 0);
    EXPECT_NE(read_file("settings.toml").find("fullscreen = 2"), std::string::npos);
}

// Back from PCSX2, left by its pause menu's Close Game on the pad's A: A may
// still be down when the launcher opens. That A presses nothing, held or let
// go; the launcher then plays on a fresh press.
TEST_F(RunLauncherWithController, AnAHeldFromTheGamesMenuDoesNotPressPlay) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    char path[512];
    copy_text(path, sizeof path, "game.iso");
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({SDL_CONTROLLER_BUTTON_A}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);

    bool held_a_played = true, fresh_press_seen = false;
    std::thread player([&] {
        if (!wait_until_opened(pad_id)) return;
        Window window = 0;
        if (!x.wait_for_focused_window(kTitle, &window, 30000)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        held_a_played = x.window_gone(kTitle);
        if (held_a_played || !set(SDL_CONTROLLER_BUTTON_A, false)) return;
        // Taken as a play, the release would have ended the launcher.
        held_a_played = !still_runs();
        if (held_a_played) return;
        // The launcher ends at once on this press and takes the controller with it.
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
        fresh_press_seen = true;
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();

    EXPECT_FALSE(held_a_played);
    EXPECT_TRUE(fresh_press_seen);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(request.iso_path, "game.iso");
}

// The controller has one owner: the launcher reads it, and Dear ImGui's SDL
// backend, running here as in the program, feeds navigation nothing of it.
// Fed from both, every frame would take the launcher's state of a button and
// then the backend's: a B the launcher holds back while nothing is open would
// still reach navigation and take the focus out of the panel, and a held
// button would be pressed anew every other frame.
TEST_F(RunLauncherWithController, OnePressActsOnceAndBWithNothingOpenNotAtAll) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    char path[512];
    copy_text(path, sizeof path, "game.iso");
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);

    bool steps_seen = false;
    std::thread player([&] {
        if (!wait_until_opened(pad_id)) return;
        Window window = 0;
        if (!x.wait_for_window(kTitle, &window, 30000)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        // The Picture tab; one down to the screen mode list; B with nothing
        // open, held half a second (longer than Dear ImGui waits before it
        // repeats a held key); A opens the list, one down, A chooses: one
        // entry on from the default.
        if (!press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) || !press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ||
            !set(SDL_CONTROLLER_BUTTON_B, true))
            return;
        pause_ms(500);
        if (!set(SDL_CONTROLLER_BUTTON_B, false) || !acted_on()) return;
        if (!press(SDL_CONTROLLER_BUTTON_A) || !press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ||
            !press(SDL_CONTROLLER_BUTTON_A))
            return;
        steps_seen = true;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();

    EXPECT_TRUE(steps_seen);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.settings.fullscreen, default_settings().fullscreen + 1);
}

// The listings of folders below held_below are held until let go; the
// launcher's own search, which lists elsewhere, goes on meanwhile.
struct HeldListings {
    std::mutex lock;
    std::condition_variable changed;
    bool hold = true;
    std::string held_below;
    std::vector<std::string> folders;
    static void before_listing(void* context, const char* folder) {
        HeldListings* h = static_cast<HeldListings*>(context);
        std::unique_lock<std::mutex> hold(h->lock);
        if (std::string(folder).rfind(h->held_below, 0) != 0) return;
        h->folders.push_back(folder);
        h->changed.wait(hold, [&] { return !h->hold; });
    }
    void let_go() {
        std::lock_guard<std::mutex> hold_lock(lock);
        hold = false;
        changed.notify_all();
    }
    int count(const std::string& folder) {
        std::lock_guard<std::mutex> hold_lock(lock);
        return static_cast<int>(std::count(folders.begin(), folders.end(), folder));
    }
};

// ---- The disc found by itself -------------------------------------------------------

// A player's home of their own, where the search looks, and no cards.
void make_search_home(ScopedEnv& env, const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    env.set("HOME", home.string());
    env.set("XDG_CONFIG_HOME", (home / ".config").string());
    set_media_root_for_tests((home.parent_path() / "no-cards").string().c_str());
}

bool log_has(const std::string& text) { return read_text_file("zeltor_debug.log").find(text) != std::string::npos; }

// Both settings files name image as the player's.
void expect_image_kept(const std::string& image) {
    EXPECT_NE(read_text_file("settings.toml").find("iso_path = \"" + image + "\""), std::string::npos)
        << read_text_file("settings.toml");
    EXPECT_EQ(read_text_file("disc.cfg"), image + "\n");
}

// A step of the player's that failed ends the launcher, as closing its window would.
void end_launcher() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// A fresh start (no settings, no disc.cfg) with the disc where EmuDeck keeps
// it: ready to play with no press at all, and Start plays it, which makes it
// the player's image.
TEST_F(RunLauncherWithController, AFreshStartFindsTheDiscByItselfAndStartPlaysIt) {
    namespace fs = std::filesystem;
    make_search_home(env, dir() / "home");
    const fs::path image = dir() / "home" / "Emulation" / "roms" / "ps2" / "Zeltor - Vornhal (Europe).iso";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(make_game_iso(image.string()));
    char path[512] = "";
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);

    bool found = false;
    std::thread player([&] {
        if (!wait_until_opened(pad_id)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        found = wait_until([&] { return log_has(image.string()); }, 60000);
        if (!found || !acted_on()) return;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();
    set_media_root_for_tests(nullptr);

    EXPECT_TRUE(found) << read_text_file("zeltor_debug.log");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.iso_path, image.string());
    expect_image_kept(image.string());
}

// The player's own image is gone (a card not mounted yet): a found image is
// shown and played, but quitting leaves the settings naming the player's.
TEST_F(RunLauncher, AFoundImageStandsInForAMissingOneWithoutReplacingIt) {
    namespace fs = std::filesystem;
    make_search_home(env, dir() / "home");
    const fs::path image = dir() / "home" / "ROMs" / "ps2" / "Zeltor.iso";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(make_game_iso(image.string()));
    const std::string gone = (dir() / "card" / "Zeltor.iso").string();

    // Threads of this process after each showing: the worker is made once,
    // never once per showing.
    std::vector<int> threads;
    const auto thread_count = [] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
        return n;
    };
    // Each showing starts from the missing image, so each one searches.
    for (const char* key : {"Escape", "Return", "Escape"}) {
        SCOPED_TRACE(key);
        write_file("settings.toml", "render_scale = 3\niso_path = \"" + gone + "\"\n");
        write_file("disc.cfg", gone + "\n");
        fs::remove("zeltor_debug.log");
        char path[512] = "";
        LaunchRequest request{};
        int result = -1;
        const bool pressed = x.press_once_shown(
            kTitle, key, [&] { return first_frame_shown(x) && log_has(image.string()); }, 60000,
            [&] { result = run_launcher(path, sizeof path, &request); });
        // As the game's start does once the emulator runs.
        if (request.emulator_started != nullptr) request.emulator_started();
        ASSERT_TRUE(pressed) << read_text_file("zeltor_debug.log");
        const std::string kept = result == 0 ? image.string() : gone;
        EXPECT_EQ(result, std::string(key) == "Return" ? 0 : 1);
        EXPECT_EQ(request.iso_path, image.string());  // what this showing used
        expect_image_kept(kept);
        EXPECT_NE(read_text_file("settings.toml").find("render_scale = 3"), std::string::npos);
        threads.push_back(thread_count());
    }
    set_media_root_for_tests(nullptr);
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

// A file dropped on the window is picked as from the dialog: inspected and
// saved at once. One the settings cannot keep is refused, with the reason.
TEST_F(RunLauncher, ADroppedImageIsPickedAndAnUnkeepableOneRefused) {
    namespace fs = std::filesystem;
    make_search_home(env, dir() / "home");
    ASSERT_TRUE(make_game_iso("dropped.iso"));
    ASSERT_TRUE(make_game_iso("say \"hi\".iso"));
    const std::string dropped = (dir() / "dropped.iso").string();
    const std::string refused = (dir() / "say \"hi\".iso").string();
    const char refusal[] =
        "[!] Aviso: No se puede usar esa imagen: su ruta lleva comillas dobles o saltos de línea, que el "
        "archivo de ajustes no puede guardar: cambia el nombre del archivo o de su carpeta.";
    bool dropped_both = false;
    std::thread player([&] {
        if (!wait_until([&] { return first_frame_shown(x); }, 30000)) return;
        auto drop = [](const std::string& file) {
            SDL_Event event{};
            event.type = SDL_DROPFILE;
            event.drop.file = SDL_strdup(file.c_str());
            return SDL_PushEvent(&event) == 1;
        };
        if (!drop(refused) || !wait_until([&] { return log_has(refusal); }, 30000)) return;
        if (!drop(dropped) ||
            !wait_until([&] { return read_text_file("disc.cfg") == dropped + "\n"; }, 30000))
            return;
        dropped_both = true;
        x.xdotool({"key", "Escape"});
    });
    char path[512] = "";
    LaunchRequest request{};
    const int result = run_launcher(path, sizeof path, &request);
    player.join();
    set_media_root_for_tests(nullptr);
    EXPECT_TRUE(dropped_both) << read_text_file("zeltor_debug.log");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(request.iso_path, dropped);
    EXPECT_NE(read_text_file("settings.toml").find("iso_path = \"" + dropped + "\""), std::string::npos);
}

// Two images of this release found: the browser opens by itself on them,
// and the pad alone takes the second (down twice past "Volver a los lugares"
// and the first, A), then Start plays it, which makes it the player's.
TEST_F(RunLauncherWithController, TwoImagesFoundThePadTakesTheSecondAndPlaysIt) {
    namespace fs = std::filesystem;
    make_search_home(env, dir() / "home");
    env.set("SteamDeck", "0");
    const fs::path first = dir() / "home" / "Emulation" / "roms" / "ps2" / "Zeltor.iso";
    const fs::path second = dir() / "home" / "ROMs" / "ps2" / "Zeltor - Vornhal.iso";
    for (const fs::path& image : {first, second}) {
        fs::create_directories(image.parent_path());
        ASSERT_TRUE(make_game_iso(image.string()));
    }
    char path[512] = "";
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);
    bool browsed = false, chosen = false;
    std::thread player([&] {
        if (!wait_until_opened(pad_id)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        browsed = wait_until([&] { return log_has("Explorador de imágenes abierto en: imágenes encontradas"); },
                             60000);
        if (!browsed || !acted_on()) return;
        if (!press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || !press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ||
            !press(SDL_CONTROLLER_BUTTON_A))
            return;
        chosen = wait_until([&] { return read_text_file("disc.cfg") == second.string() + "\n"; }, 30000);
        if (!chosen || !still_runs()) return;
        // The launcher ends at once on this press and takes the controller with it.
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();
    set_media_root_for_tests(nullptr);
    EXPECT_TRUE(browsed) << read_text_file("zeltor_debug.log");
    EXPECT_TRUE(chosen) << read_text_file("zeltor_debug.log");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.iso_path, second.string());
    expect_image_kept(second.string());
}

// Nothing found, the disc three folders down outside every place the search
// looks: "Examinar..." on the pad opens the browser in the folder of the last
// image, B goes up once, R1 pages once through a folder longer than a screen,
// the D-pad reaches the disc's folder, A opens it and A chooses the disc.
TEST_F(RunLauncherWithController, NothingFoundThePadWalksToTheDiscAndChoosesIt) {
    namespace fs = std::filesystem;
    make_search_home(env, dir() / "home");
    env.set("SteamDeck", "0");
    const fs::path library = dir() / "biblioteca";
    fs::create_directories(library / "antigua");
    constexpr int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) {
        char name[32];
        snprintf(name, sizeof name, "Carpeta %02d", i);
        fs::create_directories(library / name);
    }
    const fs::path image = library / "zeltor" / "Zeltor - Vornhal (Europe).iso";
    fs::create_directories(image.parent_path());
    ASSERT_TRUE(make_game_iso(image.string()));
    // The last image, gone from a folder that is still there.
    write_file("disc.cfg", (library / "antigua" / "Zeltor.iso").string() + "\n");

    // Rows in view in the browser at this size, from the same layout drawn
    // headless: about how far R1 pages.
    open(1920, 1080);
    copy_text(state.imagePath, sizeof state.imagePath, (library / "antigua" / "Zeltor.iso").string().c_str());
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed() && worker_settled());
    frame();
    const int page = browser_probe(state).visibleRows;
    close_browser(state);
    close();
    ASSERT_GT(page, 1);
    ASSERT_LT(page, kFolders);
    // In biblioteca: the parent row, antigua, the forty folders, zeltor last.
    // After R1's page the D-pad goes down to the last row, with half a page
    // to spare (it stops there).
    const int downs = 1 + kFolders + 1 - page / 2;

    // Every listing noted, none held.
    HeldListings held;
    held.hold = false;
    LibraryTestHooks hooks{};
    hooks.before_listing = HeldListings::before_listing;
    hooks.context = &held;
    set_library_test_hooks(&hooks);
    char path[512] = "";
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);
    int step = 0;
    auto steps = [&] {
        if (!wait_until_opened(pad_id)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        if (!wait_until([&] { return log_has("Busqueda del disco completa"); }, 60000) || !acted_on()) return;
        step = 1;
        for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                           SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A})
            if (!press(b)) return;
        if (!wait_until([&] { return log_has("Explorador de imágenes abierto en: " + (library / "antigua").string()); },
                        30000))
            return;
        step = 2;
        // Each listing is the worker's: the next press waits until the
        // launcher has taken it back and drawn it.
        const auto listed = [&](const fs::path& folder) {
            return wait_until([&] { return held.count(folder.string()) > 0 && work_in_flight() == 0; }, 30000) &&
                   acted_on();
        };
        if (!press(SDL_CONTROLLER_BUTTON_B) || !listed(library) || !press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
            return;
        for (int i = 0; i < downs; ++i)
            if (!press(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) return;
        step = 3;
        if (!press(SDL_CONTROLLER_BUTTON_A) || !listed(image.parent_path()) ||
            !press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || !press(SDL_CONTROLLER_BUTTON_A))
            return;
        if (!wait_until([&] { return read_text_file("disc.cfg") == image.string() + "\n"; }, 30000)) return;
        step = 4;
    };
    std::thread player([&] {
        steps();
        if (step == 4) {
            x.xdotool({"key", "Escape"});
            return;
        }
        end_launcher();
    });
    const int result = run_launcher(path, sizeof path, &request);
    player.join();
    set_library_test_hooks(nullptr);
    set_media_root_for_tests(nullptr);
    EXPECT_EQ(step, 4) << read_text_file("zeltor_debug.log");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(request.iso_path, image.string());
    expect_image_kept(image.string());
}

// ---- A Deck's screen ----------------------------------------------------------------

// A first start (no settings.toml) on a Deck's screen takes the Deck's card
// and saves it; saved settings, and other screens, are left as they are.
TEST_F(RunLauncher, AFirstStartOnADecksScreenTakesTheDecksCard) {
    struct Case {
        const char* name;
        int width, height;
        const char* desktop;  // XDG_CURRENT_DESKTOP
        const char* deck;     // SteamDeck
        const char* settings;  // settings.toml before; null for none
        int render_scale;      // afterwards
        const char* log;       // a line the log must have; null for no line of the kind
    };
    const Case cases[] = {
        {"Deck", 1280, 800, "gamescope", "1", nullptr, 2,
         "Primer inicio en una Steam Deck (SteamDeck=1): se elige el modo Steam Deck y se guarda en settings.toml."},
        {"GamescopeAt1280x800", 1280, 800, "gamescope", nullptr, nullptr, 2,
         "Primer inicio en gamescope con una pantalla de 1280x800: se elige el modo Steam Deck y se guarda en "
         "settings.toml."},
        {"GamescopeOnA1080pScreen", 1920, 1080, "gamescope", nullptr, nullptr, 6, nullptr},
        {"DesktopAt1280x800", 1280, 800, "KDE", nullptr, nullptr, 6, nullptr},
        {"DeckWithSavedSettings", 1280, 800, "gamescope", "1", "render_scale = 6\naspect_ratio = 0\n", 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x.stop();
        ASSERT_TRUE(x.start(c.width, c.height));
        env.set("DISPLAY", x.display_name());
        env.set("XDG_CURRENT_DESKTOP", c.desktop);
        if (c.deck)
            env.set("SteamDeck", c.deck);
        else
            env.unset("SteamDeck");
        host_remove_file("settings.toml");
        host_remove_file("zeltor_debug.log");
        if (c.settings) write_file("settings.toml", c.settings);
        ASSERT_TRUE(make_game_iso("game.iso"));
        char path[512];
        copy_text(path, sizeof path, "game.iso");
        LaunchRequest request{};
        EXPECT_EQ(run_pressing("Escape", path, sizeof path, &request), 1);
        EXPECT_EQ(request.settings.render_scale, c.render_scale);
        EXPECT_NE(read_text_file("settings.toml").find("render_scale = " + std::to_string(c.render_scale) + "\n"),
                  std::string::npos);
        const std::string log = read_text_file("zeltor_debug.log");
        if (c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Primer inicio"), std::string::npos) << log;
    }
}

// Play is answered at once: the last frame the launcher presents, after the
// one that took the press, says that the game is starting.
TEST_F(RunLauncher, ThePressThatPlaysIsAnsweredByAFrameSayingTheGameIsStarting) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    char path[512];
    copy_text(path, sizeof path, "game.iso");
    LaunchRequest request{};
    g_keep_frames = true;
    const int result = run_pressing("Return", path, sizeof path, &request);
    g_keep_frames = false;
    EXPECT_EQ(result, 0);
    ASSERT_GT(g_last_frame_width, 0);
    // Pixels of a colour in a band of rows of the right two thirds.
    const auto count = [](int from, int to, int r, int g, int b) {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int px = g_last_frame_width / 3; px < g_last_frame_width; ++px) {
                const unsigned char* p = &g_last_frame[(static_cast<size_t>(g_last_frame_height - 1 - y) *
                                                            g_last_frame_width + px) * 4];
                if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) ++n;
            }
        return n;
    };
    // The title's green in the middle band, and no JUGAR ZELTOR button
    // anywhere: the Play tab is gone.
    EXPECT_GT(count(g_last_frame_height * 35 / 100, g_last_frame_height * 45 / 100, 0, 230, 117), 100);
    EXPECT_EQ(count(0, g_last_frame_height, 0, 191, 97), 0);
}

class RunLauncherWithoutDisplay : public TempDirTest {};

TEST_F(RunLauncherWithoutDisplay, CannotStartAndLeavesEverythingAsItWas) {
    // SDL would fall back to a driver that draws nowhere; that counts as no
    // interface.
    ScopedEnv env;
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    char path[512];
    copy_text(path, sizeof path, "given.iso");
    LaunchRequest request;
    memset(&request, 'x', sizeof request);
    const int result = run_launcher(path, sizeof path, &request);

    EXPECT_EQ(result, 2);
    EXPECT_STREQ(path, "given.iso");
    EXPECT_EQ(request.iso_path[0], 'x');  // not filled
    EXPECT_FALSE(host_path_exists("settings.toml"));
    EXPECT_FALSE(host_path_exists("disc.cfg"));
}

}  // namespace

// ---- The launcher's browser, by the pad alone ------------------------------------------

// Folder listings held at the library's hook until the test lets go.

// Without an image, "Examinar..." pressed with the pad's A opens the browser
// in the home folder, whose listing is held: every press is drawn and the
// D-pad moves the focus meanwhile (down the places, A opens the home folder
// again). Let go, B climbs to the places and closes; the pad then opens a
// folder and Start chooses the image there without playing; a fresh Start
// plays it.
TEST_F(RunLauncherWithController, ThePadDrivesTheBrowserWhileAListingIsHeld) {
    namespace fs = std::filesystem;
    fs::create_directories("casa/juegos");
    ASSERT_TRUE(make_game_iso("casa/juegos/zeltor.iso"));
    env.set("HOME", path("casa"));
    env.set("SteamDeck", "0");
    HeldListings held;
    held.held_below = path("casa");
    LibraryTestHooks hooks{};
    hooks.before_listing = HeldListings::before_listing;
    hooks.context = &held;
    set_library_test_hooks(&hooks);
    char image[512] = "";
    LaunchRequest request{};
    ASSERT_NO_FATAL_FAILURE(plug_in({}));
    const SDL_JoystickID pad_id = SDL_JoystickInstanceID(pad);

    bool drawn_while_held = false, focus_moved = false, b_quit = true, chose_without_playing = false;
    int step = 0;  // the last step reached, for a failure's message
    auto steps = [&] {
        if (!wait_until_opened(pad_id)) return;
        Window window = 0;
        if (!x.wait_for_window(kTitle, &window, 30000)) return;
        if (!wait_until([&] { return first_frame_shown(x); }, 30000) || !past_settling()) return;
        // To "Examinar..." and A: the browser, in the home folder, its listing held.
        for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                           SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A})
            if (!press(b)) return;
        step = 1;
        if (!wait_until([&] { return held.count(path("casa")) == 1; }, 30000)) return;
        step = 2;
        // B: the home folder is a place's top, so the places; down one (from
        // the search's images to the home folder) and A lists it again.
        drawn_while_held = press(SDL_CONTROLLER_BUTTON_B) && press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) &&
                           press(SDL_CONTROLLER_BUTTON_A);
        if (!drawn_while_held) return;
        held.let_go();
        focus_moved = wait_until([&] { return held.count(path("casa")) == 2; }, 30000);
        if (!focus_moved || !acted_on()) return;
        step = 3;
        // B twice: the places, then closed; the launcher still runs.
        if (!press(SDL_CONTROLLER_BUTTON_B) || !press(SDL_CONTROLLER_BUTTON_B)) return;
        b_quit = !still_runs();
        if (b_quit) return;
        // The focus is back on "Examinar...": A, down to "juegos", A, down
        // to the image, Start.
        if (!press(SDL_CONTROLLER_BUTTON_A)) return;
        step = 4;
        if (!wait_until([&] { return held.count(path("casa")) == 3; }, 30000) || !acted_on()) return;
        step = 5;
        if (!press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || !press(SDL_CONTROLLER_BUTTON_A)) return;
        if (!wait_until([&] { return held.count(path("casa/juegos")) == 1; }, 30000) || !acted_on()) return;
        step = 6;
        if (!press(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || !press(SDL_CONTROLLER_BUTTON_START)) return;
        chose_without_playing = still_runs();
        if (!chose_without_playing) return;
        // The launcher ends at once on this press and takes the controller with it.
        step = 7;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    };
    std::thread player([&] {
        steps();
        if (step != 7) end_launcher();
    });
    const int result = run_launcher(image, sizeof image, &request);
    held.let_go();
    player.join();
    set_library_test_hooks(nullptr);

    EXPECT_EQ(step, 7) << read_file("zeltor_debug.log");
    EXPECT_TRUE(drawn_while_held);
    EXPECT_TRUE(focus_moved);
    EXPECT_FALSE(b_quit);
    EXPECT_TRUE(chose_without_playing);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(request.iso_path), path("casa/juegos/zeltor.iso"));
}
