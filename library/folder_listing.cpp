/*
 * Gathers one folder's entries into two growing blocks, an entry array and a name pool, sorts them
 * into natural name order, and wraps that listing and small batches of image inspections as jobs.
 * A job is allocated zeroed, given its run, finish and release functions, and handed to work_post.
 * Run fills in the answer, finish passes it to the caller's done if there is one, and release
 * frees what the job still owns. The comparison behind the sort stands alone and keeps no state
 * between calls.
 */
#include "library/folder_listing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

// U+00C0 to U+00FF, each as the lower-case ASCII letter it is sorted with
// (0: not a letter, sorted by its code point after every ASCII byte).
const char kLatin1Base[64] = {
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // C0
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 't', 's',  // D0
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 't', 'y',  // F0
};

// One character of a name, read for comparing.
struct NameChar {
    uint32_t base;     // what it sorts as first
    uint32_t accent;   // 0 unaccented, else the code point: orders "a" before "á"
    uint32_t exact;    // the character itself, case kept
    int length;        // bytes it took
};

// Decodes the character at p, which must lie in NUL-terminated text. Malformed bytes still give a
// character of at least one byte, so a caller stepping by length always advances.
NameChar read_char(const unsigned char* p) {
    NameChar c{};
    const unsigned char b = p[0];
    if (b < 0x80) {
        c.exact = b;
        c.base = (b >= 'A' && b <= 'Z') ? static_cast<uint32_t>(b - 'A' + 'a') : b;
        c.length = 1;
        return c;
    }
    // Lead byte C3 covers exactly U+00C0 to U+00FF. For "á", bytes C3 A1, the code is 0xC0 + 0x21
    // = 0xE1, and the table gives 'a'.
    if (b == 0xC3 && (p[1] & 0xC0) == 0x80) {
        const uint32_t code = 0xC0u + (p[1] & 0x3Fu);
        const char base = kLatin1Base[code - 0xC0];
        c.exact = code;
        c.base = base != 0 ? static_cast<uint32_t>(base) : code;
        // The accent tie-break sees the letter's lower-case form, case is
        // the next tie-break.
        c.accent = base != 0 ? (code < 0xE0 && code != 0xD7 && code != 0xDF ? code + 0x20 : code) : 0;
        c.length = 2;
        return c;
    }
    // Any other sequence: its code point's bytes as they come, after ASCII.
    int length = 1;
    if ((b & 0xE0) == 0xC0) length = 2;
    else if ((b & 0xF0) == 0xE0) length = 3;
    else if ((b & 0xF8) == 0xF0) length = 4;
    // A sequence cut short ends at the first byte that does not continue it. The terminator is
    // such a byte, so a name ending mid-character is not read past its end.
    for (int i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) length = i;
    // The shift keeps the lead byte's payload bits: for C5 82, 0xC5 & 0x1F is 5, and 5 << 6 | 2
    // gives U+0142. A stray byte stands for its own value.
    uint32_t code = length == 1 ? b : (b & (0x7Fu >> length));
    for (int i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3Fu);
    c.exact = code;
    c.base = code;
    c.length = length;
    return c;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs at *a and *b by value and moves both past them;
// *zeros gets which had more leading zeros, as a late tie-break.
int compare_numbers(const unsigned char** a, const unsigned char** b, int* zeros) {
    const unsigned char* p = *a;
    const unsigned char* q = *b;
    // Leading zeros are skipped but the last digit is kept, so "000" becomes "0" with two zeros
    // counted and "007" becomes "7".
    int za = 0, zb = 0;
    while (*p == '0' && is_digit(p[1])) ++p, ++za;
    while (*q == '0' && is_digit(q[1])) ++q, ++zb;
    const unsigned char* pe = p;
    const unsigned char* qe = q;
    while (is_digit(*pe)) ++pe;
    while (is_digit(*qe)) ++qe;
    int order = 0;
    // Without leading zeros the longer run is the larger number, and runs of equal length compare
    // digit by digit. Nothing is converted to an integer, so a run of any length cannot overflow.
    if (pe - p != qe - q)
        order = pe - p < qe - q ? -1 : 1;
    else
        for (const unsigned char *x = p, *y = q; x < pe && order == 0; ++x, ++y)
            if (*x != *y) order = *x < *y ? -1 : 1;
    // Only the first difference in the name counts, and fewer zeros come first: "Disc 1" before
    // "Disc 01".
    if (*zeros == 0 && za != zb) *zeros = za < zb ? -1 : 1;
    *a = pe;
    *b = qe;
    return order;
}

}  // namespace

// Walks both names together. A difference in base letter or number value decides at once; accent,
// zero and case differences are only remembered, the first of each kind, and matter when the walk
// ends level.
int compare_names_naturally(const char* left, const char* right) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(left);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(right);
    int accents = 0, cases = 0, zeros = 0;
    while (*a != 0 && *b != 0) {
        if (is_digit(*a) && is_digit(*b)) {
            const int order = compare_numbers(&a, &b, &zeros);
            if (order != 0) return order;
            continue;
        }
        const NameChar x = read_char(a);
        const NameChar y = read_char(b);
        // "arbol" and "Árbol" both give 'a' here, so the walk goes on; the accents 0 and 0xE1 are
        // noted below and put "arbol" first at the end.
        if (x.base != y.base) return x.base < y.base ? -1 : 1;
        if (accents == 0 && x.accent != y.accent) accents = x.accent < y.accent ? -1 : 1;
        if (cases == 0 && x.exact != y.exact) cases = x.exact < y.exact ? -1 : 1;
        a += x.length;
        b += y.length;
    }
    // At least one name has ended here. If the other has text left, the shorter one comes first,
    // whatever tie-breaks were noted: "Disc" before "Disc 2".
    if (*a != *b) return *a == 0 ? -1 : 1;
    if (accents != 0) return accents;
    if (zeros != 0) return zeros;
    if (cases != 0) return cases;
    // Different bytes can decode to the same character: a stray 80 and the pair C2 80 both give
    // 0x80. The byte comparison keeps such names apart.
    return strcmp(left, right) < 0 ? -1 : strcmp(left, right) > 0 ? 1 : 0;
}

uint32_t name_initial(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    return read_char(reinterpret_cast<const unsigned char*>(name)).base;
}

namespace {

// State for one gathering pass. The entry array's capacity is held only here, so a listing cannot
// be extended once the pass is over.
struct Gather {
    FolderListing* listing;
    int capacity;
    bool show_all;
    bool failed;  // out of memory: what was gathered stands
};

// Makes room for one more entry and name_bytes more of names, terminator included. On failure
// realloc leaves the old block intact and the listing still owns it, so the entries already taken
// remain usable.
bool grow(Gather* g, size_t name_bytes) {
    FolderListing* l = g->listing;
    if (l->count == g->capacity) {
        const int capacity = g->capacity == 0 ? 256 : g->capacity * 2;
        void* entries = realloc(l->entries, sizeof(FolderListingEntry) * static_cast<size_t>(capacity));
        if (entries == nullptr) return false;
        l->entries = static_cast<FolderListingEntry*>(entries);
        g->capacity = capacity;
    }
    if (l->names_used + name_bytes > l->names_capacity) {
        size_t capacity = l->names_capacity == 0 ? 8192 : l->names_capacity * 2;
        while (capacity < l->names_used + name_bytes) capacity *= 2;
        void* names = realloc(l->names, capacity);
        if (names == nullptr) return false;
        l->names = static_cast<char*>(names);
        l->names_capacity = capacity;
    }
    return true;
}

// Called for each entry of the folder. Skipped entries return true like stored ones; false is
// returned only when memory runs out.
bool take_entry(void* context, const HostFolderEntry& entry) {
    Gather* g = static_cast<Gather*>(context);
    if (entry.hidden) return true;
    const bool folder = entry.kind == HostEntryKind::Folder;
    if (!folder && entry.kind != HostEntryKind::File) return true;
    if (!folder && !g->show_all && !is_disc_image_name(entry.name)) return true;
    const size_t bytes = strlen(entry.name) + 1;
    if (!grow(g, bytes)) {
        g->failed = true;
        return false;
    }
    FolderListing* l = g->listing;
    // An offset is stored, not a pointer, because a later realloc may move the whole pool.
    l->entries[l->count].name = static_cast<uint32_t>(l->names_used);
    l->entries[l->count].folder = folder;
    memcpy(l->names + l->names_used, entry.name, bytes);
    l->names_used += bytes;
    ++l->count;
    return true;
}

}  // namespace

void list_folder(const char* folder, bool show_all, FolderListing* listing) {
    // Clears without freeing, so a listing that still owns memory must go through
    // free_folder_listing first. The null pointers left here make the first realloc calls in grow
    // plain allocations.
    memset(listing, 0, sizeof *listing);
    copy_text(listing->folder, sizeof listing->folder, folder);
    library_note_listing(folder);
    Gather g{listing, 0, show_all, false};
    listing->opened = host_list_folder(folder, take_entry, &g);
    // Read only after gathering, when the pool has stopped moving. The sort moves entries alone,
    // and their offsets stay valid.
    const char* names = listing->names;
    std::sort(listing->entries, listing->entries + listing->count,
              [names](const FolderListingEntry& x, const FolderListingEntry& y) {
                  if (x.folder != y.folder) return x.folder;
                  return compare_names_naturally(names + x.name, names + y.name) < 0;
              });
}

// Leaves null pointers and zero counts, so freeing the same listing again does nothing.
void free_folder_listing(FolderListing* listing) {
    free(listing->entries);
    free(listing->names);
    listing->entries = nullptr;
    listing->names = nullptr;
    listing->count = 0;
    listing->names_used = listing->names_capacity = 0;
}

namespace {

void run_listing(WorkJob* work) {
    // The cast relies on work being the job's first member, so both share one address; the other
    // job functions do the same.
    FolderListingJob* job = reinterpret_cast<FolderListingJob*>(work);
    list_folder(job->folder, job->show_all, &job->listing);
}

void finish_listing(WorkJob* work, void* context) {
    FolderListingJob* job = reinterpret_cast<FolderListingJob*>(work);
    if (job->done != nullptr) job->done(job, context);
}

void release_listing(WorkJob* work) {
    FolderListingJob* job = reinterpret_cast<FolderListingJob*>(work);
    // If done took the listing over and set its pointers to null, this frees nothing. It must come
    // before free(job), since the listing lies inside the job.
    free_folder_listing(&job->listing);
    free(job);
}

void run_inspections(WorkJob* work) {
    InspectionJob* job = reinterpret_cast<InspectionJob*>(work);
    for (int i = 0; i < job->count; ++i) {
        FoundImage& image = job->images[i];
        // The path is copied out first because inspect_candidate also receives the image to fill,
        // and its input must not change under it.
        char path[kPathCapacity];
        copy_text(path, sizeof path, image.path);
        image.verdict = inspect_candidate(path, &image);
        // Whatever the inspection left there, the answer goes back under
        // the path it was asked for.
        copy_text(image.path, sizeof image.path, path);
    }
}

void finish_inspections(WorkJob* work, void* context) {
    InspectionJob* job = reinterpret_cast<InspectionJob*>(work);
    if (job->done != nullptr) job->done(job, context);
}

// The images are stored inside the job, so one free releases everything.
void release_inspections(WorkJob* work) { free(work); }

}  // namespace

bool post_folder_listing(const char* folder, bool show_all, uint32_t ticket,
                         void (*done)(FolderListingJob* job, void* context)) {
    // Zeroed memory matters: a job released before it has run then holds a listing with null
    // pointers, which release_listing can free.
    FolderListingJob* job = static_cast<FolderListingJob*>(calloc(1, sizeof(FolderListingJob)));
    if (job == nullptr) return false;
    job->work.run = run_listing;
    job->work.finish = finish_listing;
    job->work.release = release_listing;
    copy_text(job->folder, sizeof job->folder, folder);
    job->show_all = show_all;
    job->ticket = ticket;
    job->done = done;
    return work_post(&job->work);
}

bool post_inspections(const char* const* paths, int count, uint32_t ticket,
                      void (*done)(InspectionJob* job, void* context)) {
    if (count <= 0) return false;
    // Paths past the limit are dropped: 12 paths make a job of the first 8, and the job's count
    // tells done how many were taken.
    if (count > kInspectionBatchMax) count = kInspectionBatchMax;
    InspectionJob* job = static_cast<InspectionJob*>(calloc(1, sizeof(InspectionJob)));
    if (job == nullptr) return false;
    job->work.run = run_inspections;
    job->work.finish = finish_inspections;
    job->work.release = release_inspections;
    job->ticket = ticket;
    job->count = count;
    job->done = done;
    // The paths are copied into the job, so the caller's strings need not outlive this call.
    for (int i = 0; i < count; ++i) copy_text(job->images[i].path, sizeof job->images[i].path, paths[i]);
    return work_post(&job->work);
}
