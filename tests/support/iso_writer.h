#pragma once
// Writes small ISO 9660 images for tests: well-formed ones that look like the
// game's disc or like any other volume, and ones broken in the exact ways the
// disc validator has to survive.
//
// Layout the writer picks unless told otherwise: system area (blocks 0-15),
// primary volume descriptor (16), terminator (17), path tables (18, 19), root
// directory (20, as many blocks as it needs), then each entry's content from
// the next block on. Files are written sparsely: a large file_size costs no
// disk space beyond the structures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/records.h"

constexpr uint32_t kIsoBlockSize = 2048;

// One entry of the root directory.
struct IsoEntry {
    std::string name;     // identifier bytes exactly as recorded, e.g. "SYSTEM.CNF;1"
    std::string content;  // written after the root directory when place is true
    bool place = true;    // false: record extent and length as given, write no data
    uint32_t extent = 0;  // filled in by write_iso for placed entries
    uint32_t length = 0;  // likewise (the content's size)
    uint8_t flags = 0;    // 2 marks a directory
};

// Raw bytes written last, over everything else, at any byte offset.
struct IsoBlob {
    uint64_t offset = 0;
    std::string bytes;
};

struct IsoImage {
    uint8_t descriptor_type = 1;
    std::string standard_id = "CD001";  // bytes 1-5 of the descriptor, cut or padded to 5
    std::string system_id = "PLAYSTATION";
    std::string volume_id = "ZELTOR";
    bool terminator = true;
    bool path_tables = true;

    // Root directory data: "." and ".." (when dot_entries), one record per
    // entry (a record that would cross a block boundary starts the next block,
    // the gap left zero, as real mastering tools do), then extra_records
    // verbatim. With dot_entries false, no entries and extra_records set, the
    // root is exactly the crafted bytes.
    bool dot_entries = true;
    std::vector<IsoEntry> entries;
    std::string extra_records;

    uint32_t root_extent = 0;    // 0: the first block after the descriptors and path tables
    uint32_t root_blocks = 0;    // blocks reserved for the root; 0: as many as it needs
    int64_t root_length = -1;    // data length recorded in the descriptor; -1: root_blocks * 2048
    int64_t volume_blocks = -1;  // volume space size; -1: the file size in blocks, rounded up
    uint64_t file_size = 0;      // 0: up to the end of the last data; else exactly this size
    std::vector<IsoBlob> blobs;
};

// Writes the image to path, replacing any file there. Fills in extent and
// length of every placed entry. False when the file cannot be written.
bool write_iso(const std::string& path, IsoImage& image);

// One well-formed directory record (padded to an even length).
std::string iso_directory_record(const std::string& name, uint32_t extent, uint32_t length,
                                 uint8_t flags = 0);

// A 52-byte little-endian MIPS ELF32 executable header with the given entry point.
std::string elf_header(uint32_t entry_point);

// XOR of the little-endian 32-bit words of bytes, 1 to 3 trailing bytes left
// out: the value PCSX2 names a boot executable by. Word by word, plainly, as a
// reference for the program's own.
uint32_t word_xor(const std::string& bytes);

// A boot executable of size bytes (at least 52): the ELF header with the given
// entry point, then filler, whose last whole word is chosen so that word_xor
// of the whole is crc.
std::string boot_executable(uint32_t entry_point, size_t size, uint32_t crc);

// ---- Ready-made images for other suites --------------------------------------

// What make_game_iso puts on its disc.
constexpr const char* kGameIsoVolumeId = "ZELTOR";
constexpr const char* kGameIsoSystemCnf =
    "BOOT2 = cdrom0:\\SLES_804.17;1\r\nVER = 1.00\r\nVMODE = PAL\r\n";
constexpr uint32_t kGameIsoBootEntry = 0x00100008;
constexpr uint32_t kGameIsoBootSize = 4096;
constexpr uint32_t kGameIsoBootCrc = kGameBootCrc;
constexpr uint32_t kGameIsoWadSize = 5000;

// A small valid image of the supported game: SYSTEM.CNF;1 (kGameIsoSystemCnf),
// the boot executable SLES_804.17;1 (ELF header, entry kGameIsoBootEntry,
// kGameIsoBootSize bytes, word XOR kGameIsoBootCrc, so PCSX2 would take it
// for the game's own executable) and GAME.WAD;1 (kGameIsoWadSize bytes), volume
// identifier kGameIsoVolumeId. The validator reads it as serial SLES-80417,
// title "Zeltor: Vornhal". A non-zero file_size pads the image (sparsely) to
// exactly that many bytes. Another boot_crc makes the image of another release
// of the game: the same in every byte but the executable's last word.
bool make_game_iso(const std::string& path, uint64_t file_size = 0,
                   uint32_t boot_crc = kGameIsoBootCrc);

// A small valid ISO 9660 volume that is no PlayStation 2 disc: one text file,
// no SYSTEM.CNF, no boot executable. volume_id may be "" (or null).
bool make_plain_iso(const std::string& path, const char* volume_id);
