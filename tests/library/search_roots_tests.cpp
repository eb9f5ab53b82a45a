// Where the search looks: PCSX2's game list, read from the PCSX2.ini of the
// PCSX2 a game start would use (found by the locator from settings.toml); on
// Linux EmuDeck's roms folder from its settings.sh, RetroDECK, ES-DE, the
// cards below the media folders and the home folders, in that order.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "runner/locator.h"
#include "tests/library/library_test_support.h"
#ifndef _WIN32
#include "tests/support/posix_test.h"
#endif

namespace fs = std::filesystem;

namespace {

const char* kind_name(SearchRootKind kind) {
    switch (kind) {
        case SearchRootKind::GameListRecursive: return "GameListRecursive";
        case SearchRootKind::GameList: return "GameList";
        case SearchRootKind::Roms: return "Roms";
        case SearchRootKind::Other: return "Other";
    }
    return "?";
}

// "relative/path Kind" for each root below base, in order; others left out.
std::vector<std::string> roots_below(const SearchRoots& roots, const fs::path& base) {
    std::vector<std::string> out;
    for (int i = 0; i < roots.count; ++i) {
        const fs::path relative = fs::path(roots.roots[i].path).lexically_relative(base);
        if (relative.empty() || *relative.begin() == "..") continue;
        out.push_back(relative.generic_string() + " " + kind_name(roots.roots[i].kind));
    }
    return out;
}

std::string native(const fs::path& path) { return fs::path(path).make_preferred().string(); }

class search_roots : public TempDirTest {
protected:
    // A portable PCSX2 (its data beside it) that settings.toml names, as a
    // player's pick; its PCSX2.ini's [GameList] holds game_list.
    std::string stand_in_pcsx2(const std::string& game_list) {
        const fs::path pcsx2 = dir() / "pcsx2";
        EXPECT_TRUE(touch_file(pcsx2 / "pcsx2-qt.exe"));
        EXPECT_TRUE(touch_file(pcsx2 / "portable.ini"));
        fs::create_directories(pcsx2 / "inis");
        write_file((pcsx2 / "inis" / "PCSX2.ini").string(),
                   "[UI]\nSettingsVersion = 1\n\n[GameList]\n" + game_list + "\n[Folders]\nCache = cache\n");
        write_file("settings.toml", "fullscreen = 1\nengine_path = \"" + native(pcsx2 / "pcsx2-qt.exe") + "\"\n");
        char located[kPathCapacity] = "";
        EXPECT_TRUE(locate_emulator_silently(located, sizeof located));
        return located;
    }
};

// Paths first, each folder's own files, then RecursivePaths, every value of
// a repeated key in the file's order, as PCSX2 scans them; a folder in both
// lists gets its subfolders; relative, missing and excluded folders are not
// listed, and ExcludedPaths go along to the walk.
TEST_F(search_roots, GameListOfThePcsx2AGameStartWouldUse) {
    for (const char* folder : {"flat1", "flat2", "deep1", "deep2", "both", "deep2/skip", "gone"})
        fs::create_directories(dir() / "games" / folder);
    const auto line = [&](const char* key, const char* folder) {
        return std::string(key) + " = " + native(dir() / "games" / folder) + "\n";
    };
    const std::string game_list = line("RecursivePaths", "deep1") + line("Paths", "flat1") + line("Paths", "both") +
                                  "Paths = games/flat2\n" + line("ExcludedPaths", "deep2/skip") +
                                  line("RecursivePaths", "deep2") + line("Paths", "flat2") +
                                  line("Paths", "missing") + line("RecursivePaths", "both") +
                                  line("ExcludedPaths", "gone") + line("RecursivePaths", "gone");
    const std::string pcsx2 = stand_in_pcsx2(game_list);

    SearchRoots roots;
    gather_search_roots(pcsx2.c_str(), &roots);
    const std::vector<std::string> expected = {"games/flat1 GameList", "games/both GameListRecursive",
                                               "games/flat2 GameList", "games/deep1 GameListRecursive",
                                               "games/deep2 GameListRecursive"};
    const std::vector<std::string> found = roots_below(roots, dir());
    ASSERT_GE(found.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(found.begin(), found.begin() + expected.size()));
    ASSERT_EQ(2, roots.excluded_count);
    EXPECT_EQ(native(dir() / "games" / "deep2/skip"), roots.excluded[0]);
    EXPECT_EQ(native(dir() / "games" / "gone"), roots.excluded[1]);

    // Without a PCSX2 there is no game list.
    SearchRoots none;
    gather_search_roots("", &none);
    EXPECT_EQ(0, none.excluded_count);
    EXPECT_EQ(std::vector<std::string>{}, roots_below(none, dir() / "games"));
}

#ifndef _WIN32

class search_roots_linux : public search_roots {
protected:
    void SetUp() override {
        search_roots::SetUp();
        fs::create_directories(dir() / "home");
        env.set("HOME", (dir() / "home").string());
        env.set("USER", "deck");
        env.unset("XDG_CONFIG_HOME");
        set_media_root_for_tests(dir().c_str());
    }
    void TearDown() override {
        set_media_root_for_tests(nullptr);
        search_roots::TearDown();
    }
    ScopedEnv env;
};

// The whole table: EmuDeck's folder (from settings.sh), RetroDECK's, ES-DE's;
// each card with its deep folders first and its top after, a link to a card
// already seen (SteamOS's mmcblk0p1) once; the home folders and our own last.
TEST_F(search_roots_linux, TableInOrder) {
    const fs::path home = dir() / "home";
    for (const char* folder : {"Emulation/roms/ps2", "retrodeck/roms/ps2", "ROMs/ps2", "Games", "Downloads",
                               "Documents/ps2", ".config/EmuDeck"})
        fs::create_directories(home / folder);
    write_file((home / ".config/EmuDeck/settings.sh").string(), "#!/bin/bash\nemulationPath=\"$HOME/Emulation\"\n");
    for (const char* folder : {"run/media/deck/SD/Emulation/roms/ps2", "run/media/deck/SD/roms/ps2",
                               "run/media/deck/SD/retrodeck/roms/ps2", "run/media/deck/.hidden",
                               "run/media/usb", "media/deck/Stick/roms/ps2", "media/other/Stick"})
        fs::create_directories(dir() / folder);
    fs::create_directory_symlink("deck/SD", dir() / "run/media/mmcblk0p1");

    SearchRoots roots;
    gather_search_roots("", &roots);
    const std::vector<std::string> expected = {
        "home/Emulation/roms/ps2 Roms",
        "home/retrodeck/roms/ps2 Roms",
        "home/ROMs/ps2 Roms",
        "run/media/deck/SD/Emulation/roms/ps2 Roms",
        "run/media/deck/SD/roms/ps2 Roms",
        "run/media/deck/SD/retrodeck/roms/ps2 Roms",
        "run/media/deck/SD Other",
        "run/media/usb Other",
        "media/deck/Stick/roms/ps2 Roms",
        "media/deck/Stick Other",
        "home/Games Other",
        "home/Downloads Other",
    };
    EXPECT_EQ(expected, roots_below(roots, dir()));
    char own[kPathCapacity];
    ASSERT_TRUE(host_own_program_folder(own, sizeof own));
    ASSERT_GT(roots.count, 0);
    EXPECT_STREQ(own, roots.roots[roots.count - 1].path);
}

struct EmuDeckCase {
    const char* name;
    const char* settings;  // settings.sh's text; null: no file
    const char* roms;      // the folder searched, below the test's folder ("@" above is its path)
};

void PrintTo(const EmuDeckCase& c, std::ostream* os) { *os << c.name; }

const EmuDeckCase kEmuDeck[] = {
    {"QuotedHome", "emulationPath=\"$HOME/Emulation\"\nromsPath=\"$HOME/Juegos/roms\"\n", "home/Juegos/roms/ps2"},
    {"BracedHome", "romsPath=${HOME}/Juegos/roms\n", "home/Juegos/roms/ps2"},
    {"Tilde", "romsPath='~/Juegos/roms'\r\n", "home/Juegos/roms/ps2"},
    {"LastLineWins", "romsPath=\"$HOME/Viejo/roms\"\nromsPath=\"@/card/Emulation/roms/\"\n",
     "card/Emulation/roms/ps2"},
    {"NoLine", "emulationPath=\"$HOME/Emulation\"\n", "home/Emulation/roms/ps2"},
    {"NoFile", nullptr, "home/Emulation/roms/ps2"},
    // Read as text, never run: a command substitution is just characters, and
    // a value that names no absolute folder leaves EmuDeck's default.
    {"NeverRun", "romsPath=\"$(touch @/ran)$HOME/Juegos/roms\"\n", "home/Emulation/roms/ps2"},
};

class search_roots_emudeck : public search_roots_linux, public ::testing::WithParamInterface<EmuDeckCase> {};

TEST_P(search_roots_emudeck, RomsPathReadAsText) {
    const EmuDeckCase& c = GetParam();
    for (const char* folder : {"home/Emulation/roms/ps2", "home/Juegos/roms/ps2", "home/Viejo/roms/ps2",
                               "card/Emulation/roms/ps2"})
        fs::create_directories(dir() / folder);
    if (c.settings) {
        std::string text = c.settings;
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir().string());
        fs::create_directories(dir() / "home/.config/EmuDeck");
        write_file((dir() / "home/.config/EmuDeck/settings.sh").string(), text);
    }
    SearchRoots roots;
    gather_search_roots("", &roots);
    std::vector<std::string> roms;
    for (const std::string& root : roots_below(roots, dir()))
        if (root.find(" Roms") != std::string::npos && root.find("retrodeck/") == std::string::npos &&
            root.find("ROMs/") == std::string::npos)
            roms.push_back(root);
    EXPECT_EQ(std::vector<std::string>{std::string(c.roms) + " Roms"}, roms);
    EXPECT_FALSE(fs::exists(dir() / "ran"));
}

INSTANTIATE_TEST_SUITE_P(, search_roots_emudeck, ::testing::ValuesIn(kEmuDeck),
                         [](const ::testing::TestParamInfo<EmuDeckCase>& i) { return i.param.name; });

#endif

}  // namespace
