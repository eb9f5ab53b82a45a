#include "common/log.h"

#include <cstdio>

namespace {

HostTime (*g_clock)() = nullptr;
thread_local bool t_dropping = false;

// The file is opened and closed for every line, so each line is complete on
// disk when the call returns, even if the program is killed right after.
void append_line(const char* tag, const char* message) {
    if (t_dropping) return;
    FILE* file = host_fopen(kLogFile, "a");
    if (!file) return;
    HostTime t = g_clock ? g_clock() : host_time_of_day();
    if (tag) {
        fprintf(file, "[%02d:%02d:%02d] %s %s\n", t.hour, t.minute, t.second, tag, message ? message : "");
    } else {
        fprintf(file, "[%02d:%02d:%02d] %s\n", t.hour, t.minute, t.second, message ? message : "");
    }
    fclose(file);
}

}  // namespace

void log_line(const char* message) { append_line(nullptr, message); }

void log_runner_line(const char* message) { append_line("[GAME_RUNNER]", message); }

void log_drop_lines_of_this_thread() { t_dropping = true; }

void log_use_clock(HostTime (*clock)()) { g_clock = clock; }
