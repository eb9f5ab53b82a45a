#pragma once
// Reading a disc image's data as 2048-byte sectors laid end to end, whatever
// the container. Each image format is one file that opens a DiscReader; the
// validator and the identity read only through it.

#include <cstddef>
#include <cstdint>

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
};

// Opens path with the reader for its format. False when the file cannot be
// opened; the reader is then closed.
bool open_disc_reader(const char* path, DiscReader* reader);
bool disc_reader_read(const DiscReader& reader, uint64_t offset, void* buffer, size_t count,
                      size_t* got);
// Closing a closed reader does nothing.
void close_disc_reader(DiscReader* reader);

// Plain images (.iso and anything not recognised): the file is the sectors' data.
bool open_plain_disc_reader(const char* path, DiscReader* reader);
