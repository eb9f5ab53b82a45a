#pragma once
// The launcher window: one call shows it until the player plays or quits.

#include <cstddef>

#include "common/records.h"

// 0: play, 1: quit, 2: the window cannot be shown.
// path (capacity bytes) is read at the start and written back; request, when
// given, receives the settings and the image path at the end.
int run_launcher(char* path, size_t capacity, LaunchRequest* request);
