// Many game rounds in one process of the real program (launcher, the stand-in
// emulator, the launcher again) on a private X server: whatever a round opens
// (descriptors, threads) it closes again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/rounds.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Enough rounds for a leak of one descriptor or thread a round to show well
// past the first rounds' settling, few enough to take seconds.
constexpr int kRounds = 16;
// Rounds after which what the libraries keep for the process (SDL's and
// Mesa's first-use state) is in place.
constexpr int kSettlingRounds = 3;

class LauncherRounds : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        link_launcher_fonts(LATO_DIR);
        fs::create_directories("tools/pcsx2");
        fs::create_symlink(FAKE_EMULATOR_PATH, "tools/pcsx2/pcsx2-qt");
        fs::create_directories("config");
        ASSERT_TRUE(make_game_iso("game.iso"));
        // A small display keeps each start of the launcher short.
        ASSERT_TRUE(x.start(800, 600)) << "Xvfb or openbox failed to start";
    }
    void TearDown() override {
        program.kill_now();
        x.stop();
        TempDirTest::TearDown();
    }

    XSession x;
    Program program;
};

TEST_F(LauncherRounds, DescriptorsAndThreadsStayFlat) {
    ASSERT_TRUE(program.start({ZELTOR_PATH, "--iso", "game.iso"}, rounds_environment(x, path("config")),
                              path("zeltor.out")));
    std::vector<RoundUsage> usage;
    std::string failure;
    ASSERT_TRUE(play_rounds(x, program.pid(), kRounds, "zeltor_debug.log", &usage, &failure, kSettlingRounds))
        << failure << "\n" << read_file("zeltor.out");
    int code = -1;
    ASSERT_TRUE(program.wait_exit(30000, &code)) << "the program did not end on Escape";
    EXPECT_EQ(code, 0);

    const RoundUsage& settled = usage[kSettlingRounds - 1];
    const RoundUsage& last = usage.back();
    std::string table;
    for (size_t i = 0; i < usage.size(); ++i) {
        char line[96];
        snprintf(line, sizeof line, "round %2zu: %3d descriptors, %2d threads, %7ld KiB\n", i + 1,
                 usage[i].descriptors, usage[i].threads, usage[i].rss_kib);
        table += line;
    }
    // Never more than once settled, and the same at the end.
    int most_descriptors = 0;
    int most_threads = 0;
    for (size_t i = kSettlingRounds - 1; i < usage.size(); ++i) {
        most_descriptors = std::max(most_descriptors, usage[i].descriptors);
        most_threads = std::max(most_threads, usage[i].threads);
    }
    EXPECT_EQ(most_descriptors, settled.descriptors) << table;
    EXPECT_EQ(most_threads, settled.threads) << table;
    EXPECT_EQ(last.descriptors, settled.descriptors) << table;
    EXPECT_EQ(last.threads, settled.threads) << table;
}

}  // namespace
