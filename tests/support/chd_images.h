#pragma once
// CHD images of an ISO: made by MAME's chdman (the images players have) and,
// for what chdman 0.251 cannot make (Zstandard hunks, a child of a parent), by
// a small writer of our own that lays files out as chdman does.

#include <cstdint>
#include <string>
#include <vector>

enum class ChdKind {
    CdFromCue,     // chdman createcd from a cue sheet of MODE1/2352 sectors with their error codes
    CdFromIso,     // chdman createcd from the ISO itself (a MODE1/2048 track)
    DvdCopy,       // chdman createraw, addmeta "DVD ", then copy -c lzma,zlib,huff,flac
    DvdPlain,      // chdman createraw -c none with "DVD " metadata: hunks stored as they are
    CdZstd,        // ours: cdzs hunks of MODE1/2352 sectors, an audio track first
    DvdZstd,       // ours: zstd hunks, plain ones and copies
    DvdNeedsParent,  // ours: a child whose header names a parent
    DvdParentHunks,  // ours: no parent named, but hunks taken from one
};

// Writes iso as a CHD of the given kind to out. False when a tool fails.
bool write_chd_image(const std::string& iso, const std::string& out, ChdKind kind);

// Runs chdman (found when the build was configured) with the given
// arguments (no single quotes in them); false unless it exits with 0. Under
// Wine too, which starts Linux programs from Windows ones.
bool run_chdman(const std::vector<std::string>& arguments);

// Where the first byte of a and b after their headers differs, or 0. Two CHDs
// of discs that differ only in one sector differ first inside the hunk that
// holds it, as hunks are stored in order.
uint64_t chd_first_difference(const std::string& a, const std::string& b);

// The map's position (from the header).
uint64_t chd_map_offset(const std::string& image);

// write_raw_image's sectors with valid error codes (EDC, P and Q parity), as a
// real dump has them.
bool write_raw_image_with_error_codes(const std::string& iso, const std::string& out, int mode);
