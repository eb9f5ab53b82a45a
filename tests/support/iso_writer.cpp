/*
 * Builds an ISO 9660 image from an IsoImage description and writes it to disk. write_iso first
 * assigns block numbers, then builds each structure as a string and queues it as a chunk with its
 * byte offset, and write_chunks puts the chunks into a file already stretched to its final size.
 * Where chunks overlap the later one wins, so the queue order matters: entry contents, root
 * directory, descriptors, path tables, blobs. Further helpers make a boot executable with a chosen
 * word XOR, and two functions fill in an IsoImage for ready-made discs.
 */
#include "tests/support/iso_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr uint64_t kDescriptorOffset = 16ull * kIsoBlockSize;

// The put_ helpers overwrite bytes in place and check no bounds, so the buffer must already reach
// past the last byte written.
void put_le16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put_be16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

void put_le32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 0x00100008 becomes 00 10 00 08 here and 08 00 10 00 in put_le32.
void put_be32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

// ISO 9660 stores most numbers twice: little-endian, then big-endian.
void put_both16(std::string& b, size_t at, uint16_t v) {
    put_le16(b, at, v);
    put_be16(b, at + 2, v);
}

// Takes 8 bytes, 4 for each order; put_both16 takes 4, so 2048 becomes 00 08 08 00.
void put_both32(std::string& b, size_t at, uint32_t v) {
    put_le32(b, at, v);
    put_be32(b, at + 4, v);
}

// A-characters padded with blanks, cut to the field.
void put_padded(std::string& b, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? text[i] : ' ';
}

// 17-byte descriptor date: digits "not specified" plus a zero offset.
void put_unspecified_date(std::string& b, size_t at) {
    for (size_t i = 0; i < 16; ++i) b[at + i] = '0';
    b[at + 16] = 0;
}

// Rounds up: 0 bytes need 0 blocks, 2048 need 1 and 2049 need 2.
uint32_t blocks_for(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + kIsoBlockSize - 1) / kIsoBlockSize);
}

// The root's extent and length come in as parameters and are recorded unchecked, so a test can
// make the descriptor disagree with the directory actually written.
std::string primary_descriptor(const IsoImage& image, uint32_t volume_blocks, uint32_t root_extent,
                               uint32_t root_length, uint32_t path_table_block) {
    std::string d(kIsoBlockSize, '\0');
    d[0] = static_cast<char>(image.descriptor_type);
    for (size_t i = 0; i < 5; ++i)
        d[1 + i] = i < image.standard_id.size() ? image.standard_id[i] : ' ';
    d[6] = 1;  // descriptor version
    put_padded(d, 8, 32, image.system_id);
    put_padded(d, 40, 32, image.volume_id);
    put_both32(d, 80, volume_blocks);
    put_both16(d, 120, 1);  // volume set size
    put_both16(d, 124, 1);  // volume sequence number
    put_both16(d, 128, static_cast<uint16_t>(kIsoBlockSize));
    // Block 0 stands for no path tables, and their size and locations then stay zero. Otherwise
    // the little-endian table comes first and the big-endian one in the next block.
    if (path_table_block != 0) {
        put_both32(d, 132, 10);  // one root entry: 8 bytes + 1-byte name + pad
        put_le32(d, 140, path_table_block);
        put_be32(d, 148, path_table_block + 1);
    }
    // The one-byte name makes this record 34 bytes, which exactly fills offsets 156 to 189, so the
    // descriptor keeps its size and the fields from 190 on do not move.
    std::string root = iso_directory_record(std::string(1, '\0'), root_extent, root_length, 2);
    d.replace(156, root.size(), root);
    put_padded(d, 190, 128, "");  // volume set
    put_padded(d, 318, 128, "");  // publisher
    put_padded(d, 446, 128, "");  // data preparer
    put_padded(d, 574, 128, "");  // application
    put_padded(d, 702, 37, "");   // copyright file
    put_padded(d, 739, 37, "");   // abstract file
    put_padded(d, 776, 37, "");   // bibliographic file
    // Four dates, at 813, 830, 847 and 864.
    for (size_t at = 813; at <= 864; at += 17) put_unspecified_date(d, at);
    d[881] = 1;  // file structure version
    return d;
}

std::string terminator_descriptor() {
    std::string d(kIsoBlockSize, '\0');
    d[0] = static_cast<char>(255);
    d.replace(1, 5, "CD001");
    d[6] = 1;
    return d;
}

// Path table with the root as its only directory.
std::string path_table(uint32_t root_extent, bool big_endian) {
    // The entry takes 10 bytes, the size the descriptor records; the zero fill supplies the root's
    // one-byte name and the pad. The root is its own parent, hence directory number 1 at offset 6.
    std::string t(kIsoBlockSize, '\0');
    t[0] = 1;  // identifier length
    if (big_endian) {
        put_be32(t, 2, root_extent);
        put_be16(t, 6, 1);
    } else {
        put_le32(t, 2, root_extent);
        put_le16(t, 6, 1);
    }
    return t;
}

struct Chunk {
    uint64_t offset;
    std::string bytes;
};

// Chunks are written in list order. One that starts at or past size is skipped and one that
// crosses it is cut, so a small file_size gives a truncated image and the file never grows beyond
// size.
bool write_chunks(const std::string& path, uint64_t size, const std::vector<Chunk>& chunks) {
    {
        // Truncating first drops old content, so whatever no chunk covers reads as zeros. The
        // inner scope closes the stream before the file is resized.
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
        if (!create) return false;
    }
    std::error_code error;
    // resize_file extends without writing, so even a 4 GiB image stays small on disk.
    std::filesystem::resize_file(path, size, error);
    if (error) return false;
    // Opening with in as well as out keeps the file's length; out alone would truncate it to
    // nothing again.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) return false;
    for (const Chunk& chunk : chunks) {
        if (chunk.offset >= size || chunk.bytes.empty()) continue;
        uint64_t count = std::min<uint64_t>(chunk.bytes.size(), size - chunk.offset);
        out.seekp(static_cast<std::streamoff>(chunk.offset));
        out.write(chunk.bytes.data(), static_cast<std::streamsize>(count));
        if (!out) return false;
    }
    // Closing flushes what is still buffered, so a write that fails only now is still reported.
    out.close();
    return !out.fail();
}

}  // namespace

std::string iso_directory_record(const std::string& name, uint32_t extent, uint32_t length,
                                 uint8_t flags) {
    // 33 fixed bytes plus the name, rounded up to even: "SYSTEM.CNF;1" has 12 characters, giving
    // 45 and then 46. The length is recorded in one byte, which holds names of up to 221 bytes.
    size_t size = 33 + name.size();
    if (size % 2 != 0) ++size;
    // The zero fill also supplies the pad byte and the time of day. The year below counts from
    // 1900, so 126 is 2026.
    std::string r(size, '\0');
    r[0] = static_cast<char>(size & 0xFF);
    put_both32(r, 2, extent);
    put_both32(r, 10, length);
    // Recording date: 2026-01-01 00:00:00 UTC.
    r[18] = 126;
    r[19] = 1;
    r[20] = 1;
    r[25] = static_cast<char>(flags);
    put_both16(r, 28, 1);
    r[32] = static_cast<char>(name.size() & 0xFF);
    r.replace(33, name.size(), name);
    return r;
}

std::string elf_header(uint32_t entry_point) {
    std::string h(52, '\0');
    h[0] = 0x7F;
    h[1] = 'E';
    h[2] = 'L';
    h[3] = 'F';
    h[4] = 1;            // 32-bit
    h[5] = 1;            // little-endian
    h[6] = 1;            // ELF version
    put_le16(h, 16, 2);  // executable
    put_le16(h, 18, 8);  // MIPS
    put_le32(h, 20, 1);
    put_le32(h, 24, entry_point);
    put_le32(h, 28, 52);  // program headers right after this header
    // Sizes of this header and of one program header, the number of program headers, then the size
    // of a section header; the section count stays zero.
    put_le16(h, 40, 52);
    put_le16(h, 42, 32);
    put_le16(h, 44, 1);
    put_le16(h, 46, 40);
    return h;
}

uint32_t word_xor(const std::string& bytes) {
    uint32_t value = 0;
    // The condition is written as i + 4 <= size because size - 4 would wrap around for inputs
    // shorter than 4 bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // higher bits.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        value ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return value;
}

std::string boot_executable(uint32_t entry_point, size_t size, uint32_t crc) {
    std::string boot = elf_header(entry_point);
    boot.resize(std::max<size_t>(size, 52), '\0');
    // Filler that is not all zero, so a reader that skips or repeats a piece
    // of the file gets another value.
    for (size_t i = 52; i < boot.size(); ++i) boot[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    // Offset of the last whole word: 4092 for 4096 bytes, and also for 4098, whose last two bytes
    // stay filler and do not count in word_xor.
    const size_t last_word = (boot.size() / 4 - 1) * 4;
    // With this word zero, word_xor gives the XOR x of all the others. Storing x ^ crc then makes
    // the whole come to x ^ x ^ crc = crc. Without the zeroing, the filler in this word would
    // spoil the result.
    put_le32(boot, last_word, 0);
    put_le32(boot, last_word, word_xor(boot) ^ crc);
    return boot;
}

// For the image of make_game_iso the root records take 204 bytes, so the root is block 20 alone.
// GAME.WAD;1 (5000 bytes) gets blocks 21 to 23, the executable 24 and 25, and SYSTEM.CNF;1 block
// 26. Without a file_size the file ends after 27 blocks, at 55296 bytes.
bool write_iso(const std::string& path, IsoImage& image) {
    // Block 16 holds the primary descriptor. Numbers are handed out from 17, so 0 can mean "not
    // present" for the two optional structures, and leaving one out moves the later ones forward.
    uint32_t next_block = 17;
    uint32_t terminator_block = 0;
    uint32_t path_table_block = 0;
    if (image.terminator) terminator_block = next_block++;
    if (image.path_tables) {
        path_table_block = next_block;
        next_block += 2;
    }
    uint32_t root_extent = image.root_extent != 0 ? image.root_extent : next_block;

    // The root's records; placed entries get their extents afterwards, so
    // first lay the records out with placeholders to learn the root's size.
    auto build_root = [&image](uint32_t self_extent, uint32_t self_length) {
        std::string root;
        auto append = [&root](const std::string& record) {
            size_t in_block = root.size() % kIsoBlockSize;
            // A record that ends exactly on the boundary stays. At 2020 bytes into a block, a
            // 44-byte record would reach 2064, so 28 zeros go in first.
            if (in_block + record.size() > kIsoBlockSize)
                root.append(kIsoBlockSize - in_block, '\0');
            root += record;
        };
        if (image.dot_entries) {
            // The names are the single bytes 0 and 1, for the directory itself and its parent. The
            // root has no parent above it, so both point to the root.
            append(iso_directory_record(std::string(1, '\0'), self_extent, self_length, 2));
            append(iso_directory_record(std::string(1, '\1'), self_extent, self_length, 2));
        }
        for (const IsoEntry& entry : image.entries)
            append(iso_directory_record(entry.name, entry.extent, entry.length, entry.flags));
        root += image.extra_records;
        return root;
    };

    uint32_t root_blocks = image.root_blocks;
    // A record's size depends only on its name, so this trial run with zero extents has the same
    // size as the final one. An empty root still gets one block.
    if (root_blocks == 0) root_blocks = std::max<uint32_t>(1, blocks_for(build_root(0, 0).size()));
    uint32_t root_length = image.root_length >= 0 ? static_cast<uint32_t>(image.root_length)
                                                  : root_blocks * kIsoBlockSize;

    uint32_t data_block = root_extent + root_blocks;
    std::vector<Chunk> chunks;
    // Must run before the final build_root call, which copies these extents and lengths into the
    // records. Empty content takes no blocks, so the next placed entry gets the same extent.
    for (IsoEntry& entry : image.entries) {
        if (!entry.place) continue;
        entry.extent = data_block;
        entry.length = static_cast<uint32_t>(entry.content.size());
        chunks.push_back({uint64_t(data_block) * kIsoBlockSize, entry.content});
        data_block += blocks_for(entry.content.size());
    }
    // The dot records carry the reserved size, even when image.root_length makes the descriptor
    // say something else.
    std::string root = build_root(root_extent, root_blocks * kIsoBlockSize);
    // Pads the root to its reserved blocks but never cuts it. Records that outgrow a small
    // root_blocks run on into the blocks after it, over any entry content there.
    root.resize(std::max<size_t>(root.size(), size_t(root_blocks) * kIsoBlockSize), '\0');
    chunks.push_back({uint64_t(root_extent) * kIsoBlockSize, root});

    uint64_t end = uint64_t(data_block) * kIsoBlockSize;
    // The root can end after the last content, for instance when it outgrew its reserved blocks,
    // and blobs may lie further out still; the file has to cover them all.
    end = std::max<uint64_t>(end, uint64_t(root_extent + blocks_for(root.size())) * kIsoBlockSize);
    for (const IsoBlob& blob : image.blobs)
        end = std::max<uint64_t>(end, blob.offset + blob.bytes.size());
    uint64_t size = image.file_size != 0 ? image.file_size : end;

    uint32_t volume_blocks = image.volume_blocks >= 0 ? static_cast<uint32_t>(image.volume_blocks)
                                                      : static_cast<uint32_t>(blocks_for(size));
    chunks.push_back({kDescriptorOffset, primary_descriptor(image, volume_blocks, root_extent,
                                                            root_length, path_table_block)});
    if (terminator_block != 0)
        chunks.push_back({uint64_t(terminator_block) * kIsoBlockSize, terminator_descriptor()});
    if (path_table_block != 0) {
        chunks.push_back(
            {uint64_t(path_table_block) * kIsoBlockSize, path_table(root_extent, false)});
        chunks.push_back(
            {uint64_t(path_table_block + 1) * kIsoBlockSize, path_table(root_extent, true)});
    }
    // Last in the queue, so that a blob can overwrite any structure above.
    for (const IsoBlob& blob : image.blobs) chunks.push_back({blob.offset, blob.bytes});
    return write_chunks(path, size, chunks);
}

bool make_game_iso(const std::string& path, uint64_t file_size, uint32_t boot_crc) {
    IsoImage image;
    image.volume_id = kGameIsoVolumeId;

    std::string boot = boot_executable(kGameIsoBootEntry, kGameIsoBootSize, boot_crc);
    std::string wad(kGameIsoWadSize, '\0');
    // Repeats the alphabet, so the content at a given offset is predictable: byte 26 is 'A' again.
    for (size_t i = 0; i < wad.size(); ++i) wad[i] = static_cast<char>('A' + i % 26);

    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content = kGameIsoSystemCnf;
    IsoEntry exe;
    exe.name = "SLES_804.17;1";
    exe.content = boot;
    IsoEntry data;
    data.name = "GAME.WAD;1";
    data.content = wad;
    // Sorted by name, as ISO 9660 orders a directory.
    image.entries = {data, exe, cnf};
    // Zero lets write_iso choose the size; a value below the natural end would cut the contents
    // off.
    image.file_size = file_size;
    return write_iso(path, image);
}

bool make_plain_iso(const std::string& path, const char* volume_id) {
    IsoImage image;
    image.system_id = "LINUX";
    // A std::string must not be built from a null pointer, so null becomes the empty name, which
    // put_padded records as 32 blanks.
    image.volume_id = volume_id ? volume_id : "";
    IsoEntry readme;
    readme.name = "README.TXT;1";
    readme.content = "Just some files.\r\n";
    image.entries = {readme};
    return write_iso(path, image);
}
