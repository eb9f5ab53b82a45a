// The walk of given roots: what counts as the game's image, in which
// container, how deep each kind of root is walked, PCSX2's exclusions, and
// on Linux links, loops, FIFOs, unreadable folders and other file systems.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/library/library_test_support.h"
#include "tests/support/disc_containers.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/posix_test.h"
#endif

namespace fs = std::filesystem;

namespace {

// Builds small folder trees on disk and checks that search_for_disc reports the expected images,
// in the expected order. Each row of kTrees describes one tree as data: roots to search, images to
// write, excluded paths, an optional extra step and the list that should come back. The test body
// writes the images, runs the extra step, fills SearchRoots and then searches; that order matters
// because some extra steps replace, link to or lock what was just written. Rows that need links,
// FIFOs, permissions or /dev/shm are left out on Windows.
constexpr const char* kGames = "home/Games";                // an Other root
constexpr const char* kRoms = "home/Emulation/roms/ps2";    // a Roms root

struct TreeRoot {
    const char* path;  // relative to the test's folder
    SearchRootKind kind;
};

// The path gives the name and the kind gives the content, independently: zeltor.iso.part holds a
// real game image, so a row can show that the name alone rules it out.
struct TreeImage {
    const char* path;
    TestImage kind;
};

struct TreeCase {
    const char* name;
    std::vector<TreeRoot> roots;
    std::vector<TreeImage> images;
    std::vector<std::string> excluded;  // relative; made absolute as PCSX2 keeps them
    std::function<bool(const fs::path& dir)> more;  // links, FIFOs, moves; may be empty
    // One string per image, in the order found: the path relative to the test's folder, a space,
    // then the release, as in "home/Games/zeltor v1.iso OtherRelease". Order counts, since the
    // whole lists are compared.
    std::vector<std::string> expected;              // found_images
    bool unreadable = false;  // run as an unprivileged user, where root would read anything
    int entries = -1;         // folder entries looked at, when it tells something
};

// GoogleTest finds this by argument lookup and prints the row's name on failure; without it the
// struct would be shown as raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

#ifndef _WIN32
// The target need not exist, and a relative one is resolved from the link's own folder. The result
// tells only whether the link was made: a parent folder that could not be created shows up as
// create_symlink failing.
bool link_to(const fs::path& link, const fs::path& target) {
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    fs::create_symlink(target, link, error);
    return !error;
}
#endif

// Fields are positional, so a row that sets entries must also spell out unreadable. Depth counts
// folders below the root: in DeepRootToDepthFour, 1/2/3/4/at_four.iso is four down and found,
// while the file under 5 is not. In the exclusion row, "gl/rec/skip" also removes
// gl/rec/skipped.iso, because the match is on text and not on whole folder names.
const TreeCase kTrees[] = {
    {"IsoInGames", {{kGames, SearchRootKind::Other}}, {{"home/Games/Zeltor Vornhal.iso", TestImage::Game}}, {}, {},
     {"home/Games/Zeltor Vornhal.iso ThisRelease"}},
    {"BinAndCueCountOnceAsTheCue", {{kRoms, SearchRootKind::Roms}}, {{"home/Emulation/roms/ps2/zeltor.cue", TestImage::GameBinCue}},
     {}, {}, {"home/Emulation/roms/ps2/zeltor.cue ThisRelease"}},
    // The track is kept first, in an earlier root; the sheet found later takes its place.
    {"CueFoundAfterItsTrack",
     {{kRoms, SearchRootKind::Roms}, {kGames, SearchRootKind::Other}},
     {{"home/Emulation/roms/ps2/zeltor.cue", TestImage::GameBinCue}},
     {},
     [](const fs::path& dir) {
         fs::remove(dir / kRoms / "zeltor.cue");
         // The roots are created only after this step, so the folder for the new sheet has to be
         // made here. The track's name is relative to the sheet: from home/Games,
         // "../Emulation/roms/ps2/zeltor.bin" leads back to the track in the Roms root.
         fs::create_directories(dir / kGames);
         return write_cue_sheet((dir / kGames / "zeltor.cue").string(), "../Emulation/roms/ps2/zeltor.bin",
                                "MODE1/2352");
     },
     {"home/Games/zeltor.cue ThisRelease"}},
    {"Cso", {{kRoms, SearchRootKind::Roms}}, {{"home/Emulation/roms/ps2/zeltor.cso", TestImage::GameCso}}, {}, {},
     {"home/Emulation/roms/ps2/zeltor.cso ThisRelease"}},
    {"Chd", {{kRoms, SearchRootKind::Roms}}, {{"home/Emulation/roms/ps2/zeltor.chd", TestImage::GameChd}}, {}, {},
     {"home/Emulation/roms/ps2/zeltor.chd ThisRelease"}},
    {"OtherReleaseKept", {{kGames, SearchRootKind::Other}}, {{"home/Games/zeltor v1.iso", TestImage::OtherRelease}},
     {}, {}, {"home/Games/zeltor v1.iso OtherRelease"}},
    {"OtherGameAndDamagedLeftOut",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/otro.iso", TestImage::OtherGame}, {"home/Games/roto.iso", TestImage::Damaged}},
     {}, {}, {}},
    {"EveryKindInWalkOrder",
     {{kRoms, SearchRootKind::Roms}, {kGames, SearchRootKind::Other}},
     {{"home/Emulation/roms/ps2/b/zeltor.iso", TestImage::Game},
      {"home/Emulation/roms/ps2/a.iso", TestImage::OtherRelease},
      {"home/Games/otro.iso", TestImage::OtherGame},
      {"home/Games/zeltor.cso", TestImage::GameCso}},
     {}, {},
     {"home/Emulation/roms/ps2/a.iso OtherRelease", "home/Emulation/roms/ps2/b/zeltor.iso ThisRelease",
      "home/Games/zeltor.cso ThisRelease"}},
    {"DeepRootToDepthFour",
     {{kRoms, SearchRootKind::Roms}},
     {{"home/Emulation/roms/ps2/1/2/3/4/at_four.iso", TestImage::Game},
      {"home/Emulation/roms/ps2/1/2/3/4/5/at_five.iso", TestImage::Game}},
     {}, {}, {"home/Emulation/roms/ps2/1/2/3/4/at_four.iso ThisRelease"}},
    {"ShallowRootToDepthTwo",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/1/2/at_two.iso", TestImage::Game}, {"home/Games/1/2/3/at_three.iso", TestImage::Game}},
     {}, {}, {"home/Games/1/2/at_two.iso ThisRelease"}},
    {"GameListPathsOwnFilesOnly",
     {{"gl/flat", SearchRootKind::GameList}},
     {{"gl/flat/zeltor.iso", TestImage::Game}, {"gl/flat/sub/below.iso", TestImage::Game}},
     {}, {}, {"gl/flat/zeltor.iso ThisRelease"}},
    // PCSX2 leaves out every file whose path starts with an excluded one, as text.
    {"ExcludedPathsAsPcsx2AppliesThem",
     {{"gl/rec", SearchRootKind::GameListRecursive}, {"gl/gone", SearchRootKind::GameListRecursive}},
     {{"gl/rec/a/zeltor.iso", TestImage::Game},
      {"gl/rec/skip/zeltor.iso", TestImage::Game},
      {"gl/rec/skipped.iso", TestImage::Game},
      {"gl/gone/zeltor.iso", TestImage::Game}},
     {"gl/rec/skip", "gl/gone"}, {}, {"gl/rec/a/zeltor.iso ThisRelease"}},
    {"HiddenAndOtherNamesPassedOver",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/.cache/zeltor.iso", TestImage::Game},
      {"home/Games/.zeltor.iso", TestImage::Game},
      {"home/Games/zeltor.iso.part", TestImage::Game},
      {"home/Games/ZELTOR.ISO", TestImage::Game}},
     {}, {}, {"home/Games/ZELTOR.ISO ThisRelease"}},
    {"SameFolderAsTwoRootsWalkedOnce",
     {{kGames, SearchRootKind::Other}, {"home", SearchRootKind::Other}},
     {{"home/Games/zeltor.iso", TestImage::Game}},
     {}, {}, {"home/Games/zeltor.iso ThisRelease"}},
#ifndef _WIN32
    {"LinkLoopWalkedOnce",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/a/zeltor.iso", TestImage::Game}},
     {},
     [](const fs::path& dir) {
         // loop leads back up to the root by an absolute path, while b names its sibling a
         // relative to home/Games. Following either would visit a again and push the entry count
         // above 4.
         return link_to(dir / kGames / "a" / "loop", dir / kGames) && link_to(dir / kGames / "b", "a");
     },
     // a and b in the root, zeltor.iso and loop in a: neither link is walked.
     {"home/Games/a/zeltor.iso ThisRelease"},
     false,
     4},
    {"TwoLinksToOneImage",
     {{kGames, SearchRootKind::Other}, {kRoms, SearchRootKind::Roms}},
     {{"home/Games/zeltor.iso", TestImage::Game}},
     {},
     [](const fs::path& dir) {
         // Three names now lead to one file, across both roots, and a single result is expected
         // under the name alias.iso.
         return link_to(dir / kGames / "alias.iso", "zeltor.iso") &&
                link_to(dir / kRoms / "zeltor.iso", dir / kGames / "zeltor.iso");
     },
     {"home/Games/alias.iso ThisRelease"}},
    {"FifosNeverOpened",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/zeltor.iso", TestImage::Game}},
     {},
     [](const fs::path& dir) {
         // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
         // here. The sheet gives a second way to reach one, through the track it names.
         return mkfifo((dir / kGames / "pipe.iso").c_str(), 0644) == 0 &&
                mkfifo((dir / kGames / "pipe.bin").c_str(), 0644) == 0 &&
                write_cue_sheet((dir / kGames / "pipe.cue").string(), "pipe.bin", "MODE1/2352");
     },
     {"home/Games/zeltor.iso ThisRelease"}},
    {"UnreadableFolderSkipped",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/locked/zeltor.iso", TestImage::Game}, {"home/Games/open/zeltor.iso", TestImage::OtherRelease}},
     {},
     [](const fs::path& dir) { return chmod((dir / kGames / "locked").c_str(), 0) == 0; },
     {"home/Games/open/zeltor.iso OtherRelease"},
     true},
    // /dev/shm is a file system of its own: a link into it from a root is not followed.
    {"OtherFileSystemNotEntered",
     {{kGames, SearchRootKind::Other}},
     {{"home/Games/zeltor.iso", TestImage::Game}},
     {},
     [](const fs::path& dir) {
         // The link sits directly in the root, so the image behind it is only one folder down and
         // within the depth limit; depth cannot be what hides it. It is another release, so
         // following the link would add a second, distinct result. TearDown rebuilds this same
         // folder name to delete it.
         const fs::path shm = fs::path("/dev/shm") / ("zeltor_search_" + dir.filename().string());
         return write_test_image(TestImage::OtherRelease, shm / "zeltor.iso", dir / "scratch") &&
                link_to(dir / kGames / "shm", shm);
     },
     {"home/Games/zeltor.iso ThisRelease"}},
#endif
};

class search_walk : public TempDirTest, public ::testing::WithParamInterface<TreeCase> {
protected:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fs::path("/dev/shm") / ("zeltor_search_" + dir().filename().string()), ignored);
#ifndef _WIN32
        // Must come before the base TearDown: an unprivileged user cannot list or empty a folder
        // with mode 0. In rows without this folder the call fails and changes nothing.
        chmod((dir() / kGames / "locked").c_str(), 0755);
#endif
        TempDirTest::TearDown();
    }
};

TEST_P(search_walk, FindsWhatCounts) {
    const TreeCase& c = GetParam();
    for (const TreeImage& image : c.images) {
        ASSERT_TRUE(write_test_image(image.kind, dir() / image.path, dir() / "scratch")) << image.path;
    }
    if (c.more) {
        ASSERT_TRUE(c.more(dir()));
    }

    SearchRoots roots;
    // Both counts must start at zero, as they are used below as the next free index.
    memset(&roots, 0, sizeof roots);
    for (const TreeRoot& root : c.roots) {
        fs::create_directories(dir() / root.path);
        // The count moves on only with the kind below, so both lines fill the same slot.
        // make_preferred gives the platform's separators; the excluded paths get the same
        // treatment, which keeps the text comparison valid on Windows.
        snprintf(roots.roots[roots.count].path, kPathCapacity, "%s", (dir() / root.path).make_preferred().string().c_str());
        roots.roots[roots.count++].kind = root.kind;
    }
    for (const std::string& excluded : c.excluded)
        snprintf(roots.excluded[roots.excluded_count++], kPathCapacity, "%s",
                 (dir() / excluded).make_preferred().string().c_str());

    const SearchBounds bounds = default_search_bounds();
    const fs::path base = dir();
    const std::vector<std::string> expected = c.expected;
    const int entries = c.entries;
    // The checks are made twice on purpose. The EXPECT lines explain a failure, but one recorded
    // in a child process does not reach this process's test result, so the same conditions are
    // also returned as a bool for in_child to pass on.
    auto search = [&roots, &bounds, &base, &expected, entries]() {
        SearchResult result;
        search_for_disc(roots, bounds, &result);
        EXPECT_EQ(expected, found_images(result, base));
        EXPECT_EQ(SearchEnd::Done, result.end);
        if (entries >= 0) {
            EXPECT_EQ(entries, result.entries);
        }
        return found_images(result, base) == expected && result.end == SearchEnd::Done &&
               (entries < 0 || entries == result.entries);
    };
#ifndef _WIN32
    // Root reads every folder, whatever its bits: the search runs as nobody then.
    if (c.unreadable && geteuid() == 0) {
        EXPECT_EQ(0, in_child(true, RLIM_INFINITY, search));
        return;
    }
#endif
    search();
}

// The empty prefix and the name function give names such as search_walk.FindsWhatCounts/Cso. Row
// names must therefore be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, search_walk, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& i) { return i.param.name; });

}  // namespace
