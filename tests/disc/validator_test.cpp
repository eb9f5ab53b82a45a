// The validator end to end: arguments, the game's disc, other volumes, every
// failure, sizes and the status line.

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/text.h"
#include "tests/disc/disc_test_support.h"

namespace fs = std::filesystem;

namespace {

// The status after this prefix is the title, the serial in round brackets and the size in square
// brackets, as in "Zeltor: Vornhal (SLES-80417) [0.00 GB]".
constexpr const char* kSuccessPrefix = "Disco PS2 verificado con éxito: ";
constexpr const char* kZeltorRegion = "Europa / España (PAL - En, Fr, De, Es, It)";

constexpr const char* kOpenFailed = "No se pudo abrir el archivo ISO.";
// Expected below 36864 bytes, which is 18 blocks of 2048: the 16 blocks before the volume
// descriptor, the descriptor itself and one block more.
constexpr const char* kTooSmall = "Archivo demasiado pequeño para ser una ISO de PS2.";
constexpr const char* kDescriptorUnreadable = "Error al leer descriptor de volumen ISO 9660.";
constexpr const char* kNotIso = "La imagen no contiene descriptor ISO 9660 estándar.";
constexpr const char* kRootUnreadable = "Error al leer directorio raíz de la ISO.";

using disc_validator = DiscTest;

// ---- Arguments ----------------------------------------------------------------

TEST_F(disc_validator, MissingArgumentsLeaveRecordUntouched) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    DiscInfo before;
    // A pattern that is neither zero nor plausible data, so that clearing the record shows up in
    // the comparison just as filling it would.
    memset(&before, 0x5A, sizeof before);

    DiscInfo record = before;
    EXPECT_FALSE(validate_disc_image(nullptr, &record));
    EXPECT_EQ(0, memcmp(&before, &record, sizeof record));

    // An empty path counts as a missing argument. It must not reach the open step, which would
    // clear the record and write a status into it.
    EXPECT_FALSE(validate_disc_image("", &record));
    EXPECT_EQ(0, memcmp(&before, &record, sizeof record));

    // The image exists and is valid, so the missing record is the only reason left for this call
    // to fail.
    EXPECT_FALSE(validate_disc_image("game.iso", nullptr));
}

// ---- The game's disc ------------------------------------------------------------

TEST_F(disc_validator, GameImageFillsEveryField) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    uint64_t size = fs::file_size("game.iso");
    // The whole image is kept in memory to be compared byte for byte after the inspection.
    std::string before = read_file("game.iso");

    ASSERT_TRUE(validate("game.iso"));

    EXPECT_EQ(1, info.valid);
    EXPECT_STREQ("PLAYSTATION", info.system_id);
    EXPECT_STREQ("ZELTOR", info.volume_id);
    EXPECT_EQ(size, info.image_size);
    // The image writer records the real block count here, so both sizes agree. The failure cases
    // record a count that differs from the file's.
    EXPECT_EQ(size / 2048, info.volume_blocks);
    EXPECT_STREQ("cdrom0:\\SLES_804.17;1", info.boot2);
    EXPECT_STREQ("1.00", info.version);
    EXPECT_STREQ("PAL", info.video_mode);
    // The serial comes from the boot path: folder and version suffix go, the underscore becomes a
    // hyphen and the dot is dropped, so SLES_804.17;1 gives SLES-80417.
    EXPECT_STREQ("SLES-80417", info.serial);
    EXPECT_STREQ("Zeltor: Vornhal", info.title);
    EXPECT_STREQ(kZeltorRegion, info.region);
    EXPECT_EQ(kGameIsoBootSize, info.boot_size);
    EXPECT_EQ(kGameIsoBootEntry, info.boot_entry);
    EXPECT_EQ(0, info.has_game_dir);
    EXPECT_EQ(1, info.has_game_wad);
    EXPECT_EQ(kGameIsoWadSize, info.game_wad_size);
    EXPECT_STREQ("Disco PS2 verificado con éxito: Zeltor: Vornhal (SLES-80417) [0.00 GB]",
                 info.status);

    // Inspection only reads.
    EXPECT_EQ(before, read_file("game.iso"));
}

// Reuses one record for a full disc, a disc without boot data and a file that does not exist. The
// first change shows stale fields, the second shows whether even a failed open clears the record.
TEST_F(disc_validator, EveryInspectionStartsFromAZeroRecord) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    ASSERT_TRUE(make_plain_iso("plain.iso", "DATA"));
    ASSERT_TRUE(validate("game.iso"));

    // Nothing of the game's disc may survive into the next record.
    ASSERT_TRUE(validate("plain.iso"));
    EXPECT_STREQ("", info.boot2);
    EXPECT_STREQ("", info.version);
    EXPECT_STREQ("", info.video_mode);
    EXPECT_STREQ("", info.serial);
    EXPECT_EQ(0u, info.boot_size);
    EXPECT_EQ(0u, info.boot_entry);
    EXPECT_EQ(0, info.has_game_wad);
    EXPECT_EQ(0u, info.game_wad_size);

    // The comparison below covers the whole structure, so the validator has to clear every byte,
    // including the rest of each text buffer after its terminator. Setting the fields one by one
    // would leave the 0x5A pattern in those places.
    memset(&info, 0x5A, sizeof info);
    ASSERT_FALSE(validate("absent.iso"));
    DiscInfo expected;
    memset(&expected, 0, sizeof expected);
    copy_text(expected.status, sizeof expected.status, kOpenFailed);
    EXPECT_EQ(0, memcmp(&expected, &info, sizeof info));
}

// ---- Title and region -------------------------------------------------------------

struct TitleCase {
    // Also used as the suffix of the generated test name, so it must be unique and hold only ASCII
    // letters, digits or underscores.
    const char* name;
    // Part of the input and not just a place to write to: the game can be recognised by its name
    // in the file or folder part.
    const char* path;
    const char* volume_id;
    const char* system_cnf;  // null: no SYSTEM.CNF
    const char* title;
    const char* region;
    const char* serial;
};

// GoogleTest finds this overload by the argument's type and prints the case name where it would
// otherwise dump the structure's bytes.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class disc_title : public DiscTest, public ::testing::WithParamInterface<TitleCase> {};

// Builds a small volume from the case, with SYSTEM.CNF only if the case has one, and checks title,
// region and serial, then the status line composed from them.
TEST_P(disc_title, TitleAndRegion) {
    const TitleCase& c = GetParam();
    fs::path folder = fs::path(c.path).parent_path();
    // A bare file name has an empty parent path, which cannot be created.
    if (!folder.empty()) fs::create_directories(folder);
    IsoImage image;
    // Differs from the game's PLAYSTATION identifier, and the image still has to be accepted: the
    // system identifier does not decide validity.
    image.system_id = "LINUX";
    image.volume_id = c.volume_id;
    IsoEntry readme;
    readme.name = "README.TXT;1";
    readme.content = "hello";
    image.entries.push_back(readme);
    if (c.system_cnf) {
        IsoEntry cnf;
        cnf.name = "SYSTEM.CNF;1";
        cnf.content = c.system_cnf;
        image.entries.push_back(cnf);
    }
    ASSERT_TRUE(write_and_validate(c.path, image));
    EXPECT_EQ(1, info.valid);
    EXPECT_STREQ(c.title, info.title);
    EXPECT_STREQ(c.region, info.region);
    EXPECT_STREQ(c.serial, info.serial);
    // The brackets stay when there is no serial, so such a disc reads "MY_VOLUME () [0.00 GB]".
    std::string status = std::string(kSuccessPrefix) + c.title + " (" + c.serial + ") [0.00 GB]";
    EXPECT_EQ(status, info.status);
}

// With the field full there is no padding and no terminator in the image, so the reader has to
// stop after 32 characters by itself.
const char* const kLongVolume = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // all 32 characters used

// The cases fix the precedence. The game's name in the path or its number in the serial gives the
// game's title and region, even against VMODE = NTSC. Otherwise the title is the volume
// identifier, or a default if that is blank, and the region is VMODE, or unknown without it. A
// boot path lacking the backslash or the dot is not reformatted and merely loses ";1", yet the
// game is still recognised in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, disc_title,
    ::testing::Values(TitleCase{"OtherVolume", "plain.iso", "MY_VOLUME", nullptr, "MY_VOLUME",
                                "Región Desconocida", ""},
                      TitleCase{"EmptyVolume", "plain.iso", "", nullptr, "PlayStation 2 Title",
                                "Región Desconocida", ""},
                      TitleCase{"BlankVolume", "plain.iso", "   ", nullptr, "PlayStation 2 Title",
                                "Región Desconocida", ""},
                      TitleCase{"FullWidthVolume", "plain.iso", kLongVolume, nullptr, kLongVolume,
                                "Región Desconocida", ""},
                      TitleCase{"PathNamesGame", "Zeltor.iso", "DATA", nullptr, "Zeltor: Vornhal",
                                kZeltorRegion, ""},
                      TitleCase{"FolderNamesGame", "My Zeltor Backup/disc.iso", "DATA", nullptr,
                                "Zeltor: Vornhal", kZeltorRegion, ""},
                      TitleCase{"PathCaseMatters", "zeltor.iso", "DATA", nullptr, "DATA",
                                "Región Desconocida", ""},
                      TitleCase{"OtherGameKeepsVideoMode", "plain.iso", "OTHER",
                                "BOOT2 = cdrom0:\\SLUS_209.46;1\r\nVMODE = NTSC\r\n", "OTHER",
                                "NTSC", "SLUS-20946"},
                      TitleCase{"OtherGameWithoutVideoMode", "plain.iso", "",
                                "BOOT2 = cdrom0:\\SLUS_209.46;1\r\n", "PlayStation 2 Title",
                                "Región Desconocida", "SLUS-20946"},
                      TitleCase{"GameSerial", "plain.iso", "OTHER",
                                "BOOT2 = cdrom0:\\SLES_804.17;1\r\nVMODE = NTSC\r\n",
                                "Zeltor: Vornhal", kZeltorRegion, "SLES-80417"},
                      TitleCase{"GameSerialOtherPrefix", "plain.iso", "OTHER",
                                "BOOT2 = cdrom0:\\SCES_309.26;1\r\n", "Zeltor: Vornhal",
                                kZeltorRegion, "SCES-30926"},
                      TitleCase{"GameSerialUnformatted", "plain.iso", "OTHER",
                                "BOOT2 = cdrom0:SLES_804.17;1\r\n", "Zeltor: Vornhal",
                                kZeltorRegion, "cdrom0:SLES_804.17"},
                      TitleCase{"GameSerialWithoutDot", "plain.iso", "OTHER",
                                "BOOT2 = cdrom0:\\SLES_80417;1\r\n", "Zeltor: Vornhal",
                                kZeltorRegion, "SLES_80417"}),
    [](const ::testing::TestParamInfo<TitleCase>& p) { return std::string(p.param.name); });

// Quotes, tabs and blanks around an identifier go, the blank inside MY DISC stays, and the title
// is taken from the trimmed text.
TEST_F(disc_validator, IdentifiersAreTrimmed) {
    IsoImage image;
    image.system_id = "\"PLAYSTATION\"";
    image.volume_id = "\t  MY DISC";
    ASSERT_TRUE(write_and_validate("ids.iso", image));
    EXPECT_STREQ("PLAYSTATION", info.system_id);
    EXPECT_STREQ("MY DISC", info.volume_id);
    EXPECT_STREQ("MY DISC", info.title);
}

// ---- Failures -----------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*prepare)(IsoImage& image);  // null: write no image at all
    const char* status;
    // True for the cases that fail at the root directory, the step after the descriptor has been
    // read and accepted.
    bool descriptor_read;  // identifiers and volume size filled before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class disc_failure : public DiscTest, public ::testing::WithParamInterface<FailureCase> {};

// Damages an otherwise usable image in one way and checks that the record holds what was learned
// before the failing step, with the rest zero.
TEST_P(disc_failure, StatusSaysWhy) {
    const FailureCase& c = GetParam();
    // Stays 0 when no image is written, which is also the size expected in the record after a
    // failed open.
    uint64_t size = 0;
    if (c.prepare) {
        IsoImage image;
        image.system_id = " SYS ";
        image.volume_id = "VOL";
        c.prepare(image);
        ASSERT_TRUE(write_iso("bad.iso", image));
        size = fs::file_size("bad.iso");
    }
    // Makes the empty fields checked below prove that the validator cleared them, since they do
    // not start out as zero.
    memset(&info, 0x5A, sizeof info);

    EXPECT_FALSE(validate("bad.iso"));
    EXPECT_STREQ(c.status, info.status);
    EXPECT_EQ(0, info.valid);
    // The size is recorded before it is tested, so it is right even for a file refused as too
    // small.
    EXPECT_EQ(size, info.image_size);
    if (c.descriptor_read) {
        EXPECT_STREQ("SYS", info.system_id);
        EXPECT_STREQ("VOL", info.volume_id);
        // Both root cases record 77 blocks while their files have 40 and 21, so this value can
        // only come from the descriptor.
        EXPECT_EQ(77u, info.volume_blocks);
    } else {
        EXPECT_STREQ("", info.system_id);
        EXPECT_STREQ("", info.volume_id);
        EXPECT_EQ(0u, info.volume_blocks);
    }
    // Nothing past the failing step is filled.
    EXPECT_STREQ("", info.boot2);
    EXPECT_STREQ("", info.serial);
    EXPECT_STREQ("", info.title);
    EXPECT_STREQ("", info.region);
    EXPECT_EQ(0, info.has_game_wad);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, disc_failure,
    ::testing::Values(
        FailureCase{"NoFile", nullptr, kOpenFailed, false},
        FailureCase{"OneByteFile",
                    [](IsoImage& i) {
                        i.file_size = 1;
                        i.blobs = {};
                        i.terminator = false;
                    },
                    kTooSmall, false},
        FailureCase{"OneByteShort", [](IsoImage& i) { i.file_size = 36863; }, kTooSmall, false},
        FailureCase{"DescriptorType2", [](IsoImage& i) { i.descriptor_type = 2; }, kNotIso, false},
        FailureCase{"DescriptorType0", [](IsoImage& i) { i.descriptor_type = 0; }, kNotIso, false},
        FailureCase{"WrongIdentifier", [](IsoImage& i) { i.standard_id = "CD002"; }, kNotIso,
                    false},
        FailureCase{"LowerCaseIdentifier", [](IsoImage& i) { i.standard_id = "cd001"; }, kNotIso,
                    false},
        FailureCase{"NoDescriptorAtAll", [](IsoImage& i) { i.blobs = {at_block(16, zeros(2048))}; },
                    kNotIso, false},
        FailureCase{"RootPastEnd",
                    [](IsoImage& i) {
                        // Block 100 lies beyond a file of 40 blocks, while the file is large
                        // enough for the size test and its descriptor is intact.
                        i.root_extent = 100;
                        i.volume_blocks = 77;
                        i.file_size = 40 * 2048;
                    },
                    kRootUnreadable, true},
        FailureCase{"RootCutShort",
                    [](IsoImage& i) {
                        // Two blocks recorded, the file ends after the first.
                        i.root_length = 4096;
                        i.volume_blocks = 77;
                        // 21 blocks are 43008 bytes, above the 36864 minimum, so it is the read of
                        // the root that fails and not the size test.
                        i.file_size = 21 * 2048;
                    },
                    kRootUnreadable, true}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// The size test passes for a file that holds only the descriptor: the read of
// the root then fails, not the size test.
TEST_F(disc_validator, SizeBoundary) {
    struct Case {
        uint64_t size;
        bool usable;
        const char* status;
    };
    const Case cases[] = {
        {36863, false, kTooSmall},
        {36864, true, "Disco PS2 verificado con éxito: EDGE () [0.00 GB]"},
        {36865, true, "Disco PS2 verificado con éxito: EDGE () [0.00 GB]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Descriptor at 16, root at 17: eighteen blocks hold the whole volume.
        IsoImage image;
        image.volume_id = "EDGE";
        // Terminator and path tables are left out so that descriptor and root alone make up the
        // volume, with nothing needed after block 17.
        image.terminator = false;
        image.path_tables = false;
        // 18 * 2048 is 36864, so the three sizes are one byte short, exact and one byte over.
        image.file_size = c.size;
        ASSERT_TRUE(write_iso("edge.iso", image));
        // Makes sure the image on disk really has the size under test, as a difference of one byte
        // decides the result.
        ASSERT_EQ(c.size, fs::file_size("edge.iso"));
        EXPECT_EQ(c.usable, validate("edge.iso"));
        EXPECT_STREQ(c.status, info.status);
        EXPECT_EQ(c.size, info.image_size);
        EXPECT_EQ(c.usable ? 1 : 0, info.valid);
        if (c.usable) {
            EXPECT_STREQ("Región Desconocida", info.region);
        }
    }
}

// A folder can be opened for reading on some hosts; it is never a disc image.
// Where the host reports a size that passes the size test, reading the
// descriptor is what fails.
TEST_F(disc_validator, FolderIsNoImage) {
    fs::create_directories("folder.iso");
    EXPECT_FALSE(validate("folder.iso"));
    EXPECT_EQ(0, info.valid);
    // The size reported for a folder depends on the host, so the expected message is chosen from
    // the size the validator recorded.
    if (info.image_size >= 36864) {
        EXPECT_STREQ(kDescriptorUnreadable, info.status);
    } else if (info.image_size > 0) {
        EXPECT_STREQ(kTooSmall, info.status);
    } else {
        // A size of 0 means either that the open was refused or that an empty size was read, and
        // the record does not tell these apart beforehand.
        EXPECT_TRUE(std::string(info.status) == kTooSmall ||
                    std::string(info.status) == kOpenFailed)
            << info.status;
    }
}

// ---- Large images -----------------------------------------------------------------

struct SizeCase {
    const char* name;
    uint64_t size;
    // Gigabytes here are units of 1073741824 bytes, written with two decimals.
    const char* gigabytes;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class disc_large : public DiscTest, public ::testing::WithParamInterface<SizeCase> {};

// Uses images whose sizes reach past 32 bits. A size cut to 32 bits would turn 4 GiB into 0 and
// show in both the recorded size and the status.
TEST_P(disc_large, StatusGivesSizeInGigabytes) {
    const SizeCase& c = GetParam();
    IsoImage image;
    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content = kStandardCnf;
    image.entries.push_back(cnf);
    image.file_size = c.size;
    ASSERT_TRUE(write_and_validate("big.iso", image));
    EXPECT_EQ(c.size, info.image_size);
    EXPECT_EQ(std::string(kSuccessPrefix) + "Zeltor: Vornhal (SLES-80417) [" + c.gigabytes + " GB]",
              info.status);
}

// 10737418 bytes are just under 0.01 of a unit, so cutting the decimals would print 0.00 where
// rounding gives 0.01. The dual-layer size, 8547991552 / 1073741824, is about 7.961 and prints as
// 7.96; decimal gigabytes would give 8.55.
INSTANTIATE_TEST_SUITE_P(
    Cases, disc_large,
    ::testing::Values(SizeCase{"FourGiB", 4294967296ull, "4.00"},
                      SizeCase{"OneAndAHalfGiB", 1610612736ull, "1.50"},
                      SizeCase{"RoundsToTwoDecimals", 10737418ull, "0.01"},
                      SizeCase{"PastFourGiB", 4294967296ull + 2048 * 5, "4.00"},
                      SizeCase{"DualLayer", 8547991552ull, "7.96"}),
    [](const ::testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

// Extents past 4 GiB: every offset must be computed in 64 bits, or the reads
// land in the first 4 GiB and find nothing.
TEST_F(disc_validator, StructuresPastFourGiB) {
    // 2200000 * 2048 is 4505600000, above the 4294967296 that 32 bits can count.
    constexpr uint32_t kRootBlock = 2200000;  // about 4.2 GiB in
    constexpr uint32_t kHighCnf = 2200010;
    constexpr uint32_t kHighBoot = 2200020;
    IsoImage image;
    image.root_extent = kRootBlock;
    // The root holds just the hand-made records below, which can name any extent and length
    // without the content being there. The boot file is recorded with 300000 bytes although only
    // its header is stored.
    image.dot_entries = false;
    image.extra_records =
        iso_directory_record("SYSTEM.CNF;1", kHighCnf, uint32_t(strlen(kStandardCnf))) +
        iso_directory_record("SLES_804.17;1", kHighBoot, 300000) +
        iso_directory_record("GAME.WAD;1", 0, 0xFFFFFFFFu);
    image.blobs = {at_block(kHighCnf, kStandardCnf), at_block(kHighBoot, elf_header(0x00ABCDEF))};
    // The same blocks modulo 4 GiB hold other things, to catch 32-bit offsets.
    const uint32_t wrap = uint32_t((uint64_t(1) << 32) / kIsoBlockSize);
    // The wrap is 2097152 blocks, so the decoy for root block 2200000 sits at block 102848. Each
    // decoy is well formed but has other values, so a wrapped offset gives a wrong result and not
    // just a failed read.
    image.blobs.push_back(at_block(kRootBlock - wrap, iso_directory_record("GAME.DIR;1", 0, 1)));
    image.blobs.push_back(at_block(kHighCnf - wrap, kOtherCnf));
    image.blobs.push_back(at_block(kHighBoot - wrap, elf_header(0x11111111)));
    // The file ends right after the block with the boot header, far short of the recorded 300000
    // bytes, so validation must not depend on reading the boot file in full.
    image.file_size = uint64_t(kHighBoot + 1) * kIsoBlockSize;
    ASSERT_TRUE(write_and_validate("high.iso", image));

    // GAME.DIR is named only in the decoy root, so finding it would mean that the root offset had
    // wrapped.
    EXPECT_EQ(0, info.has_game_dir);
    EXPECT_STREQ("cdrom0:\\SLES_804.17;1", info.boot2);
    EXPECT_STREQ("SLES-80417", info.serial);
    // The size comes from the directory record and the entry point from the ELF header, here
    // 0x00ABCDEF against 0x11111111 in the decoy.
    EXPECT_EQ(300000u, info.boot_size);
    EXPECT_EQ(0x00ABCDEFu, info.boot_entry);
    EXPECT_EQ(1, info.has_game_wad);
    EXPECT_EQ(4294967295ull, info.game_wad_size);  // an unsigned 32-bit value, not sign-extended
}

}  // namespace
