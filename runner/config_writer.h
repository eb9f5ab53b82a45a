#pragma once
// Prepares PCSX2's user folder before each game run: the folders, the two
// patch files, the per-game settings file and the rewrite of selected keys of
// the emulator's global settings file. Nothing is reported to the caller.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

struct IniOverride {
    const char* key;
    const char* value;
};

// Keys of PCSX2.ini brought to our values on every game run, in match order.
constexpr int kGlobalIniOverrideCount = 19;
extern const IniOverride global_ini_overrides[kGlobalIniOverrideCount];

// A global file outside 1 to this many bytes is left alone.
constexpr int64_t kGlobalIniMaxBytes = 10485760;

constexpr const char* kUserFolderName = "PCSX2";
constexpr const char* kGameSettingsName = "SLES-80417.ini";
// The name PCSX2 actually loads per-game settings from (serial, then CRC).
constexpr const char* kGameSettingsLoadedName = "SLES-80417_5D0C3A7E.ini";
constexpr const char* kPatchFileName = "5D0C3A7E.pnach";
// Every file goes to its name plus this suffix first and replaces the old one
// only when complete, so a failed write never costs the player the original.
constexpr const char* kReplacementSuffix = ".zeltor-new";

// Writes everything for the request; silently skips what cannot be written.
void write_emulator_config(const LaunchRequest* request);

// Rewrites the override keys of <user_folder>/inis/PCSX2.ini when it exists.
void rewrite_global_ini(const char* user_folder);
