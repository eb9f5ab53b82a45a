/*
 * Pins down, as whole-file text, what write_emulator_config leaves in a PCSX2 user folder for a
 * given LaunchRequest. The fixture points the configuration folder at a temporary directory; a
 * test fills a request, write_config finds the folders and runs the writer, and the results are
 * compared with text built by game_settings and cheats_file. A GameFile starts out as the expected
 * result for the default settings, so a test changes just the fields its request should affect.
 * Other tests put files or folders in the writer's way first, to show what it replaces, what it
 * skips and where it stops. The surround choice is tested as a plain function call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/audio_output.h"
#include "runner/config_writer.h"
#include "runner/pcsx2_data.h"
#include "settings/settings.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The bracketed names are what the Enable lines of the per-game file refer to, so they must match
// the strings in GameFile::groups. The patch lines are repeated in cheats_file, and a changed word
// has to be changed in both.
const char kPatchA[] =
    "gametitle=Zeltor: Vornhal (PAL) SLES-80417 5D0C3A7E\n"
    "\n"
    "[Native 16:9 Widescreen Ultra]\n"
    "gsaspectratio=16:9\n"
    "author=Marvane & Quillox\n"
    "description=Renders game in true 16:9 aspect ratio with real horizontal FOV expansion.\n"
    "patch=1,EE,0011A40C,word,3C013F4D\n"
    "patch=1,EE,0011A410,word,3421B6E0\n"
    "patch=1,EE,0011940C,word,3C013F4D\n"
    "patch=1,EE,00119410,word,3421B6E0\n"
    "\n"
    "[Fluid 60 FPS Unlock]\n"
    "author=Tolbrek\n"
    "description=Fluid 60 FPS unlock patch for smooth animation.\n"
    "patch=1,EE,00268658,word,00000001\n"
    "patch=1,EE,001637AC,word,3C013F30\n"
    "\n"
    "[Progressive 480p Mode]\n"
    "gsinterlacemode=1\n"
    "author=Tolbrek\n"
    "description=Direct progressive frame mode.\n"
    "patch=1,EE,001BEED4,word,24110000\n"
    "patch=1,EE,001BEED8,word,24120050\n"
    "patch=1,EE,001BEEE4,word,24130001\n";

// The cheats file carries the lines of the chosen groups only.
std::string cheats_file(bool widescreen, bool fps_60) {
    std::string text = "gametitle=Zeltor: Vornhal (PAL) SLES-80417 5D0C3A7E\n";
    if (widescreen)
        text += "\n"
                "// Parche Panoramico 16:9 Nativo (Camara FOV Real)\n"
                "patch=1,EE,0011A40C,word,3C013F4D\n"
                "patch=1,EE,0011A410,word,3421B6E0\n"
                "patch=1,EE,0011940C,word,3C013F4D\n"
                "patch=1,EE,00119410,word,3421B6E0\n";
    if (fps_60)
        text += "\n"
                "// Parche 60 FPS Fluidos\n"
                "patch=1,EE,00268658,word,00000001\n"
                "patch=1,EE,001637AC,word,3C013F30\n";
    // This block has no flag: the progressive mode is expected whatever the request says, just as
    // its group ends each list of Enable lines.
    text += "\n"
            "// Modo Progresivo 480p/576p\n"
            "patch=1,EE,001BEED4,word,24110000\n"
            "patch=1,EE,001BEED8,word,24120050\n"
            "patch=1,EE,001BEEE4,word,24130001\n";
    return text;
}
// The per-game file's lines that follow the request; the defaults are those
// of the launcher's default settings.
struct GameFile {
    // False for a request no launcher filled: no line of the controls, sound,
    // vector units or filter choices, and the filter lines written before.
    bool chosen = true;
    std::string start_fullscreen = "true";
    std::string widescreen_patches = "true";
    std::string aspect = "16:9";
    std::string multiplier = "6";
    std::string vsync = "true";
    // The emulator's number, not the launcher's: launcher choices 0, 1 and 2 are expected as 0, 2
    // and 4.
    std::string deinterlace = "0";
    std::string max_anisotropy = "16";
    std::string fxaa = "false";
    bool profile = true;  // InputProfileName names ours
    std::string vu = "true";
    std::string volume = "100";
    std::string expansion = "Disabled";
    // Goes in verbatim straight after the sound lines, so a value has to bring its own leading
    // blank line and header. It is dropped when chosen is false.
    std::string pad_section;  // [Pad1] of the per-game file, when the player's pad map stays
    // The [Patches] Enable lines, in file order; none: no section.
    std::vector<std::string> groups = {"Native 16:9 Widescreen Ultra", "Fluid 60 FPS Unlock", "Progressive 480p Mode"};
};

// The per-game file, whole: the lines that depend on the request come from f.
std::string game_settings(const GameFile& f) {
    std::string patches;
    // With no groups even the [Patches] header is left out.
    if (!f.groups.empty()) {
        patches = "\n[Patches]\n";
        for (const std::string& group : f.groups) patches += "Enable = " + group + "\n";
    }
    std::string chosen;
    // One choice feeds two lines here, twice: vu sets both vector units, and volume sets both the
    // standard and the output volume.
    if (f.chosen)
        chosen = "\n[EmuCore/CPU/Recompiler]\nEnableVU0 = " + f.vu + "\nEnableVU1 = " + f.vu +
                 "\n\n[SPU2/Output]\nStandardVolume = " + f.volume + "\nOutputVolume = " + f.volume +
                 "\nExpansionMode = " + f.expansion + "\n" + f.pad_section;
    // Both flags are needed. profile is true by default, so a test that clears only chosen still
    // expects no profile line.
    const std::string profile = f.chosen && f.profile ? "InputProfileName = ZeltorVornhal\n" : "";
    // Adjacent literals are joined before any + is applied, so each + has a std::string on one
    // side. A line whose value varies must keep that pattern when it is added.
    return "# Configuracion Ultra-Optimizada - Zeltor: Vornhal (PC Standalone)\n"
           "[UI]\n"
           "StartFullscreen = " + f.start_fullscreen + "\n"
           "ConfirmShutdown = false\n"
           "InhibitScreensaver = true\n"
           "HideMouseCursor = true\n"
           "HideMainWindowWhenRunning = true\n"
           "RenderToSeparateWindow = false\n"
           "PauseOnFocusLoss = false\n"
           "DisableWindowResize = false\n"
           "\n"
           "[EmuCore]\n"
           "EnableCheats = true\n"
           "EnablePatches = true\n"
           "EnableWideScreenPatches = " + f.widescreen_patches + "\n"
           "EnableNoInterlacingPatches = true\n"
           "InhibitScreensaver = true\n" +
           profile +
           "\n"
           "[EmuCore/GS]\n"
           "AspectRatio = " + f.aspect + "\n"
           "FMVAspectRatioSwitch = Off\n"
           "upscale_multiplier = " + f.multiplier + "\n"
           "VsyncEnable = " + f.vsync + "\n"
           "MaxAnisotropy = " + f.max_anisotropy + "\n"
           "filter = 2\n"
           "texture_preloading = 2\n"
           "accurate_blending_unit = 4\n"
           "hw_mipmap = true\n"
           "deinterlace_mode = " + f.deinterlace + "\n"
           "Renderer = -1\n"
           "linear_present_mode = 1\n"
           "IntegerScaling = false\n"
           "fxaa = " + f.fxaa + "\n"
           "pcrtc_antiblur = true\n"
           "CASMode = 1\n"
           "CASSharpness = 60\n"
           "dithering_ps2 = 2\n"
           "\n"
           "OsdShowIndicators = false\n"
           "OsdShowSettings = false\n"
           "OsdshowPatches = false\n"
           "OsdShowMessages = false\n"
           "OsdShowSpeed = false\n"
           "OsdShowFPS = false\n"
           "OsdShowResolution = false\n"
           "OsdShowHardwareInfo = false\n"
           "OsdShowVersion = false\n"
           "OsdShowVideoCapture = false\n"
           "OsdShowInputRec = false\n"
           "OsdMessagesPos = 0\n" +
           chosen + patches +
           "\n"
           "[Hotkeys]\n"
           "ShutdownVM = Keyboard/Escape\n"
           "OpenPauseMenu = Keyboard/F10\n"
           "OpenPauseMenu = SDL-0/Back & SDL-0/Start\n";
}

// A successful run logs this line and then kGlobalLine, nothing else. The tests compare the whole
// list, so an extra message or a swapped order fails them.
const char kAppliedLine[] = "[GAME_RUNNER] Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini";
const char kGlobalLine[] =
    "[GAME_RUNNER] PCSX2.ini se deja como esta: los ajustes de Zeltor van solo en su archivo por juego, y los demas "
    "juegos de PCSX2 conservan los suyos.";

class ConfigWriterTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Only the parent folder is made, not PCSX2 inside it, so the tests also show that the
        // writer creates the user folder itself.
        fs::create_directories(path("config"));
        env_.set("XDG_CONFIG_HOME", path("config"));
    }

    std::string user(const std::string& name = "") const {
        // With no name this is the PCSX2 folder itself, without a trailing slash.
        return path("config/PCSX2") + (name.empty() ? "" : "/" + name);
    }

    // The launcher's default settings but for these.
    static LaunchRequest request_with(int fullscreen, int render_scale, int aspect, int vsync, int deinterlace) {
        LaunchRequest r;
        // The structure is cleared first so that fields outside settings and iso_path have a known
        // value. The frame rate patch, sound and pad choices stay at their defaults, which is why
        // callers set those afterwards.
        memset(&r, 0, sizeof r);
        r.settings = default_settings();
        r.settings.fullscreen = fullscreen;
        r.settings.render_scale = render_scale;
        r.settings.aspect_ratio = aspect;
        r.settings.vsync = vsync;
        r.settings.deinterlace_mode = deinterlace;
        copy_iso("game.iso", &r);
        return r;
    }
    // snprintf cuts a name that is too long and still ends it with a zero byte.
    static void copy_iso(const char* name, LaunchRequest* r) { snprintf(r->iso_path, sizeof r->iso_path, "%s", name); }

    // What the runner does for an installed PCSX2: its folders, then the files.
    void write_config(const LaunchRequest& r) {
        Pcsx2Folders folders;
        // A fatal assertion leaves only this helper, not the calling test. The writer is then not
        // run, and the caller's own checks go on against files that were never written.
        ASSERT_TRUE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
        write_emulator_config(&r, &folders);
    }

    ScopedEnv env_;
};

TEST_F(ConfigWriterTest, AllZeroSettingsWriteEveryFileByteForByte) {
    LaunchRequest r;
    // All bytes zero stands for a request that no launcher filled, which is not the same as a
    // launcher's choice of 0 in one field.
    memset(&r, 0, sizeof r);
    write_config(r);

    EXPECT_TRUE(fs::is_directory(user()));
    EXPECT_EQ(read_file(user("patches/5D0C3A7E.pnach")), kPatchA);
    EXPECT_EQ(read_file(user("cheats/5D0C3A7E.pnach")), cheats_file(true, false));
    // Full screen, vsync and the 60 FPS patch follow their zeros, but the scale still comes out as
    // 6. The filter is 0 here as in the Bilinear case further down, yet 16 and fxaa on are
    // expected, so the writer has to tell an unfilled request from a filled one by something other
    // than that field.
    GameFile f;
    f.chosen = false;
    f.start_fullscreen = "false";
    f.vsync = "false";
    f.fxaa = "true";
    f.groups = {"Native 16:9 Widescreen Ultra", "Progressive 480p Mode"};
    const std::string expected = game_settings(f);
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417.ini")), expected);
    // The name the emulator actually loads carries the same settings.
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), expected);
    EXPECT_FALSE(fs::exists(user("inis")));  // never created here
    EXPECT_FALSE(fs::exists(user("inputprofiles")));  // no choice made: PCSX2's own pad map
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kAppliedLine, kGlobalLine}));
}

// Rows are filled by position: first the six numbers that go into the request, then the five texts
// expected in the file. A new field must be added to both the structure and each row in the same
// place.
struct SettingsCase {
    const char* name;
    int fullscreen, render_scale, aspect, vsync, deinterlace, fps_60;
    const char *start_fullscreen, *aspect_text, *multiplier, *vsync_text, *deinterlace_text;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class GameSettingsTest : public ConfigWriterTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(GameSettingsTest, TheLinesThatDependOnTheRequestFollowIt) {
    const SettingsCase& c = GetParam();
    LaunchRequest r = request_with(c.fullscreen, c.render_scale, c.aspect, c.vsync, c.deinterlace);
    r.settings.fps_patch_60 = c.fps_60;
    write_config(r);
    // Taken from the expected text rather than from the aspect number, because several numbers
    // share one text: 2 is written as 16:9 and so gets the widescreen patch, while 3 and -1 are
    // written as 4:3 and do not.
    const bool widescreen = std::string(c.aspect_text) == "16:9";
    GameFile f;
    f.start_fullscreen = c.start_fullscreen;
    f.widescreen_patches = widescreen ? "true" : "false";
    f.aspect = c.aspect_text;
    f.multiplier = c.multiplier;
    f.vsync = c.vsync_text;
    f.deinterlace = c.deinterlace_text;
    // The list is rebuilt from nothing, in the order of the file. Adding the groups in another
    // order would fail the text comparison even with the same set.
    f.groups.clear();
    if (widescreen) f.groups.push_back("Native 16:9 Widescreen Ultra");
    if (c.fps_60) f.groups.push_back("Fluid 60 FPS Unlock");
    f.groups.push_back("Progressive 480p Mode");
    const std::string expected = game_settings(f);
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417.ini")), expected);
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), expected);
    // The patches file keeps every group; the cheats file only the chosen ones.
    EXPECT_EQ(read_file(user("patches/5D0C3A7E.pnach")), kPatchA);
    EXPECT_EQ(read_file(user("cheats/5D0C3A7E.pnach")), cheats_file(widescreen, c.fps_60 != 0));
}

// Each row but the last moves at most one value away from the defaults. Scales 0 and -1 fall back
// to 6, while 1, 3 and 8 pass through; any full-screen or vsync value other than 0, such as 2 or
// 7, counts as on; deinterlace -5 falls back to 0.
const SettingsCase kSettingsCases[] = {
    {"Defaults", 1, 6, 0, 1, 0, 1, "true", "16:9", "6", "true", "0"},
    {"ScaleZero", 1, 0, 0, 1, 0, 1, "true", "16:9", "6", "true", "0"},
    {"ScaleNegative", 1, -1, 0, 1, 0, 1, "true", "16:9", "6", "true", "0"},
    {"ScaleThree", 1, 3, 0, 1, 0, 1, "true", "16:9", "3", "true", "0"},
    {"ScaleOne", 1, 1, 0, 1, 0, 1, "true", "16:9", "1", "true", "0"},
    {"ScaleEight", 1, 8, 0, 1, 0, 1, "true", "16:9", "8", "true", "0"},
    {"AspectOne", 1, 6, 1, 1, 0, 1, "true", "4:3", "6", "true", "0"},
    // PCSX2 has no 21:9: the 16:9 picture and patch, with bars at the sides.
    {"AspectTwo", 1, 6, 2, 1, 0, 1, "true", "16:9", "6", "true", "0"},
    {"AspectThree", 1, 6, 3, 1, 0, 1, "true", "4:3", "6", "true", "0"},
    {"AspectNegative", 1, 6, -1, 1, 0, 1, "true", "4:3", "6", "true", "0"},
    {"Window", 0, 6, 0, 1, 0, 1, "false", "16:9", "6", "true", "0"},
    {"Borderless", 2, 6, 0, 1, 0, 1, "true", "16:9", "6", "true", "0"},
    {"VsyncOff", 1, 6, 0, 0, 0, 1, "true", "16:9", "6", "false", "0"},
    {"VsyncOther", 1, 6, 0, 7, 0, 1, "true", "16:9", "6", "true", "0"},
    {"Weave", 1, 6, 0, 1, 1, 1, "true", "16:9", "6", "true", "2"},
    {"Bob", 1, 6, 0, 1, 2, 1, "true", "16:9", "6", "true", "4"},
    {"DeinterlaceOutOfRange", 1, 6, 0, 1, -5, 1, "true", "16:9", "6", "true", "0"},
    {"SixtyFpsOff", 1, 6, 0, 1, 0, 0, "true", "16:9", "6", "true", "0"},
    {"SixtyFpsOffAndFourThirds", 1, 6, 1, 1, 0, 0, "true", "4:3", "6", "true", "0"},
};

// The case name becomes the last part of the test name, so GoogleTest needs it to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ConfigWriter, GameSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// Our input profile for the launcher's default controls: PCSX2's automatic
// mapping of the first SDL pad and its default keyboard map side by side,
// rumble on, a tenth of the stick's travel dead, and the hotkeys left to the
// per-game file.
const char kDefaultProfile[] =
    "# Perfil de controles de Zeltor: Vornhal, escrito por el lanzador\n"
    "[Pad]\n"
    "UseProfileHotkeyBindings = false\n"
    "\n"
    "[Pad1]\n"
    "Type = DualShock2\n"
    "Up = SDL-0/DPadUp\n"
    "Up = Keyboard/Up\n"
    "Right = SDL-0/DPadRight\n"
    "Right = Keyboard/Right\n"
    "Down = SDL-0/DPadDown\n"
    "Down = Keyboard/Down\n"
    "Left = SDL-0/DPadLeft\n"
    "Left = Keyboard/Left\n"
    "Triangle = SDL-0/FaceNorth\n"
    "Triangle = Keyboard/I\n"
    "Circle = SDL-0/FaceEast\n"
    "Circle = Keyboard/L\n"
    "Cross = SDL-0/FaceSouth\n"
    "Cross = Keyboard/K\n"
    "Square = SDL-0/FaceWest\n"
    "Square = Keyboard/J\n"
    "Select = SDL-0/Back\n"
    "Select = Keyboard/Backspace\n"
    "Start = SDL-0/Start\n"
    "Start = Keyboard/Return\n"
    "L1 = SDL-0/LeftShoulder\n"
    "L1 = Keyboard/Q\n"
    "L2 = SDL-0/+LeftTrigger\n"
    "L2 = Keyboard/1\n"
    "R1 = SDL-0/RightShoulder\n"
    "R1 = Keyboard/E\n"
    "R2 = SDL-0/+RightTrigger\n"
    "R2 = Keyboard/3\n"
    "L3 = SDL-0/LeftStick\n"
    "L3 = Keyboard/2\n"
    "R3 = SDL-0/RightStick\n"
    "R3 = Keyboard/4\n"
    "Analog = SDL-0/Guide\n"
    "LUp = SDL-0/-LeftY\n"
    "LUp = Keyboard/W\n"
    "LRight = SDL-0/+LeftX\n"
    "LRight = Keyboard/D\n"
    "LDown = SDL-0/+LeftY\n"
    "LDown = Keyboard/S\n"
    "LLeft = SDL-0/-LeftX\n"
    "LLeft = Keyboard/A\n"
    "RUp = SDL-0/-RightY\n"
    "RUp = Keyboard/T\n"
    "RRight = SDL-0/+RightX\n"
    "RRight = Keyboard/H\n"
    "RDown = SDL-0/+RightY\n"
    "RDown = Keyboard/G\n"
    "RLeft = SDL-0/-RightX\n"
    "RLeft = Keyboard/F\n"
    "LargeMotor = SDL-0/LargeMotor\n"
    "SmallMotor = SDL-0/SmallMotor\n"
    "Deadzone = 0.10\n"
    "LargeMotorScale = 1.0\n"
    "SmallMotorScale = 1.0\n";

TEST_F(ConfigWriterTest, TheDefaultSettingsWriteTheProfileAndTheirLinesByteForByte) {
    write_config(request_with(1, 6, 0, 1, 0));
    EXPECT_EQ(read_file(user("inputprofiles/ZeltorVornhal.ini")), kDefaultProfile);
    // An untouched GameFile is the expected text here. It names the profile ZeltorVornhal, which
    // has to agree with the file name checked just above, or the per-game file would refer to a
    // profile that isn't there.
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), game_settings(GameFile()));
}

TEST_F(ConfigWriterTest, APadMappedInPcsx2KeepsItsBindingsAndGetsThePadSettingsPerGame) {
    fs::create_directories(user("inis"));
    // The player's file has to exist before the writer runs. Its [Pad1] section with bindings is
    // what makes the expected result differ: no profile is written or named, and just the dead
    // zone and rumble go into the per-game file.
    write_file(user("inis/PCSX2.ini"), "[Pad1]\nType = DualShock2\nCross = Keyboard/K\nCross = SDL-0/FaceSouth\n");
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    r.settings.deadzone_pct = 25;
    r.settings.rumble_enabled = 0;
    write_config(r);
    GameFile f;
    f.profile = false;
    // 25 percent becomes 0.25, and rumble off turns both motor scales to 0. The leading newline
    // supplies the blank line before the section.
    f.pad_section = "\n[Pad1]\nDeadzone = 0.25\nLargeMotorScale = 0\nSmallMotorScale = 0\n";
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), game_settings(f));
    EXPECT_FALSE(fs::exists(user("inputprofiles")));
}

TEST_F(ConfigWriterTest, ASettingsRequestNoLauncherFilledWritesNoProfile) {
    LaunchRequest r;
    // PCSX2.ini is missing here just as in the test of the default settings, where a profile does
    // appear, so the unfilled request alone explains its absence.
    memset(&r, 0, sizeof r);
    write_config(r);
    EXPECT_FALSE(fs::exists(user("inputprofiles")));
}

// Three numbers go in and four texts come out, because the texture filter decides two lines,
// anisotropy and fxaa.
struct ChosenLinesCase {
    const char* name;
    int texture_filtering, volume, vu;
    const char *max_anisotropy, *fxaa, *volume_text, *vu_text;
};

void PrintTo(const ChosenLinesCase& c, std::ostream* os) { *os << c.name; }

class ChosenLinesTest : public ConfigWriterTest, public ::testing::WithParamInterface<ChosenLinesCase> {};

TEST_P(ChosenLinesTest, FollowTheChoice) {
    const ChosenLinesCase& c = GetParam();
    // The display choices stay at their defaults, so a difference in the file can come only from
    // the three fields set next.
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    r.settings.texture_filtering = c.texture_filtering;
    r.settings.volume_master = c.volume;
    r.settings.recomp_vu_recompiler = c.vu;
    write_config(r);
    GameFile f;
    f.max_anisotropy = c.max_anisotropy;
    f.fxaa = c.fxaa;
    f.volume = c.volume_text;
    f.vu = c.vu_text;
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), game_settings(f));
}

// Filters 0, 1 and 2 give the pairs 0/false, 16/false and 16/true; 7 and -1 give the same pair as
// 2. Volume is held to 0 through 100, so 250 becomes 100 and -3 becomes 0. For the vector units
// only 0 means false, and 5 is still true.
const ChosenLinesCase kChosenLinesCases[] = {
    {"Bilinear", 0, 100, 1, "0", "false", "100", "true"},
    {"Anisotropic", 1, 100, 1, "16", "false", "100", "true"},
    {"Fxaa", 2, 100, 1, "16", "true", "100", "true"},
    // A filter the launcher does not offer keeps the lines written before.
    {"UnknownFilter", 7, 100, 1, "16", "true", "100", "true"},
    {"NegativeFilter", -1, 100, 1, "16", "true", "100", "true"},
    {"Quieter", 1, 40, 1, "16", "false", "40", "true"},
    {"Silent", 1, 0, 1, "16", "false", "0", "true"},
    {"VolumeAboveTheRange", 1, 250, 1, "16", "false", "100", "true"},
    {"VolumeBelowTheRange", 1, -3, 1, "16", "false", "0", "true"},
    {"VectorUnitsInterpreted", 1, 100, 0, "16", "false", "100", "false"},
    {"VectorUnitsOtherValue", 1, 100, 5, "16", "false", "100", "true"},
};

INSTANTIATE_TEST_SUITE_P(ConfigWriter, ChosenLinesTest, ::testing::ValuesIn(kChosenLinesCases),
                         [](const ::testing::TestParamInfo<ChosenLinesCase>& info) { return info.param.name; });

// Surround is an upmix: only a device with the speakers for it gets one.
TEST(AudioOutput, SurroundOnlyWhereTheDeviceHasSixChannelsOrMore) {
    struct Case {
        int surround, channels;
        const char* mode;
    };
    // The limit lies between 5 and 6 channels, and 8 channels still get the 5.1 mode. Only a
    // surround value of exactly 1 asks for it: 2 with 8 channels and -1 with 6 both stay disabled.
    const Case cases[] = {
        {1, 0, "Disabled"},   {1, 1, "Disabled"},   {1, 2, "Disabled"},   {1, 4, "Disabled"},
        {1, 5, "Disabled"},   {1, 6, "Surround51"}, {1, 8, "Surround51"}, {0, 0, "Disabled"},
        {0, 2, "Disabled"},   {0, 6, "Disabled"},   {0, 8, "Disabled"},   {2, 8, "Disabled"},
        {-1, 6, "Disabled"},
    };
    // The rows share one test, so the message attached to the check is what tells which pair
    // failed.
    for (const Case& c : cases)
        EXPECT_STREQ(pcsx2_expansion_mode(c.surround, c.channels), c.mode)
            << "surround " << c.surround << ", " << c.channels << " channels";
}

TEST_F(ConfigWriterTest, FilesAreWrittenAnewOnEveryRun) {
    fs::create_directories(user("gamesettings"));
    fs::create_directories(user("patches"));
    // The filler is far longer than the real contents, so a writer that overwrote without
    // truncating would leave a tail of x behind and fail the comparison.
    write_file(user("gamesettings/SLES-80417.ini"), std::string(10000, 'x'));
    write_file(user("gamesettings/SLES-80417_5D0C3A7E.ini"), std::string(10000, 'x'));
    write_file(user("patches/5D0C3A7E.pnach"), std::string(10000, 'x'));
    // Scale, aspect, vsync and deinterlace all differ from the defaults, so old or default text
    // can't pass for the new. The 60 FPS patch stays on, which is why its group remains while the
    // widescreen one goes.
    LaunchRequest r = request_with(1, 3, 1, 0, 2);
    write_config(r);
    GameFile f;
    f.widescreen_patches = "false";
    f.aspect = "4:3";
    f.multiplier = "3";
    f.vsync = "false";
    f.deinterlace = "4";
    f.groups = {"Fluid 60 FPS Unlock", "Progressive 480p Mode"};
    const std::string expected = game_settings(f);
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417.ini")), expected);
    EXPECT_EQ(read_file(user("gamesettings/SLES-80417_5D0C3A7E.ini")), expected);
    EXPECT_EQ(read_file(user("patches/5D0C3A7E.pnach")), kPatchA);
}

TEST_F(ConfigWriterTest, HomeConfigFolderWhenXdgIsUnset) {
    // With this variable gone the folder comes from HOME with .config added. The config folder
    // made by the set-up is then not used.
    env_.unset("XDG_CONFIG_HOME");
    env_.set("HOME", path("home"));
    fs::create_directories(path("home/.config"));
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    write_config(r);
    EXPECT_EQ(read_file(path("home/.config/PCSX2/patches/5D0C3A7E.pnach")), kPatchA);
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kAppliedLine, kGlobalLine}));
}

TEST_F(ConfigWriterTest, NoUserFolderMeansNothingAtAll) {
    env_.unset("XDG_CONFIG_HOME");
    env_.unset("HOME");
    Pcsx2Folders folders;
    // With neither variable set there is no place to derive a user folder from, and the search
    // reports failure. The same folders are still passed to the writer below, to show that it
    // copes with them.
    EXPECT_FALSE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
    // Folders that name nothing write nothing.
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    write_emulator_config(&r, &folders);
    EXPECT_FALSE(fs::exists("zeltor_debug.log"));
    EXPECT_FALSE(fs::exists(user()));
    // A default-made iterator marks the end, so the distance is the number of entries. The one
    // entry was made by SetUp, and any file written into the temporary directory would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);  // config/ only
}

TEST_F(ConfigWriterTest, AnUnwritableGameFileStopsBeforeTheLogAndTheGlobalFile) {
    // A folder in the file's place makes opening fail for every user, root included, which
    // permission bits would not do.
    fs::create_directories(user("gamesettings/SLES-80417.ini"));  // a folder cannot be opened as a file
    fs::create_directories(user("inis"));
    write_file(user("inis/PCSX2.ini"), "EnableCheats = false\n");
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    write_config(r);
    // The patches and cheats files are complete although the run fails, which fixes the order:
    // they are written before the per-game file.
    EXPECT_EQ(read_file(user("patches/5D0C3A7E.pnach")), kPatchA);
    EXPECT_EQ(read_file(user("cheats/5D0C3A7E.pnach")), cheats_file(true, true));
    EXPECT_EQ(read_file(user("inis/PCSX2.ini")), "EnableCheats = false\n");
    // Neither log line may appear, since the first one reports success.
    EXPECT_FALSE(fs::exists("zeltor_debug.log"));
}

TEST_F(ConfigWriterTest, AnUnwritablePatchFileIsSkipped) {
    // Only the patches file is blocked. Unlike a blocked per-game file this doesn't end the run:
    // the cheats file, the per-game file and both log lines are still expected.
    fs::create_directories(user("patches/5D0C3A7E.pnach"));
    LaunchRequest r = request_with(1, 6, 0, 1, 0);
    write_config(r);
    EXPECT_EQ(read_file(user("cheats/5D0C3A7E.pnach")), cheats_file(true, true));
    EXPECT_TRUE(fs::exists(user("gamesettings/SLES-80417.ini")));
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kAppliedLine, kGlobalLine}));
}

// PCSX2.ini holds the player's settings for every game; ours are all in the
// per-game file, which PCSX2 takes over it key by key.
TEST_F(ConfigWriterTest, ThePlayersPcsx2IniIsLeftByteForByte) {
    fs::create_directories(user("inis"));
    // The sample is built to expose a rewrite: its values disagree with the per-game ones, and
    // "filter=1" has no spaces and ends in a carriage return, which parsing and saving again could
    // easily normalise.
    const std::string before =
        "[UI]\nSettingsVersion = 1\n\n[EmuCore]\nEnableCheats = false\nEnableWideScreenPatches = false\n\n"
        "[EmuCore/GS]\nfxaa = false\nMaxAnisotropy = 0\nfilter=1\r\nOsdShowIndicators = true\n";
    write_file(user("inis/PCSX2.ini"), before);
    fs::permissions(user("inis/PCSX2.ini"), fs::perms::owner_read | fs::perms::owner_write);
    // The time is kept because a rewrite with identical text would pass the comparison of
    // contents.
    const auto stamp = fs::last_write_time(user("inis/PCSX2.ini"));
    // Two runs, one for 16:9 and one for 4:3, so that neither choice of the widescreen patch
    // touches the player's file.
    for (int aspect : {0, 1}) {
        LaunchRequest r = request_with(1, 6, aspect, 1, 0);
        write_config(r);
    }
    EXPECT_EQ(read_file(user("inis/PCSX2.ini")), before);
    EXPECT_EQ(fs::last_write_time(user("inis/PCSX2.ini")), stamp);
    EXPECT_EQ(fs::status(user("inis/PCSX2.ini")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A single entry means that no backup or temporary copy was left next to the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(user("inis")), fs::directory_iterator()), 1);
    // The log is added to rather than replaced, so the two runs leave their pair of lines one
    // after the other.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kAppliedLine, kGlobalLine, kAppliedLine, kGlobalLine}));
}

}  // namespace
