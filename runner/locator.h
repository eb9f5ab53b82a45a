#pragma once
// Finds the PCSX2 executable: an engine_path line of settings.toml, the
// platform's install locations, the executable search, and last the player,
// who is asked and then picks the file (the pick is appended to settings.toml).

#include <cstddef>

// settings.toml is the launcher's file: its engine_path lines are read and
// written by the rules kept there (read_engine_path, path_fits_settings_line).
#include "settings/settings.h"

// True with the executable's path in buffer (cut to capacity - 1); false when
// nothing was found and the player declined or cancelled.
bool locate_emulator(char* buffer, size_t capacity);

// The same without asking the player (no question box, no file dialog): the
// settings file, the install locations and the executable search only.
bool locate_emulator_silently(char* buffer, size_t capacity);

// The first name the silent steps would look at that is there but cannot be
// started (a folder, a file without execute permission, a link to nothing):
// what to tell a player whose PCSX2 is found but will not start.
bool locate_unstartable_emulator(char* buffer, size_t capacity);
