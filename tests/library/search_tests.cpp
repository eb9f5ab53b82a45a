// The search's bounds over a whole search, the inspection of one candidate,
// what the launcher does with a result, and the log lines it writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/library/library_test_support.h"
#include "tests/support/iso_writer.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The zeroed struct leaves no excluded folders and no second root, so whatever the search reports
// comes from this folder alone. Separators are made native first, as the search would meet them in
// a real root.
SearchRoots one_root(const fs::path& folder, SearchRootKind kind) {
    SearchRoots roots;
    memset(&roots, 0, sizeof roots);
    snprintf(roots.roots[0].path, kPathCapacity, "%s", fs::path(folder).make_preferred().string().c_str());
    roots.roots[0].kind = kind;
    roots.count = 1;
    return roots;
}

std::vector<std::string> log_lines(const SearchRoots& roots, const SearchResult& result) {
    std::vector<std::string> lines;
    char line[kLogMessageCapacity];
    for (int i = 0; search_log_line(roots, result, i, line, sizeof line); ++i) lines.push_back(line);
    return lines;
}

// ---- Bounds --------------------------------------------------------------------

struct BoundCase {
    const char* name;
    int folders;          // below a roms folder, each with files_each images' names
    int files_each;
    // The third value is max_entries and the fourth max_ms; the rows below move these two and keep
    // the first two at 4 and 2.
    SearchBounds bounds;
    int pause_ms;         // in before_listing, so the clock runs out
    SearchEnd end;
    const char* log;      // in the last log line
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// Each row leaves the other bound far out of reach, so only one can end the search. The time row
// pauses 5 ms per listing: its 200 folders would need at least 1000 ms, well past the 300 ms
// allowed, however fast the disk is.
const BoundCase kBounds[] = {
    // 20 folders of 1000 entries and the folders themselves: 20,020 entries.
    {"EntriesEndTheSearch", 20, 1000, {4, 2, 20000, 600000}, 0, SearchEnd::Entries,
     "detenida en el limite de 20000 entradas"},
    {"TimeEndsTheSearch", 200, 1, {4, 2, 1000000, 300}, 5, SearchEnd::Time,
     "detenida en el limite de tiempo (300 ms)"},
    {"WholeTreeWithinBoth", 20, 1000, {4, 2, 1000000, 600000}, 0, SearchEnd::Done, "Busqueda del disco completa"},
};

// The context is the address of the test's own pause variable, which must outlive the search.
void pause_listing(void* context, const char*) { host_pause_ms(*static_cast<int*>(context)); }

class search_bounds : public TempDirTest, public ::testing::WithParamInterface<BoundCase> {
protected:
    // The hook's context points into the test body's stack frame, so the hooks are cleared here,
    // which also runs after an ASSERT has left the body early.
    void TearDown() override {
        set_library_test_hooks(nullptr);
        TempDirTest::TearDown();
    }
};

// Builds the tree, runs one search over it and checks three things that must agree: the end
// reported, the entries counted and the closing log line.
TEST_P(search_bounds, EndsAtTheBoundItMeets) {
    const BoundCase& c = GetParam();
    const fs::path roms = dir() / "roms" / "ps2";
    for (int f = 0; f < c.folders; ++f) {
        const fs::path folder = roms / ("d" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < c.files_each; ++i) ASSERT_TRUE(touch_file(folder / ("f" + std::to_string(i) + ".bin")));
    }
    int pause = c.pause_ms;
    LibraryTestHooks hooks = {pause_listing, nullptr, &pause};
    if (c.pause_ms) set_library_test_hooks(&hooks);

    const SearchRoots roots = one_root(roms, SearchRootKind::Roms);
    SearchResult result;
    // Taken just before the search, so that building the tree, which can be slow, does not count
    // towards the time checked below.
    const auto start = std::chrono::steady_clock::now();
    search_for_disc(roots, c.bounds, &result);
    const auto took = std::chrono::steady_clock::now() - start;

    // A folder counts as an entry besides its files, while the root itself does not: 20 * (1000 +
    // 1) = 20020, and 200 * (1 + 1) = 400 for the time row.
    const int total = c.folders * (c.files_each + 1);
    EXPECT_EQ(c.end, result.end);
    if (c.end == SearchEnd::Entries) {
        // Exactly the bound: the search may neither stop short of it nor count one entry past it.
        EXPECT_EQ(c.bounds.max_entries, result.entries);
    }
    if (c.end == SearchEnd::Done) {
        EXPECT_EQ(total, result.entries);
    }
    if (c.end == SearchEnd::Time) {
        // How far it gets depends on the machine, so only the two sides are checked: part of the
        // tree was left, and the search did not give up before its time.
        EXPECT_LT(result.entries, total);
        EXPECT_GE(took, std::chrono::milliseconds(c.bounds.max_ms));
    }
    // Empty files are never a PS2 disc, but each was looked at.
    EXPECT_EQ(0, result.count);
    const std::vector<std::string> lines = log_lines(roots, result);
    // With no image found the log has just the line of roots and the line of the end.
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines.back().find(c.log)) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(, search_bounds, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<BoundCase>& i) { return i.param.name; });

// ---- One candidate ----------------------------------------------------------------

struct CandidateCase {
    const char* name;
    const char* file;
    // An int rather than a TestImage, because some candidates are not images that write_test_image
    // can make.
    int kind;  // a TestImage, or one of the kinds below
    ImageVerdict verdict;
    bool inspected;  // the hook saw it: opened, not refused unopened
};
// These start at 100 to stay clear of the TestImage values, which run from 0 to 6 and share the
// same field.
constexpr int kFolder = 100;
constexpr int kMissing = 101;
constexpr int kFifo = 102;
constexpr int kPlainIso = 103;

void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

// The folder, the missing file and the pipe all bear an .iso name, so their refusal has to come
// from what is on the disk and not from the extension.
const CandidateCase kCandidates[] = {
    {"Iso", "zeltor.iso", int(TestImage::Game), ImageVerdict::ThisRelease, true},
    {"Cue", "zeltor.cue", int(TestImage::GameBinCue), ImageVerdict::ThisRelease, true},
    {"Cso", "zeltor.cso", int(TestImage::GameCso), ImageVerdict::ThisRelease, true},
    {"Chd", "zeltor.chd", int(TestImage::GameChd), ImageVerdict::ThisRelease, true},
    {"OtherRelease", "zeltor.iso", int(TestImage::OtherRelease), ImageVerdict::OtherRelease, true},
    {"OtherGame", "otro.iso", int(TestImage::OtherGame), ImageVerdict::OtherGame, true},
    {"Damaged", "roto.iso", int(TestImage::Damaged), ImageVerdict::NotPs2, true},
    {"NoPs2Volume", "datos.iso", kPlainIso, ImageVerdict::NotPs2, true},
    {"Folder", "carpeta.iso", kFolder, ImageVerdict::NotPs2, false},
    {"Missing", "nada.iso", kMissing, ImageVerdict::NotPs2, false},
#ifndef _WIN32
    {"Fifo", "pipe.iso", kFifo, ImageVerdict::NotPs2, false},
#endif
};

void count_inspection(void* context, const char*) { ++*static_cast<int*>(context); }

class search_candidate : public TempDirTest, public ::testing::WithParamInterface<CandidateCase> {
protected:
    void TearDown() override {
        set_library_test_hooks(nullptr);
        TempDirTest::TearDown();
    }
};

// The candidate is made before the hook is set, and the counter then tells a file opened and
// judged NotPs2 from one refused unopened, which the verdict alone cannot show.
TEST_P(search_candidate, InspectedAsPlayInspects) {
    const CandidateCase& c = GetParam();
    const fs::path path = dir() / "imagenes" / c.file;
    fs::create_directories(path.parent_path());
    if (c.kind == kFolder) {
        fs::create_directories(path);
    } else if (c.kind == kPlainIso) {
        ASSERT_TRUE(make_plain_iso(path.string(), "DATOS"));
#ifndef _WIN32
    } else if (c.kind == kFifo) {
        // Opening a pipe for reading normally blocks until someone writes to it, so an inspection
        // that opened this one would hang.
        ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
#endif
    } else if (c.kind != kMissing) {
        ASSERT_TRUE(write_test_image(TestImage(c.kind), path, dir() / "scratch"));
    }

    int inspections = 0;
    LibraryTestHooks hooks = {nullptr, count_inspection, &inspections};
    set_library_test_hooks(&hooks);
    FoundImage image;
    // The verdict is both returned and stored in the image, and the two must match. The path is
    // filled in for refused candidates as well.
    EXPECT_EQ(c.verdict, inspect_candidate(path.string().c_str(), &image));
    EXPECT_EQ(c.verdict, image.verdict);
    EXPECT_EQ(c.inspected ? 1 : 0, inspections);
    EXPECT_EQ(path.string(), image.path);
    // Both releases carry the same serial, so the CRC is what tells them apart.
    if (c.verdict == ImageVerdict::ThisRelease || c.verdict == ImageVerdict::OtherRelease) {
        EXPECT_STREQ(kGameSerial, image.identity.serial);
        EXPECT_TRUE(image.identity.known);
        EXPECT_EQ(c.verdict == ImageVerdict::ThisRelease ? kGameBootCrc : kOtherReleaseCrc, image.identity.crc);
    }
}

INSTANTIATE_TEST_SUITE_P(, search_candidate, ::testing::ValuesIn(kCandidates),
                         [](const ::testing::TestParamInfo<CandidateCase>& i) { return i.param.name; });

// ---- What the launcher does with a result ------------------------------------------

struct OutcomeCase {
    const char* name;
    std::vector<ImageVerdict> found;
    SearchOutcome outcome;
    // Position in found of the image to use, -1 when none is chosen.
    int index;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Only a single image of this release is used without asking. With others around it, its own
// position counts: second of three gives index 1. Two of this release, or none but other releases,
// lead to Browse.
const OutcomeCase kOutcomes[] = {
    {"Nothing", {}, SearchOutcome::None, -1},
    {"OneOfThisRelease", {ImageVerdict::ThisRelease}, SearchOutcome::UseOne, 0},
    {"OneOfThisReleaseAmongOthers",
     {ImageVerdict::OtherRelease, ImageVerdict::ThisRelease, ImageVerdict::OtherRelease}, SearchOutcome::UseOne, 1},
    {"TwoOfThisRelease", {ImageVerdict::ThisRelease, ImageVerdict::OtherRelease, ImageVerdict::ThisRelease},
     SearchOutcome::Browse, -1},
    {"OnlyOtherReleases", {ImageVerdict::OtherRelease, ImageVerdict::OtherRelease}, SearchOutcome::Browse, -1},
};

class search_outcome_of : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(search_outcome_of, RanksTheImagesFound) {
    const OutcomeCase& c = GetParam();
    SearchResult result;
    // A zero count makes the loop below fill found from its first slot. Verdicts are the only data
    // set, so the ranking has to rest on them.
    memset(&result, 0, sizeof result);
    for (ImageVerdict verdict : c.found) result.found[result.count++].verdict = verdict;
    int index = -1;
    EXPECT_EQ(c.outcome, search_outcome(result, &index));
    EXPECT_EQ(c.index, index);
}

INSTANTIATE_TEST_SUITE_P(, search_outcome_of, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& i) { return i.param.name; });

// ---- Log lines -------------------------------------------------------------------------

// The roots walked on one line, cut to fit with the count of those left out;
// one line per image with its verdict; the end last.
TEST(search_log, RootsImagesAndEndInFewLines) {
    // Both structs are filled by hand, with no search run, so the numbers in the text are fixed.
    // Fields that describe the same thing must be kept in step here, such as root_walked with
    // roots_looked and found with count.
    SearchRoots roots;
    memset(&roots, 0, sizeof roots);
    SearchResult result;
    memset(&result, 0, sizeof result);
    for (int i = 0; i < kSearchRootMax; ++i) {
        snprintf(roots.roots[i].path, kPathCapacity, "/run/media/deck/tarjeta-%02d/Emulation/roms/ps2", i);
        // The gap shows in the expected text below, where tarjeta-04 follows tarjeta-02, and in
        // the 63 folders counted.
        result.root_walked[i] = i != 3;  // one root was not walked: never listed
    }
    roots.count = kSearchRootMax;
    result.roots_looked = kSearchRootMax - 1;
    snprintf(result.found[0].path, kPathCapacity, "/home/deck/Games/Zeltor.iso");
    result.found[0].verdict = ImageVerdict::ThisRelease;
    snprintf(result.found[1].path, kPathCapacity, "/home/deck/Games/Zeltor (v1.00).cso");
    result.found[1].verdict = ImageVerdict::OtherRelease;
    // The CRC is printed as eight uppercase hex digits with the leading zero kept, hence 0BADC0DE
    // in the third line.
    result.found[1].identity.known = 1;
    result.found[1].identity.crc = 0x0BADC0DE;
    result.count = 2;
    result.entries = 1234;
    result.candidates = 7;
    result.elapsed_ms = 56;
    result.bounds = default_search_bounds();
    result.end = SearchEnd::Done;

    const std::vector<std::string> lines = log_lines(roots, result);
    // One line of roots, two of images and one for the end.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(0u, lines[0].find("Busqueda del disco en 63 carpetas: /run/media/deck/tarjeta-00/Emulation/roms/ps2, "
                                "/run/media/deck/tarjeta-01/Emulation/roms/ps2, "
                                "/run/media/deck/tarjeta-02/Emulation/roms/ps2, "
                                "/run/media/deck/tarjeta-04/"))
        << lines[0];
    EXPECT_LT(lines[0].size(), size_t(kLogMessageCapacity));
    const std::string rest = " mas).";
    // Checks that the line ends with this text: the cut falls among the paths, and the count of
    // roots left out still closes the sentence.
    EXPECT_EQ(lines[0].size() - rest.size(), lines[0].rfind(rest)) << lines[0];
    EXPECT_EQ("Imagen de SLES-80417 encontrada: /home/deck/Games/Zeltor.iso (la version del juego para la que son "
              "los parches de Zeltor)",
              lines[1]);
    EXPECT_EQ("Imagen de SLES-80417 encontrada: /home/deck/Games/Zeltor (v1.00).cso (otra version del juego "
              "(CRC 0BADC0DE, se esperaba 5D0C3A7E): sin parches de Zeltor)",
              lines[2]);
    // Takes its four numbers from count, entries, candidates and elapsed_ms as set above.
    EXPECT_EQ("Busqueda del disco completa: 2 imagenes de SLES-80417; 1234 entradas y 7 archivos examinados en 56 ms.",
              lines[3]);
}

}  // namespace
