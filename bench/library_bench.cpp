// The disc search's figures, each next to its baseline in the same run:
//   - the walk of a 20,000-entry tree holding no image (20 folders of 1000
//     files), warm, against find(1) listing the same tree (goal: at most 1.5x);
//   - the inspection of 20 candidate images (the game's, as Play inspects
//     them), against one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "library/disc_search.h"
#include "tests/support/iso_writer.h"

// Before any benchmark runs, main writes a tree of empty files and a folder of images under a
// fresh temporary directory and leaves their paths in g_tree and g_images, which the benchmarks
// read. The reporter stores each run's time under the run's name, and main looks the times up by
// those names to print figures and ratios. The directory is removed only after the figures are
// out.
extern char** environ;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesEach = 999;  // and the folders: 20,000 entries
constexpr int kCandidates = 20;
std::string g_tree;
std::string g_images;

// The parent of root must exist and root must not, since mkdir fails on an existing folder. The
// first failure ends the work and leaves what was already written.
bool make_tree(const std::string& root) {
    if (mkdir(root.c_str(), 0755) != 0) return false;
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = root + "/d" + std::to_string(f);
        if (mkdir(folder.c_str(), 0755) != 0) return false;
        for (int i = 0; i < kFilesEach; ++i) {
            FILE* file = fopen((folder + "/file" + std::to_string(i) + ".dat").c_str(), "wb");
            if (!file) return false;
            fclose(file);
        }
    }
    return true;
}

// BM_InspectCandidates rebuilds the names zeltor0.iso to zeltor19.iso from its own index, so a
// change of the pattern has to be made in both places.
bool make_images(const std::string& folder) {
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = 0; i < kCandidates; ++i)
        if (!make_game_iso(folder + "/zeltor" + std::to_string(i) + ".iso", 7ull << 20)) return false;
    return true;
}

void BM_SearchWalkTree(benchmark::State& state) {
    SearchRoots roots;
    memset(&roots, 0, sizeof roots);
    snprintf(roots.roots[0].path, sizeof roots.roots[0].path, "%s", g_tree.c_str());
    roots.roots[0].kind = SearchRootKind::Roms;
    roots.count = 1;
    const SearchBounds bounds = {4, 2, 1000000, 600000};
    // Static storage keeps the result off the stack, and each search reuses it; the check after
    // the loop therefore sees the last search's count.
    static SearchResult result;
    for (auto _ : state) {
        search_for_disc(roots, bounds, &result);
        benchmark::DoNotOptimize(result.entries);
    }
    // A folder counts as one entry beside its files: 20 * (999 + 1) = 20,000. With another count
    // the time would not be for the whole tree that find lists.
    if (result.entries != kFolders * (kFilesEach + 1)) state.SkipWithError("not every entry was looked at");
}
BENCHMARK(BM_SearchWalkTree)->Unit(benchmark::kMillisecond);

// The baseline: find(1) over the same tree, its listing thrown away.
void BM_FindSameTree(benchmark::State& state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawnp takes pointers to non-const char, hence the writable copies of the name and the
    // path; both must outlive the loop.
    char find[] = "find";
    std::string tree = g_tree;
    char* argv[] = {find, &tree[0], nullptr};
    for (auto _ : state) {
        pid_t child;
        int status = 0;
        // The timed part covers the spawn, the listing and the exit. The order of the tests
        // matters, as status holds the child's result only once waitpid has returned it.
        if (posix_spawnp(&child, "find", &actions, nullptr, argv, environ) != 0 || waitpid(child, &status, 0) != child ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("find failed");
            // Leaving by break rather than return still reaches the destroy call for the file
            // actions.
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_FindSameTree)->Unit(benchmark::kMillisecond);

void BM_InspectCandidates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FoundImage image;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const std::string path = g_images + "/zeltor" + std::to_string(i) + ".iso";
            if (inspect_candidate(path.c_str(), &image) != ImageVerdict::ThisRelease) {
                state.SkipWithError("not the game's image");
                return;
            }
        }
    }
}
// The argument becomes part of the run's name, giving BM_InspectCandidates/1 and
// BM_InspectCandidates/20. main looks up exactly these, so another kCandidates would make its
// lookup yield 0.
BENCHMARK(BM_InspectCandidates)->Arg(1)->Arg(kCandidates)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/zeltor_library_bench_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_tree = std::string(dir) + "/tree";
    g_images = std::string(dir) + "/images";
    if (!make_tree(g_tree) || !make_images(g_images)) {
        fprintf(stderr, "library_bench: could not write the inputs in %s\n", dir);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printf("\n");
    printf("walk of 20,000 entries:                       %.2f ms; find(1) %.2f ms\n",
           reporter.time("BM_SearchWalkTree"), reporter.time("BM_FindSameTree"));
    printf("ratio walk / find over the same tree:         %.2f (goal: at most 1.50)\n",
           reporter.ratio("BM_SearchWalkTree", "BM_FindSameTree"));
    printf("inspection of 20 candidates:                  %.0f us; one %.0f us\n",
           reporter.time("BM_InspectCandidates/20"), reporter.time("BM_InspectCandidates/1"));
    printf("ratio 20 candidates / one:                    %.2f (goal: about 20)\n",
           reporter.ratio("BM_InspectCandidates/20", "BM_InspectCandidates/1"));
    // The exit status tells whether the removal worked, not whether the goals were met.
    const std::string clean = std::string("rm -rf '") + dir + "'";
    return system(clean.c_str()) == 0 ? 0 : 1;
}
