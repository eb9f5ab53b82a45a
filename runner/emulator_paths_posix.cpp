// Linux: the Flatpak export, the distribution packages, an AppImage in the
// home folder, and the folders a player may unpack PCSX2 into next to us.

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

}  // namespace

const EmulatorPathTables kEmulatorPathTables = {
    kCandidates,      static_cast<int>(sizeof kCandidates / sizeof kCandidates[0]),
    kExecutableNames, static_cast<int>(sizeof kExecutableNames / sizeof kExecutableNames[0]),
    kDialogFilters,   static_cast<int>(sizeof kDialogFilters / sizeof kDialogFilters[0]),
};
