#pragma once
// Game rounds of the real program, played from outside as a player would: the
// launcher shows, Return plays, the stand-in emulator runs and ends, the
// launcher shows again. What the process holds is read from /proc each time
// the launcher is back. Shared by the rounds test and the rounds benchmark.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class XSession;

struct RoundUsage {
    long rss_kib;     // resident memory
    int descriptors;  // entries of /proc/PID/fd
    int threads;      // entries of /proc/PID/task
};

// False when the process is gone.
bool read_round_usage(pid_t pid, RoundUsage* usage);

// The environment the program runs in for rounds: the session's display, the
// emulator's data folder under config_home, a short-lived stand-in emulator.
std::vector<std::pair<std::string, std::string>> rounds_environment(XSession& x, const std::string& config_home);

// Plays rounds rounds in the program pid (started on the valid image) and
// presses Escape after the last, which quits it; the caller waits for it.
// usage gets one entry per round, read when that round's launcher has drawn
// its first frame. log is the program's event log, which tells when a game
// round has ended. On false, failure says what went wrong. From round
// rest_from on (1 is the first; 0: never), a round whose descriptors or
// threads are above that round's is read again until they are not, for at
// most 30 s: the launcher may hold a file open for a moment while it shows
// (its look at PCSX2's set-up), and what it never gives back stays counted.
bool play_rounds(XSession& x, pid_t pid, int rounds, const std::string& log, std::vector<RoundUsage>* usage,
                 std::string* failure, int rest_from = 0);
