#include "disc/disc_identity.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "host/host.h"

namespace {

constexpr uint32_t kSectorSize = 2048;
constexpr uint32_t kFirstDescriptor = 16;
// PCSX2 looks this far for the primary volume descriptor.
constexpr uint32_t kDescriptorSlots = 256;
// One buffer serves every read: directories, SYSTEM.CNF and the executable,
// which is read in pieces of this size.
constexpr size_t kChunkSize = 1u << 20;
constexpr uint32_t kRecordFixedSize = 33;
constexpr uint8_t kDirectoryFlag = 2;
// PCSX2 takes an executable of more than its 52-byte header and below 256 MiB.
constexpr uint32_t kElfHeaderSize = 52;
constexpr uint32_t kMaxElfSize = 0x0FFFFFFF;
constexpr size_t kBoot2Capacity = 256;

// Host order: only ever XORed bytewise, never read as a number.
uint64_t load64(const unsigned char* p) {
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

// The word XOR runs in eight independent 8-byte lanes over 64-byte stripes,
// which compilers turn into vector XORs; it is bound by how fast the bytes
// arrive, not by the XORs. A read hands over its piece with the last bytes
// still in the core's cache and the first ones already pushed out to the
// shared one, so the piece is taken in blocks from its end backwards: going
// forwards would push out the cached end before it is reached.
constexpr size_t kLanes = 8;
constexpr size_t kStripe = kLanes * sizeof(uint64_t);
constexpr size_t kXorBlock = 64u << 10;

struct Lanes {
    uint64_t word[kLanes];
};

// XORs size bytes (whole stripes) into the lanes, front to back.
void xor_stripes(const unsigned char* p, size_t size, Lanes* lanes) {
    uint64_t a0 = lanes->word[0], a1 = lanes->word[1], a2 = lanes->word[2], a3 = lanes->word[3];
    uint64_t a4 = lanes->word[4], a5 = lanes->word[5], a6 = lanes->word[6], a7 = lanes->word[7];
    for (size_t i = 0; i < size; i += kStripe) {
        a0 ^= load64(p + i);
        a1 ^= load64(p + i + 8);
        a2 ^= load64(p + i + 16);
        a3 ^= load64(p + i + 24);
        a4 ^= load64(p + i + 32);
        a5 ^= load64(p + i + 40);
        a6 ^= load64(p + i + 48);
        a7 ^= load64(p + i + 56);
    }
    *lanes = Lanes{{a0, a1, a2, a3, a4, a5, a6, a7}};
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool same_ignoring_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    if (a_length != b_length) return false;
    for (size_t i = 0; i < a_length; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// A character the per-game file names can carry on every host.
bool fits_file_name(char c) {
    if (c <= ' ' || c > '~') return false;
    return strchr("/\\:*?\"<>|", c) == nullptr;
}

struct Entry {
    uint32_t extent;
    uint32_t length;
    uint8_t flags;
};

struct Scan {
    const DiscReader* reader;
    unsigned char* buffer;
    size_t capacity;  // whole sectors, at most kChunkSize
};

// Looks for name among the records of one sector. Records never cross a
// sector; a length below the fixed part ends the sector's records.
bool find_in_sector(const unsigned char* sector, const char* name, size_t name_length,
                    Entry* found) {
    uint32_t offset = 0;
    while (offset + kRecordFixedSize < kSectorSize) {
        const unsigned char* record = sector + offset;
        const uint32_t record_length = record[0];
        if (record_length < kRecordFixedSize) break;
        offset += record_length;
        const uint32_t id_length = record[32];
        if (kRecordFixedSize + id_length > record_length ||
            kRecordFixedSize + id_length + (offset - record_length) > kSectorSize)
            continue;
        const char* id = reinterpret_cast<const char*>(record + kRecordFixedSize);
        if (id_length == 1 && (id[0] == '\0' || id[0] == '\1')) continue;  // "." and ".."
        // The version (";1") is ignored, as the console's BIOS ignores it.
        size_t length = 0;
        while (length < id_length && id[length] != ';' && id[length] != '\0') ++length;
        if (length == 0 || !same_ignoring_case(id, length, name, name_length)) continue;
        *found = Entry{read_le32(record + 2), read_le32(record + 10), record[25]};
        return true;
    }
    return false;
}

// Looks for name in a directory, read in one piece; only sectors read whole
// count. A directory longer than the buffer is searched in its first part.
bool find_in_directory(const Scan& scan, const Entry& directory, const char* name,
                       size_t name_length, Entry* found) {
    if (directory.length == 0) return false;
    uint64_t bytes = (uint64_t(directory.length) + kSectorSize - 1) / kSectorSize * kSectorSize;
    if (bytes > scan.capacity) bytes = scan.capacity;
    size_t got = 0;
    disc_reader_read(*scan.reader, uint64_t(directory.extent) * kSectorSize, scan.buffer,
                     static_cast<size_t>(bytes), &got);
    for (size_t sector = 0; (sector + 1) * kSectorSize <= got; ++sector)
        if (find_in_sector(scan.buffer + sector * kSectorSize, name, name_length, found))
            return true;
    return false;
}

// Walks a path of '/' or '\' separated names down from directory, as PCSX2
// resolves BOOT2: each name but the last must be a folder.
bool locate(const Scan& scan, Entry directory, const char* path, size_t length, Entry* found) {
    size_t pos = 0;
    for (;;) {
        while (pos < length && is_separator(path[pos])) ++pos;
        const size_t start = pos;
        while (pos < length && !is_separator(path[pos])) ++pos;
        if (pos == start) return false;
        Entry entry;
        if (!find_in_directory(scan, directory, path + start, pos - start, &entry)) return false;
        if (pos == length) {
            *found = entry;
            return true;
        }
        if ((entry.flags & kDirectoryFlag) == 0) return false;
        directory = entry;
    }
}

// The root directory's record from the first primary volume descriptor.
bool find_root(const Scan& scan, Entry* root) {
    for (uint32_t slot = 0; slot < kDescriptorSlots; ++slot) {
        size_t got = 0;
        if (!disc_reader_read(*scan.reader, uint64_t(kFirstDescriptor + slot) * kSectorSize,
                              scan.buffer, kSectorSize, &got))
            return false;
        if (memcmp(scan.buffer + 1, "CD001", 5) != 0 || scan.buffer[0] != 1) continue;
        const unsigned char* record = scan.buffer + 156;
        *root = Entry{read_le32(record + 2), read_le32(record + 10), record[25]};
        return true;
    }
    return false;
}

// The bytes of a file that lies whole inside the image, into the buffer.
bool read_small_file(const Scan& scan, const Entry& file, size_t* size) {
    if ((file.flags & kDirectoryFlag) != 0 || file.length > scan.capacity) return false;
    const uint64_t offset = uint64_t(file.extent) * kSectorSize;
    if (offset + file.length > scan.reader->size) return false;
    size_t got = 0;
    if (!disc_reader_read(*scan.reader, offset, scan.buffer, file.length, &got)) return false;
    *size = got;
    return true;
}

struct Span {
    const char* text;
    size_t length;
};

Span strip(const char* text, size_t length) {
    while (length > 0 && is_blank(text[0])) {
        ++text;
        --length;
    }
    while (length > 0 && is_blank(text[length - 1])) --length;
    return Span{text, length};
}

// The value of the boot line PCSX2 acts on: lines split at LF and stripped,
// empty ones dropped; the last BOOT2 (or BOOT, a PlayStation disc) wins; keys
// match exactly; an empty value counts except on the last line.
bool boot_value(const char* text, size_t size, char* value, size_t cap) {
    size_t last_line = size;
    for (size_t pos = 0; pos < size;) {
        const char* end = static_cast<const char*>(memchr(text + pos, '\n', size - pos));
        const size_t line_end = end ? static_cast<size_t>(end - text) : size;
        if (strip(text + pos, line_end - pos).length > 0) last_line = pos;
        pos = line_end + 1;
    }
    bool found = false;
    bool usable = false;
    for (size_t pos = 0; pos < size;) {
        const char* end = static_cast<const char*>(memchr(text + pos, '\n', size - pos));
        const size_t line_end = end ? static_cast<size_t>(end - text) : size;
        const Span line = strip(text + pos, line_end - pos);
        const bool is_last = pos == last_line;
        pos = line_end + 1;
        const char* equals =
            line.length ? static_cast<const char*>(memchr(line.text, '=', line.length)) : nullptr;
        if (!equals) continue;
        const size_t key_length = static_cast<size_t>(equals - line.text);
        const Span key = strip(line.text, key_length);
        const Span val = strip(equals + 1, line.length - key_length - 1);
        if (val.length == 0 && is_last) continue;
        const bool boot = (key.length == 5 && memcmp(key.text, "BOOT2", 5) == 0) ||
                          (key.length == 4 && memcmp(key.text, "BOOT", 4) == 0);
        if (!boot) continue;
        found = true;
        // A value that does not fit or holds a NUL names nothing we can follow.
        usable = val.length < cap && memchr(val.text, '\0', val.length) == nullptr;
        if (usable) {
            memcpy(value, val.text, val.length);
            value[val.length] = '\0';
        }
    }
    return found && usable;
}

// The executable's path inside the image, as PCSX2 takes it from BOOT2: only
// "cdrom0:" and "cdrom:" devices, leading separators and the version dropped.
bool executable_path(const char* boot2, Span* path) {
    size_t start;
    if (strncmp(boot2, "cdrom0:", 7) == 0)
        start = 7;
    else if (strncmp(boot2, "cdrom:", 6) == 0)
        start = 6;
    else
        return false;
    while (is_separator(boot2[start])) ++start;
    const char* version = strchr(boot2 + start, ';');
    const size_t length = version ? static_cast<size_t>(version - boot2) - start : strlen(boot2 + start);
    *path = Span{boot2 + start, length};
    return length > 0;
}

bool executable_crc(const Scan& scan, const Entry& file, uint32_t* crc) {
    if ((file.flags & kDirectoryFlag) != 0) return false;
    if (file.length <= kElfHeaderSize || file.length > kMaxElfSize) return false;
    const uint64_t offset = uint64_t(file.extent) * kSectorSize;
    if (offset + file.length > scan.reader->size) return false;
    uint32_t value = 0;
    for (uint64_t done = 0; done < file.length;) {
        const size_t count = static_cast<size_t>(
            file.length - done < scan.capacity ? file.length - done : scan.capacity);
        size_t got = 0;
        if (!disc_reader_read(*scan.reader, offset + done, scan.buffer, count, &got)) return false;
        // Pieces of whole sectors hold whole words, so they XOR together.
        value ^= boot_executable_crc(scan.buffer, count);
        done += count;
    }
    *crc = value;
    return true;
}

struct Kept {
    bool filled;
    char path[2 * kIsoPathCapacity];
    HostFileStamp stamp;
    DiscIdentity identity;
};
Kept g_kept;

}  // namespace

uint32_t boot_executable_crc(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The stripes that fill no whole block, then the blocks from the last to
    // the first; then the 8-byte words after the stripes, and the last whole
    // 4-byte word.
    const size_t striped = size / kStripe * kStripe;
    const size_t blocked = striped / kXorBlock * kXorBlock;
    Lanes lanes = {};
    xor_stripes(bytes + blocked, striped - blocked, &lanes);
    for (size_t block = blocked; block > 0; block -= kXorBlock)
        xor_stripes(bytes + block - kXorBlock, kXorBlock, &lanes);
    uint64_t folded = 0;
    for (uint64_t lane : lanes.word) folded ^= lane;
    size_t i = striped;
    for (; i + 8 <= size; i += 8) folded ^= load64(bytes + i);
    // Byte k of the folded value is the XOR of every byte at an offset of k
    // modulo 8, in any host byte order, so its halves read as little-endian
    // words are the XOR of the even and of the odd words.
    unsigned char halves[8];
    memcpy(halves, &folded, sizeof halves);
    uint32_t crc = read_le32(halves) ^ read_le32(halves + 4);
    if (i + 4 <= size) crc ^= read_le32(bytes + i);
    return crc;
}

bool serial_from_boot2(const char* boot2, char* serial, size_t cap) {
    if (!serial || cap == 0) return false;
    serial[0] = '\0';
    if (!boot2) return false;
    const char* name = strrchr(boot2, '\\');
    if (!name) name = strrchr(boot2, ':');
    name = name ? name + 1 : boot2;
    const char* version = strrchr(name, ';');
    const size_t length = version ? static_cast<size_t>(version - name) : strlen(name);
    if (length < 11 || (name[4] != '_' && name[4] != '-') || name[8] != '.') return false;
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '.') continue;
        if (!fits_file_name(c) || out + 1 >= cap) {
            serial[0] = '\0';
            return false;
        }
        serial[out++] = c == '_' ? '-' : upper(c);
    }
    serial[out] = '\0';
    return true;
}

bool read_disc_identity(const DiscReader& reader, DiscIdentity* identity) {
    if (!identity) return false;
    memset(identity, 0, sizeof *identity);
    // A small image needs no more than its own size.
    size_t capacity = kChunkSize;
    if (reader.size < capacity) capacity = static_cast<size_t>(reader.size) / kSectorSize * kSectorSize;
    if (capacity < kSectorSize) capacity = kSectorSize;
    Scan scan{&reader, static_cast<unsigned char*>(malloc(capacity)), capacity};
    if (!scan.buffer) return false;

    Entry root;
    Entry system_cnf;
    Entry executable;
    size_t cnf_size = 0;
    char boot2[kBoot2Capacity];
    Span path;
    uint32_t crc = 0;
    if (find_root(scan, &root) && locate(scan, root, "SYSTEM.CNF", 10, &system_cnf) &&
        read_small_file(scan, system_cnf, &cnf_size) &&
        boot_value(reinterpret_cast<const char*>(scan.buffer), cnf_size, boot2, sizeof boot2)) {
        serial_from_boot2(boot2, identity->serial, sizeof identity->serial);
        if (executable_path(boot2, &path) && locate(scan, root, path.text, path.length, &executable) &&
            executable_crc(scan, executable, &crc)) {
            identity->crc = crc;
            identity->known = 1;
        }
    }
    free(scan.buffer);
    return identity->known == 1;
}

bool compute_disc_identity(const char* path, DiscIdentity* identity) {
    if (!identity) return false;
    memset(identity, 0, sizeof *identity);
    DiscReader reader;
    if (!open_disc_reader(path, &reader)) return false;
    const bool known = read_disc_identity(reader, identity);
    close_disc_reader(&reader);
    return known;
}

bool kept_disc_identity(const char* path, DiscIdentity* identity) {
    if (!identity) return false;
    memset(identity, 0, sizeof *identity);
    if (!path || path[0] == '\0') return false;
    // The file that holds the sectors decides: for a cue sheet, its track's
    // file, which a new rip replaces while the sheet stays as it was.
    char data[sizeof g_kept.path];
    char full[sizeof g_kept.path];
    HostFileStamp stamp;
    if (!emulator_image_path(path, data, sizeof data) || !host_full_path(data, full, sizeof full) ||
        !host_file_stamp(data, &stamp))
        return compute_disc_identity(path, identity);
    if (g_kept.filled && strcmp(g_kept.path, full) == 0 && g_kept.stamp.size == stamp.size &&
        g_kept.stamp.modified == stamp.modified) {
        *identity = g_kept.identity;
        return identity->known == 1;
    }
    compute_disc_identity(path, identity);
    g_kept.filled = true;
    copy_text(g_kept.path, sizeof g_kept.path, full);
    g_kept.stamp = stamp;
    g_kept.identity = *identity;
    return identity->known == 1;
}
