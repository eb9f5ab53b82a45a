#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/text.h"
#include "runner/config_writer.h"
#include "runner/input_profile.h"
#include "runner/pcsx2_ready.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"
#include "settings/settings.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/describe.h"
#include "tests/support/ini_dump.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Pcsx2DataTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = fs::current_path().string();
        // The home folder is named but not created, so a test can tell whether a lookup made
        // anything.
        env_.set("HOME", root_ + "/home");
        // An absolute XDG_CONFIG_HOME wins over HOME, so a value from the developer's session
        // would move each expected path.
        env_.unset("XDG_CONFIG_HOME");
    }
    std::string data_folder(const std::string& executable) {
        char out[kPathCapacity];
        // Failure becomes a text no found folder can equal, so the table can expect it like any
        // other result.
        if (!find_pcsx2_data_folder(executable.c_str(), out, sizeof out)) return "(none)";
        return out;
    }
    static void make(const std::string& path, const std::string& text = "") {
        // The path needs a folder part; missing levels above the file are made first.
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, text);
    }

    std::string root_;
    ScopedEnv env_;
};

// One row of the table: how to set up the machine, and the folder that must come out.
struct FolderCase {
    const char* name;
    // Lays out the machine below root; returns the executable as located.
    std::function<std::string(const std::string& root, ScopedEnv& env)> lay_out;
    // An empty string means root itself.
    const char* expected;  // below root, or "(none)"
};

// Without this gtest would print the raw bytes of the struct in its messages. It finds the
// function by argument lookup, so it must stay in the namespace of FolderCase.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class DataFolderTest : public Pcsx2DataTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DataFolderTest, IsFoundTheWayPcsx2FindsIt) {
    const FolderCase& c = GetParam();
    // Runs after SetUp, so a case can override HOME or XDG_CONFIG_HOME, and before the lookup that
    // reads them.
    const std::string executable = c.lay_out(root_, env_);
    const std::string below = c.expected;
    // "(none)" stays as it is, "" becomes root_, and "tools/pcsx2" becomes root_/tools/pcsx2.
    const std::string expected = below == "(none)" ? below : below.empty() ? root_ : root_ + "/" + below;
    EXPECT_EQ(data_folder(executable), expected);
}

const FolderCase kFolderCases[] = {
    {"PortableIni",
     [](const std::string& root, ScopedEnv&) {
         write_file(root + "/pcsx2-qt", "");
         write_file(root + "/portable.ini", "");
         return root + "/pcsx2-qt";
     },
     ""},
    {"PortableIniRelativeExecutable",
     [](const std::string& root, ScopedEnv&) {
         fs::create_directories(root + "/tools/pcsx2");
         write_file(root + "/tools/pcsx2/pcsx2-qt", "");
         write_file(root + "/tools/pcsx2/portable.ini", "");
         // Relative on the way in, but the expected folder is absolute.
         return std::string("tools/pcsx2/pcsx2-qt");
     },
     "tools/pcsx2"},
    {"EmptyPortableTxt",
     [](const std::string& root, ScopedEnv&) {
         write_file(root + "/pcsx2-qt", "");
         // A portable.txt holding nothing but white space counts as empty: the data is beside the
         // executable.
         write_file(root + "/portable.txt", " \n");
         return root + "/pcsx2-qt";
     },
     ""},
    {"PortableTxtNamesAFolderBelow",
     [](const std::string& root, ScopedEnv&) {
         write_file(root + "/pcsx2-qt", "");
         // Tab, spaces and CR LF around the name are dropped, while the space inside it stays: "my
         // data".
         write_file(root + "/portable.txt", "\t my data \r\n");
         return root + "/pcsx2-qt";
     },
     "my data"},
    {"ALinkToAPortableInstall",
     [](const std::string& root, ScopedEnv&) {
         fs::create_directories(root + "/unpacked");
         fs::create_directories(root + "/tools/pcsx2");
         write_file(root + "/unpacked/pcsx2-qt", "");
         write_file(root + "/unpacked/portable.ini", "");
         // portable.ini lies beside the target and not beside the link, so the link must be
         // followed before looking for it.
         fs::create_symlink(root + "/unpacked/pcsx2-qt", root + "/tools/pcsx2/pcsx2-qt");
         return root + "/tools/pcsx2/pcsx2-qt";
     },
     "unpacked"},
    {"AnAppImageIsNeverPortable",
     [](const std::string& root, ScopedEnv&) {
         write_file(root + "/pcsx2-Qt.AppImage", "");
         // The marker is there and must be ignored because the executable is an AppImage; the
         // lookup goes on to HOME.
         write_file(root + "/portable.ini", "");
         return root + "/pcsx2-Qt.AppImage";
     },
     "home/.config/PCSX2"},
    {"UserFlatpak",
     [](const std::string& root, ScopedEnv& env) {
         // Set to show that it has no effect here: a Flatpak's data is below home/.var/app
         // whatever the caller's XDG_CONFIG_HOME says.
         env.set("XDG_CONFIG_HOME", root + "/xdg");
         // Nothing is created at this path; its form alone marks the Flatpak.
         return root + "/home/.local/share/flatpak/exports/bin/net.pcsx2.PCSX2";
     },
     "home/.var/app/net.pcsx2.PCSX2/config/PCSX2"},
    {"SystemFlatpak",
     [](const std::string&, ScopedEnv&) { return std::string("/var/lib/flatpak/exports/bin/net.pcsx2.PCSX2"); },
     "home/.var/app/net.pcsx2.PCSX2/config/PCSX2"},
    {"AbsoluteXdg",
     [](const std::string& root, ScopedEnv& env) {
         env.set("XDG_CONFIG_HOME", root + "/xdg");
         return std::string("/usr/bin/pcsx2-qt");
     },
     "xdg/PCSX2"},
    {"RelativeXdgIsIgnored",
     [](const std::string&, ScopedEnv& env) {
         // A relative value is treated as if it were not set, so the answer falls back to HOME.
         env.set("XDG_CONFIG_HOME", "xdg");
         return std::string("/usr/bin/pcsx2-qt");
     },
     "home/.config/PCSX2"},
    {"NoHomeNoXdg",
     [](const std::string&, ScopedEnv& env) {
         // SetUp has already unset XDG_CONFIG_HOME, so no base folder is left and the lookup must
         // fail.
         env.unset("HOME");
         return std::string("/usr/bin/pcsx2-qt");
     },
     "(none)"},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pcsx2Data, DataFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST_F(Pcsx2DataTest, FoldersMovedInPcsx2IniAreHonoured) {
    const std::string data = root_ + "/home/.config/PCSX2";
    // Names in any case, as PCSX2's INI reader takes them; the first of a repeated key.
    make(data + "/inis/PCSX2.ini",
         "[UI]\nGameSettings = not/here\n[folders]\ngamesettings = " + root_ +
             "/games\nPatches = my patches\nPatches = second\nCheats = ../shared cheats\n");
    Pcsx2Folders folders;
    ASSERT_TRUE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
    EXPECT_EQ(std::string(folders.data), data);
    EXPECT_EQ(std::string(folders.inis), data + "/inis");
    // An absolute path is taken as written. The GameSettings under [UI] comes earlier in the file
    // but belongs to another section.
    EXPECT_EQ(std::string(folders.game_settings), root_ + "/games");
    // The first of the two Patches lines counts, joined to the data folder.
    EXPECT_EQ(std::string(folders.patches), data + "/my patches");
    // The name is joined as text; ".." is left in the path and not resolved.
    EXPECT_EQ(std::string(folders.cheats), data + "/../shared cheats");
}

// Reading only [Folders] and [Pad1] must give exactly what a whole load gives
// them, on the forms a hand-edited or damaged file can take.
void expect_sections_read_as_whole(const std::string& text) {
    const char* const sections[] = {"Folders", "Pad1", nullptr};
    Pcsx2Ini whole;
    Pcsx2Ini only;
    ASSERT_TRUE(load_pcsx2_ini_text(&whole, text.data(), text.size()));
    ASSERT_TRUE(load_pcsx2_ini_text(&only, text.data(), text.size(), sections));
    EXPECT_EQ(ini_section_dump(only, "Folders"), ini_section_dump(whole, "Folders")) << describe_text(text);
    EXPECT_EQ(ini_section_dump(only, "Pad1"), ini_section_dump(whole, "Pad1")) << describe_text(text);
    EXPECT_EQ(pad_section_maps_a_pad(only), pad_section_maps_a_pad(whole)) << describe_text(text);
    EXPECT_EQ(ini_section_dump(only, "Pad2"), "") << describe_text(text);
}

TEST(Pcsx2IniSection, OnlyTheSectionReadsAsAWholeLoadReadsIt) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "\xEF\xBB\xBF[Folders]\nPatches = signed\n",
        "[Folders]\r\nA = 1\r\n[UI]\r\nA = x\r\n[ folders ]\r\nB = 2\r\nA = 3\r\n",
        "[Other]\rA=1\r[FOLDERS]\rB=2\r",
        "[Folders]\nA = 1\n[broken\nB = 2\n[Other]\nC=3\n",
        "; [Folders]\n[EmuCore]\n# [Folders]\nA=1\n  [Folders]  trailing words\nB = 2\n",
        "[Folders] A = 1\nB=2",
        "[Folders]\nA = <<<END\n[Other]\nEND\nB = 3\n",
        "A = before any section\n[Folders]\n = empty key\nkey only\nC =\n",
        "[EmuCore]\nx=1\n\0[Folders]\nA=1\n"s,
        "[Folders]\nGameSettings = games\n[Folders]\nGameSettings = later\n",
        "[Pad1]\nCross = Keyboard/K\n[Pad2]\nCross = SDL-1/FaceSouth\n[pad1]\nCross = SDL-0/FaceSouth\n",
        // SimpleIni lets line breaks stand between "[" and the name.
        "[\r\nFolders]\r\nBios = moved\r\n",
        "[Folders]\nA = 1\n[\n  Other ]\nA = 2\n",
        "\n\ntXos?[p\xfep\t\r[\nzardIncomplete = f\n[\rFolders]\r\n\nBios = \rr\nBios = \rre = faletes",
        // A "[" whose name runs into a line break swallows the next line's "[",
        // so that line's "Folders]" is no header: found by fuzzing, and minimised.
        "[\n[\nFolders]\rr=",
        "[\n[\nFolders]\r\nBios = moved\r\n[Pad1]\r\nCross = SDL-0/FaceSouth\r\n",
        "[Folders]\nA = 1\n[\n[\nPad1]\nCross = SDL-0/FaceSouth\nB = 2\n",
        // A comment runs to the line's end, whichever break ends it.
        "[Folders]\n; note\r[Pad1]\rCross = SDL-0/FaceSouth\r",
        "#\n[Folders]\n  ;x=1\n\t y = 2 \n",
        // A key without "=" ends at the line break; the next line starts afresh.
        "[Folders]\nno value\r[Pad1]\nCross=SDL-0/FaceSouth",
        "[Folders]\n=\n[Pad1]=x\nCross=SDL-0/A",
    };
    for (const std::string& text : cases) expect_sections_read_as_whole(text);
}

// Every short text over the symbols that shape SimpleIni's reading reads the
// same both ways: what no table of cases thinks of, on any machine. A sweep
// goes in slices by its first symbol, each a test of its own, so that a slow
// build (sanitizers at -O0) stays far inside a test's time limit.
struct Sweep {
    const char* name;
    std::vector<std::string> symbols;
    int longest;
};
const Sweep kSweeps[] = {
    // Each symbol alone, up to six of them.
    {"Symbols", {"[", "]", "\n", "\r", " ", "=", ";", "x", "Folders", "Pad1"}, 6},
    // Fewer symbols, an entry as one, so that longer texts are reached: a
    // header left open before another needs eight.
    {"EntryAsOne", {"[", "]", "\n", "\r", "x=", "Folders"}, 8},
};
struct SweepSlice {
    int sweep;
    int first;  // the first symbol of every text of the slice; slice 0 has the empty text too
};

void PrintTo(const SweepSlice& s, std::ostream* os) { *os << kSweeps[s.sweep].name << s.first; }

std::vector<SweepSlice> sweep_slices() {
    std::vector<SweepSlice> slices;
    for (int sweep = 0; sweep < 2; ++sweep)
        for (int first = 0; first < static_cast<int>(kSweeps[sweep].symbols.size()); ++first)
            slices.push_back({sweep, first});
    return slices;
}

class Pcsx2IniSweep : public ::testing::TestWithParam<SweepSlice> {};

TEST_P(Pcsx2IniSweep, EveryShortTextReadsAsAWholeLoadReadsIt) {
    const Sweep& sweep = kSweeps[GetParam().sweep];
    const int first = GetParam().first;
    const char* const sections[] = {"Folders", "Pad1", nullptr};
    const long count = static_cast<long>(sweep.symbols.size());
    std::vector<long> digits(static_cast<size_t>(sweep.longest));
    long tried = 0;
    int differing = 0;
    std::string text;
    for (int length = first == 0 ? 0 : 1; length <= sweep.longest; ++length) {
        std::fill(digits.begin(), digits.end(), 0);
        if (length > 0) digits[0] = first;
        for (;;) {
            text.clear();
            for (int i = 0; i < length; ++i) text += sweep.symbols[static_cast<size_t>(digits[static_cast<size_t>(i)])];
            Pcsx2Ini whole;
            Pcsx2Ini only;
            load_pcsx2_ini_text(&whole, text.data(), text.size());
            load_pcsx2_ini_text(&only, text.data(), text.size(), sections);
            ++tried;
            if (ini_section_dump(only, "Folders") != ini_section_dump(whole, "Folders") ||
                ini_section_dump(only, "Pad1") != ini_section_dump(whole, "Pad1") ||
                pad_section_maps_a_pad(only) != pad_section_maps_a_pad(whole)) {
                if (++differing <= 5) ADD_FAILURE() << "reads differently: \"" << describe_text(text) << "\"";
            }
            // The next text of this length, its first symbol held.
            int i = length - 1;
            while (i >= 1 && ++digits[static_cast<size_t>(i)] == count) digits[static_cast<size_t>(i--)] = 0;
            if (i < 1) break;
        }
    }
    EXPECT_EQ(differing, 0);
    // Every text of 1 to longest symbols that starts with this one, and the empty one in slice 0.
    long expected = 0;
    for (long k = 0, power = 1; k < sweep.longest; ++k, power *= count) expected += power;
    EXPECT_EQ(tried, expected + (first == 0 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Pcsx2IniSection, Pcsx2IniSweep, ::testing::ValuesIn(sweep_slices()),
                         [](const ::testing::TestParamInfo<SweepSlice>& info) {
                             return std::string(kSweeps[info.param.sweep].name) + std::to_string(info.param.first);
                         });

// A pad the player mapped in PCSX2 is any binding of the first pad that is
// not a key; PCSX2's own map is keys only.
TEST_F(Pcsx2DataTest, APadMappedInPcsx2IsABindingOfTheFirstPadThatIsNoKey) {
    struct Case {
        const char* text;
        bool maps;
    };
    // Being no key is not enough to count: Type = DualShock2 and Deadzone = 0.2 do not name the
    // keyboard, yet they are no bindings. In a chord one part from a pad is enough, so "Keyboard/1
    // & SDL-0/+LeftTrigger" maps a pad and "Keyboard/Shift & Keyboard/1" does not.
    const Case cases[] = {
        {"[Pad1]\nType = DualShock2\nCross = Keyboard/K\nStart = Keyboard/Return\n", false},
        {"[Pad1]\nCross = SDL-0/FaceSouth\n", true},
        {"[pad1]\ncross = XInput-0/A\n", true},
        {"[Pad1]\nStart = Keyboard/Return\nStart = SDL-0/Start\n", true},
        {"[Pad1]\nLargeMotor = SDL-0/LargeMotor\n", true},
        {"[Pad1]\nL2 = Keyboard/1 & SDL-0/+LeftTrigger\n", true},  // a chord with a pad in it
        {"[Pad1]\nL2 = Keyboard/Shift & Keyboard/1\n", false},
        {"[Pad1]\nType = DualShock2\nDeadzone = 0.2\nCross =\n", false},
        {"[Pad2]\nCross = SDL-1/FaceSouth\n[Pad1]\nCross = Keyboard/K\n", false},
        {"[Hotkeys]\nShutdownVM = SDL-0/Back & SDL-0/Start\n", false},
    };
    Pcsx2Readiness ready;
    read_pcsx2_readiness("/usr/bin/pcsx2-qt", &ready);
    EXPECT_FALSE(ready.pcsx2_maps_a_pad);  // no file
    for (const Case& c : cases) {
        // The launcher reads it with the rest of PCSX2.ini, the start with
        // the folders: the same answer.
        make(root_ + "/home/.config/PCSX2/inis/PCSX2.ini", c.text);
        // The same object is used for all cases, so the read must also set the flag back to false
        // after a case that was true.
        read_pcsx2_readiness("/usr/bin/pcsx2-qt", &ready);
        EXPECT_EQ(ready.pcsx2_maps_a_pad, c.maps) << c.text;
        Pcsx2Folders folders;
        ASSERT_TRUE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
        EXPECT_EQ(folders.pcsx2_maps_a_pad, c.maps) << c.text;
    }
}

TEST_F(Pcsx2DataTest, WithoutPcsx2IniTheDefaultNames) {
    Pcsx2Folders folders;
    // Succeeds although none of these folders exists: the paths are worked out, not looked for.
    ASSERT_TRUE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
    const std::string data = root_ + "/home/.config/PCSX2";
    EXPECT_EQ(std::string(folders.game_settings), data + "/gamesettings");
    EXPECT_EQ(std::string(folders.patches), data + "/patches");
    EXPECT_EQ(std::string(folders.cheats), data + "/cheats");
    // Nothing is created until something is written.
    EXPECT_FALSE(fs::exists(root_ + "/home"));
}

TEST_F(Pcsx2DataTest, AFolderPathIsCreatedLevelByLevel) {
    EXPECT_TRUE(create_folder_path((root_ + "/a/b/c").c_str()));
    EXPECT_TRUE(fs::is_directory(root_ + "/a/b/c"));
    EXPECT_TRUE(create_folder_path((root_ + "/a/b/c/").c_str()));
    // Only the last level missing.
    EXPECT_TRUE(create_folder_path((root_ + "/a/b/d").c_str()));
    EXPECT_TRUE(fs::is_directory(root_ + "/a/b/d"));
    EXPECT_TRUE(create_folder_path("relative/one"));
    EXPECT_TRUE(fs::is_directory(root_ + "/relative/one"));
    write_file(root_ + "/file", "");
    EXPECT_FALSE(create_folder_path((root_ + "/file/below").c_str()));
}

// ---- Files as the disc and the choices ask ---------------------------------------------

class DiscFilesTest : public Pcsx2DataTest {
protected:
    // The folders are looked up anew on each write, as at a real start, so a changed PCSX2.ini
    // takes effect. A failed ASSERT leaves this helper, not the test that called it.
    void write(const LaunchRequest& request) {
        Pcsx2Folders folders;
        ASSERT_TRUE(find_pcsx2_folders("/usr/bin/pcsx2-qt", &folders));
        write_emulator_config(&request, &folders);
    }
    static LaunchRequest request_for(const char* serial, uint32_t crc) {
        LaunchRequest request;
        // Zeroed as a whole first, so fields not set below have a fixed value and two requests for
        // the same disc are alike.
        memset(&request, 0, sizeof request);
        request.settings = default_settings();
        snprintf(request.identity.serial, sizeof request.identity.serial, "%s", serial);
        request.identity.crc = crc;
        // Marks serial and CRC as read from a disc; the writer tests that leave it zero get the
        // fixed names alone.
        request.identity.known = 1;
        return request;
    }
    std::string game(const std::string& name) const {
        return read_file(root_ + "/home/.config/PCSX2/gamesettings/" + name);
    }
};

TEST_F(DiscFilesTest, AnotherRevisionGetsItsOwnFileWithoutOurPatches) {
    write(request_for("SLES-80417", 0x0BADF00D));
    // Named by serial and CRC, the CRC as eight capital hex digits with its leading zero:
    // 0x0BADF00D gives 0BADF00D.
    const std::string own = game("SLES-80417_0BADF00D.ini");
    EXPECT_EQ(own.find("[Patches]"), std::string::npos);
    // Also proves that the file has content; an empty one would pass the check for the missing
    // [Patches] too.
    EXPECT_NE(own.find("AspectRatio = 16:9\n"), std::string::npos);
    // The fixed names are still written, as before.
    EXPECT_EQ(game("SLES-80417_5D0C3A7E.ini"), own);
    EXPECT_EQ(game("SLES-80417.ini"), own);
}

TEST_F(DiscFilesTest, ADiscWithoutASerialIsNamedByItsCrc) {
    write(request_for("", 0x0BADF00D));
    // With an empty serial the underscore goes as well, leaving the CRC as the whole name.
    EXPECT_TRUE(fs::exists(root_ + "/home/.config/PCSX2/gamesettings/0BADF00D.ini"));
}

TEST_F(DiscFilesTest, TheSupportedDiscEnablesTheChosenGroups) {
    write(request_for("SLES-80417", kGameBootCrc));
    const std::string own = game("SLES-80417_5D0C3A7E.ini");
    // One string for the whole block: it checks the order of the groups, and the leading line
    // break ties [Patches] to the start of a line.
    EXPECT_NE(own.find("\n[Patches]\nEnable = Native 16:9 Widescreen Ultra\nEnable = Fluid 60 FPS Unlock\n"
                       "Enable = Progressive 480p Mode\n"),
              std::string::npos);
    // No third file for the name already written.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root_ + "/home/.config/PCSX2/gamesettings")) {
        (void)entry;
        ++files;
    }
    // SLES-80417.ini and SLES-80417_5D0C3A7E.ini. The name made from this disc is the second fixed
    // name, so it adds no file.
    EXPECT_EQ(files, 2);
}

// Both parts are needed: a replacement changes the inode, while writing in place keeps it and
// changes the time.
struct Stamp {
    ino_t inode;
    struct timespec modified;
};

Stamp stamp_of(const std::string& path) {
    struct stat info;
    // If stat fails the stamp stays all zero, so a file that disappears between two stamps counts
    // as changed.
    memset(&info, 0, sizeof info);
    stat(path.c_str(), &info);
    return {info.st_ino, info.st_mtim};
}

bool same(const Stamp& a, const Stamp& b) {
    // Nanoseconds are compared because both runs normally fall within the same second.
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// A Play after which nothing changed writes nothing: every file keeps its inode
// and time (a replacement would give a new inode), and no temporary file is made.
TEST_F(DiscFilesTest, ASecondRunWithTheSameChoicesTouchesNoFile) {
    const std::string data = root_ + "/home/.config/PCSX2";
    make(data + "/inis/PCSX2.ini", "[EmuCore]\nEnableCheats=false\nKeep = me\n");
    LaunchRequest request = request_for("SLES-80417", kGameBootCrc);
    write(request);
    // The positions are used as indexes into before further down: 0 is PCSX2.ini, 1 patches, 2
    // cheats, 4 the per-game file with the CRC, 5 the input profile. A new name belongs at the
    // end.
    const char* const files[] = {"inis/PCSX2.ini",
                                 "patches/5D0C3A7E.pnach",
                                 "cheats/5D0C3A7E.pnach",
                                 "gamesettings/SLES-80417.ini",
                                 "gamesettings/SLES-80417_5D0C3A7E.ini",
                                 "inputprofiles/ZeltorVornhal.ini"};
    // Taken after the first write, which creates most of these files; the stamps show what later
    // runs do to them.
    std::vector<Stamp> before;
    for (const char* name : files) before.push_back(stamp_of(data + "/" + name));

    write(request);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same(stamp_of(data + "/" + files[i]), before[i])) << files[i];

    // A changed choice rewrites only what it changes.
    request.settings.fps_patch_60 = 0;
    write(request);
    // The 60 FPS choice shows in two places, the cheats file and the groups enabled in the
    // per-game file. The patches file, the global file and the profile do not depend on it.
    EXPECT_FALSE(same(stamp_of(data + "/cheats/5D0C3A7E.pnach"), before[2]));
    EXPECT_FALSE(same(stamp_of(data + "/gamesettings/SLES-80417_5D0C3A7E.ini"), before[4]));
    EXPECT_TRUE(same(stamp_of(data + "/patches/5D0C3A7E.pnach"), before[1]));
    EXPECT_TRUE(same(stamp_of(data + "/inis/PCSX2.ini"), before[0]));
    EXPECT_TRUE(same(stamp_of(data + "/inputprofiles/ZeltorVornhal.ini"), before[5]));
    // Rumble is the profile's alone: the per-game file stays as it is.
    const Stamp game_file = stamp_of(data + "/gamesettings/SLES-80417_5D0C3A7E.ini");
    request.settings.rumble_enabled = 0;
    write(request);
    // Compared with the first stamp, which still holds because the run before left the profile
    // alone. The per-game file was rewritten there, so it needs the fresh stamp game_file.
    EXPECT_FALSE(same(stamp_of(data + "/inputprofiles/ZeltorVornhal.ini"), before[5]));
    EXPECT_TRUE(same(stamp_of(data + "/gamesettings/SLES-80417_5D0C3A7E.ini"), game_file));
    // Goes through all levels, since a leftover temporary file would lie beside the file it was
    // meant to replace.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().string().find(kReplacementSuffix), std::string::npos) << entry.path();
}

}  // namespace
