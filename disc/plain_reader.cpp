// Plain images: 2048-byte sectors back to back in one file.

#include <cstdio>
#include <cstring>

#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

bool plain_read_at(void* state, uint64_t offset, void* buffer, size_t count, size_t* got) {
    FILE* file = static_cast<FILE*>(state);
    *got = 0;
    if (!host_seek64(file, static_cast<int64_t>(offset), SEEK_SET)) return false;
    *got = fread(buffer, 1, count, file);
    return *got == count;
}

void plain_close(void* state) { fclose(static_cast<FILE*>(state)); }

const DiscReaderOps kPlainOps = {plain_read_at, plain_close};

}  // namespace

bool open_plain_disc_reader(const char* path, DiscReader* reader) {
    memset(reader, 0, sizeof *reader);
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    // Reads are either a few small ones far apart or large ones: a stdio
    // buffer would only pull in bytes around the small ones that are never
    // looked at, and copy the large ones once more.
    setvbuf(file, nullptr, _IONBF, 0);
    int64_t end = -1;
    if (host_seek64(file, 0, SEEK_END)) end = host_tell64(file);
    reader->ops = &kPlainOps;
    reader->state = file;
    reader->size = end > 0 ? static_cast<uint64_t>(end) : 0;
    reader->file_size = reader->size;
    return true;
}
