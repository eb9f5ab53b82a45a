// SYSTEM.CNF, the serial derived from it or from the boot executable's name,
// and the boot executable's ELF header.

#include <ostream>
#include <string>
#include <vector>

#include "tests/disc/disc_test_support.h"

namespace {

// ---- SYSTEM.CNF -------------------------------------------------------------------

struct CnfCase {
    // Also becomes the GoogleTest test name, so each row needs a unique one made of letters and
    // digits.
    const char* name;
    // The bytes of SYSTEM.CNF as stored. A std::string rather than a C string, because one case
    // has a NUL in the middle.
    std::string content;
    // This and the three fields below are the expected results; an empty string means the field
    // must come out empty.
    std::string boot2;
    std::string version;
    std::string video_mode;
    std::string serial;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// CnfCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const CnfCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CnfCase> cnf_cases() {
    // 8 + 142 = 150 characters, well over the 127 that are kept of a value.
    const std::string long_boot = "cdrom0:\\" + std::string(142, 'A');
    // Lines of "\r\n" up to the size, then a last line that only a full read sees.
    auto sized = [](size_t size) {
        // The head is 12 bytes and the tail 11, so sized(4095) puts 4072 line feeds between them.
        // A size under 23 would wrap the unsigned subtraction. VER sits at the very start, so its
        // absence at 4096 shows that the text was not read at all, not merely cut.
        std::string head = "VER = 2.00\r\n";
        std::string tail = "VMODE = PAL";
        return head + std::string(size - head.size() - tail.size(), '\n') + tail;
    };
    // Rows give the name, the content, then the expected boot2, version, video mode and serial. In
    // NulEndsText the explicit length 26 counts 12 bytes of VER line, the NUL and 13 bytes of
    // VMODE line; without it the string would stop at the NUL and the case would prove nothing.
    return {
        {"StandardCrLf", "BOOT2 = cdrom0:\\SLES_804.17;1\r\nVER = 1.00\r\nVMODE = PAL\r\n",
         "cdrom0:\\SLES_804.17;1", "1.00", "PAL", "SLES-80417"},
        {"LineFeedsNoBlanks", "BOOT2=cdrom0:\\SLUS_209.46;1\nVER=2.01\nVMODE=NTSC\n",
         "cdrom0:\\SLUS_209.46;1", "2.01", "NTSC", "SLUS-20946"},
        {"CarriageReturnsOnly", "BOOT2=cdrom0:\\SLUS_209.46;1\rVER=2.01\rVMODE=NTSC",
         "cdrom0:\\SLUS_209.46;1", "2.01", "NTSC", "SLUS-20946"},
        {"LowerCaseKeysAndTabs",
         "boot2\t=\tcdrom0:\\SCES_123.45;1\r\nVer = 1.10\r\nvmode = PAL;\r\n",
         "cdrom0:\\SCES_123.45;1", "1.10", "PAL", "SCES-12345"},
        {"SemicolonAfterValue", "VMODE = PAL;\r\nVER = 1.00 ;\r\n", "", "1.00", "PAL", ""},
        {"QuotedValues", "BOOT2 = \"cdrom0:\\SLES_804.17;1\"\r\nVMODE = \"PAL\"\r\n",
         "cdrom0:\\SLES_804.17;1", "", "PAL", "SLES-80417"},
        {"BlankLinesAndBreakRuns", "\r\n\r\n\r\rVER = 1.00\r\r\n\n\n\r\nVMODE = PAL", "", "1.00",
         "PAL", ""},
        {"BlanksKeptInside", "VMODE = P A L \r\n", "", "", "P A L", ""},
        // Semicolons, CR and LF go only at the end; at the start they stay.
        {"LeadingSemicolonKept", "VMODE =;PAL\r\n", "", "", ";PAL", ""},
        {"LinesWithoutKeyOrValueIgnored",
         "NOEQUALS\r\n= NTSC\r\nVMODE=\r\nVMODE = PAL\r\nVMODE=\r\n", "", "", "PAL", ""},
        {"EmptyValueKeepsEarlier", "VER = 1.00\r\nVER=\r\n", "", "1.00", "", ""},
        // A value of blanks is a value: it trims to nothing and replaces the earlier one.
        {"BlankValueReplacesEarlier", "VER = 1.00\r\nVER =  \r\n", "", "", "", ""},
        {"LaterLineWins", "VMODE = NTSC\r\nVMODE = PAL\r\nVER = 1.00\r\nVER = 1.01\r\n", "", "1.01",
         "PAL", ""},
        {"OtherKeysIgnored",
         "BOOT = cdrom0:\\SLES_111.11;1\r\nBOOT2X = 1\r\nMYVER = 3\r\nVIDEO = NTSC\r\n", "", "", "",
         ""},
        {"EqualsInValue", "BOOT2 = cdrom0:\\A=B;1\r\n", "cdrom0:\\A=B;1", "", "", "A=B"},
        {"KeyOf63Characters", std::string(60, ' ') + "VER=3.00\r\n", "", "3.00", "", ""},
        // Ignored whole, not cut to its first 63 characters (which would read VER).
        {"KeyOf64CharactersIgnored", std::string(60, ' ') + "VER =3.00\r\n", "", "", "", ""},
        {"LongValuesCut",
         "BOOT2 = " + long_boot + "\r\nVER = " + std::string(40, '9') +
             "\r\nVMODE = " + std::string(20, 'P') + "\r\n",
         // The blank after the equals sign is one of the 127 value characters.
         "cdrom0:\\" + std::string(118, 'A'), "9999999999999999999999999999999", "PPPPPPPPPPPPPPP",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        // The value is cut to 127 characters before it is trimmed.
        {"ValueCutBeforeTrim", "VMODE =" + std::string(130, ' ') + "PAL\r\n", "", "", "", ""},
        {"NulEndsText", std::string("VER = 1.00\r\n\0VMODE = PAL\r\n", 26), "", "1.00", "", ""},
        {"Size4095Read", sized(4095), "", "2.00", "PAL", ""},
        {"Size4096NotRead", sized(4096), "", "", "", ""},
        {"Empty", "", "", "", "", ""},
    };
}

class disc_system_cnf : public DiscTest, public ::testing::WithParamInterface<CnfCase> {};

// SYSTEM.CNF is the only entry put in the image, so the expected serial can come only from BOOT2,
// never from a boot executable's name.
TEST_P(disc_system_cnf, Values) {
    const CnfCase& c = GetParam();
    IsoImage image;
    image.volume_id = "CNF";
    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content = c.content;
    image.entries.push_back(cnf);
    ASSERT_TRUE(write_and_validate("cnf.iso", image));
    // Holds for every row, also for empty or oversized text: what SYSTEM.CNF says does not decide
    // whether the image is valid.
    EXPECT_EQ(1, info.valid);
    // The expected side is a std::string, so EXPECT_EQ compares text. With a const char* there, as
    // in the case tables further down, it would compare addresses, and EXPECT_STREQ is needed.
    EXPECT_EQ(c.boot2, info.boot2);
    EXPECT_EQ(c.version, info.version);
    EXPECT_EQ(c.video_mode, info.video_mode);
    EXPECT_EQ(c.serial, info.serial);
}

INSTANTIATE_TEST_SUITE_P(Cases, disc_system_cnf, ::testing::ValuesIn(cnf_cases()),
                         [](const ::testing::TestParamInfo<CnfCase>& p) {
                             return std::string(p.param.name);
                         });

// SYSTEM.CNF entries the validator must not read, or cannot read in full:
// none of them makes the image unusable.
using disc_system_cnf_entry = DiscTest;

TEST_F(disc_system_cnf_entry, UnreadEntryIsNoFailure) {
    struct Case {
        const char* name;
        uint32_t extent;
        uint32_t length;
        // Tells which text was read: PAL comes from kStandardCnf, NTSC from the tail in block 41,
        // and empty means neither.
        const char* video_mode;
    };
    const uint32_t text_length = uint32_t(strlen(kStandardCnf));
    // Extents and lengths are set against a file of 41 * 2048 + 14 = 83982 bytes. Block 4000
    // starts far beyond that, and RunsPastEnd asks for 100 bytes where only the 14 of the tail
    // exist.
    const Case cases[] = {
        {"ExtentZero", 0, text_length, ""},  // block 0 holds the text all the same
        {"LengthZero", 40, 0, ""},
        {"Length4096", 40, 4096, ""},
        {"LengthHuge", 40, 0xFFFFFFFFu, ""},
        {"PastEnd", 4000, text_length, ""},
        {"RunsPastEnd", 41, 100, "NTSC"},  // what arrives is still read
        {"Readable", 40, text_length, "PAL"},
    };
    for (const Case& c : cases) {
        // All cases share one test, so the trace is what names the failing one. A failed
        // ASSERT_TRUE below also ends the cases after it.
        SCOPED_TRACE(c.name);
        const std::string tail = "VMODE = NTSC\r\n";
        IsoImage image;
        image.dot_entries = false;
        // The record is built by hand so that its extent and length can disagree with what the
        // blocks hold.
        image.extra_records = iso_directory_record("SYSTEM.CNF;1", c.extent, c.length);
        // Readable text lies in block 0 and block 40 on purpose: if a case that must be skipped
        // were read after all, PAL would show up.
        image.blobs = {at_block(0, kStandardCnf), at_block(40, kStandardCnf), at_block(41, tail)};
        // The file ends on the last byte of the tail, which is what makes the read in RunsPastEnd
        // come up short.
        image.file_size = 41 * 2048 + tail.size();
        ASSERT_TRUE(write_and_validate("cnf.iso", image));
        EXPECT_EQ(1, info.valid);
        EXPECT_STREQ(c.video_mode, info.video_mode);
    }
}

// ---- Serial -----------------------------------------------------------------------

struct SerialCase {
    const char* name;
    const char* boot2;      // null: no SYSTEM.CNF
    const char* boot_name;  // null: no boot executable
    const char* serial;
};

void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.name;
}

class disc_serial : public DiscTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(disc_serial, Serial) {
    const SerialCase& c = GetParam();
    std::string root;
    IsoImage image;
    // Null leaves the record out altogether. That differs from ";", where SYSTEM.CNF is present
    // and read but its BOOT2 value trims to nothing.
    if (c.boot2) {
        std::string text = std::string("BOOT2 = ") + c.boot2 + "\r\n";
        root += iso_directory_record("SYSTEM.CNF;1", 40, uint32_t(text.size()));
        image.blobs.push_back(at_block(40, text));
    }
    if (c.boot_name) {
        // 52 bytes is the size of a 32-bit ELF header. This record follows SYSTEM.CNF in the root,
        // so Boot2BeforeBootName also shows that a later boot name does not replace the serial
        // from BOOT2.
        root += iso_directory_record(c.boot_name, 41, 52);
        image.blobs.push_back(at_block(41, elf_header(kBootEntry)));
    }
    image.dot_entries = false;
    image.extra_records = root;
    image.file_size = 42 * 2048;
    ASSERT_TRUE(write_and_validate("serial.iso", image));
    EXPECT_STREQ(c.serial, info.serial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, disc_serial,
    ::testing::Values(
        SerialCase{"Usual", "cdrom0:\\SLES_804.17;1", nullptr, "SLES-80417"},
        SerialCase{"Slus", "cdrom0:\\SLUS_209.46;1", nullptr, "SLUS-20946"},
        SerialCase{"NoVersion", "cdrom0:\\SLES_804.17", nullptr, "SLES-80417"},
        SerialCase{"InFolder", "cdrom0:\\DATA\\SLUS_123.45;1", nullptr, "SLUS-12345"},
        SerialCase{"ForwardSlash", "cdrom0:/SLES_123.45;1", nullptr, "SLES-12345"},
        // The last backslash counts even when a slash follows it.
        SerialCase{"BackslashBeforeSlash", "cdrom0:\\A/SLES_123.45;1", nullptr, "A/SLES_123.45"},
        SerialCase{"ColonOnly", "cdrom0:SLES_804.17;1", nullptr, "cdrom0:SLES_804.17"},
        SerialCase{"ColonOnlyCutTo31", "cdrom0:SLES_804.17_AND_A_LONG_TAIL;1", nullptr,
                   "cdrom0:SLES_804.17_AND_A_LONG_T"},
        SerialCase{"CutAtFirstSemicolon", "cdrom0:\\SLES_804.17;1;2", nullptr, "SLES-80417"},
        SerialCase{"TenCharactersKept", "cdrom0:\\SLES_80417;1", nullptr, "SLES_80417"},
        SerialCase{"NoUnderscoreKept", "cdrom0:\\ABCDE12345678;1", nullptr, "ABCDE12345678"},
        // The ninth character is dropped whatever it is.
        SerialCase{"NinthDropped", "cdrom0:\\ABCD_123X45;1", nullptr, "ABCD-12345"},
        SerialCase{"Only11Used", "cdrom0:\\ABCD_123.456789;1", nullptr, "ABCD-12345"},
        SerialCase{"EndsInBackslash", "cdrom0:\\", nullptr, ""},
        SerialCase{"FromBootName", nullptr, "SLES_804.17;1", "SLES-80417"},
        SerialCase{"BootNameCaseKept", nullptr, "sles_804.17;1", "sles-80417"},
        SerialCase{"BootNameShort", nullptr, "SCES_123;1", "SCES_123"},
        SerialCase{"BootNameLong", nullptr,
                   "XYSLES_12345678901234567890123456789012345678901234567890;1",
                   "XYSLES_123456789012345678901234"},
        SerialCase{"Boot2BeforeBootName", "cdrom0:\\SLES_804.17;1", "SLUS_999.99;1", "SLES-80417"},
        SerialCase{"BlankBoot2FallsBack", ";", "SLUS_999.99;1", "SLUS-99999"},
        SerialCase{"Nothing", nullptr, nullptr, ""}),
    [](const ::testing::TestParamInfo<SerialCase>& p) { return std::string(p.param.name); });

// ---- Boot executable header --------------------------------------------------------

struct BootCase {
    const char* name;
    uint32_t extent;
    // The length in the directory record, which need not match the bytes present in the file.
    uint32_t length;
    std::string header;  // written at the extent
    uint64_t file_size;  // 0: just past the header's block
    // Expected size: the record's length once the header is accepted, otherwise 0.
    uint32_t boot_size;
    uint32_t boot_entry;
};

void PrintTo(const BootCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BootCase> boot_cases() {
    std::string bad_magic = elf_header(kBootEntry);
    // One bit away from the real 0x7F, with the rest of the header intact, so only the signature
    // check can turn it down.
    bad_magic[0] = 0x7E;
    std::string lower_magic = elf_header(kBootEntry);
    lower_magic[1] = 'e';
    // In OnlyMagic the literal is split because E is a hex digit and would be taken into the \x7f
    // escape. Nothing is written after those four bytes, so the expected entry point is 0.
    return {
        {"ElfHeader", 50, 1234567, elf_header(0x00100008), 0, 1234567, 0x00100008},
        {"HighEntry", 50, 1, elf_header(0xFFFFFFF0u), 0, 1, 0xFFFFFFF0u},
        {"NoSignature", 50, 1234567, bad_magic, 0, 0, 0},
        {"SignatureCaseMatters", 50, 1234567, lower_magic, 0, 0, 0},
        {"NoHeaderAtAll", 50, 1234567, "", 0, 0, 0},
        {"OnlyMagic", 50, 4,
         "\x7f"
         "ELF",
         0, 4, 0},
        // The header must arrive whole: the file ends 51 bytes into it.
        {"HeaderCutShort", 50, 1234567, elf_header(kBootEntry), 50 * 2048 + 51, 0, 0},
        {"HeaderExactlyAtEnd", 50, 52, elf_header(kBootEntry), 50 * 2048 + 52, 52, kBootEntry},
        {"PastEnd", 500, 1234567, "", 0, 0, 0},
        // Extent 0 is never read, though block 0 here holds a header.
        {"ExtentZero", 0, 1234567, elf_header(kBootEntry), 0, 0, 0},
    };
}

class disc_boot : public DiscTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(disc_boot, Header) {
    const BootCase& c = GetParam();
    IsoImage image;
    // Extent and length are given outright, so the record can claim 1234567 bytes in an image of
    // about 100 KB, or point past its end.
    image.entries.push_back(IsoEntry{"SLES_804.17;1", "", false, c.extent, c.length, 0});
    // An empty header writes nothing, which leaves the extent blank in NoHeaderAtAll and outside
    // the file in PastEnd.
    if (!c.header.empty()) image.blobs.push_back(at_block(c.extent, c.header));
    // The default of 51 blocks takes in the whole of block 50. The two explicit sizes end the file
    // 51 and 52 bytes into that block, either side of a complete header.
    image.file_size = c.file_size != 0 ? c.file_size : 51 * 2048;
    ASSERT_TRUE(write_and_validate("boot.iso", image));
    // A missing, cut or foreign header costs only the size and entry point; the image stays valid.
    EXPECT_EQ(1, info.valid);
    EXPECT_EQ(c.boot_size, info.boot_size);
    EXPECT_EQ(c.boot_entry, info.boot_entry);
    EXPECT_STREQ("SLES-80417", info.serial);  // the name counts even without a header
}

INSTANTIATE_TEST_SUITE_P(Cases, disc_boot, ::testing::ValuesIn(boot_cases()),
                         [](const ::testing::TestParamInfo<BootCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
