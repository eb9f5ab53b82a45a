#pragma once
// Time stamps of a game's start, for measuring where the time between the
// press and the emulator goes. Written only when ZELTOR_TIMING_FILE names a
// file (benchmarks set it; nothing a player sees or saves does), one line per
// mark: its name and the wall clock in microseconds since 1970, so that a
// script can set them beside its own clock.

#include <cstdint>

// The wall clock in microseconds; 0 when no marks are written.
int64_t timing_now_us();
void timing_mark(const char* name);
void timing_mark_at(const char* name, int64_t when_us);
