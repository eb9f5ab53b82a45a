#pragma once
// Where PCSX2 is looked for on this platform: its install locations, its
// executable names and the patterns of the locator's file dialog. Each
// platform has its own table file; the build picks one.

#include <cstddef>

#include "host/host.h"

// Install locations, in the order they are tried.
int emulator_candidate_count();

// The index-th install location. Relative ones stay relative (they are meant
// against the working directory); "$HOME" at the start becomes the home
// folder. False when it cannot be expanded or does not fit in cap.
bool emulator_candidate(int index, char* out, size_t cap);

// Bare executable names for the host's executable search, in order.
int emulator_executable_name_count();
const char* emulator_executable_name(int index);

// Filters of the locator's file dialog, the first one selected.
int emulator_dialog_filters(const HostFileFilter** filters);

// The runner's box when no PCSX2 is found: where it was looked for on this
// platform and how to install it there.
const char* emulator_not_found_text();

// The locator's question, and its file dialog's title, naming this
// platform's executable.
const char* emulator_ask_text();
const char* emulator_pick_title();

// The locator's box when the player would pick PCSX2 but the host has no file
// dialog to show (Linux without zenity or kdialog); null where it always has one.
const char* emulator_no_chooser_text();

// The platform's tables behind the functions above, one file per platform.
struct EmulatorPathTables {
    const char* const* candidates;
    int candidate_count;
    const char* const* executable_names;
    int executable_name_count;
    const HostFileFilter* dialog_filters;
    int dialog_filter_count;
    const char* not_found_text;
    const char* ask_text;
    const char* pick_title;
    const char* no_chooser_text;
};
extern const EmulatorPathTables kEmulatorPathTables;
