#include "disc/disc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "disc/disc_reader.h"

namespace {

constexpr uint64_t kBlockSize = 2048;
constexpr uint64_t kMinImageSize = 0x9000;  // eighteen blocks: system area, descriptor, one more
constexpr uint64_t kDescriptorOffset = 16 * 2048;
constexpr uint32_t kMaxRootRead = 0x100000;
constexpr uint32_t kSystemCnfCapacity = 4096;
constexpr size_t kElfHeaderSize = 52;
// A directory record up to and including its identifier length byte.
constexpr uint32_t kRecordFixedSize = 33;

bool fail(DiscInfo* info, DiscReader* reader, const char* status) {
    copy_text(info->status, sizeof info->status, status);
    close_disc_reader(reader);
    return false;
}

// Copies a blank-padded identifier field and trims it.
void copy_identifier(char* dst, size_t cap, const unsigned char* field, size_t width) {
    copy_text_n(dst, cap, reinterpret_cast<const char*>(field), width);
    trim_text(dst);
}

bool contains_boot_prefix(const char* upper_name) {
    static const char* const kPrefixes[] = {"SLES_", "SLUS_", "SCES_", "SCUS_", "SLPS_"};
    for (const char* prefix : kPrefixes)
        if (text_contains(upper_name, prefix)) return true;
    return false;
}

struct DirectoryEntry {
    bool found;
    uint32_t extent;
    uint32_t length;
};

struct RootFindings {
    DirectoryEntry system_cnf;
    DirectoryEntry boot;
    char boot_name[64];
};

// Walks the root directory's records. Only the root: the files that matter sit
// there on every PlayStation 2 disc.
void walk_root(const unsigned char* data, uint32_t size, DiscInfo* info, RootFindings* found) {
    uint32_t pos = 0;
    while (pos < size) {
        uint32_t length = data[pos];
        if (length == 0) {
            // Zero fill at the end of each logical block.
            ++pos;
            continue;
        }
        if (pos + length > size) break;
        // A record whose fixed part runs past the data is as broken as one
        // whose length does: stop rather than read its name length from beyond.
        if (pos + kRecordFixedSize > size) break;
        uint32_t name_length = data[pos + 32];
        if (name_length == 0 || name_length >= 64 || pos + kRecordFixedSize + name_length > size) {
            pos += length;
            continue;
        }
        const char* name = reinterpret_cast<const char*>(data + pos + kRecordFixedSize);
        uint32_t extent = read_le32(data + pos + 2);
        uint32_t data_length = read_le32(data + pos + 10);

        // Compared in upper case, so system.cnf on a lower-case mastering is found.
        char upper[64];
        for (uint32_t i = 0; i < name_length; ++i) {
            char c = name[i];
            upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        upper[name_length] = '\0';

        if (text_contains(upper, "SYSTEM.CNF")) {
            found->system_cnf = {true, extent, data_length};
        } else if (contains_boot_prefix(upper)) {
            found->boot = {true, extent, data_length};
            copy_text_n(found->boot_name, sizeof found->boot_name, name, name_length);
        } else if (text_contains(upper, "GAME.DIR")) {
            info->has_game_dir = 1;
        } else if (text_contains(upper, "GAME.WAD")) {
            info->has_game_wad = 1;
            info->game_wad_size = data_length;
        }
        pos += length;
    }
}

void parse_system_cnf_line(const char* line, size_t length, DiscInfo* info) {
    const char* equals = static_cast<const char*>(memchr(line, '=', length));
    if (!equals) return;
    size_t key_length = static_cast<size_t>(equals - line);
    size_t value_length = length - key_length - 1;
    // A key of 1 to 63 characters and a value of at least one; longer values are cut.
    if (key_length == 0 || key_length > 63 || value_length == 0) return;
    char key[64];
    char value[128];
    copy_text_n(key, sizeof key, line, key_length);
    copy_text_n(value, sizeof value, equals + 1, value_length);
    trim_text(key);
    trim_text(value);
    if (text_equals_ignore_case(key, "BOOT2"))
        copy_text(info->boot2, sizeof info->boot2, value);
    else if (text_equals_ignore_case(key, "VER"))
        copy_text(info->version, sizeof info->version, value);
    else if (text_equals_ignore_case(key, "VMODE"))
        copy_text(info->video_mode, sizeof info->video_mode, value);
}

void read_system_cnf(const DiscReader& reader, const DirectoryEntry& entry, DiscInfo* info) {
    if (!entry.found || entry.extent == 0 || entry.length == 0 ||
        entry.length >= kSystemCnfCapacity)
        return;
    char text[kSystemCnfCapacity];
    size_t got = 0;
    disc_reader_read(reader, uint64_t(entry.extent) * kBlockSize, text, entry.length, &got);
    text[got] = '\0';
    // Lines break at CR and LF; a run of them is one break, empty lines vanish.
    // A NUL in the file ends the text, as it would for any C string reader.
    size_t end = strlen(text);
    size_t pos = 0;
    while (pos < end) {
        while (pos < end && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        size_t start = pos;
        while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
        if (pos > start) parse_system_cnf_line(text + start, pos - start, info);
    }
}

void read_boot_header(const DiscReader& reader, const DirectoryEntry& entry, DiscInfo* info) {
    if (!entry.found || entry.extent == 0) return;
    unsigned char header[kElfHeaderSize];
    size_t got = 0;
    if (!disc_reader_read(reader, uint64_t(entry.extent) * kBlockSize, header, sizeof header, &got))
        return;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return;
    info->boot_size = entry.length;
    info->boot_entry = read_le32(header + 24);
}

// The product code from BOOT2 (or the boot executable's name): the file name
// after the device and folder, without its version, SLES_804.17 becoming SLES-80417.
void derive_serial(const char* boot2, const char* boot_name, DiscInfo* info) {
    const char* source = boot2[0] != '\0' ? boot2 : boot_name;
    const char* file = strrchr(source, '\\');
    if (!file) file = strrchr(source, '/');
    file = file ? file + 1 : source;
    char name[64];
    copy_text(name, sizeof name, file);
    char* version = strchr(name, ';');
    if (version) *version = '\0';
    if (strlen(name) >= 11 && name[4] == '_') {
        format_text(info->serial, sizeof info->serial, "%.4s-%c%c%c%c%c", name, name[5], name[6],
                    name[7], name[9], name[10]);
    } else {
        copy_text(info->serial, sizeof info->serial, name);
    }
}

void derive_title_and_region(const char* path, DiscInfo* info) {
    bool supported_game = text_contains(info->serial, "80417") ||
                          text_contains(info->serial, "804.17") ||
                          text_contains(info->serial, "30926") || text_contains(path, "Zeltor");
    if (supported_game) {
        copy_text(info->title, sizeof info->title, "Zeltor: Vornhal");
        copy_text(info->region, sizeof info->region, "Europa / España (PAL - En, Fr, De, Es, It)");
        return;
    }
    copy_text(info->title, sizeof info->title,
              info->volume_id[0] ? info->volume_id : "PlayStation 2 Title");
    copy_text(info->region, sizeof info->region,
              info->video_mode[0] ? info->video_mode : "Región Desconocida");
}

}  // namespace

void trim_text(char* text) {
    if (!text) return;
    size_t length = strlen(text);
    while (length > 0) {
        char c = text[length - 1];
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '"' && c != ';') break;
        text[--length] = '\0';
    }
    size_t start = 0;
    while (start < length && (text[start] == '\t' || text[start] == ' ' || text[start] == '"'))
        ++start;
    if (start > 0) memmove(text, text + start, length - start + 1);
}

bool validate_disc_image(const char* path, DiscInfo* info) {
    if (!path || path[0] == '\0' || !info) return false;
    memset(info, 0, sizeof *info);

    DiscReader reader;
    if (!open_disc_reader(path, &reader)) return fail(info, nullptr, "No se pudo abrir el archivo ISO.");

    // What the player is shown is the file PCSX2 gets; what must be large
    // enough is the disc inside it.
    info->image_size = reader.file_size;
    if (reader.size < kMinImageSize)
        return fail(info, &reader, "Archivo demasiado pequeño para ser una ISO de PS2.");

    unsigned char descriptor[2048];
    size_t got = 0;
    if (!disc_reader_read(reader, kDescriptorOffset, descriptor, sizeof descriptor, &got))
        return fail(info, &reader, "Error al leer descriptor de volumen ISO 9660.");
    if (descriptor[0] != 1 || memcmp(descriptor + 1, "CD001", 5) != 0)
        return fail(info, &reader, "La imagen no contiene descriptor ISO 9660 estándar.");

    copy_identifier(info->system_id, sizeof info->system_id, descriptor + 8, 32);
    copy_identifier(info->volume_id, sizeof info->volume_id, descriptor + 40, 32);
    info->volume_blocks = read_le32(descriptor + 80);

    uint32_t root_extent = read_le32(descriptor + 158);
    uint32_t root_length = read_le32(descriptor + 166);
    uint32_t read_length = (root_length >= 1 && root_length <= kMaxRootRead) ? root_length : 2048;

    unsigned char* root = static_cast<unsigned char*>(malloc(read_length));
    if (!root) return fail(info, &reader, "Fallo de memoria al examinar el directorio raíz.");
    if (!disc_reader_read(reader, uint64_t(root_extent) * kBlockSize, root, read_length, &got)) {
        free(root);
        return fail(info, &reader, "Error al leer directorio raíz de la ISO.");
    }
    RootFindings found;
    memset(&found, 0, sizeof found);
    walk_root(root, read_length, info, &found);
    free(root);

    read_system_cnf(reader, found.system_cnf, info);
    read_boot_header(reader, found.boot, info);
    close_disc_reader(&reader);

    derive_serial(info->boot2, found.boot_name, info);
    derive_title_and_region(path, info);

    info->valid = 1;
    format_text(info->status, sizeof info->status,
                "Disco PS2 verificado con éxito: %s (%s) [%.2f GB]", info->title, info->serial,
                static_cast<double>(info->image_size) / 1073741824.0);
    return true;
}
