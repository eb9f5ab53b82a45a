// Linux: the Flatpak export, the distribution packages, an AppImage in the
// home folder, and the folders a player may unpack PCSX2 into next to us.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/emulator_paths.h"

namespace {

const char* const kCandidates[] = {
    "tools/pcsx2/pcsx2-qt",
    "tools/pcsx2/pcsx2",
    "pcsx2/pcsx2-qt",
    "pcsx2/pcsx2",
    "external/pcsx2/pcsx2-qt",
    "/usr/bin/pcsx2-qt",
    "/usr/local/bin/pcsx2-qt",
    "/usr/bin/pcsx2",
    "/usr/local/bin/pcsx2",
    "/opt/pcsx2/pcsx2-qt",
    "/var/lib/flatpak/exports/bin/net.pcsx2.PCSX2",
    "$HOME/Applications/pcsx2-Qt.AppImage",
};

const char* const kExecutableNames[] = {"pcsx2-qt", "pcsx2"};

// Linux builds carry no ".exe"; the AppImage and the Flatpak export have names
// of their own. The labels are the player's texts and stay as they are.
const HostFileFilter kDialogFilters[] = {
    {"Ejecutable del Motor (pcsx2*.exe)", "pcsx2*;*.AppImage;net.pcsx2.PCSX2"},
    {"Todos los archivos (*.*)", "*"},
};

constexpr const char kHomePrefix[] = "$HOME/";

}  // namespace

int emulator_candidate_count() { return static_cast<int>(sizeof kCandidates / sizeof kCandidates[0]); }

bool emulator_candidate(int index, char* out, size_t cap) {
    if (index < 0 || index >= emulator_candidate_count() || !out || cap == 0) return false;
    const char* candidate = kCandidates[index];
    size_t needed = 0;
    if (strncmp(candidate, kHomePrefix, sizeof kHomePrefix - 1) == 0) {
        const char* home = getenv("HOME");
        if (!home || !home[0]) return false;
        const char* rest = candidate + sizeof kHomePrefix - 1;
        needed = strlen(home) + 1 + strlen(rest);
        if (needed >= cap) return false;
        snprintf(out, cap, "%s/%s", home, rest);
        return true;
    }
    needed = strlen(candidate);
    if (needed >= cap) return false;
    memcpy(out, candidate, needed + 1);
    return true;
}

int emulator_executable_name_count() {
    return static_cast<int>(sizeof kExecutableNames / sizeof kExecutableNames[0]);
}

const char* emulator_executable_name(int index) {
    if (index < 0 || index >= emulator_executable_name_count()) return nullptr;
    return kExecutableNames[index];
}

int emulator_dialog_filters(const HostFileFilter** filters) {
    if (filters) *filters = kDialogFilters;
    return static_cast<int>(sizeof kDialogFilters / sizeof kDialogFilters[0]);
}
