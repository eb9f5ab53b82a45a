// CHD version 5 images as MAME's chdman writes them: the disc cut into hunks
// of a fixed size, each stored plain, compressed with one of the four codecs
// the header names, or as a copy of an earlier hunk; a compressed map says
// which, and metadata says what the units are. CD images (createcd) keep
// 2448-byte frames (a raw sector and its subcode) and list their tracks; DVD
// images keep the 2048-byte sectors themselves. Everything in the file is
// untrusted: the header, the map (and its CRC), the metadata chain and each
// hunk's place are checked before they decide a read, each hunk is checked
// against its CRC, and only hunks holding the bytes asked for are decompressed.

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/records.h"
#include "common/text.h"
#include "disc/chd_huffman.h"
#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

constexpr size_t kHeaderSize = 124;
constexpr uint32_t kCdFrame = 2448;
constexpr uint32_t kCdSector = 2352;
constexpr uint32_t kCdSubcode = 96;
constexpr uint32_t kDvdSector = 2048;
constexpr uint32_t kUserData = 2048;
// Far above chdman's sizes (8 frames for CDs, 4 KiB for DVDs); a bound on
// what one hunk may allocate.
constexpr uint32_t kMaxHunk = 1u << 20;
// Above any dual-layer DVD; bounds the map (12 bytes a hunk) for any header.
constexpr uint64_t kMaxLogical = uint64_t(16) << 30;
constexpr uint32_t kMaxMetadata = 1024;  // entries walked
constexpr uint32_t kMaxMetadataText = 256;
// MAME pads every track to a multiple of 4 frames.
constexpr uint64_t kTrackPadding = 4;

constexpr uint32_t tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

enum Codec : uint32_t {
    kNone = 0,
    kZlib = tag("zlib"),
    kLzma = tag("lzma"),
    kHuff = tag("huff"),
    kFlac = tag("flac"),
    kZstd = tag("zstd"),
    kCdZlib = tag("cdzl"),
    kCdLzma = tag("cdlz"),
    kCdFlac = tag("cdfl"),
    kCdZstd = tag("cdzs"),
};

// Hunk kinds of the decoded map.
enum : uint8_t { kCodec0 = 0, kCodec3 = 3, kPlain = 4, kSelf = 5, kParent = 6 };
// Pseudo-kinds of the compressed map only.
enum : uint8_t { kRleSmall = 7, kRleLarge, kSelf0, kSelf1, kParentSelf, kParent0, kParent1 };

const unsigned char kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

uint64_t be(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

void put_be(unsigned char* p, int bytes, uint64_t value) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF), as MAME checks maps and hunks with.
struct Crc16Table {
    uint16_t entries[256];
};

Crc16Table make_crc16_table() {
    Crc16Table table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table.entries[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

// Made before main, so that the threads reading images (the launcher's
// worker and the main thread) only ever read them.
const Crc16Table kCrc16Table = make_crc16_table();

uint16_t crc16(const unsigned char* data, size_t length) {
    const Crc16Table& table = kCrc16Table;
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table.entries[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

// ---- CD sector error codes --------------------------------------------------
// chdman drops the sync pattern and the P and Q parity of sectors whose codes
// check, and the hunk's CRC covers them: they are made again as ECMA-130 says.

constexpr size_t kEccP = 2076;
constexpr size_t kEccQ = 2248;

struct GaloisTables {
    uint8_t times_two[256];  // times alpha in GF(2^8), polynomial 0x11D
    uint8_t inverse[256];    // of x -> times_two[x] ^ x
};

GaloisTables make_galois_tables() {
    GaloisTables tables{};
    for (int i = 0; i < 256; ++i) {
        int doubled = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
        tables.times_two[i] = static_cast<uint8_t>(doubled);
        tables.inverse[static_cast<uint8_t>(doubled ^ i)] = static_cast<uint8_t>(i);
    }
    return tables;
}

const GaloisTables kGaloisTables = make_galois_tables();

const GaloisTables& galois() { return kGaloisTables; }

// One parity pair over the bytes at the given offsets from the header on; a
// MODE2 sector's header counts as zero.
void parity_pair(unsigned char* sector, const uint32_t* offsets, int count, unsigned char* first,
                 unsigned char* second) {
    const GaloisTables& g = galois();
    const bool mode2 = sector[15] == 2;
    uint8_t a = 0;
    uint8_t b = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t offset = offsets[i];
        uint8_t byte = (mode2 && offset < 4) ? 0 : sector[12 + offset];
        a ^= byte;
        b ^= byte;
        a = g.times_two[a];
    }
    a = g.inverse[g.times_two[a] ^ b];
    *first = a;
    *second = static_cast<unsigned char>(b ^ a);
}

void make_sector_ecc(unsigned char* sector) {
    uint32_t offsets[43];
    for (uint32_t column = 0; column < 86; ++column) {
        for (uint32_t row = 0; row < 24; ++row) offsets[row] = 86 * row + column;
        parity_pair(sector, offsets, 24, &sector[kEccP + column], &sector[kEccP + 86 + column]);
    }
    for (uint32_t diagonal = 0; diagonal < 52; ++diagonal) {
        for (uint32_t i = 0; i < 43; ++i)
            offsets[i] = 2 * ((44 * i + 43 * (diagonal / 2)) % 1118) + (diagonal & 1);
        parity_pair(sector, offsets, 43, &sector[kEccQ + diagonal], &sector[kEccQ + 52 + diagonal]);
    }
}

// ---- State ------------------------------------------------------------------

struct FlacInput {
    const unsigned char* header;
    size_t header_size;
    const unsigned char* data;
    size_t size;
    size_t position;  // over header and data
    unsigned char* output;
    size_t samples;  // stereo samples wanted
    size_t made;
    bool big_endian;
    bool failed;
};

struct ChdState {
    FILE* file;
    uint64_t file_size;
    uint64_t logical;
    uint32_t hunk_bytes;
    uint32_t unit_bytes;
    uint32_t hunks;
    uint32_t codecs[4];
    bool compressed;
    unsigned char* map;  // 12 bytes a hunk when compressed, else 4
    // Where the sectors read are: units from first_unit on, user data at
    // data_offset inside each unit.
    uint64_t first_unit;
    uint64_t sectors;
    uint32_t data_offset;

    unsigned char* packed;  // one hunk as stored
    unsigned char* work;    // a CD hunk's parts before they are put together
    bool inflate_ready;
    z_stream inflater;
    lzma_stream lzma;
    bool lzma_ready;
    ZSTD_DCtx* zstd;
    FLAC__StreamDecoder* flac;
    ChdHuffman* huffman;
    BlockCache cache;
};

// Counted on whichever thread reads an image.
std::atomic<uint64_t> g_hunks_decompressed{0};

bool read_exact(FILE* file, uint64_t offset, void* buffer, size_t count) {
    return host_seek64(file, static_cast<int64_t>(offset), SEEK_SET) &&
           fread(buffer, 1, count, file) == count;
}

void refuse(const char* path, const char* reason) {
    char line[kLogMessageCapacity];
    format_text(line, sizeof line, "Imagen CHD rechazada (%s): %s", path, reason);
    log_line(line);
}

// ---- Codecs -----------------------------------------------------------------

bool inflate_exact(ChdState* state, const unsigned char* input, size_t size, unsigned char* output,
                   size_t wanted) {
    z_stream* z = &state->inflater;
    if (inflateReset(z) != Z_OK) return false;
    z->next_in = const_cast<unsigned char*>(input);
    z->avail_in = static_cast<uInt>(size);
    z->next_out = output;
    z->avail_out = static_cast<uInt>(wanted);
    int status = inflate(z, Z_FINISH);
    bool sound = status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR;
    return sound && z->total_out == wanted;
}

// Raw LZMA1 without an end marker, with the properties chdman's encoder
// takes for this much data: level 9 (lc 3, lp 0, pb 2), its dictionary cut
// down to the smallest 2^n or 3 * 2^n that holds the data.
bool lzma_exact(ChdState* state, const unsigned char* input, size_t size, unsigned char* output,
                size_t wanted) {
    lzma_options_lzma options;
    memset(&options, 0, sizeof options);
    options.dict_size = uint32_t(1) << 26;
    for (int i = 11; i <= 30; ++i) {
        if (wanted <= (uint64_t(2) << i)) {
            options.dict_size = uint32_t(2) << i;
            break;
        }
        if (wanted <= (uint64_t(3) << i)) {
            options.dict_size = uint32_t(3) << i;
            break;
        }
    }
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.ext_size_low = static_cast<uint32_t>(wanted);
    options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_decoder(&state->lzma, filters) != LZMA_OK) return false;
    state->lzma_ready = true;
    state->lzma.next_in = input;
    state->lzma.avail_in = size;
    state->lzma.next_out = output;
    state->lzma.avail_out = wanted;
    lzma_ret status = lzma_code(&state->lzma, LZMA_FINISH);
    return status == LZMA_STREAM_END && state->lzma.avail_out == 0;
}

bool zstd_exact(ChdState* state, const unsigned char* input, size_t size, unsigned char* output,
                size_t wanted) {
    if (!state->zstd) state->zstd = ZSTD_createDCtx();
    if (!state->zstd) return false;
    size_t made = ZSTD_decompressDCtx(state->zstd, output, wanted, input, size);
    return !ZSTD_isError(made) && made == wanted;
}

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                        size_t* bytes, void* context) {
    FlacInput* in = static_cast<FlacInput*>(context);
    size_t total = in->header_size + in->size;
    size_t count = 0;
    while (count < *bytes && in->position < total) {
        buffer[count++] = in->position < in->header_size
                              ? in->header[in->position]
                              : in->data[in->position - in->header_size];
        ++in->position;
    }
    *bytes = count;
    return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                      : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                        void* context) {
    *offset = static_cast<FlacInput*>(context)->position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* context) {
    FlacInput* in = static_cast<FlacInput*>(context);
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
        in->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    for (uint32_t i = 0; i < frame->header.blocksize && in->made < in->samples; ++i, ++in->made) {
        for (int channel = 0; channel < 2; ++channel) {
            uint16_t sample = static_cast<uint16_t>(buffer[channel][i]);
            unsigned char* out = in->output + (in->made * 2 + channel) * 2;
            out[in->big_endian ? 0 : 1] = static_cast<unsigned char>(sample >> 8);
            out[in->big_endian ? 1 : 0] = static_cast<unsigned char>(sample & 0xFF);
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context) {
    static_cast<FlacInput*>(context)->failed = true;
}

// FLAC frames without their stream header, as chdman stores them: 44.1 kHz
// stereo 16-bit samples, blocks of block_size. A stream header is put before
// them; *used is how many of the input bytes the frames took.
bool flac_exact(ChdState* state, const unsigned char* input, size_t size, unsigned char* output,
                size_t wanted, uint32_t block_size, bool big_endian, size_t* used) {
    if (!state->flac) state->flac = FLAC__stream_decoder_new();
    if (!state->flac) return false;
    unsigned char header[42] = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};
    put_be(header + 8, 2, block_size);
    put_be(header + 10, 2, block_size);
    // 44100 Hz, 2 channels, 16 bits a sample, length and signature unknown.
    header[18] = 0x0A;
    header[19] = 0xC4;
    header[20] = 0x42;
    header[21] = 0xF0;
    FlacInput in = {header, sizeof header, input, size, 0, output, wanted / 4, 0, big_endian, false};
    if (FLAC__stream_decoder_init_stream(state->flac, flac_read, nullptr, flac_tell, nullptr, nullptr,
                                         flac_write, nullptr, flac_error,
                                         &in) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    while (!in.failed && in.made < in.samples) {
        if (!FLAC__stream_decoder_process_single(state->flac)) break;
        FLAC__StreamDecoderState s = FLAC__stream_decoder_get_state(state->flac);
        if (s == FLAC__STREAM_DECODER_END_OF_STREAM || s == FLAC__STREAM_DECODER_ABORTED) break;
    }
    FLAC__uint64 position = 0;
    bool positioned = FLAC__stream_decoder_get_decode_position(state->flac, &position);
    FLAC__stream_decoder_finish(state->flac);
    if (in.failed || in.made != in.samples || !positioned || position < sizeof header ||
        position - sizeof header > size)
        return false;
    *used = static_cast<size_t>(position - sizeof header);
    return true;
}

// FLAC's block size for this much data, as chdman picks it.
uint32_t flac_block_size(uint32_t bytes, uint32_t limit) {
    uint32_t block = bytes / 4;
    while (block > limit) block /= 2;
    return block;
}

// The CD codecs: a bitmap of frames whose sync and parity were dropped, the
// length of the sectors' compressed stream, that stream, then the subcode's.
bool decompress_cd(ChdState* state, uint32_t codec, const unsigned char* input, size_t size,
                   unsigned char* output) {
    uint32_t frames = state->hunk_bytes / kCdFrame;
    size_t sector_bytes = size_t(frames) * kCdSector;
    size_t subcode_bytes = size_t(frames) * kCdSubcode;
    unsigned char* sectors = state->work;
    unsigned char* subcode = state->work + sector_bytes;
    size_t ecc_bytes = (frames + 7) / 8;
    size_t base_start = 0;
    size_t base_size = 0;
    if (codec == kCdFlac) {
        // All sectors as big-endian audio samples, then the deflated subcode.
        size_t used = 0;
        if (!flac_exact(state, input, size, sectors, sector_bytes,
                        flac_block_size(static_cast<uint32_t>(sector_bytes), kCdSector), true, &used) ||
            !inflate_exact(state, input + used, size - used, subcode, subcode_bytes))
            return false;
    } else {
        size_t length_bytes = state->hunk_bytes < 65536 ? 2 : 3;
        if (size < ecc_bytes + length_bytes) return false;
        base_start = ecc_bytes + length_bytes;
        base_size = static_cast<size_t>(be(input + ecc_bytes, static_cast<int>(length_bytes)));
        if (base_size > size - base_start) return false;
        const unsigned char* base = input + base_start;
        const unsigned char* rest = base + base_size;
        size_t rest_size = size - base_start - base_size;
        bool sound = false;
        if (codec == kCdZlib)
            sound = inflate_exact(state, base, base_size, sectors, sector_bytes) &&
                    inflate_exact(state, rest, rest_size, subcode, subcode_bytes);
        else if (codec == kCdLzma)
            sound = lzma_exact(state, base, base_size, sectors, sector_bytes) &&
                    inflate_exact(state, rest, rest_size, subcode, subcode_bytes);
        else
            sound = zstd_exact(state, base, base_size, sectors, sector_bytes) &&
                    zstd_exact(state, rest, rest_size, subcode, subcode_bytes);
        if (!sound) return false;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        unsigned char* frame = output + size_t(f) * kCdFrame;
        memcpy(frame, sectors + size_t(f) * kCdSector, kCdSector);
        memcpy(frame + kCdSector, subcode + size_t(f) * kCdSubcode, kCdSubcode);
        if (codec != kCdFlac && (input[f / 8] & (1u << (f % 8))) != 0) {
            memcpy(frame, kSync, sizeof kSync);
            make_sector_ecc(frame);
        }
    }
    return true;
}

bool decompress(ChdState* state, uint32_t codec, const unsigned char* input, size_t size,
                unsigned char* output) {
    size_t wanted = state->hunk_bytes;
    switch (codec) {
    case kZlib: return inflate_exact(state, input, size, output, wanted);
    case kLzma: return lzma_exact(state, input, size, output, wanted);
    case kZstd: return zstd_exact(state, input, size, output, wanted);
    case kHuff: return chd_huffman_decompress(state->huffman, input, size, output, wanted);
    case kFlac: {
        // A first byte tells the samples' byte order: 'L'ittle or 'B'ig endian.
        if (size < 1 || (input[0] != 'L' && input[0] != 'B')) return false;
        size_t used = 0;
        return flac_exact(state, input + 1, size - 1, output, wanted,
                          flac_block_size(state->hunk_bytes, 2048), input[0] == 'B', &used);
    }
    case kCdZlib:
    case kCdLzma:
    case kCdFlac:
    case kCdZstd: return decompress_cd(state, codec, input, size, output);
    default: return false;
    }
}

// ---- Hunks ------------------------------------------------------------------

// Fills data with hunk (never a copy: those were resolved to their source
// when the map was read). False when its place or bytes are not what a hunk
// of this image can be.
bool load_hunk(ChdState* state, uint32_t hunk, unsigned char* data) {
    uint32_t size = state->hunk_bytes;
    if (!state->compressed) {
        uint64_t slot = be(state->map + size_t(hunk) * 4, 4);
        // No hunk stored: it was all zeros.
        if (slot == 0) {
            memset(data, 0, size);
            return true;
        }
        uint64_t offset = slot * size;
        if (offset < kHeaderSize || offset > state->file_size || state->file_size - offset < size)
            return false;
        return read_exact(state->file, offset, data, size);
    }
    const unsigned char* entry = state->map + size_t(hunk) * 12;
    uint8_t kind = entry[0];
    uint64_t length = be(entry + 1, 3);
    uint64_t offset = be(entry + 4, 6);
    uint16_t crc = static_cast<uint16_t>(be(entry + 10, 2));
    if (kind == kPlain) length = size;
    if (kind > kPlain || length == 0 || length > size || offset < kHeaderSize ||
        offset > state->file_size || state->file_size - offset < length)
        return false;
    if (kind == kPlain) {
        if (!read_exact(state->file, offset, data, size)) return false;
    } else {
        if (!read_exact(state->file, offset, state->packed, static_cast<size_t>(length))) return false;
        ++g_hunks_decompressed;
        if (!decompress(state, state->codecs[kind], state->packed, static_cast<size_t>(length), data))
            return false;
    }
    return crc16(data, size) == crc;
}

const unsigned char* cached_hunk(ChdState* state, uint32_t hunk) {
    if (state->compressed && state->map[size_t(hunk) * 12] == kSelf)
        hunk = static_cast<uint32_t>(be(state->map + size_t(hunk) * 12 + 4, 6));
    return block_cache_get(
        &state->cache, hunk, state->hunk_bytes,
        [](void* context, uint64_t which, unsigned char* data) {
            return load_hunk(static_cast<ChdState*>(context), static_cast<uint32_t>(which), data);
        },
        state);
}

bool chd_read_at(void* opaque, uint64_t offset, void* buffer, size_t count, size_t* got) {
    ChdState* state = static_cast<ChdState*>(opaque);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    *got = 0;
    while (*got < count) {
        uint64_t position = offset + *got;
        uint64_t sector = position / kUserData;
        uint64_t within = position % kUserData;
        if (sector >= state->sectors) return false;
        // Where the byte is among the image's units, then which hunk holds it.
        uint64_t at = (state->first_unit + sector) * state->unit_bytes + state->data_offset + within;
        uint64_t hunk = at / state->hunk_bytes;
        uint64_t in_hunk = at % state->hunk_bytes;
        if (hunk >= state->hunks) return false;
        const unsigned char* data = cached_hunk(state, static_cast<uint32_t>(hunk));
        if (!data) return false;
        uint64_t available = kUserData - within;
        if (available > state->hunk_bytes - in_hunk) available = state->hunk_bytes - in_hunk;
        size_t take = count - *got;
        if (take > available) take = static_cast<size_t>(available);
        memcpy(out + *got, data + in_hunk, take);
        *got += take;
    }
    return true;
}

void chd_close(void* opaque) {
    ChdState* state = static_cast<ChdState*>(opaque);
    if (state->file) fclose(state->file);
    if (state->inflate_ready) inflateEnd(&state->inflater);
    if (state->lzma_ready) lzma_end(&state->lzma);
    if (state->zstd) ZSTD_freeDCtx(state->zstd);
    if (state->flac) FLAC__stream_decoder_delete(state->flac);
    free(state->huffman);
    free(state->map);
    free(state->packed);
    free(state->work);
    block_cache_free(&state->cache);
    free(state);
}

const DiscReaderOps kChdOps = {chd_read_at, chd_close};

// ---- The map ----------------------------------------------------------------

// The compressed map: a 16-byte header, the hunks' kinds Huffman coded with
// runs, then per hunk its length, place or source and CRC in as many bits as
// the header says. Decoded whole into MAME's 12-byte entries, whose CRC the
// header holds; copies are then pointed at their source.
bool read_compressed_map(ChdState* state, uint64_t map_offset, const char* path) {
    unsigned char head[16];
    if (map_offset > state->file_size || state->file_size - map_offset < sizeof head ||
        !read_exact(state->file, map_offset, head, sizeof head))
        return false;
    uint64_t packed_size = be(head, 4);
    uint64_t next_offset = be(head + 4, 6);
    uint16_t map_crc = static_cast<uint16_t>(be(head + 10, 2));
    int length_bits = head[12];
    int self_bits = head[13];
    int parent_bits = head[14];
    // No entry takes more than 7 bytes (its kind, then at most 40 bits), nor
    // the tree more than 16.
    if (packed_size == 0 || packed_size > state->file_size - map_offset - sizeof head ||
        packed_size > uint64_t(state->hunks) * 10 + 16 ||
        length_bits > 24 || self_bits > 32 || parent_bits > 32)
        return false;
    unsigned char* packed = static_cast<unsigned char*>(malloc(static_cast<size_t>(packed_size)));
    state->map = static_cast<unsigned char*>(malloc(size_t(state->hunks) * 12));
    ChdHuffman* kinds = static_cast<ChdHuffman*>(malloc(sizeof(ChdHuffman)));
    bool sound = packed && state->map && kinds &&
                 read_exact(state->file, map_offset + sizeof head, packed, static_cast<size_t>(packed_size));
    ChdBitReader bits;
    chd_bits_init(&bits, packed, sound ? static_cast<size_t>(packed_size) : 0);
    if (sound) {
        chd_huffman_setup(kinds, 16, 8);
        sound = chd_huffman_read_rle_tree(kinds, &bits);
    }
    uint32_t repeat = 0;
    uint8_t last = 0;
    for (uint32_t h = 0; sound && h < state->hunks; ++h) {
        if (repeat > 0) {
            state->map[size_t(h) * 12] = last;
            --repeat;
            continue;
        }
        uint32_t value = 0;
        sound = chd_huffman_decode(*kinds, &bits, &value);
        // Codes read past the packed map's end decode from nothing: a map
        // chdman wrote never does, and a small file claiming millions of
        // hunks would otherwise be decoded to its end from zeros.
        if (!sound || bits.position > uint64_t(bits.size) * 8) {
            sound = false;
            break;
        }
        if (value == kRleSmall || value == kRleLarge) {
            uint32_t first = 0;
            uint32_t second = 0;
            sound = chd_huffman_decode(*kinds, &bits, &first);
            if (sound && value == kRleLarge) sound = chd_huffman_decode(*kinds, &bits, &second);
            sound = sound && bits.position <= uint64_t(bits.size) * 8;
            repeat = value == kRleSmall ? 2 + first : 2 + 16 + (first << 4) + second;
            state->map[size_t(h) * 12] = last;
        } else {
            state->map[size_t(h) * 12] = last = static_cast<uint8_t>(value);
        }
    }
    free(kinds);

    uint64_t next = next_offset;
    uint64_t last_self = 0;
    bool wants_parent = false;
    for (uint32_t h = 0; sound && h < state->hunks; ++h) {
        unsigned char* entry = state->map + size_t(h) * 12;
        uint64_t offset = next;
        uint64_t length = 0;
        uint16_t crc = 0;
        switch (entry[0]) {
        case 0: case 1: case 2: case 3:
            length = chd_bits_read(&bits, length_bits);
            next += length;
            crc = static_cast<uint16_t>(chd_bits_read(&bits, 16));
            break;
        case kPlain:
            length = state->hunk_bytes;
            next += length;
            crc = static_cast<uint16_t>(chd_bits_read(&bits, 16));
            break;
        case kSelf:
            offset = last_self = chd_bits_read(&bits, self_bits);
            break;
        case kSelf1:
            ++last_self;
            // fall through
        case kSelf0:
            entry[0] = kSelf;
            offset = last_self;
            break;
        case kParent: case kParentSelf: case kParent0: case kParent1:
            wants_parent = true;
            break;
        default: sound = false; break;
        }
        if (wants_parent) break;
        put_be(entry + 1, 3, length);
        put_be(entry + 4, 6, offset);
        put_be(entry + 10, 2, crc);
    }
    sound = sound && !chd_bits_overrun(bits);
    free(packed);
    if (wants_parent) {
        refuse(path, "sus bloques remiten a un CHD padre");
        return false;
    }
    if (!sound || crc16(state->map, size_t(state->hunks) * 12) != map_crc) return false;
    // A copy names an earlier hunk, which may itself be a copy of one before.
    for (uint32_t h = 0; h < state->hunks; ++h) {
        unsigned char* entry = state->map + size_t(h) * 12;
        if (entry[0] != kSelf) continue;
        uint64_t source = be(entry + 4, 6);
        if (source >= h) return false;
        const unsigned char* origin = state->map + size_t(source) * 12;
        if (origin[0] == kSelf) put_be(entry + 4, 6, be(origin + 4, 6));
        else if (origin[0] > kPlain) return false;
    }
    for (uint32_t h = 0; h < state->hunks; ++h) {
        uint8_t kind = state->map[size_t(h) * 12];
        if (kind <= kCodec3 && state->codecs[kind] == kNone) return false;
    }
    return true;
}

// ---- Metadata ---------------------------------------------------------------

// The value after key: in text, up to the next blank.
bool field(const char* text, const char* key, char* out, size_t cap) {
    const char* at = strstr(text, key);
    while (at && at != text && at[-1] != ' ') at = strstr(at + 1, key);
    if (!at) return false;
    at += strlen(key);
    size_t length = strcspn(at, " ");
    if (length == 0 || length >= cap) return false;
    memcpy(out, at, length);
    out[length] = '\0';
    return true;
}

bool number_field(const char* text, const char* key, uint64_t* value) {
    char digits[16];
    if (!field(text, key, digits, sizeof digits)) return false;
    uint64_t n = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(*c - '0');
    }
    *value = n;
    return true;
}

struct DiscLayout {
    bool dvd;
    bool cd;
    bool data_track;  // found, and of a kind read
    bool cd_done;
    uint64_t next_frame;  // where the next track's frames start
    uint64_t tracks;
    uint64_t first_unit;
    uint64_t sectors;
    uint32_t data_offset;
};

// One CD track entry (text): the first data track decides, read or not.
bool take_track(const char* text, bool extended, DiscLayout* layout) {
    layout->cd = true;
    if (layout->cd_done) return true;
    uint64_t number = 0;
    uint64_t frames = 0;
    char type[32];
    if (!number_field(text, "TRACK:", &number) || !field(text, "TYPE:", type, sizeof type) ||
        !number_field(text, "FRAMES:", &frames) || number != layout->tracks + 1 || frames > kMaxLogical)
        return false;
    layout->tracks = number;
    uint64_t start = layout->next_frame;
    layout->next_frame += (frames + kTrackPadding - 1) / kTrackPadding * kTrackPadding;
    if (strcmp(type, "AUDIO") == 0) return true;
    layout->cd_done = true;
    // A pregap kept in the file ('V' before its type) comes before the data.
    uint64_t pregap = 0;
    char pregap_type[32];
    if (extended && number_field(text, "PREGAP:", &pregap) &&
        field(text, "PGTYPE:", pregap_type, sizeof pregap_type) && pregap_type[0] == 'V') {
        if (pregap > frames) return false;
        start += pregap;
        frames -= pregap;
    }
    if (strcmp(type, "MODE1_RAW") == 0) layout->data_offset = 16;
    else if (strcmp(type, "MODE2_RAW") == 0) layout->data_offset = 24;
    else if (strcmp(type, "MODE1") == 0 || strcmp(type, "MODE2_FORM1") == 0) layout->data_offset = 0;
    else return true;  // a data track in a form PCSX2's disc reading takes for no data sectors
    layout->data_track = true;
    layout->first_unit = start;
    layout->sectors = frames;
    return true;
}

bool read_metadata(ChdState* state, uint64_t offset, DiscLayout* layout) {
    for (uint32_t walked = 0; offset != 0; ++walked) {
        unsigned char head[16];
        if (walked >= kMaxMetadata || offset < kHeaderSize || offset > state->file_size ||
            state->file_size - offset < sizeof head || !read_exact(state->file, offset, head, sizeof head))
            return false;
        uint32_t kind = static_cast<uint32_t>(be(head, 4));
        uint64_t length = be(head + 5, 3);
        uint64_t next = be(head + 8, 8);
        if (length > state->file_size - offset - sizeof head) return false;
        if (kind == tag("CHT2") || kind == tag("CHTR")) {
            char text[kMaxMetadataText + 1];
            if (length > kMaxMetadataText || !read_exact(state->file, offset + sizeof head, text, length))
                return false;
            text[length] = '\0';
            if (!take_track(text, kind == tag("CHT2"), layout)) return false;
        } else if (kind == tag("DVD ")) {
            layout->dvd = true;
        }
        offset = next;
    }
    return true;
}

// ---- Opening ----------------------------------------------------------------

bool known_codec(uint32_t codec) {
    switch (codec) {
    case kNone: case kZlib: case kLzma: case kHuff: case kFlac: case kZstd:
    case kCdZlib: case kCdLzma: case kCdFlac: case kCdZstd: return true;
    default: return false;
    }
}

bool cd_codec(uint32_t codec) {
    return codec == kCdZlib || codec == kCdLzma || codec == kCdFlac || codec == kCdZstd;
}

bool open_checked(ChdState* state, const char* path) {
    unsigned char header[kHeaderSize];
    if (state->file_size < kHeaderSize || !read_exact(state->file, 0, header, sizeof header) ||
        memcmp(header, "MComprHD", 8) != 0)
        return false;
    uint64_t version = be(header + 12, 4);
    if (version != 5 || be(header + 8, 4) != kHeaderSize) {
        refuse(path, "version del formato que no se lee (solo CHD v5)");
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        state->codecs[i] = static_cast<uint32_t>(be(header + 16 + 4 * i, 4));
        if (!known_codec(state->codecs[i])) {
            refuse(path, "compresion desconocida");
            return false;
        }
    }
    static const unsigned char kNoParent[20] = {};
    if (memcmp(header + 104, kNoParent, sizeof kNoParent) != 0) {
        refuse(path, "necesita un CHD padre");
        return false;
    }
    state->compressed = state->codecs[0] != kNone;
    state->logical = be(header + 32, 8);
    uint64_t map_offset = be(header + 40, 8);
    uint64_t meta_offset = be(header + 48, 8);
    state->hunk_bytes = static_cast<uint32_t>(be(header + 56, 4));
    state->unit_bytes = static_cast<uint32_t>(be(header + 60, 4));
    if (state->logical == 0 || state->logical > kMaxLogical || state->hunk_bytes == 0 ||
        state->hunk_bytes > kMaxHunk || state->unit_bytes == 0 || state->hunk_bytes % state->unit_bytes != 0 ||
        map_offset < kHeaderSize || map_offset >= state->file_size)
        return false;
    uint64_t hunks = (state->logical + state->hunk_bytes - 1) / state->hunk_bytes;
    state->hunks = static_cast<uint32_t>(hunks);

    DiscLayout layout;
    memset(&layout, 0, sizeof layout);
    if (!read_metadata(state, meta_offset, &layout)) return false;
    uint64_t units = state->logical / state->unit_bytes;
    if (layout.cd) {
        if (state->unit_bytes != kCdFrame || !layout.data_track) return false;
        state->first_unit = layout.first_unit;
        state->sectors = layout.sectors;
        state->data_offset = layout.data_offset;
    } else if (layout.dvd) {
        if (state->unit_bytes != kDvdSector) return false;
        state->first_unit = 0;
        state->sectors = units;
        state->data_offset = 0;
    } else {
        return false;
    }
    if (state->first_unit > units || state->sectors > units - state->first_unit) return false;
    for (uint32_t codec : state->codecs) {
        if (cd_codec(codec) && state->hunk_bytes % kCdFrame != 0) return false;
        if (codec == kFlac && state->hunk_bytes % 4 != 0) return false;
    }

    if (state->compressed) {
        if (!read_compressed_map(state, map_offset, path)) return false;
    } else {
        if (hunks * 4 > state->file_size - map_offset) return false;
        state->map = static_cast<unsigned char*>(malloc(static_cast<size_t>(hunks * 4)));
        if (!state->map || !read_exact(state->file, map_offset, state->map, static_cast<size_t>(hunks * 4)))
            return false;
    }

    memset(&state->inflater, 0, sizeof state->inflater);
    if (inflateInit2(&state->inflater, -15) != Z_OK) return false;
    state->inflate_ready = true;
    state->lzma = LZMA_STREAM_INIT;
    state->packed = static_cast<unsigned char*>(malloc(state->hunk_bytes));
    state->work = static_cast<unsigned char*>(malloc(state->hunk_bytes));
    state->huffman = static_cast<ChdHuffman*>(malloc(sizeof(ChdHuffman)));
    return state->packed && state->work && state->huffman;
}

}  // namespace

bool open_chd_disc_reader(const char* path, DiscReader* reader) {
    memset(reader, 0, sizeof *reader);
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    setvbuf(file, nullptr, _IONBF, 0);
    ChdState* state = static_cast<ChdState*>(calloc(1, sizeof(ChdState)));
    if (!state) {
        fclose(file);
        return false;
    }
    state->file = file;
    int64_t end = -1;
    if (host_seek64(file, 0, SEEK_END)) end = host_tell64(file);
    state->file_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    if (!open_checked(state, path)) {
        chd_close(state);
        return false;
    }
    reader->ops = &kChdOps;
    reader->state = state;
    reader->size = state->sectors * kUserData;
    reader->file_size = state->file_size;
    return true;
}

uint64_t chd_hunks_decompressed() { return g_hunks_decompressed.load(); }
