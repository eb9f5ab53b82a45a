// Where players keep images on Windows: after PCSX2's game list, Documents
// and Downloads as the shell names them, a few folders at the top of each
// fixed drive, and our own folder.

#include "library/search_roots_internal.h"

namespace {

struct DriveFolder {
    const char* name;
    SearchRootKind kind;
};

// "Games" holds anything, so it is walked shallow; the others hold images.
constexpr DriveFolder kDriveFolders[] = {
    {"Games", SearchRootKind::Other},
    {"ROMs", SearchRootKind::Roms},
    {"PS2", SearchRootKind::Roms},
    {"Emulation\\roms\\ps2", SearchRootKind::Roms},
};

constexpr int kDriveMax = 26;

}  // namespace

// Windows names no kernel folders, and its remote drives are told by their type.
bool search_path_forbidden(const char*) { return false; }

void gather_platform_roots(RootGathering* gathering) {
    char folder[kPathCapacity];
    if (host_known_folder(HostKnownFolder::Documents, folder, sizeof folder))
        add_search_root(gathering, folder, SearchRootKind::Other);
    if (host_known_folder(HostKnownFolder::Downloads, folder, sizeof folder))
        add_search_root(gathering, folder, SearchRootKind::Other);
    char drives[kDriveMax][4];
    const int count = host_fixed_drives(drives, kDriveMax);
    for (int i = 0; i < count; ++i)
        for (const DriveFolder& below : kDriveFolders)
            if (join_search_path(folder, sizeof folder, drives[i], below.name))
                add_search_root(gathering, folder, below.kind);
    if (host_own_program_folder(folder, sizeof folder)) add_search_root(gathering, folder, SearchRootKind::Other);
}
