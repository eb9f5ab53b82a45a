/*
 * Drives the real launcher from outside through an X session, pressing keys with xdotool and
 * reading the process's numbers from /proc. play_rounds() waits until the launcher has the
 * keyboard and has drawn, takes a reading, presses Return and waits for the log to tell that the
 * game is over, then starts again. That order matters: a key sent before the window has focus
 * would be lost, and a reading taken earlier would catch a launcher still starting.
 */
#include "tests/launcher/rounds.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>

#include "tests/launcher/x_session.h"

namespace {

const char* const kTitle = "Zeltor: Vornhal - PS2 Native PC Recomp Launcher";
// Compared with whole log messages, so it must match the launcher's wording exactly.
const char* const kBackLine = "Regresando a la pantalla principal desde el juego...";
// Milliseconds, so 30 s for each wait.
constexpr int kLong = 30000;

int count_entries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return -1;
    int n = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    // Names starting with a dot were skipped, which leaves out "." and "..".
    closedir(dir);
    return n;
}

int back_lines(const std::string& log) {
    int n = 0;
    for (const std::string& line : log_messages(log))
        if (line == kBackLine) ++n;
    return n;
}

// The banner's gradient at the top left: the launcher has drawn a frame.
bool launcher_drawn(XSession& x) {
    const Rgb c = x.grab().at(12, 12);
    return std::abs(c.r - 10) <= 4 && std::abs(c.g - 20) <= 4 && std::abs(c.b - 38) <= 4;
}

bool wait_for_launcher(XSession& x, std::string* failure) {
    Window window = 0;
    if (!x.wait_for_focused_window(kTitle, &window, kLong)) {
        *failure = "the launcher did not show or has no keyboard";
        return false;
    }
    if (!wait_until([&] { return x.has_focus(window) && launcher_drawn(x); }, kLong)) {
        *failure = "the launcher drew no frame or has no keyboard";
        return false;
    }
    return true;
}

}  // namespace

bool read_round_usage(pid_t pid, RoundUsage* usage) {
    const std::string proc = "/proc/" + std::to_string(pid);
    usage->descriptors = count_entries(proc + "/fd");
    usage->threads = count_entries(proc + "/task");
    // Stays -1 if no VmRSS line is found. A process that has ended but is not yet waited for still
    // has a status file without that line, and so counts as gone.
    usage->rss_kib = -1;
    FILE* status = fopen((proc + "/status").c_str(), "r");
    if (status == nullptr) return false;
    char line[256];
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmRSS: %ld kB", &usage->rss_kib) == 1) break;
    fclose(status);
    return usage->descriptors >= 0 && usage->threads > 0 && usage->rss_kib >= 0;
}

std::vector<std::pair<std::string, std::string>> rounds_environment(XSession& x, const std::string& config_home) {
    return {{"DISPLAY", x.display_name()},
            {"XDG_CONFIG_HOME", config_home},
            {"FAKE_EMULATOR_WINDOW_MS", "50"},
            {"FAKE_EMULATOR_LIFETIME_MS", "300"}};
}

bool play_rounds(XSession& x, pid_t pid, int rounds, const std::string& log, std::vector<RoundUsage>* usage,
                 std::string* failure, int rest_from) {
    usage->clear();
    for (int round = 1; round <= rounds; ++round) {
        if (!wait_for_launcher(x, failure)) {
            *failure += " in round " + std::to_string(round);
            return false;
        }
        RoundUsage now;
        if (!read_round_usage(pid, &now)) {
            *failure = "the program ended in round " + std::to_string(round);
            return false;
        }
        if (rest_from > 0 && round > rest_from) {
            // Round n is stored at index n - 1. With rest_from 2, round 3 is the first to be
            // compared, and by then its entry exists.
            const RoundUsage& rest = (*usage)[rest_from - 1];
            wait_until(
                [&] {
                    return !read_round_usage(pid, &now) ||
                           (now.descriptors <= rest.descriptors && now.threads <= rest.threads);
                },
                kLong);
        }
        usage->push_back(now);
        // The last round is read but not played: rounds of 3 give three readings and two games.
        if (round == rounds) break;
        if (!x.xdotool({"key", "Return"}) ||
            !wait_until([&] { return back_lines(log) >= round; }, kLong)) {
            *failure = "game round " + std::to_string(round) + " did not come back to the launcher";
            return false;
        }
    }
    if (!x.xdotool({"key", "Escape"})) {
        *failure = "xdotool failed";
        return false;
    }
    return true;
}
