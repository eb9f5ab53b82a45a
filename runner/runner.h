#pragma once
// One game run: locate PCSX2, write its configuration, start it on the disc
// image, retitle its window and wait for it.

#include <cstdint>

#include "host/host.h"
#include "common/records.h"

// 1: the emulator ran and has ended (show the launcher again);
// 2: it could not be found or started (an error box was shown).
int run_game(const LaunchRequest* request);

// The title the emulator's window gets once it shows up, and gets back each
// time the emulator names it itself, for as long as the emulator runs.
constexpr const char* kGameWindowTitle = "Zeltor: Vornhal (PC Standalone Edition)";
// How often the window is looked for until it shows up.
constexpr int kRetitlePollMs = 250;
constexpr size_t kWindowTitleCapacity = 256;
constexpr size_t kCommandLineCapacity = 2048;

// The window classes PCSX2's Qt build gives its windows on X11: Qt takes the
// class from the application name, which PCSX2 leaves at its executable's
// name; its desktop file names "PCSX2".
constexpr const char* kEmulatorWindowClasses[] = {"pcsx2-qt", "PCSX2"};

// What one pass over the top-level windows looks for, and what it found. A
// Flatpak's windows carry the sandbox's process ids, so its window is known by
// its class instead.
struct WindowSearch {
    uint32_t process_id;
    bool by_class;
    HostWindow window;  // 0: none yet
};

// Per-window test of the enumeration: true to go on with the next window.
bool find_emulator_window(HostWindow window, WindowSearch* search);

// The watch's work each time the windows may have changed: finds the
// emulator's first visible, titled window (search tells which) and names it
// kGameWindowTitle unless it has that name already. Returns that window.
HostWindow retitle_emulator_window(WindowSearch* search);
