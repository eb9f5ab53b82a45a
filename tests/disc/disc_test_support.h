#pragma once
// Helpers shared by the disc suites: crafted images with file contents at
// fixed blocks, and a fixture that owns the record being filled.

#include <cstring>
#include <string>

#include "common/records.h"
#include "disc/disc.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

// Blocks where crafted images keep file contents: clear of every root
// directory the tests build (the largest spans 1 MiB from block 20).
constexpr uint32_t kCnfBlock = 700;
constexpr uint32_t kCnfBlock2 = 702;
constexpr uint32_t kBootBlock = 704;
constexpr uint32_t kBootBlock2 = 706;
constexpr uint32_t kWadBlock = 708;

constexpr uint32_t kBootEntry = kGameIsoBootEntry;
constexpr uint32_t kBootEntry2 = 0x00200010;

constexpr const char* kStandardCnf = kGameIsoSystemCnf;
constexpr const char* kOtherCnf = "BOOT2 = cdrom0:\\SLUS_111.11;1\r\nVMODE = NTSC\r\n";

inline std::string zeros(size_t count) {
    return std::string(count, '\0');
}

inline IsoBlob at_block(uint32_t block, const std::string& bytes) {
    return IsoBlob{uint64_t(block) * kIsoBlockSize, bytes};
}

// An image whose root directory is exactly the given bytes, with the standard
// SYSTEM.CNF, two boot executables and nothing else at the blocks above. The
// records in `root` decide which of them the validator gets to see.
inline IsoImage crafted_root_image(const std::string& root) {
    IsoImage image;
    image.dot_entries = false;
    image.extra_records = root;
    image.blobs = {at_block(kCnfBlock, kStandardCnf), at_block(kCnfBlock2, kOtherCnf),
                   at_block(kBootBlock, elf_header(kBootEntry)),
                   at_block(kBootBlock2, elf_header(kBootEntry2))};
    image.file_size = uint64_t(kWadBlock + 1) * kIsoBlockSize;
    return image;
}

class DiscTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        memset(&info, 0, sizeof info);
    }

    bool validate(const std::string& image_path) {
        return validate_disc_image(image_path.c_str(), &info);
    }

    // Writes the image to name and validates it; a write failure fails the test.
    bool write_and_validate(const std::string& name, IsoImage& image) {
        bool written = write_iso(name, image);
        EXPECT_TRUE(written) << "could not write " << name;
        return written && validate(name);
    }

    DiscInfo info;
};
