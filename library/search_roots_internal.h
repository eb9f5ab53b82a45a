#pragma once
// Shared by the search's files: the list of roots being gathered, and what
// each platform's table adds to it. Not part of the library's interface.

#include <cstddef>

#include "host/host.h"
#include "library/disc_search.h"

struct RootGathering {
    SearchRoots* roots;
    HostFolderFacts facts[kSearchRootMax];  // of each root listed, to tell one reached twice
};

// Lists path as a root of kind when it is an existing folder, not listed yet
// (by volume and id, so a link to one listed counts once), not excluded, and
// (but for PCSX2's game-list folders) not on a pseudo, remote or FUSE file
// system, nor in a place the search never enters. A trailing separator is
// dropped. False when it was not listed.
bool add_search_root(RootGathering* gathering, const char* path, SearchRootKind kind);

// The roots after PCSX2's game list, in order: the platform's table.
void gather_platform_roots(RootGathering* gathering);

// Places the search never enters by name, whatever the file system says:
// the kernel's folders and the desktop's mounts of remote places.
bool search_path_forbidden(const char* path);

// folder + separator + name, whole or not at all.
bool join_search_path(char* out, size_t cap, const char* folder, const char* name);

// Whether a file at path would be left out by one of PCSX2's ExcludedPaths
// (the text starts with it), and whether a whole folder would.
bool search_path_excluded(const SearchRoots& roots, const char* path);
bool search_folder_excluded(const SearchRoots& roots, const char* folder);

// What set_media_root_for_tests put before the media folders; "" for none.
const char* search_media_prefix();
