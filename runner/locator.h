#pragma once
// Finds the PCSX2 executable: an engine_path line of settings.toml, the
// platform's install locations, the executable search, and last the player,
// who is asked and then picks the file (the pick is appended to settings.toml).

#include <cstddef>

#include "settings/settings.h"  // kSettingsFile: the same file the launcher keeps

constexpr size_t kSettingsLineCapacity = 512;  // lines are read 511 characters at a time

// True with the executable's path in buffer (cut to capacity - 1); false when
// nothing was found and the player declined or cancelled.
bool locate_emulator(char* buffer, size_t capacity);

// The value of one engine_path line of settings.toml, read by the rules of
// that file: the key at the first character, optional blanks, '=', optional
// blanks, then a quoted value (up to the next quote, or to the end of the line
// when the closing quote is missing) or an unquoted one (up to the first
// blank, tab or line break). False for any other line, an empty value, or a
// value longer than cap - 1 (a cut path would name another file).
bool read_engine_path(const char* line, char* value, size_t cap);
