#include "disc/disc_reader.h"

#include <cstring>

bool open_disc_reader(const char* path, DiscReader* reader) {
    if (!reader) return false;
    memset(reader, 0, sizeof *reader);
    if (!path || path[0] == '\0') return false;
    // As PCSX2 does, the format is chosen by the name's extension; plain
    // images are all there is for now, and they take everything else too.
    return open_plain_disc_reader(path, reader);
}

bool disc_reader_read(const DiscReader& reader, uint64_t offset, void* buffer, size_t count,
                      size_t* got) {
    *got = 0;
    if (!reader.ops) return false;
    return reader.ops->read_at(reader.state, offset, buffer, count, got);
}

void close_disc_reader(DiscReader* reader) {
    if (!reader || !reader->ops) return;
    reader->ops->close(reader->state);
    memset(reader, 0, sizeof *reader);
}
