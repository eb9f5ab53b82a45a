#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/emulator_paths.h"
#include "runner/locator.h"
#include "settings/settings.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/describe.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The title shared by the question and by the error box shown when no file chooser exists.
constexpr const char* kAskTitle = "Zeltor: Localizar Motor Gráfico";
// Written out in full and not taken from the program, so a change to the text the player sees has
// to be made here as well.
constexpr const char* kAskText =
    "No se ha encontrado el ejecutable del motor (pcsx2-qt) en las rutas estándar.\n"
    "\n"
    "El juego utiliza este motor gráfico en segundo plano para renderizar a 4K UHD, 60 FPS y 16:9.\n"
    "\n"
    "¿Deseas buscar manualmente el ejecutable 'pcsx2-qt', la AppImage de PCSX2 o 'net.pcsx2.PCSX2' (Flatpak) "
    "en tu equipo?";

// A file (and its folders) in the working directory; executable when asked.
void make_file(const std::string& path, bool executable = false) {
    // A bare name such as "notes.txt" has no parent, and asking for an empty folder to be created
    // would be an error.
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    write_file(path, "#!/bin/sh\nexit 0\n");
    // The mode is set explicitly so it does not depend on the umask; the search path tests need
    // files that differ only in being executable.
    chmod(path.c_str(), executable ? 0755 : 0644);
}

// The absolute install locations are outside the test's reach; where one
// exists on this machine the tests that need them all absent are skipped.
bool absolute_candidates_absent() {
    // Only names starting with "/" matter here: relative ones are resolved in the test's own
    // folder, which starts without them. An index that gives no candidate is passed over.
    char candidate[kPathCapacity];
    for (int i = 0; i < emulator_candidate_count(); ++i)
        if (emulator_candidate(i, candidate, sizeof candidate) && candidate[0] == '/' && fs::exists(candidate))
            return false;
    return true;
}

// Base of the tests that call locate_emulator. It keeps PATH, HOME and the dialogs away from the
// real machine, so a PCSX2 or a desktop present there cannot change the result.
class LocatorTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(path("bin"));
        fs::create_directories(path("home"));
        // PATH and HOME are replaced before the check for installed copies, so a location under
        // the home folder is looked for in the empty temporary one and not in the user's.
        env_.set("PATH", path("bin"));
        env_.set("HOME", path("home"));
        install_dialog_stand_in(&dialogs_);
        if (!absolute_candidates_absent()) GTEST_SKIP() << "PCSX2 is installed on this machine";
    }
    void TearDown() override {
        // Taken out while dialogs_ still exists, so nothing keeps pointing to a member of a
        // destroyed fixture. This also runs after a skip in SetUp.
        install_dialog_stand_in(nullptr);
        TempDirTest::TearDown();
    }

    // Calls the locator with a buffer of the given size. An empty string may mean "not found" or a
    // result cut to nothing, so tests tell the two apart by found_.
    std::string locate(size_t capacity = kPathCapacity) {
        // Filled with "x" so that a result without its terminator would run on visibly instead of
        // ending at a zero that was already there.
        std::vector<char> buffer(capacity, 'x');
        found_ = locate_emulator(buffer.data(), buffer.size());
        return found_ ? std::string(buffer.data()) : std::string();
    }

    ScopedEnv env_;
    DialogStandIn dialogs_;
    bool found_ = false;
};

// ---- The engine_path line ----------------------------------------------------------

struct SettingsCase {
    // Also becomes the last part of the test's name, so it must be unique in its table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* settings;              // content of settings.toml
    std::vector<std::string> files;    // made before the call
    std::vector<std::string> folders;  // likewise
    const char* expected;              // nullptr: nothing found, the player is asked
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface because LocatorTest is already a test fixture;
// TestWithParam would bring in that base a second time.
class SettingsLineTest : public LocatorTest, public ::testing::WithParamInterface<SettingsCase> {};

// Runs one settings.toml through the whole search. No other place holds a PCSX2 unless the case
// puts it there, so a line that gives nothing ends at the question to the player.
TEST_P(SettingsLineTest, ReadsTheFirstExistingPath) {
    const SettingsCase& c = GetParam();
    for (const std::string& f : c.files) make_file(f);
    for (const std::string& d : c.folders) fs::create_directories(d);
    write_file("settings.toml", c.settings);

    std::string result = locate();
    if (c.expected) {
        EXPECT_TRUE(found_);
        EXPECT_EQ(result, c.expected);
        // No box may appear when the line alone settles the matter.
        EXPECT_TRUE(dialogs_.boxes.empty());
    } else {
        EXPECT_FALSE(found_);
        ASSERT_EQ(dialogs_.boxes.size(), 1u);  // fell through to asking the player
    }
}

// The key must start the line in exactly this spelling. Unquoted, "my emu/pcsx2-qt" ends at the
// blank and gives "my", which counts only if something of that name exists. With the closing quote
// missing, the value runs to the end of the line and takes the line break with it, so no file
// matches; at the end of the file there is no break and the same text works. Existence is the only
// demand on the path, so folders and plain files pass, and a line whose path is gone gives way to
// the next.
const SettingsCase kSettingsCases[] = {
    {"Quoted", "fullscreen = 1\nengine_path = \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"QuotedWithBlanks", "engine_path = \"my emu/pcsx2 qt\"\n", {"my emu/pcsx2 qt"}, {}, "my emu/pcsx2 qt"},
    {"NoBlanksAroundEquals", "engine_path=\"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"TabsAroundEquals", "engine_path\t=\t\"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"Unquoted", "engine_path = emu/pcsx2-qt\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"UnquotedWithoutBlanks", "engine_path=emu/pcsx2-qt\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"UnquotedWindowsLineEnd", "engine_path = emu/pcsx2-qt\r\n", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"UnquotedEndsAtTheBlank", "engine_path = my emu/pcsx2-qt\n", {"my emu/pcsx2-qt"}, {}, nullptr},
    {"UnquotedPartBeforeTheBlankExists", "engine_path = my emu/pcsx2-qt\n", {}, {"my"}, "my"},
    {"MissingClosingQuoteTakesTheLineBreak", "engine_path = \"emu/pcsx2-qt\n", {"emu/pcsx2-qt"}, {}, nullptr},
    {"MissingClosingQuoteAtTheEndOfTheFile", "engine_path = \"emu/pcsx2-qt", {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"EmptyQuotes", "engine_path = \"\"\n", {}, {}, nullptr},
    {"EmptyValue", "engine_path =\n", {}, {}, nullptr},
    {"Indented", "  engine_path = \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, nullptr},
    {"OtherCase", "Engine_Path = \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, nullptr},
    {"LongerKey", "engine_paths = \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, nullptr},
    {"NoEquals", "engine_path \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt"}, {}, nullptr},
    {"MissingPath", "engine_path = \"emu/pcsx2-qt\"\n", {}, {}, nullptr},
    {"StaleThenValid", "engine_path = \"old/pcsx2-qt\"\nrender_scale = 6\nengine_path = \"emu/pcsx2-qt\"\n",
     {"emu/pcsx2-qt"}, {}, "emu/pcsx2-qt"},
    {"FirstExistingWins", "engine_path = \"one/pcsx2\"\nengine_path = \"two/pcsx2\"\n", {"one/pcsx2", "two/pcsx2"},
     {}, "one/pcsx2"},
    {"AFolderIsAccepted", "engine_path = \"emu\"\n", {}, {"emu"}, "emu"},
    {"AnyFileIsAccepted", "engine_path = \"notes.txt\"\n", {"notes.txt"}, {}, "notes.txt"},
    {"BeatsTheInstallLocations", "engine_path = \"emu/pcsx2-qt\"\n", {"emu/pcsx2-qt", "tools/pcsx2/pcsx2-qt"}, {},
     "emu/pcsx2-qt"},
};

// Names the cases by their name field, giving for example
// Locator/SettingsLineTest.ReadsTheFirstExistingPath/Quoted.
INSTANTIATE_TEST_SUITE_P(Locator, SettingsLineTest, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

struct ValueCase {
    // Given as a line read from the file, with its line break, since the break can become part of
    // the value.
    const char* line;
    const char* value;  // nullptr: no value
};

// Shows the line itself in the test listing, as these cases have no name of their own.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << "line " << describe_text_or_none(c.line); }

// Only the parsing of one line is tested here, so no folder, environment or dialogs are needed.
class EngineLineValueTest : public ::testing::TestWithParam<ValueCase> {};

// Tests read_engine_path alone, without asking whether the path exists, so the exact value can be
// seen where the search would only show "not found".
TEST_P(EngineLineValueTest, GivesTheValueByTheRulesOfTheLine) {
    char value[kPathCapacity];
    bool got = read_engine_path(GetParam().line, value, sizeof value);
    if (GetParam().value) {
        ASSERT_TRUE(got);
        EXPECT_STREQ(value, GetParam().value);
    } else {
        EXPECT_FALSE(got);
    }
}

// The fourth entry shows directly that an unclosed quote keeps the line break in the value. Text
// after a closing quote is ignored, and a tab ends an unquoted value just as a blank does.
const ValueCase kValueCases[] = {
    {"engine_path = \"a b\"\n", "a b"},
    {"engine_path = a b\n", "a"},
    {"engine_path = a\tb\n", "a"},
    {"engine_path = \"a b\n", "a b\n"},
    {"engine_path=\"x\" trailing\n", "x"},
    {"engine_path = \"\"\n", nullptr},
    {"engine_path\n", nullptr},
    {" engine_path = a\n", nullptr},
    {"render_scale = 6\n", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Locator, EngineLineValueTest, ::testing::ValuesIn(kValueCases));

// The boundary is the terminator: kPathCapacity characters leave no room for it and are refused,
// while one fewer fits exactly. A cut path would name something else, so the line counts as having
// no value.
TEST(EngineLineValue, AValueThatDoesNotFitIsPassedOverRatherThanCut) {
    std::string line = "engine_path = \"" + std::string(kPathCapacity, 'a') + "\"\n";
    char value[kPathCapacity];
    EXPECT_FALSE(read_engine_path(line.c_str(), value, sizeof value));
    line = "engine_path = \"" + std::string(kPathCapacity - 1, 'a') + "\"\n";
    EXPECT_TRUE(read_engine_path(line.c_str(), value, sizeof value));
    EXPECT_EQ(std::string(value), std::string(kPathCapacity - 1, 'a'));
}

// ---- Install locations ---------------------------------------------------------------

struct CandidateCase {
    const char* name;
    std::vector<std::string> files;
    const char* expected;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

// Uses the whole fixture, since finding a candidate depends on the working directory and must not
// reach the dialogs.
class CandidateTest : public LocatorTest, public ::testing::WithParamInterface<CandidateCase> {};

// The path comes back relative, exactly as it stands in the list, and not made absolute. There is
// no settings.toml here, so the install locations are the first step that can succeed.
TEST_P(CandidateTest, TheFirstInListOrderIsReturnedAsWritten) {
    for (const std::string& f : GetParam().files) make_file(f, true);
    EXPECT_EQ(locate(), GetParam().expected);
    EXPECT_TRUE(found_);
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// "ListOrderNotLocationKind" is the telling case: the plain "pcsx2" in an earlier folder beats
// "pcsx2-qt" in a later one. The Qt program goes first only within the same folder, because the
// list has it in that order. This differs from the search path, where the Qt name wins across
// folders.
const CandidateCase kCandidateCases[] = {
    {"ToolsQt", {"tools/pcsx2/pcsx2-qt"}, "tools/pcsx2/pcsx2-qt"},
    {"Tools", {"tools/pcsx2/pcsx2"}, "tools/pcsx2/pcsx2"},
    {"LocalQt", {"pcsx2/pcsx2-qt"}, "pcsx2/pcsx2-qt"},
    {"Local", {"pcsx2/pcsx2"}, "pcsx2/pcsx2"},
    {"External", {"external/pcsx2/pcsx2-qt"}, "external/pcsx2/pcsx2-qt"},
    {"QtBeforePlainInTheSameFolder", {"tools/pcsx2/pcsx2", "tools/pcsx2/pcsx2-qt"}, "tools/pcsx2/pcsx2-qt"},
    {"ListOrderNotLocationKind", {"external/pcsx2/pcsx2-qt", "pcsx2/pcsx2"}, "pcsx2/pcsx2"},
    {"AllOfThem",
     {"tools/pcsx2/pcsx2-qt", "tools/pcsx2/pcsx2", "pcsx2/pcsx2-qt", "pcsx2/pcsx2", "external/pcsx2/pcsx2-qt"},
     "tools/pcsx2/pcsx2-qt"},
};

INSTANTIATE_TEST_SUITE_P(Locator, CandidateTest, ::testing::ValuesIn(kCandidateCases),
                         [](const ::testing::TestParamInfo<CandidateCase>& info) { return info.param.name; });

// Debian and Ubuntu install their PCSX2 package's program there, and a
// PATH from outside a login may lack it.
TEST(LocatorCandidates, DebiansGamesFolderFollowsUsrBin) {
    // Reads the list itself and not the disk, so it needs no fixture and also runs where PCSX2 is
    // installed.
    std::vector<std::string> candidates;
    char candidate[kPathCapacity];
    for (int i = 0; i < emulator_candidate_count(); ++i)
        if (emulator_candidate(i, candidate, sizeof candidate)) candidates.push_back(candidate);
    auto at = std::find(candidates.begin(), candidates.end(), "/usr/games/pcsx2-qt");
    ASSERT_NE(at, candidates.end());
    // The two must be direct neighbours: a new entry placed between them makes this fail, even
    // though the order would still hold.
    EXPECT_EQ(*(at - 1), "/usr/bin/pcsx2-qt");
}

// This location depends on HOME, and the caller must get a path that can be run as it is, with the
// folder filled in.
TEST_F(LocatorTest, TheAppImageInTheHomeFolderIsFoundWithHomeExpanded) {
    make_file(path("home/Applications/pcsx2-Qt.AppImage"), true);
    EXPECT_EQ(locate(), path("home/Applications/pcsx2-Qt.AppImage"));
}

// Both exist, so the result shows their order in the search and not merely that each can be found.
TEST_F(LocatorTest, RelativeLocationsComeBeforeTheAppImage) {
    make_file(path("home/Applications/pcsx2-Qt.AppImage"), true);
    make_file("external/pcsx2/pcsx2-qt", true);
    EXPECT_EQ(locate(), "external/pcsx2/pcsx2-qt");
}

// The search path holds the preferred Qt name and still loses to a plain "pcsx2", because the
// install locations are finished before PATH is looked at.
TEST_F(LocatorTest, AnInstallLocationBeatsTheSearchPath) {
    make_file("pcsx2/pcsx2", true);
    make_file(path("bin/pcsx2-qt"), true);
    EXPECT_EQ(locate(), "pcsx2/pcsx2");
}

// ---- The search path -------------------------------------------------------------------

TEST_F(LocatorTest, SearchPathFindsTheQtNameFirstInAnyFolder) {
    // The plain name lies in the first folder and the Qt name in the second. Going folder by
    // folder with both names would return bin/pcsx2; the expected result needs all folders
    // searched for pcsx2-qt before pcsx2 is tried.
    fs::create_directories(path("bin2"));
    env_.set("PATH", path("bin") + ":" + path("bin2"));
    make_file(path("bin/pcsx2"), true);
    make_file(path("bin2/pcsx2-qt"), true);
    EXPECT_EQ(locate(), path("bin2/pcsx2-qt"));
}

// With no pcsx2-qt in any folder of PATH, the second name gets its turn.
TEST_F(LocatorTest, SearchPathFallsBackToThePlainName) {
    make_file(path("bin/pcsx2"), true);
    EXPECT_EQ(locate(), path("bin/pcsx2"));
}

TEST_F(LocatorTest, SearchPathPassesOverWhatCannotBeRun) {
    fs::create_directories(path("bin2"));
    env_.set("PATH", path("bin") + ":" + path("bin2"));
    // Right name, first folder, but not executable: the search must go on to the next folder and
    // not stop at this match or give up on the name.
    make_file(path("bin/pcsx2-qt"), false);
    fs::create_directories(path("bin/pcsx2"));
    make_file(path("bin2/pcsx2-qt"), true);
    EXPECT_EQ(locate(), path("bin2/pcsx2-qt"));
}

// ---- Asking the player -------------------------------------------------------------------

TEST_F(LocatorTest, NoAnswerGivesNothingAndOpensNoDialog) {
    EXPECT_EQ(locate(), "");
    EXPECT_FALSE(found_);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].kind, HostBoxKind::Question);
    EXPECT_EQ(dialogs_.boxes[0].title, kAskTitle);
    EXPECT_EQ(dialogs_.boxes[0].text, kAskText);
    EXPECT_TRUE(dialogs_.dialogs.empty());
    EXPECT_FALSE(fs::exists("settings.toml"));
}

TEST_F(LocatorTest, CancelledDialogGivesNothing) {
    dialogs_.answer_yes = true;
    EXPECT_EQ(locate(), "");
    EXPECT_FALSE(found_);
    ASSERT_EQ(dialogs_.dialogs.size(), 1u);
    const ShownDialog& d = dialogs_.dialogs[0];
    // The dialog is opened with no owner window.
    EXPECT_EQ(d.owner, 0u);
    EXPECT_EQ(d.title, "Selecciona el ejecutable 'pcsx2-qt', la AppImage de PCSX2 o 'net.pcsx2.PCSX2'");
    ASSERT_EQ(d.filters.size(), 2u);
    EXPECT_EQ(d.filters[0].first, "Ejecutable del Motor (pcsx2-qt, AppImage de PCSX2, net.pcsx2.PCSX2)");
    // Patterns within one filter are separated by semicolons. They match what the search accepts:
    // any name starting with pcsx2, an AppImage, or the Flatpak's name. The second filter leaves
    // the choice open for everything else.
    EXPECT_EQ(d.filters[0].second, "pcsx2*;*.AppImage;net.pcsx2.PCSX2");
    EXPECT_EQ(d.filters[1].first, "Todos los archivos (*.*)");
    EXPECT_EQ(d.filters[1].second, "*");
    EXPECT_EQ(d.initial_name, "");
    EXPECT_EQ(d.options, 6144u);
    EXPECT_FALSE(fs::exists("settings.toml"));
}

// The host's own dialog, with neither zenity nor kdialog on PATH: Yes gets a
// box saying why nothing opens and where PCSX2 is found without picking it.
TEST_F(LocatorTest, WithoutAFileChooserYesSaysWhyAndWhereToPutPcsx2) {
    dialogs_.answer_yes = true;
    dialogs_.host_file_dialog = true;
    // Installed again because SetUp did so before host_file_dialog was set.
    install_dialog_stand_in(&dialogs_);
    // PATH holds only the test's empty bin folder, so choosers present on the real machine do not
    // count. Without this condition the call below could open a real dialog.
    ASSERT_FALSE(host_file_dialog_available());
    EXPECT_EQ(locate(), "");
    EXPECT_FALSE(found_);
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].kind, HostBoxKind::Error);
    EXPECT_EQ(dialogs_.boxes[1].title, kAskTitle);
    const std::string& text = dialogs_.boxes[1].text;
    // Checks for the words a player needs and not the full sentence, so the wording may change as
    // long as both choosers and the places to put PCSX2 are still named.
    for (const char* words : {"zenity", "kdialog", "tools/pcsx2/pcsx2-qt", "/usr/games", "net.pcsx2.PCSX2",
                              "~/Applications/pcsx2-Qt.AppImage", "PATH"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_FALSE(fs::exists("settings.toml"));

    // Either chooser on PATH makes the dialog available again.
    for (const char* chooser : {"zenity", "kdialog"}) {
        make_file(path(std::string("bin/") + chooser), true);
        EXPECT_TRUE(host_file_dialog_available()) << chooser;
        // Removed again so that the second chooser is tested on its own.
        fs::remove(path(std::string("bin/") + chooser));
    }
}

// A dialog that reports success but gives no name is treated like a cancelled one; otherwise a
// useless empty engine_path line would be saved.
TEST_F(LocatorTest, AnEmptyNameFromTheDialogGivesNothing) {
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = "";
    EXPECT_EQ(locate(), "");
    EXPECT_FALSE(found_);
    EXPECT_FALSE(fs::exists("settings.toml"));
}

// Follows a pick through two searches: the first asks and saves, the second must find the saved
// line. The folder names hold blanks, which survive only because the path is written in quotes.
TEST_F(LocatorTest, APickIsAppendedAndFoundFirstNextTime) {
    const std::string picked = path("Mis Juegos/PCSX2 Nightly/pcsx2-qt");
    make_file(picked, true);
    write_file("settings.toml", "fullscreen = 1\nrender_scale = 6\n");
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = picked;

    EXPECT_EQ(locate(), picked);
    EXPECT_TRUE(found_);
    // The earlier settings stay byte for byte, and the pick is added after them as a line of its
    // own.
    EXPECT_EQ(read_file("settings.toml"),
              "fullscreen = 1\nrender_scale = 6\nengine_path = \"" + picked + "\"\n");
    EXPECT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.dialogs.size(), 1u);

    dialogs_.boxes.clear();
    dialogs_.dialogs.clear();
    // From here on the player would say No, so the second result can only come from settings.toml.
    dialogs_.answer_yes = false;
    make_file("tools/pcsx2/pcsx2-qt", true);  // the remembered pick still comes first
    EXPECT_EQ(locate(), picked);
    EXPECT_TRUE(found_);
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(dialogs_.dialogs.empty());
}

TEST_F(LocatorTest, APickCreatesTheSettingsFileWhenMissing) {
    make_file("picked/pcsx2-qt", true);
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = "picked/pcsx2-qt";
    // Without an earlier settings.toml the pick is still used, and the file then holds nothing but
    // the new line.
    EXPECT_EQ(locate(), "picked/pcsx2-qt");
    EXPECT_EQ(read_file("settings.toml"), "engine_path = \"picked/pcsx2-qt\"\n");
}

TEST_F(LocatorTest, APickIsReturnedEvenWhenItCannotBeRemembered) {
    fs::create_directories("settings.toml");  // cannot be opened for appending, even by root
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    // No file of that name is made: the player's choice is taken as given, and failing to save it
    // costs only the memory of it, not this run.
    dialogs_.picked_path = path("anything");
    EXPECT_EQ(locate(), path("anything"));
    EXPECT_TRUE(found_);
}

// A nearly full disk (a file-size limit, in a child) leaves no half line: the
// next pick would otherwise be appended to it and neither line would count.
TEST_F(LocatorTest, APickThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
    // These 518 bytes are the file that must survive. The limit below is set to its size plus the
    // room given, so the existing text always fits and only the new line is cut.
    const std::string before = "fullscreen = 1\n# " + std::string(500, 'n') + "\n";
    const std::string picked = path("picked/pcsx2-qt");
    make_file(picked, true);
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = picked;
    // Room for nothing, for one byte, and for 20. The line starts with the 15 characters up to and
    // including the opening quote, so 20 bytes end five characters into the path: just the kind of
    // half line that must be taken back.
    for (rlim_t room : {rlim_t{0}, rlim_t{1}, rlim_t{20}}) {
        SCOPED_TRACE(room);
        // Restored on every turn, so that each limit is tried on the same file.
        write_file("settings.toml", before);
        EXPECT_EQ(in_child(false, before.size() + room,
                           [&] {
                               // The path is compared inside the child, since only the outcome
                               // comes back to the test; a buffer of its own is used in place of
                               // locate().
                               char found[kPathCapacity];
                               return locate_emulator(found, sizeof found) && picked == found;
                           }),
                  0)
            << "the pick is still used for this run";
        EXPECT_EQ(read_file("settings.toml"), before);
    }
    // With room again the next pick goes in as one clean line.
    EXPECT_EQ(locate(), picked);
    // Exact equality also shows that the failed attempts left no remains before the new line.
    EXPECT_EQ(read_file("settings.toml"), before + "engine_path = \"" + picked + "\"\n");
}

// The launcher rewrites settings.toml on every change: the pick stays in it,
// after the settings, and is still found first without asking.
TEST_F(LocatorTest, APickSurvivesTheLaunchersSaves) {
    const std::string picked = path("Mis Juegos/PCSX2 Nightly/pcsx2-qt");
    make_file(picked, true);
    // The stale line comes first, so the search has to pass over it both before the pick and after
    // the saves.
    write_file("settings.toml", "engine_path = \"stale/pcsx2-qt\"\nfullscreen = 1\n");
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = picked;
    EXPECT_EQ(locate(), picked);

    LauncherSettings settings = default_settings();
    // Several saves with changing values, because a fault that loses or doubles the kept lines may
    // show only when a saved file is saved again.
    for (int save = 0; save < 3; ++save) {
        settings.render_scale = 2 + save;
        save_settings(&settings, "/games/Zeltor.iso");
    }
    const std::string text = read_file("settings.toml");
    // Compared from iso_path to the end of the file: both engine_path lines follow the settings in
    // their old order, each exactly once after three saves. The stale one is kept too, as saving
    // does not judge whether a path exists.
    EXPECT_EQ(text.substr(text.find("iso_path")),
              "iso_path = \"/games/Zeltor.iso\"\nengine_path = \"stale/pcsx2-qt\"\nengine_path = \"" + picked +
                  "\"\n");

    // Back to answering No with empty records, while a rival stands in an install location: only
    // the saved line can give the expected path.
    dialogs_ = DialogStandIn{};
    make_file("tools/pcsx2/pcsx2-qt", true);
    EXPECT_EQ(locate(), picked);
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(dialogs_.dialogs.empty());
}

// A name holding a double quote or a line break (possible on Linux) cannot
// stand in the quoted line: the pick counts as cancelled and nothing is written.
TEST_F(LocatorTest, APickTheLineCannotHoldIsRefused) {
    // The value ends at the next double quote and the line at the next break, so such a path would
    // be read back as something else. The file really exists, which leaves the name as the only
    // reason to refuse it.
    for (const char* name : {"PCSX2 \"Nightly\"/pcsx2-qt", "PCSX2\nNightly/pcsx2-qt", "PCSX2\rNightly/pcsx2-qt",
                             "pcsx2-qt\""}) {
        SCOPED_TRACE(describe_text_or_none(name));
        const std::string picked = path(name);
        make_file(picked, true);
        // Tried with and without a settings file, as a refusal must neither change an existing one
        // nor create one.
        for (bool had_settings : {false, true}) {
            if (had_settings) write_file("settings.toml", "fullscreen = 1\n");
            else fs::remove("settings.toml");
            dialogs_ = DialogStandIn{};
            dialogs_.answer_yes = true;
            dialogs_.pick = true;
            dialogs_.picked_path = picked;
            EXPECT_EQ(locate(), "");
            EXPECT_FALSE(found_);
            // Just the question and the dialog were shown; the refusal itself brings up no further
            // box.
            EXPECT_EQ(dialogs_.boxes.size(), 1u);
            EXPECT_EQ(dialogs_.dialogs.size(), 1u);
            if (had_settings) EXPECT_EQ(read_file("settings.toml"), "fullscreen = 1\n");
            else EXPECT_FALSE(fs::exists("settings.toml"));
        }
    }
}

// ---- Capacity ------------------------------------------------------------------------------

struct CutCase {
    const char* name;
    const char* settings;       // nullptr: no settings file
    const char* file;           // made executable
    bool pick;                  // the path comes from the dialog
    // Size of the caller's buffer including the terminator, so at most one character fewer of the
    // path comes back.
    size_t capacity;
    const char* expected;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutTest : public LocatorTest, public ::testing::WithParamInterface<CutCase> {};

// One rule for all three sources of a path: the result is shortened to fit and the search still
// reports success. The path is tested for existence at full length; "emu/p" itself names no file
// here.
TEST_P(CutTest, AResultIsCutToCapacityLessOne) {
    const CutCase& c = GetParam();
    make_file(c.file, true);
    if (c.settings) write_file("settings.toml", c.settings);
    if (c.pick) {
        dialogs_.answer_yes = true;
        dialogs_.pick = true;
        dialogs_.picked_path = c.file;
    }
    EXPECT_EQ(locate(c.capacity), c.expected);
    EXPECT_TRUE(found_);
}

// Capacity 6 leaves five characters, "emu/p". "pcsx2/pcsx2" has 11, so 12 is the smallest buffer
// that holds it whole. Capacity 1 has room for the terminator alone and gives an empty string,
// where only found_ tells success from failure.
const CutCase kCutCases[] = {
    {"FromTheSettingsLine", "engine_path = \"emu/pcsx2-qt\"\n", "emu/pcsx2-qt", false, 6, "emu/p"},
    {"FromTheInstallLocations", nullptr, "tools/pcsx2/pcsx2-qt", false, 8, "tools/p"},
    {"FromThePick", nullptr, "picked/pcsx2-qt", true, 4, "pic"},
    {"CapacityOne", nullptr, "pcsx2/pcsx2", false, 1, ""},
    {"ExactFit", nullptr, "pcsx2/pcsx2", false, 12, "pcsx2/pcsx2"},
};

INSTANTIATE_TEST_SUITE_P(Locator, CutTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

// The saved line must come from the full pick and not from the caller's buffer: with capacity 5 it
// would otherwise remember "pick", and the next search would find nothing there.
TEST_F(LocatorTest, APickCutForTheCallerIsRememberedWhole) {
    make_file("picked/pcsx2-qt", true);
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = "picked/pcsx2-qt";
    EXPECT_EQ(locate(5), "pick");
    EXPECT_EQ(read_file("settings.toml"), "engine_path = \"picked/pcsx2-qt\"\n");
}

}  // namespace
