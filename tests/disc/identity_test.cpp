// The disc's identity as PCSX2 works it out: the word XOR of the boot
// executable, the serial from BOOT2, the executable found through the
// directory tree, damaged images, and the kept identity of the chosen image.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "disc/disc_identity.h"
#include "tests/disc/disc_test_support.h"
#include "tests/support/describe.h"
#include "tests/support/disc_containers.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kEntry = 0x00100008;
constexpr uint32_t kExeCrc = 0x13572468;
// Folder and executable blocks do not overlap: 600 and 602 hold one directory sector each, and a
// 6000-byte executable from 610 takes 3 blocks of 2048 bytes, up to 612. That stays below block
// 700, where the shared helpers start their own contents.
constexpr uint32_t kFolderBlock = 600;
constexpr uint32_t kFolderBlock2 = 602;
constexpr uint32_t kExeBlock = 610;

class disc_identity : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Filled with 0x5A so that a result the code forgets to write shows up: known and crc
        // would not be 0, and the serial would be a run of 'Z' instead of an empty string.
        memset(&id, 0x5A, sizeof id);
    }
    DiscIdentity id;
};

// Bytes that are no run of one value, from a seed.
std::string pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    // The + 1 keeps seed 0 usable: x starts at 1 and the first step gives 0x41C67EA6, so the first
    // byte is 0x41. Unsigned arithmetic wraps, so a seed gives the same bytes on every run.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// ---- The word XOR ------------------------------------------------------------------

// Against the word-by-word XOR of the test support: every length class around
// the 64-byte stripes and the 64 KiB blocks the XOR takes from the last, at
// offsets across a vector and a cache line.
TEST_F(disc_identity, CrcIsTheXorOfLittleEndianWordsAtAnyAlignment) {
    const size_t block = 64u << 10;
    // Sizes on both sides of each boundary, with and without a partial word at the end. For
    // example block + 67 is one block, one 64-byte stripe and 3 bytes that belong to no word; (1u
    // << 20) + 70 ends in a stripe, a word and 2 such bytes.
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 35, 36, 63, 64, 65, 127, 129,
                            4095, 4096, 4097, 4098, 4099,
                            block - 1, block, block + 1, block + 67, 2 * block - 5, 2 * block + 63,
                            5 * block + 4095, 1u << 20, (1u << 20) + 3, (1u << 20) + 70,
                            (3u << 20) + 2};
    const size_t shifts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16, 31, 33, 63};
    for (size_t size : sizes) {
        // The 64 spare bytes let the largest shift, 63, still leave size bytes to read.
        const std::string bytes = pattern(size + 64, static_cast<uint32_t>(size));
        for (size_t shift : shifts) {
            SCOPED_TRACE(testing::Message() << size << " bytes at +" << shift);
            // substr copies the bytes to the start of a new string for the reference value, while
            // the tested function reads them in place at the shifted address.
            EXPECT_EQ(word_xor(bytes.substr(shift, size)),
                      boot_executable_crc(bytes.data() + shift, size));
        }
    }
    // Known values: one word, two words, and trailing bytes left out.
    EXPECT_EQ(0x5D0C3A7Eu, boot_executable_crc("\x7E\x3A\x0C\x5D", 4));
    EXPECT_EQ(0x5D0C3A7Eu, boot_executable_crc("\x7E\x3A\x0C\x5D\xFF\xFF\xFF", 7));
    // Equal words cancel: 0x04030201 XOR 0x04030201 is 0, so 0 is a legitimate value for data that
    // is not empty.
    EXPECT_EQ(0x00000000u, boot_executable_crc("\x01\x02\x03\x04\x01\x02\x03\x04", 8));
    // The first byte is the lowest of each word. The two words give 0x84736251, and the ninth
    // byte, 0xAA, does not count.
    EXPECT_EQ(0x04030201u ^ 0x80706050u,
              boot_executable_crc("\x01\x02\x03\x04\x50\x60\x70\x80\xAA", 9));
}

TEST_F(disc_identity, TheGameImageCarriesTheGameExecutable) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    EXPECT_TRUE(compute_disc_identity("game.iso", &id));
    EXPECT_EQ(1, id.known);
    EXPECT_EQ(kGameBootCrc, id.crc);
    EXPECT_STREQ(kGameSerial, id.serial);
    // The same through a reader the caller holds open.
    DiscReader reader;
    ASSERT_TRUE(open_disc_reader("game.iso", &reader));
    DiscIdentity again;
    EXPECT_TRUE(read_disc_identity(reader, &again));
    close_disc_reader(&reader);
    // The whole struct is compared, not just its fields. One copy began as 0x5A and the other
    // uninitialised, so both calls must set every byte, including those after the serial's
    // terminator.
    EXPECT_EQ(0, memcmp(&id, &again, sizeof id));
}

// Executables of many sizes inside an image, each with a value set by
// construction; the multi-MiB ones are read in several pieces.
TEST_F(disc_identity, ExecutableOfEverySizeGivesTheValueItWasBuiltFor) {
    // The smallest size is 53, one byte more than the 52 that the tree cases below expect to be
    // refused. Sizes that are no multiple of 4 end in bytes outside the XOR.
    const size_t sizes[] = {53,   54,   55,   56,       57,        4096,       4097,
                            4098, 4099, 1u << 20, (1u << 20) + 1, (3u << 20) + 3, (5u << 20) + 2};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        // Every size gets its own value, for example 0xC0DE0035 for 53 bytes. The id is not
        // refilled between rounds, so a result left over from the previous size cannot pass.
        const uint32_t crc = 0xC0DE0000u + static_cast<uint32_t>(size);
        const std::string exe = boot_executable(kEntry, size, crc);
        // The two checks on the builder come first, so that a mismatch further down points at the
        // reading of the image and not at the test data.
        ASSERT_EQ(size, exe.size());
        ASSERT_EQ(crc, word_xor(exe));
        IsoImage image;
        image.entries = {IsoEntry{"SLES_804.17;1", exe}, IsoEntry{"SYSTEM.CNF;1", kStandardCnf}};
        ASSERT_TRUE(write_iso("sized.iso", image));
        EXPECT_TRUE(compute_disc_identity("sized.iso", &id));
        EXPECT_EQ(1, id.known);
        EXPECT_EQ(crc, id.crc);
        EXPECT_STREQ("SLES-80417", id.serial);
    }
}

// ---- The serial ---------------------------------------------------------------------

struct Boot2SerialCase {
    const char* boot2;
    // Empty when the value gives no serial; the call must then return false and still leave an
    // empty string in the buffer.
    const char* serial;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const Boot2SerialCase& c, std::ostream* os) {
    *os << describe_text(c.boot2);
}

class disc_identity_serial : public ::testing::TestWithParam<Boot2SerialCase> {};

TEST_P(disc_identity_serial, AsPcsx2DerivesIt) {
    const Boot2SerialCase& c = GetParam();
    char serial[32];
    // The buffer starts without any terminator, so a call that writes nothing or forgets to end
    // the string fails the comparison.
    memset(serial, 'x', sizeof serial);
    EXPECT_EQ(c.serial[0] != '\0', serial_from_boot2(c.boot2, serial, sizeof serial));
    EXPECT_STREQ(c.serial, serial);
}

// One character too long for the 32-byte buffer of the test: the serial would be the 10 characters
// of SLES-80417 and 22 times 'A', which is 32 characters and needs 33 bytes. Its case keeps a
// pointer into this string, which therefore has to outlive the tests.
const std::string kLongName = "cdrom0:\\SLES_804.17" + std::string(22, 'A') + ";1";

// The expected serials follow one rule: take what stands after the last backslash or colon, cut it
// at the last ';', make it upper case, put '-' in the fifth place and drop the dot. Text after the
// digits stays, so SLES_804.17abc;1 gives SLES-80417ABC. A name that lacks the separator, the dot,
// a letter or a digit gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, disc_identity_serial,
    ::testing::Values(Boot2SerialCase{"cdrom0:\\SLES_804.17;1", "SLES-80417"},
                      Boot2SerialCase{"SLES_804.17;1", "SLES-80417"},
                      Boot2SerialCase{"SLES_804.17", "SLES-80417"},
                      Boot2SerialCase{"cdrom0:\\SLES_804.17", "SLES-80417"},
                      Boot2SerialCase{"cdrom:\\SLES_804.17;1", "SLES-80417"},
                      Boot2SerialCase{"cdrom0:SLES_804.17;1", "SLES-80417"},
                      Boot2SerialCase{"cdrom0:\\sles_804.17;1", "SLES-80417"},
                      Boot2SerialCase{"cdrom0:\\SLES-804.17;1", "SLES-80417"},
                      Boot2SerialCase{"cdrom0:\\DATA\\SLUS_209.46;1", "SLUS-20946"},
                      Boot2SerialCase{"cdrom0:\\SCES_309.26;1", "SCES-30926"},
                      Boot2SerialCase{"cdrom0:\\SLES_804.17abc;1", "SLES-80417ABC"},
                      // The version is cut at the last ';' only.
                      Boot2SerialCase{"cdrom0:\\SLES_804.17;1;2", "SLES-80417;1"},
                      // Forward slashes separate nothing here.
                      Boot2SerialCase{"cdrom0:/SLES_804.17;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLES_80417;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLES804.17;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLE_804.17;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLES_804.1;1", ""},
                      Boot2SerialCase{"cdrom0:\\MAIN.ELF;1", ""},
                      Boot2SerialCase{"cdrom0:\\;1", ""},
                      Boot2SerialCase{"", ""},
                      // Characters no per-game file name can hold, and too long.
                      Boot2SerialCase{"cdrom0:\\SL S_804.17;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLES_804.17/..;1", ""},
                      Boot2SerialCase{"cdrom0:\\SLES_804.17\t;1", ""},
                      Boot2SerialCase{kLongName.c_str(), ""}));

TEST(disc_identity_serial_bounds, CutNeverAndTerminateAlways) {
    // SLES-80417 has 10 characters, so 10 bytes lack room for the terminator and 11 are just
    // enough. The short buffer must end up empty, not with a shortened serial that could pass for
    // another disc's.
    char small[10];
    EXPECT_FALSE(serial_from_boot2("cdrom0:\\SLES_804.17;1", small, sizeof small));
    EXPECT_STREQ("", small);
    char exact[11];
    EXPECT_TRUE(serial_from_boot2("cdrom0:\\SLES_804.17;1", exact, sizeof exact));
    EXPECT_STREQ("SLES-80417", exact);
    // The buffer still holds SLES-80417 from the call before, so the empty string afterwards shows
    // that a null value clears it too.
    EXPECT_FALSE(serial_from_boot2(nullptr, exact, sizeof exact));
    EXPECT_STREQ("", exact);
    // With a size of 0 there is no room even for a terminator, so the call must return false
    // without writing.
    EXPECT_FALSE(serial_from_boot2("SLES_804.17", nullptr, 0));
}

// ---- Where the executable is found, and images it cannot be read from ---------------

IsoEntry file(const std::string& name, const std::string& content) {
    IsoEntry entry;
    entry.name = name;
    // Extent, length and place keep their defaults, unlike in record below, where the test sets
    // them itself.
    entry.content = content;
    return entry;
}

// A record only: the extent and length as given, nothing written.
IsoEntry record(const std::string& name, uint32_t extent, uint32_t length, uint8_t flags = 0) {
    IsoEntry entry;
    entry.name = name;
    // Since nothing is written for it, the record can point at a blob, back at the root directory
    // or past the end of the image. A test that needs bytes there has to add the blob itself.
    entry.place = false;
    entry.extent = extent;
    entry.length = length;
    entry.flags = flags;
    return entry;
}

// A folder's records at block, its "." and ".." first.
IsoBlob folder(uint32_t block, uint32_t parent, const std::string& records) {
    // ISO 9660 names these two records with a single byte, 0 for the folder itself and 1 for its
    // parent. The count constructor is needed because a plain "\0" literal would become an empty
    // string. Flag 2 marks a directory.
    return at_block(block, iso_directory_record(std::string(1, '\0'), block, 2048, 2) +
                               iso_directory_record(std::string(1, '\1'), parent, 2048, 2) +
                               records);
}

const std::string& exe() {
    // Built once, on first use, and shared by the cases. The 6000 bytes fill two blocks and 1904
    // bytes of a third, so the last sector is read in part, and they hold exactly 1500 words.
    static const std::string bytes = boot_executable(kEntry, 6000, kExeCrc);
    return bytes;
}

std::string cnf(const std::string& boot2) {
    // BOOT2 stands on the first of three lines, which keeps these cases clear of the special
    // treatment of an empty value on the last line.
    return "BOOT2 = " + boot2 + "\r\nVER = 1.00\r\nVMODE = PAL\r\n";
}

// Serial and known are separate expectations because they come from different sources: the serial
// from the text of BOOT2, known from reading the executable. A disc without the named file still
// has a serial, and an executable called MAIN.ELF is known without one.
struct TreeCase {
    const char* name;
    // Gets a default IsoImage and fills it in; the test writes it to disk only afterwards.
    std::function<void(IsoImage&)> prepare;
    const char* serial;
    bool known;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the parameter through WithParamInterface because disc_identity is already a test class;
// TestWithParam would bring in a second Test base.
class disc_identity_tree : public disc_identity, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(disc_identity_tree, FindsWhatPcsx2Finds) {
    const TreeCase& c = GetParam();
    IsoImage image;
    c.prepare(image);
    ASSERT_TRUE(write_iso("tree.iso", image));
    EXPECT_EQ(c.known, compute_disc_identity("tree.iso", &id));
    EXPECT_EQ(c.known ? 1 : 0, id.known);
    // On failure the value must be written as 0, over the 0x5A bytes from SetUp.
    EXPECT_EQ(c.known ? kExeCrc : 0u, id.crc);
    EXPECT_STREQ(c.serial, id.serial);
}

const std::string kLoopPath = [] {
    std::string path = "cdrom0:\\";
    // Together with the device and the file name this makes a path of 8 + 200 + 13 = 221
    // characters.
    for (int i = 0; i < 100; ++i) path += "A\\";
    return path + "SLES_804.17;1";
}();

// The last argument turns the case name into part of the test name, so names have to be unique
// within the suite and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Found, disc_identity_tree,
    ::testing::Values(
        TreeCase{"InTheRoot",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
                 },
                 "SLES-80417", true},
        TreeCase{"DeviceWithoutNumber",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("cdrom:\\SLES_804.17;1"))};
                 },
                 "SLES-80417", true},
        TreeCase{"NoSeparatorAfterTheDevice",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:SLES_804.17;1"))};
                 },
                 "SLES-80417", true},
        TreeCase{"ForwardSlashFindsTheFileButGivesNoSerial",
                 [](IsoImage& i) {
                     // The two lookups split the path differently. The directory walk takes '/' as
                     // a separator and finds the file, while the serial is taken from
                     // "/SLES_804.17", which does not have the form of one.
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:/SLES_804.17;1"))};
                 },
                 "", true},
        TreeCase{"OtherVersionOnTheDisc",
                 [](IsoImage& i) {
                     // BOOT2 asks for version 1 and the disc has version 2: the number after ';'
                     // plays no part in the match.
                     i.entries = {file("SLES_804.17;2", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
                 },
                 "SLES-80417", true},
        TreeCase{"NoVersionOnTheDisc",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17", exe()), file("SYSTEM.CNF", kStandardCnf)};
                 },
                 "SLES-80417", true},
        TreeCase{"LowerCaseNamesOnTheDisc",
                 [](IsoImage& i) {
                     i.entries = {file("sles_804.17;1", exe()), file("system.cnf;1", kStandardCnf)};
                 },
                 "SLES-80417", true},
        TreeCase{"InAFolder",
                 [](IsoImage& i) {
                     i.entries = {record("BIN", kFolderBlock, 2048, 2),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:\\BIN\\SLES_804.17;1"))};
                     // The executable is listed in the folder's own block and not in the root, so
                     // it is found only by following BIN.
                     i.blobs = {folder(kFolderBlock, 20,
                                       iso_directory_record("SLES_804.17;1", kExeBlock, 6000)),
                                at_block(kExeBlock, exe())};
                 },
                 "SLES-80417", true},
        TreeCase{"TwoFoldersDownWithMixedSeparators",
                 [](IsoImage& i) {
                     // The path holds a forward slash, a doubled backslash and names in the other
                     // case. The empty part between the two backslashes is skipped, and main.elf
                     // matches MAIN.ELF but gives no serial.
                     i.entries = {record("A", kFolderBlock, 2048, 2),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:\\a/B\\\\main.elf;1"))};
                     i.blobs = {folder(kFolderBlock, 20, iso_directory_record("B", kFolderBlock2, 2048, 2)),
                                folder(kFolderBlock2, kFolderBlock,
                                       iso_directory_record("MAIN.ELF;1", kExeBlock, 6000)),
                                at_block(kExeBlock, exe())};
                 },
                 "", true},
        // A folder that is the root again: the walk ends with the path.
        TreeCase{"FolderLoopEndsWithThePath",
                 [](IsoImage& i) {
                     // Block 20 is the root itself, so each of the 100 steps into A lands in the
                     // same directory, and the last part of the path is then found there.
                     i.entries = {record("A", 20, 2048, 2), file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf(kLoopPath))};
                 },
                 "SLES-80417", true},
        TreeCase{"InTheRootsSecondSector",
                 [](IsoImage& i) {
                     // A record takes 33 bytes and its name, padded to an even length: 44 bytes
                     // for the 10 characters of F000.BIN;1. Sixty of them are 2640 bytes, more
                     // than one 2048-byte sector, which pushes the two files added last into the
                     // second.
                     for (int n = 0; n < 60; ++n) {
                         char name[16];
                         snprintf(name, sizeof name, "F%03d.BIN;1", n);
                         i.entries.push_back(record(name, 0, 0));
                     }
                     i.entries.push_back(file("SLES_804.17;1", exe()));
                     i.entries.push_back(file("SYSTEM.CNF;1", kStandardCnf));
                 },
                 "SLES-80417", true},
        TreeCase{"LastBootLineWins",
                 [](IsoImage& i) {
                     // The first line names a file that is not on the disc, so taking it would
                     // give SLUS-11111 and no executable.
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1",
                                       "BOOT2 = cdrom0:\\SLUS_111.11;1\nBOOT2 = cdrom0:\\SLES_804.17;1\n")};
                 },
                 "SLES-80417", true},
        TreeCase{"BlanksAroundKeyAndValue",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", "\n\n  BOOT2\t=\t cdrom0:\\SLES_804.17;1 \r\n\n")};
                 },
                 "SLES-80417", true},
        TreeCase{"EmptyValueOnTheLastLineIsIgnored",
                 [](IsoImage& i) {
                     // An empty BOOT2 with nothing but blank lines after it leaves the earlier
                     // value standing. Compare EmptyValueBeforeTheLastLineWins, where a VER line
                     // after it makes the empty value count.
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", "BOOT2 = cdrom0:\\SLES_804.17;1\nBOOT2 =\n\n")};
                 },
                 "SLES-80417", true}),
    [](const ::testing::TestParamInfo<TreeCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NotFound, disc_identity_tree,
    ::testing::Values(
        TreeCase{"NoSystemCnf", [](IsoImage& i) { i.entries = {file("SLES_804.17;1", exe())}; }, "",
                 false},
        TreeCase{"NoBootLine",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", "VER = 1.00\r\n")};
                 },
                 "", false},
        // PCSX2 matches the key exactly.
        TreeCase{"BootKeyInLowerCase",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", "boot2 = cdrom0:\\SLES_804.17;1\r\n")};
                 },
                 "", false},
        TreeCase{"EmptyValueBeforeTheLastLineWins",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", "BOOT2 = cdrom0:\\SLES_804.17;1\nBOOT2 =\nVER = 1\n")};
                 },
                 "", false},
        TreeCase{"Boot2NamesAMissingFile",
                 [](IsoImage& i) {
                     // An executable is on the disc under another name, and it must not be taken
                     // in place of the one BOOT2 asks for.
                     i.entries = {file("SLUS_111.11;1", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
                 },
                 "SLES-80417", false},
        TreeCase{"OtherDevice",
                 [](IsoImage& i) {
                     // The serial only needs the text after the colon, so it is still derived
                     // although the device is not one the executable is looked up on.
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("host:SLES_804.17;1"))};
                 },
                 "SLES-80417", false},
        TreeCase{"NoFileName",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", cnf("cdrom0:\\;1"))};
                 },
                 "", false},
        TreeCase{"ParentFolderIsNoName",
                 [](IsoImage& i) {
                     // The parent record's name on the disc is the byte 1, and ".." in the path is
                     // not translated to it. The serial comes from the last part alone, so it is
                     // unaffected.
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:\\..\\SLES_804.17;1"))};
                 },
                 "SLES-80417", false},
        TreeCase{"FileUsedAsAFolder",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:\\SLES_804.17\\SLES_804.17;1"))};
                 },
                 "SLES-80417", false},
        TreeCase{"FolderNamedWithNothingAfterIt",
                 [](IsoImage& i) {
                     i.entries = {record("BIN", kFolderBlock, 2048, 2),
                                  file("SYSTEM.CNF;1", cnf("cdrom0:\\BIN\\;1"))};
                     // The folder does contain an executable, so the case shows that an empty file
                     // name does not pick whatever is there.
                     i.blobs = {folder(kFolderBlock, 20, iso_directory_record("SLES_804.17;1", kExeBlock, 6000)),
                                at_block(kExeBlock, exe())};
                 },
                 "", false},
        TreeCase{"ExecutableIsAFolder",
                 [](IsoImage& i) {
                     i.entries = {record("SLES_804.17;1", kExeBlock, 6000, 2),
                                  file("SYSTEM.CNF;1", kStandardCnf)};
                     // Proper executable bytes lie at the block, which leaves the directory flag
                     // as the reason for the refusal.
                     i.blobs = {at_block(kExeBlock, exe())};
                 },
                 "SLES-80417", false},
        TreeCase{"ExecutableNoLongerThanItsHeader",
                 [](IsoImage& i) {
                     // 52 bytes is the size of a 32-bit ELF header. Only a file longer than that
                     // counts, as the 53-byte executable above does.
                     i.entries = {file("SLES_804.17;1", exe().substr(0, 52)),
                                  file("SYSTEM.CNF;1", kStandardCnf)};
                 },
                 "SLES-80417", false},
        TreeCase{"EmptyExecutable",
                 [](IsoImage& i) {
                     // The length in the record decides: it says 0, although the whole executable
                     // lies at that block.
                     i.entries = {record("SLES_804.17;1", kExeBlock, 0), file("SYSTEM.CNF;1", kStandardCnf)};
                     i.blobs = {at_block(kExeBlock, exe())};
                 },
                 "SLES-80417", false},
        TreeCase{"ExtentBeyondTheImage",
                 [](IsoImage& i) {
                     // Block 4000000 starts at byte 8192000000, which does not fit in 32 bits; a
                     // wrapped offset could land back inside a large image.
                     i.entries = {record("SLES_804.17;1", 4000000, 6000),
                                  file("SYSTEM.CNF;1", kStandardCnf)};
                 },
                 "SLES-80417", false},
        TreeCase{"ExecutableRunsPastTheImageEnd",
                 [](IsoImage& i) {
                     i.entries = {record("SLES_804.17;1", kExeBlock, 6001),
                                  file("SYSTEM.CNF;1", kStandardCnf)};
                     i.blobs = {at_block(kExeBlock, exe())};
                     // The image ends at byte 1255280, one byte before the record does. That byte
                     // would not change the XOR, since 6001 bytes hold the same 1500 words as
                     // 6000, yet a file that is cut short must not be known.
                     i.file_size = uint64_t(kExeBlock) * 2048 + 6000;
                 },
                 "SLES-80417", false},
        TreeCase{"LengthOverPcsx2sLimit",
                 [](IsoImage& i) {
                     i.entries = {record("SLES_804.17;1", kExeBlock, 0x10000000),
                                  file("SYSTEM.CNF;1", kStandardCnf)};
                     i.blobs = {at_block(kExeBlock, exe())};
                     // The image is made large enough for the whole 256 MiB, so that the length
                     // itself is refused and not a read past the end.
                     i.file_size = uint64_t(kExeBlock) * 2048 + 0x10000000;
                 },
                 "SLES-80417", false},
        TreeCase{"SystemCnfIsAFolder",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), record("SYSTEM.CNF;1", kFolderBlock, 2048, 2)};
                     // The block holds a valid SYSTEM.CNF, so reading it in spite of the folder
                     // flag would produce a serial.
                     i.blobs = {at_block(kFolderBlock, kStandardCnf)};
                 },
                 "", false},
        TreeCase{"SystemCnfPastTheImageEnd",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), record("SYSTEM.CNF;1", 4000000, 60)};
                 },
                 "", false},
        TreeCase{"RootPastTheImageEnd",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
                     // The image has 100 blocks, so a root at block 5000 cannot be read and not
                     // even SYSTEM.CNF is found.
                     i.root_extent = 5000;
                     i.file_size = 100 * 2048;
                 },
                 "", false},
        TreeCase{"NoVolumeDescriptor",
                 [](IsoImage& i) {
                     i.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
                     // ISO 9660 descriptors carry the identifier CD001; one wrong character means
                     // that block 16 is no descriptor.
                     i.standard_id = "CD002";
                 },
                 "", false}),
    [](const ::testing::TestParamInfo<TreeCase>& p) { return std::string(p.param.name); });

TEST_F(disc_identity, WhatIsNoImageHasNoIdentity) {
    write_file("empty.iso", "");
    write_file("text.iso", std::string(100000, 'x'));
    // On some systems a directory can be opened like a file and fails only when read, so it is
    // tried under an image's name as well.
    fs::create_directories("folder.iso");
    for (const char* path : {"absent.iso", "empty.iso", "text.iso", "folder.iso", ""}) {
        SCOPED_TRACE(path);
        memset(&id, 0x5A, sizeof id);
        EXPECT_FALSE(compute_disc_identity(path, &id));
        EXPECT_EQ(0, id.known);
        EXPECT_EQ(0u, id.crc);
        EXPECT_STREQ("", id.serial);
        // Filled again, because the call before has already cleared it and would hide a
        // kept_disc_identity that writes nothing on failure.
        memset(&id, 0x5A, sizeof id);
        EXPECT_FALSE(kept_disc_identity(path, &id));
        EXPECT_EQ(0, id.known);
        EXPECT_STREQ("", id.serial);
    }
    EXPECT_FALSE(compute_disc_identity(nullptr, &id));
    EXPECT_FALSE(kept_disc_identity(nullptr, &id));
    EXPECT_FALSE(compute_disc_identity("absent.iso", nullptr));
}

// The primary volume descriptor need not be the first: PCSX2 looks further.
TEST_F(disc_identity, DescriptorAfterAnotherOne) {
    IsoImage image;
    image.entries = {file("SLES_804.17;1", exe()), file("SYSTEM.CNF;1", kStandardCnf)};
    ASSERT_TRUE(write_iso("moved.iso", image));
    // Move the primary descriptor one block on, over the terminator, and put
    // a supplementary one (type 2) where it was.
    std::string bytes = read_file("moved.iso");
    std::string primary = bytes.substr(16 * 2048, 2048);
    bytes.replace(17 * 2048, 2048, primary);
    // The first byte of a descriptor is its type. It is changed after the copy was taken, so block
    // 17 keeps type 1 and block 16 stays a well-formed descriptor otherwise.
    bytes[16 * 2048] = 2;
    write_file("moved.iso", bytes);
    EXPECT_TRUE(compute_disc_identity("moved.iso", &id));
    EXPECT_EQ(kExeCrc, id.crc);
}

// ---- The kept identity ----------------------------------------------------------------

class disc_kept_identity : public disc_identity {
protected:
    // An image with the executable at a known place, so its bytes can be
    // changed in the file later.
    void write_image(const std::string& path, uint32_t crc) {
        IsoImage image;
        image.entries = {record("SLES_804.17;1", kExeBlock, 6000), file("SYSTEM.CNF;1", kStandardCnf)};
        image.blobs = {at_block(kExeBlock, boot_executable(kEntry, 6000, crc))};
        ASSERT_TRUE(write_iso(path, image));
        // The time set to what the library reads back (whole seconds on some
        // hosts), so that setting it back later gives the file the same time.
        fs::last_write_time(path, fs::last_write_time(path));
    }
    // New executable bytes of the same size in place: the file's size stays.
    void overwrite_executable(const std::string& path, uint32_t crc) {
        // Opening for both reading and writing keeps the existing contents; writing alone would
        // truncate the file. The stream is flushed and closed on return, before the caller sets
        // the file's time.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(kExeBlock) * 2048);
        const std::string bytes = boot_executable(kEntry, 6000, crc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    uint32_t kept_crc(const std::string& path) {
        DiscIdentity kept;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(kept_disc_identity(path.c_str(), &kept));
        return kept.crc;
    }
};

TEST_F(disc_kept_identity, WorkedOutAgainOnlyWhenPathSizeOrTimeChange) {
    write_image("a.iso", 0x11111111);
    EXPECT_EQ(0x11111111u, kept_crc("a.iso"));

    // Same path, size and time: the kept value, though the bytes changed.
    const fs::file_time_type written = fs::last_write_time("a.iso");
    overwrite_executable("a.iso", 0x22222222);
    // Writing has moved the time on, so it is put back last; path, size and time then all match
    // the kept entry.
    fs::last_write_time("a.iso", written);
    EXPECT_EQ(0x11111111u, kept_crc("a.iso"));
    // This call reads the file itself. It proves that the new bytes are there, so the old value
    // just before can only have come from the kept entry.
    ASSERT_TRUE(compute_disc_identity("a.iso", &id));
    EXPECT_EQ(0x22222222u, id.crc);
    // The same file named another way is the same path.
    EXPECT_EQ(0x11111111u, kept_crc((fs::current_path() / "a.iso").string()));

    // Touched: worked out again.
    fs::last_write_time("a.iso", written + std::chrono::seconds(2));
    EXPECT_EQ(0x22222222u, kept_crc("a.iso"));

    // Another size with the same time.
    const fs::file_time_type touched = fs::last_write_time("a.iso");
    overwrite_executable("a.iso", 0x33333333);
    // Growing the file by one block leaves the executable where it is. The time is restored
    // afterwards, since resizing changes it too, so size is the one difference left.
    fs::resize_file("a.iso", fs::file_size("a.iso") + 2048);
    fs::last_write_time("a.iso", touched);
    EXPECT_EQ(0x33333333u, kept_crc("a.iso"));

    // Another path, then back: one entry only, so the first is read again.
    write_image("b.iso", 0x44444444);
    EXPECT_EQ(0x44444444u, kept_crc("b.iso"));
    // Asking for b.iso has replaced the entry, and its value must not be handed out for a.iso.
    EXPECT_EQ(0x33333333u, kept_crc("a.iso"));
}

// A cue sheet's disc is its track file: a new rip under the same sheet is a
// new disc, though the sheet itself is untouched.
TEST_F(disc_kept_identity, ACueSheetFollowsItsTrackFile) {
    write_image("a.iso", 0x66666666);
    write_image("b.iso", 0x77777777);
    ASSERT_TRUE(write_raw_image("a.iso", "game.bin", 2));
    ASSERT_TRUE(write_cue_sheet("game.cue", "game.bin", "MODE2/2352"));
    EXPECT_EQ(0x66666666u, kept_crc("game.cue"));
    const fs::file_time_type sheet_time = fs::last_write_time("game.cue");
    ASSERT_TRUE(write_raw_image("b.iso", "game.bin", 2));
    // Both track files have the same size, and two quick writes could get the same time, so the
    // time is moved on by 2 seconds to make the change visible.
    fs::last_write_time("game.bin", fs::last_write_time("game.bin") + std::chrono::seconds(2));
    // Makes sure the sheet's own time has not moved, so the new value must come from looking at
    // the track file.
    ASSERT_EQ(sheet_time, fs::last_write_time("game.cue"));
    EXPECT_EQ(0x77777777u, kept_crc("game.cue"));
}

TEST_F(disc_kept_identity, AVanishedImageHasNone) {
    write_image("gone.iso", 0x55555555);
    // Fills the kept entry first, so the failure below shows that the entry is not used once its
    // file is gone.
    EXPECT_EQ(0x55555555u, kept_crc("gone.iso"));
    fs::remove("gone.iso");
    EXPECT_FALSE(kept_disc_identity("gone.iso", &id));
    EXPECT_EQ(0, id.known);
}

}  // namespace
