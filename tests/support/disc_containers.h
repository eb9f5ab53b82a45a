#pragma once
// Writes an ISO image again in the containers players keep their discs in:
// raw 2352-byte sectors (.bin/.img) with or without a cue sheet, and CSO/ZSO
// version 1. Each is what the tools players use would write, so the readers
// are held to real layouts; the damage helpers break them in known places.

#include <cstdint>
#include <string>

// Raw sectors of the given mode (1: MODE1, 2: MODE2 form 1), with sync and
// header; the error codes are left zero, as nothing reads them.
bool write_raw_image(const std::string& iso, const std::string& out, int mode);

// A cue sheet whose only track is file (written as given, quoted) in mode,
// e.g. "MODE1/2352". extra is added before the FILE line.
bool write_cue_sheet(const std::string& cue, const std::string& file, const std::string& mode,
                     const std::string& extra = "");

// A file's bytes, whole; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string* bytes);
// Replaces a file with bytes; false when it cannot be written.
bool write_whole_file(const std::string& path, const std::string& bytes);

enum class CsoKind { Deflate, Lz4 };

// CSO (deflate) or ZSO (LZ4) version 1 of iso, blocks of block_size bytes,
// index positions shifted by align. Blocks that do not shrink are stored plain.
// A logical_size beyond the ISO's own adds zero-filled blocks up to it, as a
// big image's empty space, without holding them in memory.
bool write_cso_image(const std::string& iso, const std::string& out, CsoKind kind,
                     uint32_t block_size = 2048, uint8_t align = 0, uint64_t logical_size = 0);

// Where block's stored bytes start in a CSO/ZSO file, and whether stored plain.
bool cso_block_position(const std::string& cso, uint32_t block, uint64_t* position, bool* plain);
// Overwrites the index entry of block with value.
bool set_cso_index_entry(const std::string& cso, uint32_t block, uint32_t value);
// Overwrites count bytes at offset with 0xFF (the file keeps its size).
bool spoil_bytes(const std::string& path, uint64_t offset, size_t count);
// Cuts the file to size bytes.
bool cut_file(const std::string& path, uint64_t size);
