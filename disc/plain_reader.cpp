// Plain images: 2048-byte sectors back to back in one file.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

struct PlainState {
    FILE* file;
    // Bytes read while the layout was told apart, handed out again from here.
    uint64_t kept_offset;
    size_t kept_size;
    unsigned char kept[kPlainKeptCapacity];
};

bool plain_read_at(void* opaque, uint64_t offset, void* buffer, size_t count, size_t* got) {
    PlainState* state = static_cast<PlainState*>(opaque);
    *got = 0;
    // Served from memory only when the whole range is kept. With 2048 bytes kept at 32768, 16
    // bytes at 34808 go to the file, as only 8 remain. Subtracting rather than adding keeps a huge
    // offset or count from wrapping round.
    if (offset >= state->kept_offset && offset - state->kept_offset <= state->kept_size &&
        count <= state->kept_size - (offset - state->kept_offset)) {
        memcpy(buffer, state->kept + (offset - state->kept_offset), count);
        *got = count;
        return true;
    }
    // Opening leaves the position at the file's end, so each read seeks first.
    if (!host_seek64(state->file, static_cast<int64_t>(offset), SEEK_SET)) return false;
    *got = fread(buffer, 1, count, state->file);
    return *got == count;
}

void plain_close(void* opaque) {
    PlainState* state = static_cast<PlainState*>(opaque);
    fclose(state->file);
    free(state);
}

const DiscReaderOps kPlainOps = {plain_read_at, plain_close};

}  // namespace

bool open_plain_disc_reader(FILE* file, uint64_t kept_offset, const unsigned char* kept,
                            size_t kept_size, DiscReader* reader) {
    memset(reader, 0, sizeof *reader);
    PlainState* state = static_cast<PlainState*>(malloc(sizeof(PlainState)));
    if (!state) {
        // The file is owned from the call on, even on failure, so the caller must not close it.
        fclose(file);
        return false;
    }
    state->file = file;
    state->kept_offset = kept_offset;
    state->kept_size = kept_size < sizeof state->kept ? kept_size : sizeof state->kept;
    // kept may be null when nothing was kept, and memcpy must not be given null.
    if (state->kept_size > 0) memcpy(state->kept, kept, state->kept_size);
    // Stays -1 when the size cannot be found; the reader still opens, with size 0.
    int64_t end = -1;
    if (host_seek64(file, 0, SEEK_END)) end = host_tell64(file);
    reader->ops = &kPlainOps;
    reader->state = state;
    reader->size = end > 0 ? static_cast<uint64_t>(end) : 0;
    reader->file_size = reader->size;
    return true;
}
