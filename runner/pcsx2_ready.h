#pragma once
// Whether the PCSX2 a game would start with is ready to boot it: PCSX2 runs
// its first-run wizard instead of the game while its PCSX2.ini is missing,
// of another settings version or marked unfinished, and shows a BIOS error
// (and still exits with 0) when the BIOS it names is not in its BIOS folder.

#include <cstddef>

#include "common/records.h"

struct Pcsx2Readiness {
    bool found;             // the locator found a PCSX2 without asking
    bool startable;         // what it found is an executable regular file
    bool settings_file;     // <data>/inis/PCSX2.ini exists and can be read
    bool settings_version;  // its [UI] SettingsVersion is 1
    bool setup_finished;    // its [UI] SetupWizardIncomplete is not true
    bool bios_named;        // [Filenames] BIOS names a file
    bool bios_present;      // that file is in the BIOS folder
    bool pcsx2_maps_a_pad;  // [Pad1] binds a controller: automatic controls keep the player's map
    char executable[kPathCapacity];
    char bios_folder[kPathCapacity];  // [Folders] Bios as PCSX2 takes it; "" when it cannot be named
    char bios[kPathCapacity];         // the file name [Filenames] BIOS gives
};

// Reads what the PCSX2 at executable keeps in its data folder. Nothing is written.
void read_pcsx2_readiness(const char* executable, Pcsx2Readiness* ready);

// The locator's silent steps, then the reading above; never asks the player.
void check_pcsx2_readiness(Pcsx2Readiness* ready);

// One warning line (Spanish, for the Play tab and the log) per thing missing.
constexpr int kReadinessWarningMax = 4;
constexpr size_t kReadinessWarningCapacity = 2 * kPathCapacity + 192;
struct ReadinessWarnings {
    int count;
    char lines[kReadinessWarningMax][kReadinessWarningCapacity];
};
void pcsx2_readiness_warnings(const Pcsx2Readiness& ready, ReadinessWarnings* warnings);
