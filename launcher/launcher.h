#pragma once
// The launcher window: one call shows it until the player plays or quits.

#include <cstddef>

#include "common/records.h"

// 0: play, 1: quit, 2: the window cannot be shown.
// path (capacity bytes) is read at the start and written back; request, when
// given, receives the settings and the image path at the end.
// After a Play, request->emulator_started is this call's teardown's last
// step, for once the game runs: the player does not wait on it.
int run_launcher(char* path, size_t capacity, LaunchRequest* request);
// What a Play's teardown left; does nothing when nothing is left.
void finish_launcher_teardown();
