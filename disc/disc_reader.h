#pragma once
// Reading a disc image's data as 2048-byte sectors laid end to end, whatever
// the container. Each image format is one file that opens a DiscReader; the
// validator and the identity read only through it.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Numbers of on-disc structures are little-endian and read by offset, so no
// packed struct is needed for them.
inline uint32_t read_le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The decompressed blocks (or hunks) of a compressed image, the last few
// kept: the validator reads a few sectors far apart, the identity one file
// front to back. Zeroed memory is an empty cache.
struct BlockCache {
    static constexpr int kSlots = 4;
    struct Slot {
        uint64_t block;
        bool filled;
        unsigned char* data;
    } slots[kSlots];
    int next;
};
// The bytes of block, loaded by load(context, block, data) into a slot of
// block_size bytes when it is not kept; null when it cannot be loaded.
const unsigned char* block_cache_get(BlockCache* cache, uint64_t block, size_t block_size,
                                     bool (*load)(void* context, uint64_t block, unsigned char* data),
                                     void* context);
void block_cache_free(BlockCache* cache);

struct DiscReaderOps {
    // Reads count bytes at offset into buffer; *got is how many arrived (fewer
    // at the end of the data). True only when all of them did.
    bool (*read_at)(void* state, uint64_t offset, void* buffer, size_t count, size_t* got);
    void (*close)(void* state);
};

struct DiscReader {
    const DiscReaderOps* ops;  // null while closed
    void* state;
    uint64_t size;  // logical size in bytes; 0 when the host reports none
    // Size on disk of the file PCSX2 is given (for a cue sheet, its track's file).
    uint64_t file_size;
};

// The names of images the launcher reads, as one pattern list for file
// dialogs ("*.iso;*.bin;..."), and the test of a name against it (the
// extension, in any case).
extern const char kDiscImagePatterns[];
bool is_disc_image_name(const char* name);

// Opens path with the reader for its format. False when the file cannot be
// opened or its container is not one PCSX2 would read under that name; the
// reader is then closed.
bool open_disc_reader(const char* path, DiscReader* reader);
bool disc_reader_read(const DiscReader& reader, uint64_t offset, void* buffer, size_t count,
                      size_t* got);
// Closing a closed reader does nothing.
void close_disc_reader(DiscReader* reader);

// The path PCSX2 is given for the image the player picked: for a cue sheet,
// its first data track's file (PCSX2 opens no cue sheets); otherwise the path
// itself. False when it does not fit or the sheet names no track we read.
bool emulator_image_path(const char* picked, char* out, size_t cap);

// Images PCSX2 reads as one flat file, whatever the name: 2048-byte sectors
// back to back (tried first, as PCSX2 does), or raw 2352-byte sectors (MODE1
// or MODE2 form 1) recognised by their sync pattern. A compressed container
// is refused here, unless its bytes read as a plain image's, as PCSX2 would
// read them.
bool open_flat_disc_reader(const char* path, DiscReader* reader);
// Plain images: the file is the sectors' data. The reader takes over file,
// open and unbuffered, and hands out again the kept_size bytes at kept_offset
// already read from it (at most one sector), without reading them once more.
constexpr size_t kPlainKeptCapacity = 2048;
bool open_plain_disc_reader(FILE* file, uint64_t kept_offset, const unsigned char* kept,
                            size_t kept_size, DiscReader* reader);
// CSO (deflate) and ZSO (LZ4) version 1, told apart by their magic.
bool open_cso_disc_reader(const char* path, DiscReader* reader);
// CHD version 5 of a CD (its first data track's sectors) or a DVD. A CHD that
// needs a parent is refused, the reason logged.
bool open_chd_disc_reader(const char* path, DiscReader* reader);
// Hunks CHD readers have decompressed in this process (plain and copied ones
// not counted): what an inspection costs, whatever the image's size.
uint64_t chd_hunks_decompressed();

// The first data track's file of a cue sheet, joined to the sheet's folder.
// False for a sheet that is unreadable, too long, or whose first data track is
// not in a form we read (MODE1/2048, MODE1/2352 or MODE2/2352 in a BINARY file).
bool cue_data_track_path(const char* cue_path, char* out, size_t cap);
