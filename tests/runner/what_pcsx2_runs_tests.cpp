// What the player chooses is what PCSX2 runs: for every kind of install and
// every combination of the picture choices, and for each controls, sound, CPU
// and filter choice alone over the launcher's defaults, a real game run (the
// runner, the real files, the stand-in emulator as the started process), then
// the model of PCSX2's reading rules asked what it would run with.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/runner.h"
#include "settings/settings.h"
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

// A machine of its own below the test's folder, the stand-in emulator as what is started.
class GameRunTest : public TempDirTest {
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

class WhatPcsx2RunsTest : public GameRunTest, public ::testing::WithParamInterface<Install> {};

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
                    EXPECT_EQ(run.shutdown_bindings, (std::vector<std::string>{"Keyboard/Escape"}));
                    EXPECT_EQ(run.pause_menu_bindings,
                              (std::vector<std::string>{"Keyboard/F10", "SDL-0/Back & SDL-0/Start"}));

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

// ---- Controls, sound, vector units, filter ---------------------------------

// PCSX2.ini as PCSX2 leaves it after its set-up with every default: a BIOS,
// its keyboard map on the first pad, its own hotkeys and sound.
const char kFreshPcsx2Head[] =
    "[UI]\nSettingsVersion = 1\nSetupWizardIncomplete = false\n"
    "[Filenames]\nBIOS = ps2-bios.bin\n"
    "[InputSources]\nKeyboard = true\nMouse = true\nSDL = true\nSDLControllerEnhancedMode = false\n"
    "[SPU2/Output]\nBackend = Cubeb\nStandardVolume = 100\nExpansionMode = Disabled\n"
    "[Hotkeys]\nOpenPauseMenu = Keyboard/Escape\nToggleFullscreen = Keyboard/Alt & Keyboard/Return\n"
    "[Pad1]\nType = DualShock2\nDeadzone = 0\nAxisScale = 1.33\nLargeMotorScale = 1\nSmallMotorScale = 1\n";
const char kKeyboardMap[] =
    "Up = Keyboard/Up\nRight = Keyboard/Right\nDown = Keyboard/Down\nLeft = Keyboard/Left\n"
    "Triangle = Keyboard/I\nCircle = Keyboard/L\nCross = Keyboard/K\nSquare = Keyboard/J\n"
    "Select = Keyboard/Backspace\nStart = Keyboard/Return\nL1 = Keyboard/Q\nL2 = Keyboard/1\nR1 = Keyboard/E\n"
    "R2 = Keyboard/3\nL3 = Keyboard/2\nR3 = Keyboard/4\nLUp = Keyboard/W\nLRight = Keyboard/D\nLDown = Keyboard/S\n"
    "LLeft = Keyboard/A\nRUp = Keyboard/T\nRRight = Keyboard/H\nRDown = Keyboard/G\nRLeft = Keyboard/F\n";
// A pad the player mapped in PCSX2, keys kept for a few buttons.
const char kPlayersPadMap[] =
    "Cross = SDL-0/FaceSouth\nCircle = SDL-0/FaceEast\nStart = SDL-0/Start\nStart = Keyboard/Return\n"
    "LUp = SDL-0/-LeftY\nLargeMotor = SDL-0/LargeMotor\n";
const std::map<std::string, std::vector<std::string>> kPlayersBindings = {
    {"Cross", {"SDL-0/FaceSouth"}}, {"Circle", {"SDL-0/FaceEast"}}, {"Start", {"SDL-0/Start", "Keyboard/Return"}},
    {"LUp", {"SDL-0/-LeftY"}},      {"LargeMotor", {"SDL-0/LargeMotor"}},
};

// Which bindings the first pad ends up with.
enum class Bound { PadAndKeys, KeysOnly, PlayersOwn };

struct Expected {
    bool profile = true;
    Bound bound = Bound::PadAndKeys;
    bool motors_bound = true;
    double deadzone = 0.10;
    double motor_scale = 1.0;
    bool enhanced_mode = false;  // PCSX2.ini's, unless the profile says otherwise
    int volume = 100;
    std::string expansion = "Disabled";  // no device told of its channels
    bool vu = true;
    int max_anisotropy = 16;
    bool fxaa = false;
};

struct SettingCase {
    const char* name;
    std::function<void(LaunchRequest&)> choose;
    // What changes from the defaults' run (the player's own bindings where
    // PCSX2.ini maps a pad, else our profile with the pad and the keys).
    std::function<void(Expected&)> expect;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

// A profile names a device outright; automatic keeps a pad the player mapped.
void profile_of(Expected& e, Bound bound) {
    e.profile = true;
    e.bound = bound;
}

const SettingCase kSettingCases[] = {
    {"Defaults", [](LaunchRequest&) {}, [](Expected&) {}},
    {"PlayStationPad", [](LaunchRequest& r) { r.settings.controller_type = 1; },
     [](Expected& e) { profile_of(e, Bound::PadAndKeys), e.enhanced_mode = true; }},
    {"XboxPad", [](LaunchRequest& r) { r.settings.controller_type = 2; },
     [](Expected& e) { profile_of(e, Bound::PadAndKeys); }},
    {"KeyboardAndMouse", [](LaunchRequest& r) { r.settings.controller_type = 3; },
     [](Expected& e) { profile_of(e, Bound::KeysOnly), e.motors_bound = false; }},
    {"UnknownControllerIsAutomatic", [](LaunchRequest& r) { r.settings.controller_type = 9; }, [](Expected&) {}},
    {"NoDeadzone", [](LaunchRequest& r) { r.settings.deadzone_pct = 0; }, [](Expected& e) { e.deadzone = 0.0; }},
    {"WidestDeadzone", [](LaunchRequest& r) { r.settings.deadzone_pct = 30; }, [](Expected& e) { e.deadzone = 0.30; }},
    {"DeadzoneAboveTheRange", [](LaunchRequest& r) { r.settings.deadzone_pct = 75; },
     [](Expected& e) { e.deadzone = 0.30; }},
    {"DeadzoneBelowTheRange", [](LaunchRequest& r) { r.settings.deadzone_pct = -4; },
     [](Expected& e) { e.deadzone = 0.0; }},
    // Rumble off: no motor of ours bound, and both scales at 0 (for a map of the player's too).
    {"RumbleOff", [](LaunchRequest& r) { r.settings.rumble_enabled = 0; },
     [](Expected& e) { e.motor_scale = 0.0, e.motors_bound = false; }},
    {"Quieter", [](LaunchRequest& r) { r.settings.volume_master = 35; }, [](Expected& e) { e.volume = 35; }},
    {"VolumeAboveTheRange", [](LaunchRequest& r) { r.settings.volume_master = 180; },
     [](Expected& e) { e.volume = 100; }},
    {"VolumeBelowTheRange", [](LaunchRequest& r) { r.settings.volume_master = -20; },
     [](Expected& e) { e.volume = 0; }},
    // The launcher tells of the default sound device's channels: surround
    // upmixes to 5.1 only where six or more carry it.
    {"SurroundOnSixChannels", [](LaunchRequest& r) { r.output_channels = 6; },
     [](Expected& e) { e.expansion = "Surround51"; }},
    {"SurroundOnStereoSpeakers", [](LaunchRequest& r) { r.output_channels = 2; }, [](Expected&) {}},
    {"StereoOnSixChannels", [](LaunchRequest& r) { r.settings.audio_surround = 0, r.output_channels = 6; },
     [](Expected&) {}},
    {"VectorUnitsInterpreted", [](LaunchRequest& r) { r.settings.recomp_vu_recompiler = 0; },
     [](Expected& e) { e.vu = false; }},
    {"Bilinear", [](LaunchRequest& r) { r.settings.texture_filtering = 0; },
     [](Expected& e) { e.max_anisotropy = 0; }},
    {"Fxaa", [](LaunchRequest& r) { r.settings.texture_filtering = 2; }, [](Expected& e) { e.fxaa = true; }},
    {"UnknownFilter", [](LaunchRequest& r) { r.settings.texture_filtering = 8; }, [](Expected& e) { e.fxaa = true; }},
};

class SettingReachesPcsx2Test : public GameRunTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingReachesPcsx2Test, AloneOverTheDefaults) {
    const SettingCase& c = GetParam();
    link_emulator(root_ + "/bin/pcsx2-qt");
    env_.unset("XDG_CONFIG_HOME");
    const std::string data = root_ + "/home/.config/PCSX2";
    fs::create_directories(data + "/bios");
    write_file(data + "/bios/ps2-bios.bin", std::string(4096, 'B'));

    for (bool pad_mapped : {false, true}) {
        SCOPED_TRACE(pad_mapped ? "PCSX2.ini maps a pad" : "PCSX2's own keyboard map");
        global_ini(data, std::string(kFreshPcsx2Head) + (pad_mapped ? kPlayersPadMap : kKeyboardMap));
        fs::remove_all(data + "/inputprofiles");
        fs::remove(root_ + "/record.txt");

        LaunchRequest request;
        memset(&request, 0, sizeof request);
        request.settings = default_settings();
        c.choose(request);
        snprintf(request.iso_path, sizeof request.iso_path, "game.iso");
        snprintf(request.identity.serial, sizeof request.identity.serial, "%s", kGameSerial);
        request.identity.crc = kGameBootCrc;
        request.identity.known = 1;
        ASSERT_EQ(run_game(&request), 1);

        Pcsx2Effective run;
        std::string why;
        ASSERT_TRUE(model_pcsx2_run(record_values(read_record(root_ + "/record.txt"), "arg"), kGameSerial,
                                    kGameBootCrc, &run, &why))
            << why;
        Expected e;
        if (pad_mapped) e.profile = false, e.bound = Bound::PlayersOwn;
        c.expect(e);

        EXPECT_EQ(run.input_profile, e.profile ? data + "/inputprofiles/ZeltorVornhal.ini" : "");
        EXPECT_EQ(run.pad_type, "DualShock2");
        auto bindings = [&](const char* key) {
            auto found = run.pad_bindings.find(key);
            return found == run.pad_bindings.end() ? std::vector<std::string>() : found->second;
        };
        const std::vector<std::string> motor = {"SDL-0/LargeMotor"};
        switch (e.bound) {
            case Bound::PadAndKeys:
                EXPECT_EQ(bindings("Cross"), (std::vector<std::string>{"SDL-0/FaceSouth", "Keyboard/K"}));
                EXPECT_EQ(bindings("LUp"), (std::vector<std::string>{"SDL-0/-LeftY", "Keyboard/W"}));
                EXPECT_EQ(bindings("Analog"), (std::vector<std::string>{"SDL-0/Guide"}));
                EXPECT_EQ(bindings("LargeMotor"), e.motors_bound ? motor : std::vector<std::string>());
                EXPECT_EQ(run.pad_bindings.size(), e.motors_bound ? 27u : 25u);
                break;
            case Bound::KeysOnly:
                EXPECT_EQ(bindings("Cross"), (std::vector<std::string>{"Keyboard/K"}));
                EXPECT_EQ(bindings("Analog"), std::vector<std::string>());
                EXPECT_EQ(bindings("LargeMotor"), std::vector<std::string>());
                EXPECT_EQ(run.pad_bindings.size(), 24u);
                break;
            case Bound::PlayersOwn:
                EXPECT_EQ(run.pad_bindings, kPlayersBindings);
                break;
        }
        EXPECT_DOUBLE_EQ(run.deadzone, e.deadzone);
        EXPECT_DOUBLE_EQ(run.large_motor_scale, e.motor_scale);
        EXPECT_DOUBLE_EQ(run.small_motor_scale, e.motor_scale);
        EXPECT_EQ(run.sdl_enhanced_mode, e.enhanced_mode);
        // The hotkeys stay ours, whoever binds the pad: Escape leaves the game, Back + Start opens
        // PCSX2's pause menu (whose Close Game leaves).
        EXPECT_EQ(run.shutdown_bindings, (std::vector<std::string>{"Keyboard/Escape"}));
        EXPECT_EQ(run.pause_menu_bindings, (std::vector<std::string>{"Keyboard/F10", "SDL-0/Back & SDL-0/Start"}));

        EXPECT_EQ(run.standard_volume, e.volume);
        EXPECT_EQ(run.output_volume, e.volume);
        EXPECT_EQ(run.expansion_mode, e.expansion);
        EXPECT_EQ(run.vu0_recompiler, e.vu);
        EXPECT_EQ(run.vu1_recompiler, e.vu);
        EXPECT_EQ(run.filter, 2);
        EXPECT_EQ(run.max_anisotropy, e.max_anisotropy);
        EXPECT_EQ(run.fxaa, e.fxaa);
        // The choices of the picture are untouched by these.
        EXPECT_EQ(run.aspect_ratio, "16:9");
        EXPECT_EQ(run.upscale_multiplier, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingReachesPcsx2Test, ::testing::ValuesIn(kSettingCases),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

}  // namespace
