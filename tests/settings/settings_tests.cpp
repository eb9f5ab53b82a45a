/*
 * Checks how the launcher's settings and disc image path are read from settings.toml and disc.cfg
 * and written back. Each test puts files under relative names, calls load_settings or
 * save_settings, then compares fields, the path buffer or the exact bytes on disk. The reading
 * tests come first: number parsing, image path priority, buffer cutting and long lines. The saving
 * tests follow and build on kDefaultsFile, the text of a save of the default settings, patching
 * single lines of it for the expected result. The last ones cover engine_path lines carried
 * through a save, refused image paths and failed writes.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "tests/support/posix_test.h"
#endif

#include <sys/stat.h>

#include <filesystem>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/describe.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The tests name settings.toml, disc.cfg and the image folders relative to the working directory
// and expect to find none of them at the start, so each test needs an empty directory of its own.
class SettingsTest : public TempDirTest {};

// Compared byte for byte, so the heading, the spacing and the key order are all part of the file
// format. Tests look up text such as "render_scale = 6" in here to swap a value; changing a
// default therefore means changing those lookups too.
const char kDefaultsFile[] =
    "# Zeltor: Vornhal - Quillox Settings\n"
    "fullscreen = 1\n"
    "render_scale = 6\n"
    "aspect_ratio = 0\n"
    "vsync = 1\n"
    "refresh_rate = 0\n"
    "texture_filtering = 1\n"
    "deinterlace_mode = 0\n"
    "fps_patch_60 = 1\n"
    "volume_master = 100\n"
    "volume_bgm = 90\n"
    "volume_sfx = 95\n"
    "volume_voices = 100\n"
    "audio_surround = 1\n"
    "controller_type = 0\n"
    "deadzone_pct = 10\n"
    "rumble_enabled = 1\n"
    "recomp_backend = 0\n"
    "recomp_vu_recompiler = 1\n";

// Goes through the member pointers in kSettingKeys instead of comparing memory, so padding cannot
// cause a mismatch. A field without an entry in that table is not compared.
bool same_settings(const LauncherSettings& a, const LauncherSettings& b) {
    for (const SettingKey& k : kSettingKeys)
        if (a.*k.field != b.*k.field) return false;
    return true;
}

// Both outputs are given old contents first, because they have different rules: the settings are
// always filled with defaults, while the path is written only when an image is found.
TEST_F(SettingsTest, NothingOnDiskGivesDefaultsAndLeavesTheBufferAlone) {
    LauncherSettings s;
    // Fills the struct with a recognisable pattern, so a field load_settings forgets shows up: a
    // four-byte field would read 1515870810 instead of its default.
    memset(&s, 0x5a, sizeof s);
    char path[kPathCapacity] = "previous/path.iso";
    load_settings(&s, path, sizeof path);
    EXPECT_TRUE(same_settings(s, default_settings()));
    EXPECT_STREQ(path, "previous/path.iso");
}

struct LineCase {
    const char* line;
    const char* key;  // field expected to change, or null for none
    // Read only when key is set; the cases without a key put 0 here.
    int32_t value;
};

// Named after the line (the default print holds the pointers' values).
void PrintTo(const LineCase& c, std::ostream* os) { *os << "line " << describe_text_or_none(c.line); }

class SettingsLineTest : public SettingsTest, public ::testing::WithParamInterface<LineCase> {};

// Writes a one-line settings.toml and compares the whole set of fields, so a line that also
// disturbs a neighbouring field fails as well.
TEST_P(SettingsLineTest, OneLineSetsOneFieldOrNone) {
    const LineCase& c = GetParam();
    write_file("settings.toml", std::string(c.line) + "\n");
    // Left uninitialised on purpose: load_settings has to supply every field, including those the
    // file does not mention. The null buffer with capacity 0 asks for no image path.
    LauncherSettings s;
    load_settings(&s, nullptr, 0);
    LauncherSettings expected = default_settings();
    if (c.key) {
        // The key is matched by its text in kSettingKeys. A misspelt key in a case would leave
        // expected at the defaults, and the case would then check that the line is ignored.
        for (const SettingKey& k : kSettingKeys)
            if (std::string(k.key) == c.key) expected.*k.field = c.value;
    }
    EXPECT_TRUE(same_settings(s, expected)) << "line: " << c.line;
}

// Accepted values differ from the defaults, so an ignored line cannot pass by chance. The number
// ends at the first character that does not belong to it ("5abc" gives 5), and no range is applied
// to a setting (volume 250 stays 250). A number outside int32_t is dropped rather than clamped:
// 2147483647 is taken, 2147483648 leaves the default.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLineTest,
    ::testing::Values(LineCase{"render_scale = 3", "render_scale", 3},
                      LineCase{"render_scale=4", "render_scale", 4},
                      LineCase{"render_scale\t=\t2", "render_scale", 2},
                      LineCase{"  render_scale = 3", nullptr, 0},  // leading blank: not a key line
                      LineCase{"\trender_scale = 3", nullptr, 0},
                      LineCase{"Render_scale = 3", nullptr, 0},
                      LineCase{"render_scale = 5 # comment", "render_scale", 5},
                      LineCase{"render_scale = 5abc", "render_scale", 5},
                      LineCase{"deadzone_pct = -5", "deadzone_pct", -5},
                      LineCase{"deadzone_pct = +7", "deadzone_pct", 7},
                      LineCase{"volume_master = 250", "volume_master", 250},
                      LineCase{"volume_master = loud", nullptr, 0},
                      LineCase{"volume_master = ", nullptr, 0},
                      LineCase{"volume_master = - 5", nullptr, 0},
                      LineCase{"volume_master 5", nullptr, 0},
                      LineCase{"volume_masterx = 5", nullptr, 0},
                      LineCase{"fullscreen = -2147483648", "fullscreen", INT32_MIN},
                      LineCase{"fullscreen = 2147483647", "fullscreen", INT32_MAX},
                      LineCase{"fullscreen = 2147483648", nullptr, 0},
                      LineCase{"fullscreen = 99999999999999999999", nullptr, 0},
                      LineCase{"recomp_vu_recompiler = 0\r", "recomp_vu_recompiler", 0},
                      LineCase{"[section]", nullptr, 0},
                      LineCase{"engine_path = \"/usr/bin/pcsx2\"", nullptr, 0}));

// Every key gets a value, and render_scale appears twice, first as 2 and at the end as 8, so the
// result must be 8.
TEST_F(SettingsTest, LaterLineWinsAndEveryKeyIsRead) {
    write_file("settings.toml",
               "fullscreen = 0\nrender_scale = 2\naspect_ratio = 1\nvsync = 0\nrefresh_rate = 144\n"
               "texture_filtering = 2\ndeinterlace_mode = 2\nfps_patch_60 = 0\nvolume_master = 1\n"
               "volume_bgm = 2\nvolume_sfx = 3\nvolume_voices = 4\naudio_surround = 0\ncontroller_type = 3\n"
               "deadzone_pct = 30\nrumble_enabled = 0\nrecomp_backend = 2\nrecomp_vu_recompiler = 0\n"
               "render_scale = 8\n");
    LauncherSettings s;
    load_settings(&s, nullptr, 0);
    // Listed in the order of kSettingKeys, not by name, so reordering that table means reordering
    // this array. If the table grows, the entries missing here become 0 without a compile error.
    const int32_t expected[kSettingCount] = {0, 8, 1, 0, 144, 2, 2, 0, 1, 2, 3, 4, 0, 3, 30, 0, 2, 0};
    for (int i = 0; i < kSettingCount; ++i) EXPECT_EQ(s.*kSettingKeys[i].field, expected[i]) << kSettingKeys[i].key;
}

// A null file content means the file is not created, which is a different case from "", an
// existing but empty file.
struct PathCase {
    const char* settings;  // content of settings.toml, or null for none
    const char* disc;      // content of disc.cfg, or null for none
    const char* expected;  // resolved path, or null for "buffer untouched"
};

// Must stay in the same namespace as PathCase for the test framework to find it by argument
// lookup; otherwise it would fall back to a generic print of the struct.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "settings.toml " << describe_text_or_none(c.settings) << " disc.cfg "
        << describe_text_or_none(c.disc);
}

class SettingsPathTest : public SettingsTest, public ::testing::WithParamInterface<PathCase> {};

// Only the files the case asks for are written, and no image file exists, so the result comes from
// the two text files alone.
TEST_P(SettingsPathTest, ImagePathResolution) {
    const PathCase& c = GetParam();
    if (c.settings) write_file("settings.toml", c.settings);
    if (c.disc) write_file("disc.cfg", c.disc);
    // The marker text tells "nothing resolved" apart from an empty result: load_settings must not
    // clear the buffer when it finds no image.
    char path[kPathCapacity] = "untouched";
    LauncherSettings s;
    load_settings(&s, path, sizeof path);
    EXPECT_STREQ(path, c.expected ? c.expected : "untouched")
        << "settings: " << (c.settings ? c.settings : "(none)") << " disc: " << (c.disc ? c.disc : "(none)");
}

// A non-empty iso_path beats disc.cfg, and an empty one falls through to it. An unquoted iso_path
// ends at the first blank, giving "/games/Zeltor", while a quoted one keeps blanks and may lack
// its closing quote. In disc.cfg only the first line counts, with outer blanks, quotes and line
// ends stripped; if nothing remains, as with a lone quote, the buffer is left alone.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsPathTest,
    ::testing::Values(
        PathCase{"iso_path = \"/games/Zeltor Vornhal.iso\"\n", nullptr, "/games/Zeltor Vornhal.iso"},
        PathCase{"iso_path=\"/games/a b.iso\"\n", nullptr, "/games/a b.iso"},
        PathCase{"iso_path = /games/Zeltor Vornhal.iso\n", nullptr, "/games/Zeltor"},
        PathCase{"iso_path = /games/z.iso\r\n", nullptr, "/games/z.iso"},
        PathCase{"iso_path = \"/games/unclosed.iso\n", nullptr, "/games/unclosed.iso"},
        PathCase{"iso_path = \"\"\n", "/from/disc.iso\n", "/from/disc.iso"},
        PathCase{" iso_path = /x.iso\n", nullptr, nullptr},
        PathCase{"iso_path = /first.iso\niso_path = /second.iso\n", nullptr, "/second.iso"},
        PathCase{"iso_path = \"/from/settings.iso\"\n", "/from/disc.iso\n", "/from/settings.iso"},
        PathCase{nullptr, "\"/quoted/path.iso\"\r\n", "/quoted/path.iso"},
        PathCase{nullptr, " \t\"/lead/blank.iso\" \t\r\n", "/lead/blank.iso"},
        PathCase{nullptr, "/plain.iso", "/plain.iso"},
        PathCase{nullptr, "/two.iso\n/lines.iso\n", "/two.iso"},
        PathCase{nullptr, " \t\"\r\n", nullptr},
        PathCase{nullptr, "", nullptr},
        PathCase{"# only a comment\n", nullptr, nullptr}));

// With neither text file present, load_settings tries a fixed list of names. The test adds
// candidates from lowest to highest priority and keeps the earlier ones, so each new result proves
// that the new name comes before all those already there. The null settings pointer asks for the
// path only.
TEST_F(SettingsTest, KnownImageNamesInOrderFoldersCount) {
    char path[kPathCapacity] = "untouched";
    fs::create_directories("iso/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso");  // a folder counts
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "iso/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso");

    // From here both folders hold the same image name, which shows that disc/ is tried before
    // iso/.
    fs::create_directories("disc");
    write_file("disc/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso", "x");
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "disc/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso");

    write_file("Zeltor.iso", "x");
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "Zeltor.iso");

    write_file("Zeltor - Vornhal.iso", "x");
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "Zeltor - Vornhal.iso");

    write_file("Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso", "x");
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso");
}

// Every cut result must still end in a terminator, whatever the size of the buffer.
TEST_F(SettingsTest, PathsAreCutToTheBufferAndTheResolvedLength) {
    const std::string long_path = "/" + std::string(400, 'a');
    write_file("settings.toml", "iso_path = \"" + long_path + "\"\n");
    char path[kPathCapacity];
    load_settings(nullptr, path, sizeof path);
    // The path in the file has 401 characters: a slash and 400 letters. Only the first 259 come
    // back.
    EXPECT_EQ(std::string(path), long_path.substr(0, 259));

    // One byte has room for the terminator alone, so the result is the empty string and not the
    // old 'x'.
    char tiny[1] = {'x'};
    load_settings(nullptr, tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');

    // Eight bytes hold seven characters and the terminator: the slash and six letters.
    char small[8];
    load_settings(nullptr, small, sizeof small);
    EXPECT_STREQ(small, "/aaaaaa");

    // A zero capacity is never written.
    char untouched[4] = "abc";
    load_settings(nullptr, untouched, 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(SettingsTest, LongLinesAreReadInPieces) {
    // 511 characters fill a piece; the rest of the line is read as a line of its own.
    std::string line = std::string(511 - 10, '#') + "0123456789" + "render_scale = 3\n";
    // 501 hashes and ten digits make exactly 511 characters, so the second piece begins at the
    // key. With one character fewer in front, the first piece would swallow the "r" and the rest
    // would match no key.
    write_file("settings.toml", line);
    LauncherSettings s;
    load_settings(&s, nullptr, 0);
    EXPECT_EQ(s.render_scale, 3);
}

// Saves twice, without and then with an image, and reads the second result back to show that
// writer and reader agree.
TEST_F(SettingsTest, SaveWritesTheExactFileAndRoundTrips) {
    LauncherSettings s = default_settings();
    // A null image means no iso_path line and no disc.cfg at all.
    save_settings(&s, nullptr);
    EXPECT_EQ(read_text_file("settings.toml"), kDefaultsFile);
    EXPECT_FALSE(fs::exists("disc.cfg"));

    s.render_scale = 3;
    s.deadzone_pct = -5;
    s.refresh_rate = 75;
    save_settings(&s, "/games/Zeltor - Vornhal.iso");
    std::string expected = kDefaultsFile;
    // The counts are the lengths of the text being replaced, not of the new text: "deadzone_pct =
    // 10" has 17 characters, and "refresh_rate = 0" has 16 although its replacement has 17.
    expected.replace(expected.find("render_scale = 6"), 16, "render_scale = 3");
    expected.replace(expected.find("deadzone_pct = 10"), 17, "deadzone_pct = -5");
    expected.replace(expected.find("refresh_rate = 0"), 16, "refresh_rate = 75");
    // The image goes into both files, quoted after the settings here and bare on its own line in
    // disc.cfg.
    expected += "iso_path = \"/games/Zeltor - Vornhal.iso\"\n";
    EXPECT_EQ(read_text_file("settings.toml"), expected);
    EXPECT_EQ(read_text_file("disc.cfg"), "/games/Zeltor - Vornhal.iso\n");

    LauncherSettings loaded;
    char path[kPathCapacity] = "";
    load_settings(&loaded, path, sizeof path);
    EXPECT_TRUE(same_settings(loaded, s));
    EXPECT_STREQ(path, "/games/Zeltor - Vornhal.iso");
}

#ifndef _WIN32
// A save after which nothing changed writes nothing: both files keep their
// inode (a replacement brings a new one) and no temporary file is made.
TEST_F(SettingsTest, ASaveOfTheSameSettingsTouchesNoFile) {
    LauncherSettings settings = default_settings();
    save_settings(&settings, "game.iso");
    struct stat toml_before, disc_before;
    ASSERT_EQ(stat("settings.toml", &toml_before), 0);
    ASSERT_EQ(stat("disc.cfg", &disc_before), 0);
    save_settings(&settings, "game.iso");
    struct stat toml_after, disc_after;
    ASSERT_EQ(stat("settings.toml", &toml_after), 0);
    ASSERT_EQ(stat("disc.cfg", &disc_after), 0);
    EXPECT_EQ(toml_after.st_ino, toml_before.st_ino);
    EXPECT_EQ(disc_after.st_ino, disc_before.st_ino);

    // One changed field must bring a new settings.toml. The old file still holds its inode while
    // the new one is being written under the temporary name, so the two numbers cannot coincide.
    settings.vsync = 0;
    save_settings(&settings, "game.iso");
    ASSERT_EQ(stat("settings.toml", &toml_after), 0);
    EXPECT_NE(toml_after.st_ino, toml_before.st_ino);
    EXPECT_NE(read_file("settings.toml").find("vsync = 0\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("settings.toml.tmp"));
}
#endif

// The second save drops the iso_path line from settings.toml but leaves disc.cfg in place, so the
// next load falls back to the older image named there.
TEST_F(SettingsTest, EmptyPathSaveKeepsTheOlderDiscFile) {
    LauncherSettings s = default_settings();
    save_settings(&s, "/older.iso");
    save_settings(&s, "");
    EXPECT_EQ(read_text_file("settings.toml"), kDefaultsFile);
    EXPECT_EQ(read_text_file("disc.cfg"), "/older.iso\n");
    char path[kPathCapacity] = "";
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "/older.iso");
}

// The engine_path values of settings.toml as the locator reads them: in pieces
// of the line buffer, those a line can hold.
std::vector<std::string> engine_values() {
    std::vector<std::string> values;
    // A missing file gives an empty list, the same as a file without usable lines.
    FILE* file = fopen("settings.toml", "r");
    if (!file) return values;
    char line[kSettingsLineCapacity];
    char value[kPathCapacity];
    // fgets stops at a line end or a full buffer, so the rest of an overlong line is examined as a
    // line of its own. The fit check runs second because value is meaningful only once
    // read_engine_path has succeeded.
    while (fgets(line, sizeof line, file))
        if (read_engine_path(line, value, sizeof value) && path_fits_settings_line(value)) values.push_back(value);
    fclose(file);
    return values;
}

TEST_F(SettingsTest, EnginePathLinesSurviveLoadsAndSaves) {
    LauncherSettings s = default_settings();
    // A value other than the default shows that the load really read the file instead of falling
    // back to defaults.
    s.vsync = 0;
    save_settings(&s, nullptr);
    const std::string engine_line = "engine_path = \"/opt/pcsx2/pcsx2-qt\"\n";
    std::string with_engine = read_text_file("settings.toml") + engine_line;
    // Adds the line behind the saved settings, outside save_settings. A load must leave these
    // bytes alone, and a save with the same settings must reproduce them.
    write_file("settings.toml", with_engine);

    LauncherSettings loaded;
    load_settings(&loaded, nullptr, 0);
    EXPECT_EQ(loaded.vsync, 0);
    EXPECT_EQ(read_text_file("settings.toml"), with_engine);

    save_settings(&loaded, nullptr);
    EXPECT_EQ(read_text_file("settings.toml"), with_engine);

    // Every later save, with other settings and images, keeps it after the rest.
    std::string expected = kDefaultsFile;
    expected.replace(expected.find("vsync = 1"), 9, "vsync = 0");
    // The last image repeats, so in that round render_scale is the only thing that changes between
    // saves.
    for (const char* image : {"/games/one.iso", "/games/two.iso", "/games/two.iso"}) {
        SCOPED_TRACE(image);
        // Alternates 3, 6, 3 over the rounds, so no save finds the file already up to date and
        // each has to carry the engine line into a new file.
        loaded.render_scale = loaded.render_scale == 6 ? 3 : 6;
        save_settings(&loaded, image);
        std::string now = expected;
        now.replace(now.find("render_scale = 6"), 16, "render_scale = " + std::to_string(loaded.render_scale));
        // Fixes the order of the parts: settings first, then the image, then the engine lines.
        EXPECT_EQ(read_text_file("settings.toml"), now + "iso_path = \"" + image + "\"\n" + engine_line);
        LauncherSettings again;
        char path[kPathCapacity] = "";
        load_settings(&again, path, sizeof path);
        EXPECT_TRUE(same_settings(again, loaded));
        EXPECT_STREQ(path, image);
    }
    EXPECT_FALSE(fs::exists("settings.toml.tmp"));
}

struct CarryCase {
    // Becomes part of the test's name, so it must be unique and contain only letters, digits and
    // underscores.
    const char* name;
    std::string before;   // settings.toml before the save
    std::string carried;  // the lines after the settings once saved
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class SettingsEngineLineTest : public SettingsTest, public ::testing::WithParamInterface<CarryCase> {};

// The save writes each engine_path value the locator could use as a line of
// the form the locator appends, in the order it finds them, and nothing else:
// the locator sees the same values before and after, and a second save
// changes nothing.
TEST_P(SettingsEngineLineTest, ASaveKeepsTheValuesTheLocatorUses) {
    const CarryCase& c = GetParam();
    write_file("settings.toml", c.before);
    // Has to be collected before the save, which replaces the file it is read from.
    const std::vector<std::string> before = engine_values();
    LauncherSettings s = default_settings();
    save_settings(&s, nullptr);
    // The null image means that an iso_path line in the input is dropped, and the settings revert
    // to defaults whatever the input held.
    EXPECT_EQ(read_text_file("settings.toml"), kDefaultsFile + c.carried);
    EXPECT_EQ(engine_values(), before);
    save_settings(&s, nullptr);
    EXPECT_EQ(read_text_file("settings.toml"), kDefaultsFile + c.carried);
}

// Repeats are kept, not merged, and backslashes are copied as they are, without escapes. An
// unclosed quote is accepted only at the end of the file; with a line break after it, the value is
// dropped. The length limit is tested on both sides: a slash plus 258 letters gives 259 characters
// and is kept, one letter more is dropped.
const CarryCase kCarryCases[] = {
    {"One", "engine_path = \"/opt/pcsx2/pcsx2-qt\"\n", "engine_path = \"/opt/pcsx2/pcsx2-qt\"\n"},
    {"SeveralInOrderWithRepeats",
     "engine_path = \"/b\"\nrender_scale = 2\nengine_path = \"/a\"\niso_path = \"/x.iso\"\nengine_path = \"/b\"\n",
     "engine_path = \"/b\"\nengine_path = \"/a\"\nengine_path = \"/b\"\n"},
    {"AnUnquotedValueIsQuoted", "engine_path=/opt/pcsx2 extra\n", "engine_path = \"/opt/pcsx2\"\n"},
    {"BlanksInsideTheQuotesStay", "engine_path\t=\t\"C:\\Mis Juegos\\pcsx2-qt.exe\"  # mine\n",
     "engine_path = \"C:\\Mis Juegos\\pcsx2-qt.exe\"\n"},
    {"WindowsLineEnds", "engine_path = \"/a\"\r\nengine_path = /b\r\n", "engine_path = \"/a\"\nengine_path = \"/b\"\n"},
    {"UnclosedAtTheEndOfTheFile", "engine_path = \"/opt/p", "engine_path = \"/opt/p\"\n"},
    {"UnclosedBeforeALineBreakIsDropped", "engine_path = \"/opt/p\nengine_path = \"/q\"\n", "engine_path = \"/q\"\n"},
    {"AnUnquotedValueHoldingAQuoteIsDropped", "engine_path = /opt/p\"q\"\n", ""},
    {"LinesTheLocatorPassesOverAreDropped",
     "  engine_path = \"/a\"\nEngine_Path = \"/b\"\nengine_paths = \"/c\"\nengine_path \"/d\"\n"
     "engine_path = \"\"\nengine_path =\n# engine_path = \"/e\"\n",
     ""},
    {"LongestPathKeptOneLongerDropped",
     "engine_path = \"/" + std::string(258, 'a') + "\"\nengine_path = \"/" + std::string(259, 'b') + "\"\n",
     "engine_path = \"/" + std::string(258, 'a') + "\"\n"},
    {"APieceOfALongLineCountsAsTheLocatorReadsIt", std::string(511, '#') + "engine_path = \"/piece\"\n",
     "engine_path = \"/piece\"\n"},
    {"NoEngineLines", "render_scale = 2\niso_path = \"/x.iso\"\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Save, SettingsEngineLineTest, ::testing::ValuesIn(kCarryCases),
                         [](const ::testing::TestParamInfo<CarryCase>& info) { return info.param.name; });

// An image path the quoted line (or disc.cfg's one line) cannot hold is saved
// as no path: settings.toml gets no iso_path line, disc.cfg keeps the image it
// named, and that is the image the next start takes.
TEST_F(SettingsTest, AnImagePathALineCannotHoldIsNeverWritten) {
    const std::string engine_line = "engine_path = \"/opt/pcsx2/pcsx2-qt\"\n";
    // The refused characters are the double quote, which would end the quoted value early, and the
    // carriage return and line feed, which would break the line.
    for (const char* refused : {"/games/a\"b.iso", "/games/a\nb.iso", "/games/a\rb.iso", "/games/a\r\nb.iso",
                                "\"", "\n"}) {
        SCOPED_TRACE(describe_text_or_none(refused));
        LauncherSettings s = default_settings();
        // Clears what the previous round left, so the first half of each round tests a refused
        // path with no older image to fall back on. Removing a file that is not there is no error.
        fs::remove("settings.toml");
        fs::remove("disc.cfg");
        save_settings(&s, refused);
        EXPECT_EQ(read_text_file("settings.toml"), kDefaultsFile);
        EXPECT_FALSE(fs::exists("disc.cfg"));

        // The second half starts from a valid older image and an engine line, to show what a
        // refused path leaves standing.
        save_settings(&s, "/older.iso");
        write_file("settings.toml", read_text_file("settings.toml") + engine_line);
        // Changes a setting together with the refused path: the setting must still be saved, so
        // the refusal covers the image alone.
        s.render_scale = 2;
        save_settings(&s, refused);
        std::string expected = kDefaultsFile;
        expected.replace(expected.find("render_scale = 6"), 16, "render_scale = 2");
        EXPECT_EQ(read_text_file("settings.toml"), expected + engine_line);
        EXPECT_EQ(read_text_file("disc.cfg"), "/older.iso\n");
        char path[kPathCapacity] = "";
        LauncherSettings loaded;
        load_settings(&loaded, path, sizeof path);
        EXPECT_STREQ(path, "/older.iso");
        EXPECT_EQ(loaded.render_scale, 2);
    }
    // Other characters unusual in a name are written as they are.
    const char* odd = "/games/Zeltor 'PAL'\t#1 = [v1.0].iso";
    LauncherSettings s = default_settings();
    save_settings(&s, odd);
    EXPECT_EQ(read_text_file("disc.cfg"), std::string(odd) + "\n");
    char path[kPathCapacity] = "";
    load_settings(nullptr, path, sizeof path);
    EXPECT_STREQ(path, odd);
}

// The two files are written independently, so losing one must not cost the user the other.
TEST_F(SettingsTest, AFileThatCannotBeWrittenDoesNotStopTheOther) {
    fs::create_directories("settings.toml");  // a folder in the way: cannot be opened for writing
    LauncherSettings s = default_settings();
    save_settings(&s, "/still/written.iso");
    EXPECT_EQ(read_text_file("disc.cfg"), "/still/written.iso\n");
}

// The new files go through a temporary name: when that cannot be written,
// both files stay exactly as they were and no temporary is left behind.
TEST_F(SettingsTest, AFailedWriteKeepsBothFilesAsTheyWere) {
    write_file("settings.toml", "# mine\nrender_scale = 2\n");
    write_file("disc.cfg", "/mine.iso\n");
    // Folders under the temporary names block the first step of both writes, before either real
    // file is replaced. The old contents differ from what a save would produce, so any rewrite
    // would be noticed.
    fs::create_directories("settings.toml.tmp");
    fs::create_directories("disc.cfg.tmp");
    LauncherSettings s = default_settings();
    save_settings(&s, "/other.iso");
    EXPECT_EQ(read_file("settings.toml"), "# mine\nrender_scale = 2\n");
    EXPECT_EQ(read_file("disc.cfg"), "/mine.iso\n");
}

TEST_F(SettingsTest, ASaveLeavesNoTemporaryFile) {
    LauncherSettings s = default_settings();
    save_settings(&s, "/games/z.iso");
    // The second save finds nothing to change, so the check covers both a save that writes and one
    // that does not.
    save_settings(&s, "/games/z.iso");
    EXPECT_FALSE(fs::exists("settings.toml.tmp"));
    EXPECT_FALSE(fs::exists("disc.cfg.tmp"));
    EXPECT_EQ(read_text_file("disc.cfg"), "/games/z.iso\n");
}

#if !defined(_WIN32)
// A file-size limit (as a nearly full disk) hits the write in the middle: the
// old files must survive byte for byte, never empty or cut.
TEST_F(SettingsTest, AFileSizeLimitDuringTheWriteKeepsTheOldFiles) {
    const std::string old_settings = std::string("# mine\n") + std::string(600, '#') + "\nrender_scale = 2\n";
    const std::string old_disc = "/" + std::string(300, 'd') + ".iso\n";
    const std::string long_path = "/" + std::string(400, 'n') + ".iso";
    struct Case {
        rlim_t limit;
    };
    // The limits stop the write before the first byte, after it, and further in. The settings
    // lines alone exceed 300 bytes, so the new settings.toml cannot be completed under any of
    // them.
    for (Case c : {Case{0}, Case{1}, Case{100}, Case{300}}) {
        SCOPED_TRACE(c.limit);
        write_file("settings.toml", old_settings);
        write_file("disc.cfg", old_disc);
        // The limit is handed to in_child so that it applies around the save only; the comparisons
        // below need to read the files normally. The lambda returns true whether or not anything
        // was saved, so the outcome is judged by the files, and the 0 shows that the save returned
        // instead of ending the process.
        EXPECT_EQ(in_child(false, c.limit,
                           [&] {
                               LauncherSettings s = default_settings();
                               save_settings(&s, long_path.c_str());
                               return true;
                           }),
                  0);
        EXPECT_EQ(read_file("settings.toml"), old_settings);
        EXPECT_EQ(read_file("disc.cfg"), old_disc);
        EXPECT_FALSE(fs::exists("settings.toml.tmp"));
        EXPECT_FALSE(fs::exists("disc.cfg.tmp"));
    }
}
#endif

}  // namespace
