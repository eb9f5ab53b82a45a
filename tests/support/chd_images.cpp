/*
 * Turns an ISO into a CHD disc image for tests, either by running chdman or by building the bytes
 * here, and write_chd_image picks the route by kind. On the route built here, hunks_of cuts the
 * data into hunks that are compressed, kept plain or turned into references, and chd_file joins
 * header, metadata, hunks and map into one string. The chdman route works on a temporary copy of
 * the source and learns how a run ended from a status file. Kinds that need raw CD sectors first
 * have their error codes computed here. Two small readers then locate places inside finished
 * images.
 */
#include "tests/support/chd_images.h"

#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "host/host.h"
#include "tests/support/disc_containers.h"
#include "tests/support/wait_until.h"

namespace {

// A CD frame as a CHD holds it: the 2352-byte sector followed by 96 bytes of subcode.
constexpr uint32_t kFrame = 2448;
constexpr uint32_t kSector = 2352;
constexpr size_t kMinChdmanDisc = 256 * 1024;

// Overwrites in place, so the string must already reach at + count. Bits of value above count
// bytes are dropped.
void put_be(std::string* bytes, size_t at, int count, uint64_t value) {
    for (int i = count - 1; i >= 0; --i) {
        (*bytes)[at + i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

std::string be(int count, uint64_t value) {
    std::string bytes(count, '\0');
    put_be(&bytes, 0, count, value);
    return bytes;
}

// CRC-16 with polynomial 0x1021, start value 0xFFFF, top bit first and no final inversion. It
// serves both the hunks and the map.
uint16_t crc16(const std::string& data) {
    uint16_t crc = 0xFFFF;
    for (unsigned char byte : data) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// An empty result means the compression failed; hunks_of then stores the hunk plain.
std::string zstd(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    size_t made = ZSTD_compress(&out[0], out.size(), data.data(), data.size(), 3);
    out.resize(ZSTD_isError(made) ? 0 : made);
    return out;
}

// Most significant bit first, as the map is read.
struct BitWriter {
    std::string bytes;
    // Starting at 8 makes the first bit open a byte, so nothing is allocated until something is
    // written.
    int used = 8;
    void put(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back('\0');
                used = 0;
            }
            // Fills each byte from its top bit: put(4, 4) then put(5, 4) gives 0x45. Unused low
            // bits of the last byte stay zero.
            if ((value >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
};

enum : uint8_t { kCodec0 = 0, kPlain = 4, kSelf = 5, kParent = 6 };

// One map entry in the making. stored is empty for a copy or parent hunk, and reference is used
// only by those two.
struct Hunk {
    uint8_t kind;
    std::string stored;
    uint64_t reference;  // source hunk (copy) or unit (parent)
    uint16_t crc;
};

// A file as chdman lays it out: header, metadata, hunks, then the map, whose
// kinds are coded with sixteen 4-bit codes (no runs).
std::string chd_file(const std::vector<std::string>& metadata, uint32_t metadata_tag,
                     const std::vector<Hunk>& hunks, uint32_t codec, uint64_t logical, uint32_t hunk_bytes,
                     uint32_t unit_bytes, bool parent) {
    // Fields not set below stay zero, among them the three further codec slots and the checksums.
    std::string file(124, '\0');
    memcpy(&file[0], "MComprHD", 8);
    put_be(&file, 8, 4, 124);
    put_be(&file, 12, 4, 5);
    put_be(&file, 16, 4, codec);
    put_be(&file, 32, 8, logical);
    // Nothing has been appended yet, so file.size() is 124, where the first metadata entry will
    // start.
    put_be(&file, 48, 8, metadata.empty() ? 0 : file.size());
    put_be(&file, 56, 4, hunk_bytes);
    put_be(&file, 60, 4, unit_bytes);
    if (parent) file.replace(104, 20, std::string(20, '\x5A'));
    for (size_t i = 0; i < metadata.size(); ++i) {
        // Each entry has a 16-byte head (tag, length, next) and points at the one after it; 0 ends
        // the chain.
        uint64_t next = i + 1 < metadata.size() ? file.size() + 16 + metadata[i].size() : 0;
        file += be(4, metadata_tag) + be(4, metadata[i].size()) + be(8, next) + metadata[i];
    }
    uint64_t first = file.size();
    std::string entries;
    BitWriter bits;
    // Sixteen code lengths of 4 bits each. With all lengths equal, the canonical code of a symbol
    // is the symbol itself, which is why the loop below can write a kind directly as its code.
    for (int s = 0; s < 16; ++s) bits.put(4, 4);
    for (const Hunk& h : hunks) bits.put(h.kind, 4);
    uint64_t position = first;
    // The map takes all kinds first and the details in this second pass, in the same hunk order.
    // Only stored hunks move position on, so it keeps step with the bytes appended to file.
    for (const Hunk& h : hunks) {
        uint64_t length = 0;
        uint64_t offset = position;
        uint16_t crc = 0;
        if (h.kind == kCodec0 || h.kind == kPlain) {
            length = h.stored.size();
            crc = h.crc;
            // A plain hunk gets no length in the bits, because it is known to be hunk_bytes long.
            if (h.kind == kCodec0) bits.put(length, 24);
            bits.put(crc, 16);
            position += length;
            file += h.stored;
        } else {
            offset = h.reference;
            bits.put(offset, 32);
        }
        // The expanded 12-byte form of the entry (1 + 3 + 6 + 2). It is not written to the file;
        // only its checksum goes into the map header.
        entries += std::string(1, static_cast<char>(h.kind)) + be(3, length) + be(6, offset) + be(2, crc);
    }
    // The map's position is known only now that every hunk has been appended.
    put_be(&file, 40, 8, file.size());
    // A 16-byte map header, then the coded bits. The widths 24, 32 and 32 are those of lengths,
    // copy references and parent references, and must match the bits.put calls above.
    file += be(4, bits.bytes.size()) + be(6, first) + be(2, crc16(entries)) + std::string(1, 24) +
            std::string(1, 32) + std::string(1, 32) + std::string(1, 0) + bits.bytes;
    return file;
}

// Each hunk compressed by pack unless that saves nothing; a repeat of an
// earlier hunk is a copy of it (or, for a child, taken from the parent).
std::vector<Hunk> hunks_of(const std::string& data, uint32_t hunk_bytes, uint32_t unit_bytes,
                           std::string (*pack)(const std::string&), bool from_parent) {
    std::vector<Hunk> hunks;
    std::map<std::string, uint64_t> seen;
    for (size_t at = 0; at < data.size(); at += hunk_bytes) {
        std::string hunk = data.substr(at, hunk_bytes);
        // A short last hunk is filled with zeros before its checksum is taken and before it is
        // looked up among the earlier ones.
        hunk.resize(hunk_bytes, '\0');
        Hunk h{kCodec0, {}, 0, crc16(hunk)};
        auto earlier = seen.find(hunk);
        if (earlier != seen.end()) {
            h.kind = from_parent ? kParent : kSelf;
            // A parent reference counts units, not hunks, and points at the same place in the
            // parent: hunk 3 with 4096-byte hunks and 2048-byte units is unit 6. A copy refers to
            // the first hunk with these bytes.
            h.reference = from_parent ? hunks.size() * (hunk_bytes / unit_bytes) : earlier->second;
        } else {
            seen[hunk] = hunks.size();
            h.stored = pack(hunk);
            if (h.stored.empty() || h.stored.size() >= hunk.size()) {
                h.kind = kPlain;
                h.stored = hunk;
            }
        }
        hunks.push_back(h);
    }
    return hunks;
}

// A cdzs hunk: no frame had its error codes dropped, the sectors' stream, the subcode's.
std::string cd_zstd(const std::string& hunk) {
    size_t frames = hunk.size() / kFrame;
    std::string sectors;
    std::string subcode;
    for (size_t f = 0; f < frames; ++f) {
        sectors += hunk.substr(f * kFrame, kSector);
        subcode += hunk.substr(f * kFrame + kSector, kFrame - kSector);
    }
    std::string base = zstd(sectors);
    std::string rest = zstd(subcode);
    if (base.empty() || rest.empty()) return {};
    // One flag bit per frame, rounded up to bytes, then the length of the sector stream. Two bytes
    // are enough for that length: eight frames hold 18816 bytes of sectors, and even
    // incompressible data grows only slightly.
    return std::string((frames + 7) / 8, '\0') + be(2, base.size()) + base + rest;
}

// The closing NUL is part of the metadata and is counted in its length, so it is added as a string
// of one character.
std::string track_text(int number, const char* type, size_t frames) {
    return "TRACK:" + std::to_string(number) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" +
           std::to_string(frames) + " PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0" + std::string(1, '\0');
}

bool write_own_chd(const std::string& iso, const std::string& out, ChdKind kind) {
    std::string data;
    if (!read_whole_file(iso, &data)) return false;
    // Rounds up to whole 2048-byte blocks: 5000 bytes become 6144.
    data.resize((data.size() + 2047) / 2048 * 2048, '\0');
    if (kind == ChdKind::CdZstd) {
        // Ten frames of silence (padded to twelve), then the data track.
        std::string raw;
        std::string temp = out + ".raw";
        bool made = write_raw_image_with_error_codes(iso, temp, 1) && read_whole_file(temp, &raw);
        std::filesystem::remove(temp);
        if (!made) return false;
        size_t frames = raw.size() / kSector;
        // The track text says 10 frames, but a track takes up a multiple of four in the file, so
        // the data track starts at frame 12.
        std::string units(size_t(12) * kFrame, '\0');
        for (size_t f = 0; f < frames; ++f)
            units += raw.substr(f * kSector, kSector) + std::string(kFrame - kSector, '\0');
        // The same rounding for the end: 12 + 30 frames become 44. The last 8-frame hunk is then
        // half padding, which the logical size leaves out.
        units.resize((units.size() / kFrame + 3) / 4 * 4 * kFrame, '\0');
        uint32_t hunk_bytes = 8 * kFrame;
        return write_whole_file(out, chd_file({track_text(1, "AUDIO", 10), track_text(2, "MODE1_RAW", frames)},
                                       0x43485432 /* CHT2 */, hunks_of(units, hunk_bytes, kFrame, cd_zstd, false),
                                       0x63647A73 /* cdzs */, units.size(), hunk_bytes, kFrame, false));
    }
    // Separate switches: parent changes only the header, while parent_hunks changes only how
    // repeated hunks are recorded.
    bool parent = kind == ChdKind::DvdNeedsParent;
    bool parent_hunks = kind == ChdKind::DvdParentHunks;
    return write_whole_file(out, chd_file({std::string(1, '\0')}, 0x44564420 /* "DVD " */,
                                   hunks_of(data, 4096, 2048, zstd, parent_hunks), 0x7A737464 /* zstd */,
                                   data.size(), 4096, 2048, parent));
}

// ---- CD sector error codes (ECMA-130) ----------------------------------------

uint32_t edc(const unsigned char* data, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

// Multiplies by 2 in the field of 256 elements: 0x80 shifts out of the byte and comes back as
// 0x1D.
uint8_t times_alpha(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1D : 0)); }

// The parity pair (p, q) of one vector of n bytes v, from the check matrix
// of ECMA-130 rather than from tables: v, p, q summed plainly and weighted by
// alpha^(n + 1), ..., alpha^1, alpha^0 both give zero.
void parity(const std::vector<uint8_t>& v, uint8_t* first, uint8_t* second) {
    size_t n = v.size();
    uint8_t sum = 0;
    uint8_t weighted = 0;
    for (size_t i = 0; i < n; ++i) {
        sum ^= v[i];
        uint8_t term = v[i];
        for (size_t k = 0; k < n + 1 - i; ++k) term = times_alpha(term);
        weighted ^= term;
    }
    // With the pair as the last two symbols (weights alpha and 1), both
    // sums over the whole vector are zero; p is found by trying each value.
    for (int p = 0; p < 256; ++p) {
        // The plain sum fixes q once p is chosen, and exactly one p passes the weighted check. For
        // v = {1}, sum is 1 and weighted is 4, which gives p = 3 and q = 2.
        uint8_t q = static_cast<uint8_t>(sum ^ p);
        uint8_t check = static_cast<uint8_t>(weighted ^ times_alpha(static_cast<uint8_t>(p)) ^ q);
        if (check == 0) {
            *first = static_cast<uint8_t>(p);
            *second = q;
            return;
        }
    }
}

// Fills in a 2352-byte sector in place. The order matters: P parity covers the EDC, and Q parity
// covers both the EDC and P.
void error_codes(unsigned char* sector) {
    int mode = sector[15];
    if (mode == 1) {
        uint32_t code = edc(sector, 2064);
        for (int i = 0; i < 4; ++i) sector[2064 + i] = static_cast<unsigned char>(code >> (8 * i));
    } else {
        // In MODE2 form 1 the EDC skips sync and header and covers the 8-byte subheader and the
        // 2048 data bytes.
        uint32_t code = edc(sector + 16, 2056);
        for (int i = 0; i < 4; ++i) sector[2072 + i] = static_cast<unsigned char>(code >> (8 * i));
    }
    // Offsets count from the header at byte 12. Outside mode 1 the four header bytes enter the
    // parity as zeros.
    auto byte_at = [&](size_t offset) -> uint8_t {
        return (mode != 1 && offset < 4) ? 0 : sector[12 + offset];
    };
    // P parity: 86 columns of 24 bytes, each 86 bytes apart, reaching up to byte 2075.
    for (size_t column = 0; column < 86; ++column) {
        std::vector<uint8_t> v;
        for (size_t row = 0; row < 24; ++row) v.push_back(byte_at(86 * row + column));
        parity(v, &sector[2076 + column], &sector[2076 + 86 + column]);
    }
    for (size_t diagonal = 0; diagonal < 52; ++diagonal) {
        std::vector<uint8_t> v;
        // Walks 16-bit words in steps of 44, wrapping at 1118; the low bit of diagonal picks the
        // byte in the word. Diagonal 3 reads offsets 87, 175 and so on, and wraps to 51 at i = 25.
        for (size_t i = 0; i < 43; ++i) v.push_back(byte_at(2 * ((44 * i + 43 * (diagonal / 2)) % 1118) + (diagonal & 1)));
        parity(v, &sector[2248 + diagonal], &sector[2248 + 52 + diagonal]);
    }
}

}  // namespace

bool run_chdman(const std::vector<std::string>& arguments) {
    // Through a shell that leaves chdman's exit code in a file: Wine starts a
    // Linux program detached, its handle signalled at once and its exit code
    // unknown, so the file is what tells when and how it ended.
    static int runs = 0;
    std::string status = "chdman_status_" + std::to_string(++runs);
    std::error_code ignored;
    // A status file left by an earlier process under this name would otherwise be read as the
    // result of this run.
    std::filesystem::remove(status, ignored);
    std::string script = "'" ZELTOR_CHDMAN "'";
    for (const std::string& a : arguments) script += " '" + a + "'";
    // The code is written under another name and then renamed, so the waiting side cannot read a
    // file that is still empty.
    script += "; echo $? > " + status + ".tmp && mv " + status + ".tmp " + status;
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    std::string line = "/bin/sh -c \"" + script + "\"";
    HostProcess process;
    uint32_t error = 0;
    if (!host_start_process(line.c_str(), argv, &process, &error)) return false;
    host_wait_process(&process);
    std::string code;
    // A minute by the clock, well past what chdman takes for a test image
    // and short of the test's own time limit.
    wait_until([&] { return read_whole_file(status, &code); }, 60000);
    std::filesystem::remove(status, ignored);
    // echo ends the code with a line feed, so it is part of the comparison.
    return code == "0\n";
}

namespace {

bool write_with_chdman(const std::string& iso, const std::string& out, ChdKind kind) {
    std::error_code ignored;
    switch (kind) {
    case ChdKind::CdFromCue: {
        std::string bin = out + ".bin";
        std::string cue = out + ".cue";
        // The first failing step ends the chain, but both temporary files are removed either way.
        // The sheet names the .bin without a directory, as the two lie side by side.
        bool made = write_raw_image_with_error_codes(iso, bin, 1) &&
                    write_cue_sheet(cue, std::filesystem::path(bin).filename().string(), "MODE1/2352") &&
                    run_chdman({"createcd", "-i", cue, "-o", out});
        std::filesystem::remove(bin, ignored);
        std::filesystem::remove(cue, ignored);
        return made;
    }
    case ChdKind::CdFromIso: return run_chdman({"createcd", "-i", iso, "-o", out});
    case ChdKind::DvdCopy:
    case ChdKind::DvdPlain: {
        // DvdPlain is finished after these two steps and writes straight to out; DvdCopy needs an
        // intermediate image to recompress.
        std::string plain = kind == ChdKind::DvdPlain ? out : out + ".raw.chd";
        bool made = run_chdman({"createraw", "-c", "none", "-hs", "4096", "-us", "2048", "-i", iso, "-o", plain}) &&
                    run_chdman({"addmeta", "-t", "DVD ", "-vt", "", "-i", plain});
        if (made && kind == ChdKind::DvdCopy)
            made = run_chdman({"copy", "-c", "lzma,zlib,huff,flac", "-i", plain, "-o", out});
        if (kind == ChdKind::DvdCopy) std::filesystem::remove(plain, ignored);
        return made;
    }
    default: return false;
    }
}

}  // namespace

bool write_chd_image(const std::string& source, const std::string& out, ChdKind kind) {
    std::error_code ignored;
    // chdman refuses to overwrite an existing output file unless forced, so an old image has to go
    // first.
    std::filesystem::remove(out, ignored);
    if (kind == ChdKind::CdZstd || kind == ChdKind::DvdZstd || kind == ChdKind::DvdNeedsParent ||
        kind == ChdKind::DvdParentHunks)
        return write_own_chd(source, out, kind);
    // chdman 0.251 cannot read back the map it writes for a disc of a few
    // hunks; no real disc is that small.
    std::string iso = out + ".source.iso";
    std::string data;
    if (!read_whole_file(source, &data)) return false;
    // The resulting image is then longer than its source: 100 KiB becomes 256 KiB, zeros at the
    // end. Larger sources keep their size.
    if (data.size() < kMinChdmanDisc) data.resize(kMinChdmanDisc, '\0');
    if (!write_whole_file(iso, data)) return false;
    bool made = write_with_chdman(iso, out, kind);
    std::filesystem::remove(iso, ignored);
    return made;
}

uint64_t chd_first_difference(const std::string& a, const std::string& b) {
    std::string x;
    std::string y;
    if (!read_whole_file(a, &x) || !read_whole_file(b, &y)) return 0;
    // Starts after the 124-byte header, so 0 can never be a real position. It also stands for an
    // unreadable file, or for one file being the beginning of the other.
    for (size_t i = 124; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i]) return i;
    return 0;
}

uint64_t chd_map_offset(const std::string& image) {
    std::string bytes;
    if (!read_whole_file(image, &bytes) || bytes.size() < 124) return 0;
    uint64_t value = 0;
    // Reads the big-endian field that chd_file fills at byte 40. The cast keeps bytes from 0x80 up
    // from being sign-extended into the value.
    for (int i = 40; i < 48; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool write_raw_image_with_error_codes(const std::string& iso, const std::string& out, int mode) {
    std::string raw;
    if (!write_raw_image(iso, out, mode) || !read_whole_file(out, &raw)) return false;
    // Works on the sectors write_raw_image has just put in out, then replaces that file. Each
    // sector's mode is read from its own header, not from the mode argument.
    for (size_t at = 0; at + kSector <= raw.size(); at += kSector)
        error_codes(reinterpret_cast<unsigned char*>(&raw[at]));
    return write_whole_file(out, raw);
}
