// run_launcher itself, in this process, on a private X server: what it hands
// back to its caller and what it saves, for each way the window is left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/host.h"
#include "common/text.h"
#include "launcher/launcher.h"
#include "settings/settings.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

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
        bool pressed = false;
        std::thread player([&] {
            Window window = 0;
            if (!x.wait_for_window(kTitle, &window, 30000)) return;
            if (!wait_until([&] { return x.has_focus(window); }, 5000))
                x.xdotool({"windowactivate", "--sync", std::to_string(window)});
            wait_until(
                [&] {
                    const Rgb c = x.grab().at(12, 12);
                    return std::abs(c.r - 10) <= 4 && std::abs(c.g - 20) <= 4 &&
                           std::abs(c.b - 38) <= 4;
                },
                30000);
            pressed = x.xdotool({"key", key});
        });
        const int result = run_launcher(path, capacity, request);
        player.join();
        EXPECT_TRUE(pressed);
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
}

TEST_F(RunLauncher, WorksWithoutRequestOrPath) {
    EXPECT_EQ(run_pressing("Escape", nullptr, 0, nullptr), 1);
    EXPECT_NE(read_file("settings.toml").find("fullscreen = 1"), std::string::npos);
    // Called again, everything is made anew.
    EXPECT_EQ(run_pressing("Escape", nullptr, 0, nullptr), 1);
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
