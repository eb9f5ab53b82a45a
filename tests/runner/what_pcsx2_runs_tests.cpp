// What the player chooses is what PCSX2 runs: for every kind of install and
// every combination of the choices that reach PCSX2, a real game run (the
// runner, the real files, the stand-in emulator as the started process), then
// the model of PCSX2's reading rules asked what it would run with.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/runner.h"
#include "tests/runner/pcsx2_model.h"
#include "tests/runner/renderer_machines.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kFake = FAKE_EMULATOR_PATH;
constexpr uint32_t kOtherCrc = 0x1234ABCDu;

// The patch lines of each group, as PCSX2 applies them.
const std::set<std::string> kWidescreenWrites = {"EE,0011A40C,3C013F4D", "EE,0011A410,3421B6E0",
                                                 "EE,0011940C,3C013F4D", "EE,00119410,3421B6E0"};
const std::set<std::string> kFps60Writes = {"EE,00268658,00000001", "EE,001637AC,3C013F30"};
const std::set<std::string> kProgressiveWrites = {"EE,001BEED4,24110000", "EE,001BEED8,24120050",
                                                  "EE,001BEEE4,24130001"};

// A PCSX2.ini after PCSX2's set-up, with choices of its own that ours must win over.
const char kPlayersGlobalIni[] =
    "[UI]\nStartFullscreen = true\nSetupWizardIncomplete = false\n"
    "[EmuCore]\nEnableCheats = false\nEnableWideScreenPatches = true\n"
    "[EmuCore/GS]\nAspectRatio = Stretch\ndeinterlace_mode = 7\nOsdMessagesPos = 3\n";

struct Install {
    const char* name;
    // Lays out the machine below root (the test's folder, also the working
    // folder) and returns the data folder PCSX2 must use.
    std::function<std::string(const std::string& root, ScopedEnv& env)> lay_out;
    uint32_t crc = kGameBootCrc;
    // Where the per-game files go, below the data folder or absolute; "" for "gamesettings".
    std::function<std::string(const std::string& root)> game_settings;
};

void PrintTo(const Install& install, std::ostream* os) { *os << install.name; }

void link_emulator(const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(kFake, at);
}

// PCSX2 looks for portable files beside its real executable, so a portable
// install holds a copy, not a link.
void copy_emulator(const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::copy_file(kFake, at);
}

void global_ini(const std::string& data, const std::string& text) {
    fs::create_directories(data + "/inis");
    write_file(data + "/inis/PCSX2.ini", text);
}

std::string plain(const std::string& root, ScopedEnv& env) {
    link_emulator(root + "/bin/pcsx2-qt");
    fs::create_directories(root + "/home/.config");
    env.unset("XDG_CONFIG_HOME");
    global_ini(root + "/home/.config/PCSX2", kPlayersGlobalIni);
    return root + "/home/.config/PCSX2";
}

const Install kInstalls[] = {
    {"Plain", plain, kGameBootCrc, nullptr},
    {"PortableIni",
     [](const std::string& root, ScopedEnv& env) {
         copy_emulator(root + "/tools/pcsx2/pcsx2-qt");
         write_file(root + "/tools/pcsx2/portable.ini", "");
         global_ini(root + "/tools/pcsx2", kPlayersGlobalIni);
         env.set("XDG_CONFIG_HOME", root + "/xdg");
         return root + "/tools/pcsx2";
     },
     kGameBootCrc, nullptr},
    {"PortableTxtWithAFolder",
     [](const std::string& root, ScopedEnv&) {
         copy_emulator(root + "/tools/pcsx2/pcsx2-qt");
         write_file(root + "/tools/pcsx2/portable.txt", "  player data \r\n");
         global_ini(root + "/tools/pcsx2/player data", kPlayersGlobalIni);
         return root + "/tools/pcsx2/player data";
     },
     kGameBootCrc, nullptr},
    {"Flatpak",
     [](const std::string& root, ScopedEnv& env) {
         link_emulator(root + "/home/.local/share/flatpak/exports/bin/net.pcsx2.PCSX2");
         env.set("XDG_CONFIG_HOME", root + "/xdg");  // the host's; the sandbox has its own
         const std::string data = root + "/home/.var/app/net.pcsx2.PCSX2/config/PCSX2";
         global_ini(data, kPlayersGlobalIni);
         return data;
     },
     kGameBootCrc, nullptr},
    {"MovedFolders",
     [](const std::string& root, ScopedEnv& env) {
         std::string data = plain(root, env);
         global_ini(data, std::string(kPlayersGlobalIni) + "[Folders]\nGameSettings = " + root +
                              "/elsewhere/per game\nPatches = moved/patches\ncheats = moved/cheats\n");
         return data;
     },
     kGameBootCrc, [](const std::string& root) { return root + "/elsewhere/per game"; }},
    {"RelativeXdg",
     [](const std::string& root, ScopedEnv& env) {
         link_emulator(root + "/bin/pcsx2-qt");
         env.set("XDG_CONFIG_HOME", "xdg");
         return root + "/home/.config/PCSX2";
     },
     kGameBootCrc, nullptr},
    {"NoConfigFolderYet",
     [](const std::string& root, ScopedEnv& env) {
         link_emulator(root + "/bin/pcsx2-qt");
         env.unset("XDG_CONFIG_HOME");
         return root + "/home/.config/PCSX2";
     },
     kGameBootCrc, nullptr},
    {"AnotherRevisionOfTheDisc", plain, kOtherCrc, nullptr},
};

struct Choice {
    int aspect;        // 0 16:9, 1 4:3, 2 21:9
    int fps_60;        // 0 or 1
    int deinterlace;   // 0 automatic, 1 weave, 2 bob
    int fullscreen;    // 0 window, 1 full screen
};

std::string describe(const Choice& c) {
    return "aspect " + std::to_string(c.aspect) + ", 60 FPS " + std::to_string(c.fps_60) + ", deinterlace " +
           std::to_string(c.deinterlace) + ", full screen " + std::to_string(c.fullscreen);
}

class WhatPcsx2RunsTest : public TempDirTest, public ::testing::WithParamInterface<Install> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = fs::current_path().string();
        fs::create_directories(root_ + "/home");
        env_.set("HOME", root_ + "/home");
        env_.set("PATH", root_ + "/bin");
        env_.unset("DISPLAY");
        for (const char* name : kFakeEmulatorVariables) env_.unset(name);
        env_.set("FAKE_EMULATOR_RECORD", root_ + "/record.txt");
        install_dialog_stand_in(&dialogs_);
    }
    void TearDown() override {
        install_dialog_stand_in(nullptr);
        TempDirTest::TearDown();
    }

    std::string root_;
    ScopedEnv env_;
    DialogStandIn dialogs_;
};

TEST_P(WhatPcsx2RunsTest, EveryChoiceReachesPcsx2) {
    const Install& install = GetParam();
    const std::string data = install.lay_out(root_, env_);
    const std::string game_folder = install.game_settings ? install.game_settings(root_) : data + "/gamesettings";
    const bool ours = install.crc == kGameBootCrc;
    char crc_text[9];
    snprintf(crc_text, sizeof crc_text, "%08X", static_cast<unsigned>(install.crc));

    for (int aspect = 0; aspect < 3; ++aspect)
        for (int fps_60 = 0; fps_60 < 2; ++fps_60)
            for (int deinterlace = 0; deinterlace < 3; ++deinterlace)
                for (int fullscreen = 0; fullscreen < 2; ++fullscreen) {
                    const Choice c = {aspect, fps_60, deinterlace, fullscreen};
                    SCOPED_TRACE(describe(c));
                    fs::remove(root_ + "/record.txt");

                    LaunchRequest request;
                    memset(&request, 0, sizeof request);
                    request.settings.aspect_ratio = c.aspect;
                    request.settings.fps_patch_60 = c.fps_60;
                    request.settings.deinterlace_mode = c.deinterlace;
                    request.settings.fullscreen = c.fullscreen;
                    request.settings.render_scale = 4;
                    request.settings.vsync = 1;
                    snprintf(request.iso_path, sizeof request.iso_path, "game.iso");
                    snprintf(request.identity.serial, sizeof request.identity.serial, "%s", kGameSerial);
                    request.identity.crc = install.crc;
                    request.identity.known = 1;
                    // A machine with a graphics card; the backend goes round the three.
                    const int backend = (c.aspect + c.deinterlace + c.fps_60) % 3;
                    request.settings.recomp_backend = backend;
                    request.renderers = graphics_card_machine();
                    ASSERT_EQ(run_game(&request), 1);
                    ASSERT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text;

                    const std::vector<std::string> argv = record_values(read_record(root_ + "/record.txt"), "arg");
                    Pcsx2Effective run;
                    std::string why;
                    ASSERT_TRUE(model_pcsx2_run(argv, kGameSerial, install.crc, &run, &why)) << why;

                    EXPECT_EQ(run.data_folder, data);
                    EXPECT_EQ(run.game_settings_file, game_folder + "/SLES-80417_" + crc_text + ".ini");
                    EXPECT_EQ(run.fullscreen, c.fullscreen != 0);
                    // PCSX2 has no 21:9: the 16:9 picture, with bars at the sides.
                    EXPECT_EQ(run.aspect_ratio, c.aspect == 1 ? "4:3" : "16:9");
                    EXPECT_EQ(run.widescreen_patches, c.aspect != 1);
                    const int pcsx2_deinterlace[] = {0, 2, 4};  // automatic, weave, bob
                    EXPECT_EQ(run.deinterlace_mode, pcsx2_deinterlace[c.deinterlace]);
                    EXPECT_EQ(run.osd_messages_pos, 0);
                    EXPECT_EQ(run.upscale_multiplier, 4);
                    EXPECT_TRUE(run.vsync);
                    EXPECT_TRUE(run.inhibit_screensaver);
                    // Vulkan, then Direct3D 12, which Linux lacks (PCSX2 chooses), then OpenGL.
                    const int pcsx2_renderer[] = {14, -1, 12};
                    EXPECT_EQ(run.renderer, pcsx2_renderer[backend]);
                    EXPECT_EQ(run.shutdown_bindings,
                              (std::vector<std::string>{"Keyboard/Escape", "SDL-0/Back & SDL-0/Start"}));

                    std::set<std::string> writes;
                    if (ours) {
                        writes = kProgressiveWrites;
                        if (c.aspect != 1) writes.insert(kWidescreenWrites.begin(), kWidescreenWrites.end());
                        if (c.fps_60) writes.insert(kFps60Writes.begin(), kFps60Writes.end());
                    }
                    // Another executable gets none of ours: their addresses fit only that one.
                    EXPECT_EQ(run.patch_writes, writes);
                }
}

INSTANTIATE_TEST_SUITE_P(Installs, WhatPcsx2RunsTest, ::testing::ValuesIn(kInstalls),
                         [](const ::testing::TestParamInfo<Install>& info) { return info.param.name; });

}  // namespace
