// Access to the platform's tables of where PCSX2 may be.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/emulator_paths.h"

namespace {
// The slash is part of the match, so "$HOMEDIR/x" would be copied as it stands.
constexpr const char kHomePrefix[] = "$HOME/";
}  // namespace

int emulator_candidate_count() { return kEmulatorPathTables.candidate_count; }

bool emulator_candidate(int index, char* out, size_t cap) {
    if (index < 0 || index >= emulator_candidate_count() || !out || cap == 0) return false;
    const char* candidate = kEmulatorPathTables.candidates[index];
    size_t needed = 0;
    // sizeof counts the terminator; less 1, the six characters of "$HOME/" are compared.
    if (strncmp(candidate, kHomePrefix, sizeof kHomePrefix - 1) == 0) {
        const char* home = getenv("HOME");
        // Without this an empty HOME would turn the entry into a path from the root.
        if (!home || !home[0]) return false;
        const char* rest = candidate + sizeof kHomePrefix - 1;
        // The 1 is the slash dropped with the prefix: "/home/ana" (9) + 1 + "Applications/x" (14)
        // makes 24, so cap must be at least 25.
        needed = strlen(home) + 1 + strlen(rest);
        if (needed >= cap) return false;
        snprintf(out, cap, "%s/%s", home, rest);
        return true;
    }
    needed = strlen(candidate);
    if (needed >= cap) return false;
    // The length check left room for the terminator, which the + 1 copies.
    memcpy(out, candidate, needed + 1);
    return true;
}

int emulator_executable_name_count() { return kEmulatorPathTables.executable_name_count; }

const char* emulator_executable_name(int index) {
    if (index < 0 || index >= emulator_executable_name_count()) return nullptr;
    return kEmulatorPathTables.executable_names[index];
}

int emulator_dialog_filters(const HostFileFilter** filters) {
    // A caller that wants just the count may pass null.
    if (filters) *filters = kEmulatorPathTables.dialog_filters;
    return kEmulatorPathTables.dialog_filter_count;
}

const char* emulator_not_found_text() { return kEmulatorPathTables.not_found_text; }

const char* emulator_ask_text() { return kEmulatorPathTables.ask_text; }

const char* emulator_pick_title() { return kEmulatorPathTables.pick_title; }

const char* emulator_no_chooser_text() { return kEmulatorPathTables.no_chooser_text; }
