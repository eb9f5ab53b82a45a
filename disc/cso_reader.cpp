// CSO and ZSO images, version 1: the image cut into blocks of a power of two
// bytes, each stored deflated (CSO) or LZ4-compressed (ZSO) unless that saved
// nothing, found through an index of block positions after a 24-byte header.
// Everything in the file is untrusted: each field and index entry is checked
// before it decides a read, and only the blocks holding the bytes asked for
// are decompressed.

#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

constexpr uint64_t kHeaderSize = 24;
constexpr uint32_t kMinBlock = 2048;
// Far above what any tool writes; a bound on what one read may allocate.
constexpr uint32_t kMaxBlock = 1u << 20;
constexpr uint32_t kPlainFlag = 0x80000000u;
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct CsoState {
    FILE* file;
    uint64_t file_size;
    uint64_t total;
    uint64_t blocks;
    uint32_t block_size;
    uint32_t align;
    bool lz4;
    bool inflate_ready;
    z_stream inflater;
    unsigned char* packed;  // one block as stored, up to packed_capacity bytes
    size_t packed_capacity;
    BlockCache cache;
};

bool read_exact(FILE* file, uint64_t offset, void* buffer, size_t count) {
    return host_seek64(file, static_cast<int64_t>(offset), SEEK_SET) &&
           fread(buffer, 1, count, file) == count;
}

uint64_t index_end(const CsoState& state) { return kHeaderSize + (state.blocks + 1) * 4; }

// Decompresses block into data; false when its index entries or its bytes
// are not what a block of this image can be.
bool load_block(CsoState* state, uint64_t block, unsigned char* data) {
    unsigned char entries[8];
    if (!read_exact(state->file, kHeaderSize + block * 4, entries, sizeof entries)) return false;
    uint32_t first = le32(entries);
    uint32_t next = le32(entries + 4);
    uint64_t start = uint64_t(first & ~kPlainFlag) << state->align;
    uint64_t stop = uint64_t(next & ~kPlainFlag) << state->align;
    // The last block's padding up to the alignment may be missing at the end.
    uint64_t slack = uint64_t(1) << state->align;
    if (start < index_end(*state) || stop < start || start >= state->file_size ||
        stop > state->file_size + slack)
        return false;
    uint64_t length = state->total - block * state->block_size;
    if (length > state->block_size) length = state->block_size;

    if (first & kPlainFlag) {
        if (start + length > state->file_size) return false;
        return read_exact(state->file, start, data, static_cast<size_t>(length));
    }
    // Whatever follows the compressed stream inside its stretch is padding.
    uint64_t stored = (stop < state->file_size ? stop : state->file_size) - start;
    if (stored == 0) return false;
    if (stored > state->packed_capacity) stored = state->packed_capacity;
    if (!read_exact(state->file, start, state->packed, static_cast<size_t>(stored))) return false;
    if (state->lz4) {
        int made = LZ4_decompress_safe_partial(
            reinterpret_cast<const char*>(state->packed), reinterpret_cast<char*>(data),
            static_cast<int>(stored), static_cast<int>(state->block_size),
            static_cast<int>(state->block_size));
        return made >= 0 && uint64_t(made) >= length;
    }
    z_stream* z = &state->inflater;
    if (inflateReset(z) != Z_OK) return false;
    z->next_in = state->packed;
    z->avail_in = static_cast<uInt>(stored);
    z->next_out = data;
    z->avail_out = state->block_size;
    // A full output buffer may stop inflate short of the stream's end marker:
    // the bytes made are what counts.
    int status = inflate(z, Z_FINISH);
    bool sound = status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR;
    return sound && z->total_out >= length;
}

const unsigned char* cached_block(CsoState* state, uint64_t block) {
    return block_cache_get(
        &state->cache, block, state->block_size,
        [](void* context, uint64_t which, unsigned char* data) {
            return load_block(static_cast<CsoState*>(context), which, data);
        },
        state);
}

bool cso_read_at(void* opaque, uint64_t offset, void* buffer, size_t count, size_t* got) {
    CsoState* state = static_cast<CsoState*>(opaque);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    *got = 0;
    while (*got < count) {
        uint64_t position = offset + *got;
        if (position >= state->total) return false;
        uint64_t block = position / state->block_size;
        uint64_t within = position % state->block_size;
        const unsigned char* data = cached_block(state, block);
        if (!data) return false;
        uint64_t available = state->total - position;
        if (available > state->block_size - within) available = state->block_size - within;
        size_t take = count - *got;
        if (take > available) take = static_cast<size_t>(available);
        memcpy(out + *got, data + within, take);
        *got += take;
    }
    return true;
}

void cso_close(void* opaque) {
    CsoState* state = static_cast<CsoState*>(opaque);
    if (state->file) fclose(state->file);
    if (state->inflate_ready) inflateEnd(&state->inflater);
    free(state->packed);
    block_cache_free(&state->cache);
    free(state);
}

const DiscReaderOps kCsoOps = {cso_read_at, cso_close};

bool open_checked(CsoState* state) {
    unsigned char header[kHeaderSize];
    if (!read_exact(state->file, 0, header, sizeof header)) return false;
    if ((header[0] != 'C' && header[0] != 'Z') || memcmp(header + 1, "ISO", 3) != 0) return false;
    // The header size field is not read: PCSX2 takes the index from byte 24
    // whatever it says, and writers disagree on it.
    uint64_t total = uint64_t(le32(header + 8)) | (uint64_t(le32(header + 12)) << 32);
    uint32_t block_size = le32(header + 16);
    uint8_t version = header[20];
    uint8_t align = header[21];
    if (version > 1 || block_size < kMinBlock || block_size > kMaxBlock ||
        (block_size & (block_size - 1)) != 0 || align > 31)
        return false;
    state->lz4 = header[0] == 'Z';
    state->total = total;
    state->block_size = block_size;
    state->align = align;
    state->blocks = (total + block_size - 1) / block_size;
    // The index must fit in the file before any entry of it is trusted.
    if (state->blocks > state->file_size / 4 || index_end(*state) > state->file_size) return false;
    if (!state->lz4) {
        memset(&state->inflater, 0, sizeof state->inflater);
        if (inflateInit2(&state->inflater, -15) != Z_OK) return false;
        state->inflate_ready = true;
    }
    // Deflate and LZ4 grow incompressible data by a little; a block stored
    // compressed is never much larger than the block itself.
    state->packed_capacity = size_t(block_size) + block_size / 8 + 64;
    state->packed = static_cast<unsigned char*>(malloc(state->packed_capacity));
    return state->packed != nullptr;
}

}  // namespace

bool open_cso_disc_reader(const char* path, DiscReader* reader) {
    memset(reader, 0, sizeof *reader);
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    // Index entries and whole stored blocks are read exactly; a stdio buffer
    // would only read around them.
    setvbuf(file, nullptr, _IONBF, 0);
    CsoState* state = static_cast<CsoState*>(calloc(1, sizeof(CsoState)));
    if (!state) {
        fclose(file);
        return false;
    }
    state->file = file;
    int64_t end = -1;
    if (host_seek64(file, 0, SEEK_END)) end = host_tell64(file);
    state->file_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    if (!open_checked(state)) {
        cso_close(state);
        return false;
    }
    reader->ops = &kCsoOps;
    reader->state = state;
    reader->size = state->total;
    reader->file_size = state->file_size;
    return true;
}
