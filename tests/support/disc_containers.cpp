/*
 * Rewrites an ISO as raw sectors or as a block-compressed CSO/ZSO file, and offers the file
 * helpers that the other image writers share. The writers load the whole ISO and pad it with zeros
 * to full sectors or blocks. The raw image is built in memory and written at once, while the CSO
 * writer streams its blocks behind a placeholder index that it fills in as it goes and rewrites at
 * the end. The damage helpers change finished files in place.
 */
#include "tests/support/disc_containers.h"

#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kSector = 2048;
constexpr size_t kRawSector = 2352;

// Each decimal digit gets four bits, so 59 becomes 0x59. Only values up to 99 fit.
unsigned char bcd(unsigned value) { return static_cast<unsigned char>((value / 10) * 16 + value % 10); }

void put_le32(std::string* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string deflate_raw(const std::string& data) {
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits leave out zlib's header and checksum, giving the bare deflate stream
    // that a CSO block holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound makes room for the worst case, so a single call with Z_FINISH can reach the end
    // of the stream.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// A bare block without the LZ4 frame header. Failure gives an empty string, which write_cso_image
// answers by storing the block plain.
std::string lz4_block(const std::string& data) {
    std::string out(LZ4_compressBound(static_cast<int>(data.size())), '\0');
    int made = LZ4_compress_default(data.data(), &out[0], static_cast<int>(data.size()),
                                    static_cast<int>(out.size()));
    out.resize(made > 0 ? made : 0);
    return out;
}

}  // namespace

// On failure bytes is left as it was; an existing empty file counts as a success. run_chdman
// relies on both while it polls.
bool read_whole_file(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_raw_image(const std::string& iso, const std::string& out, int mode) {
    std::string data;
    if (!read_whole_file(iso, &data)) return false;
    // Rounds up to whole sectors: 3000 bytes become 4096.
    data.resize((data.size() + kSector - 1) / kSector * kSector, '\0');
    size_t sectors = data.size() / kSector;
    std::string raw(sectors * kRawSector, '\0');
    for (size_t s = 0; s < sectors; ++s) {
        unsigned char* p = reinterpret_cast<unsigned char*>(&raw[s * kRawSector]);
        p[0] = 0x00;
        memset(p + 1, 0xFF, 10);
        p[11] = 0x00;
        // The address as minutes, seconds and frames, two seconds of lead-in on.
        unsigned frame = static_cast<unsigned>(s) + 150;
        // 75 frames make a second and 4500 a minute. Sector 0 is frame 150, so 00:02:00; sector
        // 4350 is 01:00:00.
        p[12] = bcd(frame / 4500);
        p[13] = bcd(frame / 75 % 60);
        p[14] = bcd(frame % 75);
        p[15] = static_cast<unsigned char>(mode);
        // Mode 2 has eight subheader bytes between the header and the data, the same four twice,
        // which is why the flag below is set at both 18 and 22.
        size_t offset = mode == 1 ? 16 : 24;
        if (mode == 2) p[18] = p[22] = 0x08;  // subheader: data, form 1
        memcpy(p + offset, data.data() + s * kSector, kSector);
    }
    return write_whole_file(out, raw);
}

bool write_cue_sheet(const std::string& cue, const std::string& file, const std::string& mode,
                     const std::string& extra) {
    std::string text = extra + "FILE \"" + file + "\" BINARY\r\n  TRACK 01 " + mode +
                       "\r\n    INDEX 01 00:00:00\r\n";
    return write_whole_file(cue, text);
}

bool write_cso_image(const std::string& iso, const std::string& out, CsoKind kind,
                     uint32_t block_size, uint8_t align, uint64_t logical_size) {
    std::string data;
    if (!read_whole_file(iso, &data)) return false;
    // A logical_size smaller than the ISO has no effect, so data is never cut.
    uint64_t total = logical_size > data.size() ? logical_size : data.size();
    uint64_t blocks = (total + block_size - 1) / block_size;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // One index entry more than there are blocks: the last marks the end, so a block's stored size
    // is the next position less its own. 5000 bytes in blocks of 2048 give 3 blocks, 4 entries and
    // a header of 40 bytes.
    std::string header(24 + (size_t(blocks) + 1) * 4, '\0');
    memcpy(&header[0], kind == CsoKind::Lz4 ? "ZISO" : "CISO", 4);
    put_le32(&header, 4, 24);
    put_le32(&header, 8, static_cast<uint32_t>(total));
    put_le32(&header, 12, static_cast<uint32_t>(total >> 32));
    put_le32(&header, 16, block_size);
    header[20] = 1;
    header[21] = static_cast<char>(align);
    uint32_t unit = 1u << align;
    // The blocks follow the index; their positions are known only once each
    // is packed, so the index is filled in as they go and written last.
    uint64_t position = header.size();
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::string zero_block(block_size, '\0');
    std::string packed_zero;
    for (uint64_t b = 0; b <= blocks; ++b) {
        // The index keeps positions without their low align bits, so these must be zero. With
        // align 2, position 8218 moves to 8220 and is entered as 2055.
        while (position % unit != 0) {
            file.put('\0');
            ++position;
        }
        uint32_t entry = static_cast<uint32_t>(position >> align);
        if (b == blocks) {
            put_le32(&header, 24 + size_t(b) * 4, entry);
            break;
        }
        std::string block = b * block_size < data.size() ? data.substr(size_t(b) * block_size, block_size)
                                                         : std::string();
        std::string packed;
        // Blocks past the ISO's data are all zeros, so the first one packed serves for the rest.
        // block still has to be set, as its size is compared below and its bytes are stored if
        // packing gains nothing.
        if (block.empty() && !packed_zero.empty()) {
            packed = packed_zero;
            block = zero_block;
        } else {
            block.resize(block_size, '\0');
            packed = kind == CsoKind::Lz4 ? lz4_block(block) : deflate_raw(block);
            if (block == zero_block) packed_zero = packed;
        }
        if (packed.empty() || packed.size() >= block.size()) {
            packed = block;
            // The top bit marks a plain block, which leaves 31 bits for the shifted position.
            entry |= 0x80000000u;
        }
        put_le32(&header, 24 + size_t(b) * 4, entry);
        file.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        position += packed.size();
    }
    // Back to the start, to replace the zeros that held the index's place.
    file.seekp(0);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    return static_cast<bool>(file);
}

bool cso_block_position(const std::string& cso, uint32_t block, uint64_t* position, bool* plain) {
    std::string bytes;
    // The length check only keeps the read inside the file; it does not compare block with the
    // number of blocks, so the caller must pass one that exists.
    if (!read_whole_file(cso, &bytes) || bytes.size() < 24 + (size_t(block) + 1) * 4) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t entry;
    memcpy(&entry, p + 24 + size_t(block) * 4, 4);
    *plain = (entry & 0x80000000u) != 0;
    *position = uint64_t(entry & 0x7FFFFFFFu) << p[21];
    return true;
}

// value goes in as it is, so the caller must shift the position and set the plain bit itself.
bool set_cso_index_entry(const std::string& cso, uint32_t block, uint32_t value) {
    std::string bytes;
    if (!read_whole_file(cso, &bytes) || bytes.size() < 24 + (size_t(block) + 1) * 4) return false;
    put_le32(&bytes, 24 + size_t(block) * 4, value);
    return write_whole_file(cso, bytes);
}

bool spoil_bytes(const std::string& path, uint64_t offset, size_t count) {
    std::string bytes;
    // A range reaching past the end is refused and the file left untouched.
    if (!read_whole_file(path, &bytes) || offset + count > bytes.size()) return false;
    memset(&bytes[offset], 0xFF, count);
    return write_whole_file(path, bytes);
}

// A size beyond the current one would lengthen the file with zeros instead. A missing file gives
// false, not an exception.
bool cut_file(const std::string& path, uint64_t size) {
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}
