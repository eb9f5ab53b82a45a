// The launcher window made and torn down again several times in this process
// on a private X server, each way a showing can go. In the sanitizer build
// LeakSanitizer looks at what is left when the process ends: whatever of ours
// a showing allocates, its teardown frees. The OpenGL driver's and the X
// libraries' own leaks are named in tests/lsan_third_party.supp; for those
// names to be found at all, each library the window brought in is kept loaded
// until then (SDL_Quit would unload Mesa's driver, and LeakSanitizer cannot
// name the frames of a library that is gone).

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "host/host.h"
#include "launcher/launcher.h"
#include "library/worker.h"
#include "runner/graphics_look.h"
#include "tests/launcher/bmp_files.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"
#include "tests/support/posix_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

std::atomic<uint64_t> g_presented{0};

namespace {

// Marks every library loaded now as never to be unloaded.
void keep_loaded_libraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

// The frames run_launcher presents: this definition, in the program, is the
// one the launcher's code calls; it hands each frame on to SDL's. With a
// frame up, everything the window loads is loaded.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap sdl = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (sdl) sdl(window);
    if (g_presented.fetch_add(1) == 0) keep_loaded_libraries();
}

namespace {

const char* const kTitle = "Zeltor: Vornhal - PS2 Native PC Recomp Launcher";

class WindowRounds : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Fonts, a banner picture and the disc: every part of the set-up runs.
        link_launcher_fonts(LATO_DIR);
        fs::create_directories("assets/img");
        ASSERT_TRUE(write_bmp_file("assets/img/zeltor_poster.bmp", 32, 48, 64,
                                   std::vector<BmpColour>(48 * 64, BmpColour{40, 90, 160, 255})));
        ASSERT_TRUE(make_game_iso("game.iso"));
        fs::create_directories("home");
        env.set("HOME", path("home"));
        env.set("XDG_CONFIG_HOME", path("home/.config"));
        ASSERT_TRUE(x.start(1280, 720)) << "Xvfb or openbox failed to start";
        env.set("DISPLAY", x.display_name());
    }
    void TearDown() override {
        // A look still running after a Play is the game start's to end.
        end_machine_renderer_look();
        x.stop();
        TempDirTest::TearDown();
    }

    // One showing: the window up, its first frame presented, then key.
    int show_pressing(const char* key, char* path, size_t capacity, LaunchRequest* request) {
        g_presented.store(0);
        int result = -1;
        EXPECT_TRUE(x.press_once_shown(kTitle, key, [] { return g_presented.load() > 0; }, 30000,
                                       [&] { result = run_launcher(path, capacity, request); }));
        return result;
    }

    XSession x;
    ScopedEnv env;
};

TEST_F(WindowRounds, EachShowingFreesWhatItMade) {
    struct Round {
        const char* image;  // "": none known, so the disc search runs
        const char* key;
        int result;
    };
    const Round rounds[] = {
        {"game.iso", "Escape", 1},
        {"game.iso", "Return", 0},
        {"", "Escape", 1},
        {"game.iso", "Return", 0},
        {"game.iso", "Escape", 1},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(std::string(r.image) + " " + r.key);
        // The player's choice is kept in the settings; none at all lets the
        // search look for one.
        host_remove_file("settings.toml");
        host_remove_file("disc.cfg");
        char path[512];
        copy_text(path, sizeof path, r.image);
        LaunchRequest request{};
        EXPECT_EQ(show_pressing(r.key, path, sizeof path, &request), r.result);
        if (r.image[0] != '\0') {
            EXPECT_STREQ(request.iso_path, r.image);
        }
        // What the worker still had of the showing is dropped with it.
        EXPECT_TRUE(wait_until([] { return work_in_flight() == 0; }, 30000));
    }
}

}  // namespace
