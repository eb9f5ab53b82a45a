#pragma once
// The event log: one time-stamped line per event, appended to zeltor_debug.log
// in the working directory. A line that cannot be written is lost silently.

#include "host/host.h"

constexpr const char* kLogFile = "zeltor_debug.log";

void log_line(const char* message);
// Lines from this thread are dropped from now on: the launcher's worker reads
// images whose readers log, and only the main thread writes the log.
void log_drop_lines_of_this_thread();
void log_runner_line(const char* message);

// Tests pin the clock; null goes back to the host's time of day.
void log_use_clock(HostTime (*clock)());
