#pragma once
// Where a given PCSX2 executable keeps its data, found the way PCSX2 itself
// finds it: portable files beside the executable, the Flatpak's sandbox, else
// the platform's folder; then the [Folders] section of its PCSX2.ini, read
// together with the [Pad1] bindings the player may have made there.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

struct Pcsx2Folders {
    char data[kPathCapacity];           // the data folder ("DataRoot")
    char inis[kPathCapacity];           // <data>/inis, where PCSX2.ini lives
    char game_settings[kPathCapacity];  // per-game settings files
    char patches[kPathCapacity];
    char cheats[kPathCapacity];
    char input_profiles[kPathCapacity];
    bool pcsx2_maps_a_pad;  // PCSX2.ini's [Pad1] binds more than keys
};

// PCSX2's data folder for the executable. False when none can be named (no
// home folder, or a path that does not fit).
bool find_pcsx2_data_folder(const char* executable, char* out, size_t cap);

// The data folder and the folders below it that we write to, with the moves of
// <data>/inis/PCSX2.ini's [Folders] applied, and whether that file maps a pad.
// False when the data folder cannot be named or a folder does not fit; nothing
// is created here.
bool find_pcsx2_folders(const char* executable, Pcsx2Folders* folders);

// folder + separator + name, whole or not at all: a cut path names another place.
bool join_pcsx2_path(char* out, size_t cap, const char* folder, const char* name);

struct Pcsx2Ini;

// A [Folders] key of a loaded PCSX2.ini as PCSX2 takes it (fallback when it is
// missing): an absolute value as it is, a relative one below the data folder.
// False when it does not fit.
bool pcsx2_folder(const Pcsx2Ini& ini, const char* data, const char* key, const char* fallback, char* out,
                  size_t cap);

// Creates a folder and every missing parent. True when it exists afterwards.
bool create_folder_path(const char* path);

// The per-game file PCSX2 loads for the disc: <SERIAL>_<CRC>.ini, or <CRC>.ini
// without a serial. False when the identity is not known or it does not fit.
bool game_settings_file_name(const DiscIdentity& identity, char* out, size_t cap);
