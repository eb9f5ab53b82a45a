#pragma once
// The search for the player's disc image: the folders where players' tools
// keep their images, walked within bounds, each candidate inspected as Play
// inspects it (only the bytes it needs). Runs on the launcher's worker
// (library/worker.h): nothing here touches SDL, Dear ImGui, the settings
// files or the log; the main thread logs what search_log_lines gives.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

// What an image is, once inspected.
enum class ImageVerdict : uint8_t {
    Unknown,       // not inspected yet
    ThisRelease,   // SLES-80417 with the boot executable our patches are for
    OtherRelease,  // SLES-80417, another executable (or one that cannot be read)
    OtherGame,     // a PS2 disc of another game
    NotPs2,        // no PS2 disc: unreadable, damaged, or another kind of file
};

struct FoundImage {
    char path[kPathCapacity];
    DiscIdentity identity;
    ImageVerdict verdict;
};

// Inspects one candidate as Play would, reading only what it needs. A path
// that is not a regular file, or a cloud placeholder, is NotPs2 unopened.
ImageVerdict inspect_candidate(const char* path, FoundImage* image);

enum class SearchRootKind : uint8_t {
    GameListRecursive,  // PCSX2's RecursivePaths: deep, and may be any file system
    GameList,           // PCSX2's Paths: its own files only
    Roms,               // an emulation front end's ps2 folder: deep
    Other,              // cards, home folders, drives: shallow
};

struct SearchRoot {
    char path[kPathCapacity];
    SearchRootKind kind;
};

constexpr int kSearchRootMax = 64;
struct SearchRoots {
    SearchRoot roots[kSearchRootMax];
    int count;
};

// Every bound is a parameter, so that a test of one can set the others out of reach.
struct SearchBounds {
    int deep_depth;     // below a game-list or roms folder (4)
    int shallow_depth;  // below any other root (2)
    int max_entries;    // folder entries looked at, over the whole search (20000)
    int max_ms;         // by the clock, over the whole search (5000)
};
SearchBounds default_search_bounds();

enum class SearchEnd : uint8_t { Done, Entries, Time };

constexpr int kFoundImageMax = 32;
struct SearchResult {
    FoundImage found[kFoundImageMax];  // every image of the game, in the order found
    int count;
    int roots_looked;  // roots that existed and were walked
    int entries;       // folder entries looked at
    SearchEnd end;
};

// Where the search looks on this machine, in order, each only where it exists.
// pcsx2_executable: the PCSX2 a game start would use ("" for none), whose
// inis/PCSX2.ini [GameList] is read.
void gather_search_roots(const char* pcsx2_executable, SearchRoots* roots);

void search_for_disc(const SearchRoots& roots, const SearchBounds& bounds, SearchResult* result);

// What the launcher does with a result.
enum class SearchOutcome : uint8_t {
    UseOne,  // exactly one image of this release: *index names it
    Browse,  // two or more of it, or none of it but other releases
    None,    // nothing of the game found
};
SearchOutcome search_outcome(const SearchResult& result, int* index);

// Log lines for a result (the images found, the roots looked in, the bound
// that ended the search), one per call: false once there are no more.
bool search_log_line(const SearchRoots& roots, const SearchResult& result, int line, char* out, size_t cap);

// Tests move the media root (/run/media and /media on Linux) into their own
// tree; null restores it. Never read from the environment or a file.
void set_media_root_for_tests(const char* root);
// Called on the worker before each folder listing the search or the browser
// makes and each candidate inspected, so a test can hold or count them; null
// removes them.
struct LibraryTestHooks {
    void (*before_listing)(void* context, const char* folder);
    void (*before_inspection)(void* context, const char* path);
    void* context;
};
void set_library_test_hooks(const LibraryTestHooks* hooks);
// The listing or inspection about to happen, told to the hooks; on the worker.
void library_note_listing(const char* folder);
void library_note_inspection(const char* path);
