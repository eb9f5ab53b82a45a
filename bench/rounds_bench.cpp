// The rounds figure: resident memory, descriptors and threads of the real
// program over many game rounds in one process (launcher, the stand-in
// emulator, the launcher again), against a bare Dear ImGui window on the same
// SDL2, OpenGL and Dear ImGui made and torn down as many times (bare_rounds).
// Both run on a private Xvfb of 1920x1080 with openbox. Growth per round is
// the least-squares slope of resident memory over the rounds after the first
// few, in which the libraries set up what they keep for the process.
//
//   rounds_bench ROUNDS ZELTOR FAKE_EMULATOR ASSETS BARE_ROUNDS

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/launcher/rounds.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"

namespace fs = std::filesystem;

namespace {

// The same number of rounds is run in two programs, one after the other in one X session, and
// their memory, descriptors and threads are printed side by side. main first sets up a temporary
// working directory, in which the relative paths of the image, the logs and the links are
// resolved. Each program's function then fills a Figures with one usage record per round and has
// slope_kib fit the growth. The second program starts only if the first succeeded, and the table
// needs both.
constexpr int kSettlingRounds = 3;

struct Figures {
    // Negative when memory shrank over the fitted rounds.
    double growth_kib = 0;  // per round, fitted
    std::vector<RoundUsage> usage;
};

// With the first three rounds skipped, readings of 100, 104 and 108 KiB at indexes 3, 4 and 5 give
// n = 3, sx = 12, sy = 312, sxx = 50 and sxy = 1256, so the slope is (3768 - 3744) / (150 - 144) =
// 4 KiB per round.
double slope_kib(const std::vector<RoundUsage>& usage) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = kSettlingRounds; i < usage.size(); ++i) {
        const double x = static_cast<double>(i);
        const double y = static_cast<double>(usage[i].rss_kib);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // This is zero with fewer than two points, where no line can be fitted; the growth is then
    // given as 0 instead of dividing by zero.
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

bool launcher_rounds(XSession& x, int rounds, const char* zeltor, Figures* f) {
    Program program;
    if (!program.start({zeltor, "--iso", "game.iso"}, rounds_environment(x, fs::absolute("config").string()),
                       "zeltor.out"))
        return false;
    std::string failure;
    if (!play_rounds(x, program.pid(), rounds, "zeltor_debug.log", &f->usage, &failure)) {
        fprintf(stderr, "rounds_bench: %s\n", failure.c_str());
        return false;
    }
    int code = -1;
    // The usage is already collected here, but it counts only if the launcher also exits in time
    // with code 0.
    if (!program.wait_exit(30000, &code) || code != 0) {
        fprintf(stderr, "rounds_bench: the launcher did not quit cleanly\n");
        return false;
    }
    f->growth_kib = slope_kib(f->usage);
    return true;
}

bool bare_rounds(XSession& x, int rounds, const char* bare, Figures* f) {
    Program program;
    if (!program.start({bare, std::to_string(rounds)}, {{"DISPLAY", x.display_name()}}, "bare.out")) return false;
    int code = -1;
    // The limit grows with the work: 200 rounds allow 2,000,000, against the fixed 30000 for the
    // launcher's exit alone.
    if (!program.wait_exit(rounds * 10000, &code) || code != 0) {
        fprintf(stderr, "rounds_bench: bare_rounds failed\n");
        return false;
    }
    // Read only after the program has exited, so that its report is complete.
    std::ifstream in("bare.out");
    RoundUsage u;
    while (in >> u.rss_kib >> u.descriptors >> u.threads) f->usage.push_back(u);
    // The reading loop stops at the end of the file or at the first text that is no number, so a
    // short or garbled report shows up here as a wrong count.
    if (static_cast<int>(f->usage.size()) != rounds) {
        fprintf(stderr, "rounds_bench: bare_rounds reported %zu rounds\n", f->usage.size());
        return false;
    }
    f->growth_kib = slope_kib(f->usage);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s ROUNDS ZELTOR FAKE_EMULATOR ASSETS BARE_ROUNDS\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[1]);
    // At least 5 rounds are needed: three settle, and the two left are the fewest that define a
    // slope. Text that is no number becomes 0 in atoi and is turned away here too.
    if (rounds <= kSettlingRounds + 1) {
        fprintf(stderr, "rounds_bench: at least %d rounds\n", kSettlingRounds + 2);
        return 2;
    }
    char work[] = "/tmp/zeltor-rounds-XXXXXX";
    // From here on relative paths start in the new directory, so the paths given on the command
    // line have to be absolute to keep their meaning.
    if (!mkdtemp(work) || chdir(work) != 0) return 1;
    fs::create_symlink(argv[4], "assets");
    fs::create_directories("tools/pcsx2");
    fs::create_symlink(argv[3], "tools/pcsx2/pcsx2-qt");
    fs::create_directories("config");
    // Stays 1 unless the table is printed; a missed goal still ends with 0.
    int status = 1;
    XSession x;
    Figures launcher, bare;
    if (!make_game_iso("game.iso")) {
        fprintf(stderr, "rounds_bench: no game image\n");
    } else if (!x.start(1920, 1080)) {
        fprintf(stderr, "rounds_bench: Xvfb or openbox failed to start\n");
    } else if (launcher_rounds(x, rounds, argv[2], &launcher) && bare_rounds(x, rounds, argv[5], &bare)) {
        // Index 2 is round 3, the last settling round, so the rows below compare the state after
        // settling with that after the final round.
        const RoundUsage& l0 = launcher.usage[kSettlingRounds - 1];
        const RoundUsage& l1 = launcher.usage.back();
        const RoundUsage& b0 = bare.usage[kSettlingRounds - 1];
        const RoundUsage& b1 = bare.usage.back();
        printf("%-54s %14s %14s %12s\n", "rounds figure (one process)", "launcher", "bare", "ratio/bare");
        printf("%-54s %14.1f %14.1f %12.2f\n", "resident memory growth per round (KiB, fitted)", launcher.growth_kib,
               bare.growth_kib, bare.growth_kib > 0 ? launcher.growth_kib / bare.growth_kib : 0.0);
        // Both buffers and the label are refilled for every row, so each row must be printed
        // before the next one is formatted.
        char text[2][32];
        snprintf(text[0], sizeof text[0], "%.1f / %.1f", l0.rss_kib / 1024.0, l1.rss_kib / 1024.0);
        snprintf(text[1], sizeof text[1], "%.1f / %.1f", b0.rss_kib / 1024.0, b1.rss_kib / 1024.0);
        char label[64];
        snprintf(label, sizeof label, "resident memory, round %d / %d (MiB)", kSettlingRounds, rounds);
        printf("%-54s %14s %14s\n", label, text[0], text[1]);
        snprintf(text[0], sizeof text[0], "%d / %d", l0.descriptors, l1.descriptors);
        snprintf(text[1], sizeof text[1], "%d / %d", b0.descriptors, b1.descriptors);
        snprintf(label, sizeof label, "descriptors, round %d / %d", kSettlingRounds, rounds);
        printf("%-54s %14s %14s\n", label, text[0], text[1]);
        snprintf(text[0], sizeof text[0], "%d / %d", l0.threads, l1.threads);
        snprintf(text[1], sizeof text[1], "%d / %d", b0.threads, b1.threads);
        snprintf(label, sizeof label, "threads, round %d / %d", kSettlingRounds, rounds);
        printf("%-54s %14s %14s\n", label, text[0], text[1]);
        const double ratio = bare.growth_kib > 0 ? launcher.growth_kib / bare.growth_kib : 0.0;
        printf("goal: growth per round / bare at most 1.50 over 200 rounds: %.2f over %d, %s\n", ratio, rounds,
               ratio <= 1.50 ? "met" : "not met");
        status = 0;
    }
    x.stop();
    // The process leaves the directory before deleting it. remove_all deletes symbolic links
    // without following them, so the real assets and emulator stay in place.
    if (chdir("/") == 0) fs::remove_all(work);
    return status;
}
