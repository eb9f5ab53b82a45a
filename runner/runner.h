#pragma once
// One game run: locate PCSX2, write its configuration, start it on the disc
// image, retitle its window and wait for it.

#include <cstdint>

#include "host/host.h"
#include "common/records.h"

// 1: the emulator ran and has ended (show the launcher again);
// 2: it could not be found or started (an error box was shown).
int run_game(const LaunchRequest* request);

// The title the emulator's window gets once it shows up.
constexpr const char* kGameWindowTitle = "Zeltor: Vornhal (PC Standalone Edition)";
constexpr int kRetitleAttempts = 40;
constexpr int kRetitlePauseMs = 100;
constexpr size_t kWindowTitleCapacity = 256;
constexpr size_t kCommandLineCapacity = 2048;

// What one pass over the top-level windows looks for, and what it found.
struct WindowSearch {
    uint32_t process_id;
    HostWindow window;  // 0: none yet
};

// Body of the detached retitle thread: looks for the process's first visible,
// titled window for about four seconds and renames it once.
void retitle_emulator_window(uint32_t process_id);

// Per-window test of the enumeration: true to go on with the next window.
bool find_emulator_window(HostWindow window, WindowSearch* search);
