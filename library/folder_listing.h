#pragma once
// One folder's entries for the launcher's browser, and the inspection of the
// images it shows, both as jobs on the launcher's worker (library/worker.h):
// a folder of ten thousand entries is listed and sorted there, so no frame
// waits for it. Nothing here touches SDL, Dear ImGui or the log.

#include <cstddef>
#include <cstdint>

#include "common/records.h"
#include "library/disc_search.h"
#include "library/worker.h"

// Names compared as people sort them: case aside, digit runs by their value
// ("Disc 2" before "Disc 10"), accented Latin letters beside their base
// letter ("árbol" between "Abeto" and "Zeta"); names equal that way are
// ordered by accents, then case, then bytes, so that no two names tie.
int compare_names_naturally(const char* a, const char* b);
// The first character of a name as that comparison first sees it: an ASCII
// letter in lower case for "Árbol" as for "arbol"; 0 for an empty name.
uint32_t name_initial(const char* name);

struct FolderListingEntry {
    uint32_t name;  // offset of its name in the listing's name pool
    bool folder;
};

// On the heap, however many entries the folder has.
struct FolderListing {
    char folder[kPathCapacity];
    bool opened;  // false: the folder could not be opened
    int count;
    FolderListingEntry* entries;  // folders first, then files, each sorted
    char* names;                  // every name, each with its terminator
    size_t names_used;
    size_t names_capacity;
};

inline const char* folder_entry_name(const FolderListing& listing, int index) {
    return listing.names + listing.entries[index].name;
}

// Lists folder: its folders and its disc images (is_disc_image_name), or
// every file when show_all is set; hidden entries and those that are neither
// file nor folder never. Runs on any thread; calls library_note_listing first.
void list_folder(const char* folder, bool show_all, FolderListing* listing);
void free_folder_listing(FolderListing* listing);

struct FolderListingJob {
    WorkJob work;
    char folder[kPathCapacity];
    bool show_all;
    uint32_t ticket;  // the caller's, to tell an answer it still wants
    FolderListing listing;
    // On the main thread; may take the listing over (its pointers then set
    // to null) or leave it to be freed with the job.
    void (*done)(FolderListingJob* job, void* context);
};
bool post_folder_listing(const char* folder, bool show_all, uint32_t ticket,
                         void (*done)(FolderListingJob* job, void* context));

// A few images inspected in one job, each answer back under its path.
constexpr int kInspectionBatchMax = 8;
struct InspectionJob {
    WorkJob work;
    uint32_t ticket;
    int count;
    FoundImage images[kInspectionBatchMax];  // path given, the rest the answer
    void (*done)(InspectionJob* job, void* context);
};
// False, nothing posted, for an empty batch or one the worker cannot take.
bool post_inspections(const char* const* paths, int count, uint32_t ticket,
                      void (*done)(InspectionJob* job, void* context));
