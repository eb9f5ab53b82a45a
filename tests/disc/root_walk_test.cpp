// The walk over the root directory's records: padding, malformed records,
// names, and how much of the root is read.

#include <ostream>
#include <string>
#include <vector>

#include "tests/disc/disc_test_support.h"

namespace {

std::string record(const std::string& name, uint32_t extent, uint32_t length) {
    return iso_directory_record(name, extent, length);
}

const uint32_t kCnfLength = uint32_t(strlen(kStandardCnf));

std::string cnf_record() {
    return record("SYSTEM.CNF;1", kCnfBlock, kCnfLength);
}
std::string boot_record() {
    return record("SLES_804.17;1", kBootBlock, 4096);
}
std::string wad_record() {
    return record("GAME.WAD;1", kWadBlock, 123456);
}
std::string dir_record() {
    return record("GAME.DIR;1", kWadBlock, 10);
}
std::string dot_records() {
    return iso_directory_record(std::string(1, '\0'), 20, 2048, 2) +
           iso_directory_record(std::string(1, '\1'), 20, 2048, 2);
}

// A record with its length byte and identifier length byte overridden.
std::string bent_record(const std::string& name, uint32_t extent, uint32_t length,
                        int record_length, int name_length) {
    std::string r = record(name, extent, length);
    if (record_length >= 0) r[0] = static_cast<char>(record_length);
    if (name_length >= 0) r[32] = static_cast<char>(name_length);
    return r;
}

// Fills up to `size` bytes with zeros.
std::string pad_to(std::string bytes, size_t size) {
    if (bytes.size() < size) bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// What the walk should have found; SYSTEM.CNF shows through boot2, the boot
// executable through its entry point.
struct Found {
    bool cnf;
    const char* boot2;  // used when cnf is true
    uint32_t boot_entry;
    bool game_dir;
    bool game_wad;
    uint64_t wad_size;
};

constexpr const char* kStandardBoot2 = "cdrom0:\\SLES_804.17;1";

struct WalkCase {
    const char* name;
    std::string root;
    int64_t root_length;  // -1: whole blocks
    Found found;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<WalkCase> walk_cases() {
    std::vector<WalkCase> cases;
    auto add = [&cases](const char* name, std::string root, int64_t root_length, Found found) {
        cases.push_back(WalkCase{name, std::move(root), root_length, found});
    };

    add("AllEntries", dot_records() + cnf_record() + boot_record() + wad_record() + dir_record(),
        -1, {true, kStandardBoot2, kBootEntry, true, true, 123456});
    add("NothingKnown", dot_records() + record("README.TXT;1", kWadBlock, 5), -1,
        {false, "", 0, false, false, 0});
    add("ZeroBytesBetweenRecords",
        zeros(3) + cnf_record() + zeros(7) + boot_record() + zeros(1) + wad_record(), -1,
        {true, kStandardBoot2, kBootEntry, false, true, 123456});
    add("RecordsInSecondBlock",
        pad_to(dot_records() + cnf_record(), 2048) + boot_record() + wad_record(), -1,
        {true, kStandardBoot2, kBootEntry, false, true, 123456});
    add("ZeroFillAtBlockEnd", pad_to(cnf_record(), 2048 - 1) + std::string(1, '\0') + boot_record(),
        -1, {true, kStandardBoot2, kBootEntry, false, false, 0});
    // A record shorter than its fixed part: its identifier length is the byte
    // 32 bytes in, which here belongs to the next record (a zero date byte),
    // so it is skipped by its own length and the next one is read.
    add("ShortRecord", std::string("\x0aZZZZZZZZZ", 10) + cnf_record() + boot_record(), -1,
        {true, kStandardBoot2, kBootEntry, false, false, 0});
    add("OneByteRecords", std::string("\x01\x01\x01", 3) + cnf_record(), -1,
        {true, kStandardBoot2, 0, false, false, 0});
    add("NameLengthZeroSkipsWholeRecord",
        bent_record("SYSTEM.CNF;1", kCnfBlock, kCnfLength, -1, 0) + wad_record(), -1,
        {false, "", 0, false, true, 123456});
    add("NameLength64Skipped",
        record("SYSTEM.CNF;1" + std::string(52, 'X'), kCnfBlock, kCnfLength) + wad_record(), -1,
        {false, "", 0, false, true, 123456});
    add("NameLength255Skipped",
        bent_record("SYSTEM.CNF;1", kCnfBlock, kCnfLength, -1, 255) + wad_record(), -1,
        {false, "", 0, false, true, 123456});
    add("NameLength63Read", record("SYSTEM.CNF;1" + std::string(51, 'X'), kCnfBlock, kCnfLength),
        -1, {true, kStandardBoot2, 0, false, false, 0});
    // Identifier length runs past the data but the record's own length does
    // not: the record is skipped and the walk goes on after it.
    add("NamePastDataSkipped",
        pad_to(zeros(2048 - 80) +
                   bent_record("SYSTEM.CNF;1", kCnfBlock, kCnfLength, 34, 60).substr(0, 34) +
                   wad_record(),
               2048),
        -1, {false, "", 0, false, true, 123456});
    // A record longer than what is left ends the walk, even when its fixed
    // part and name would fit.
    add("RecordPastDataEndsWalk",
        pad_to(wad_record() + zeros(2048 - 44 - 60) +
                   bent_record("SYSTEM.CNF;1", kCnfBlock, kCnfLength, 200, -1),
               2048),
        -1, {false, "", 0, false, true, 123456});
    add("RecordPastShortRootEndsWalk", wad_record() + cnf_record(), 44 + 40,
        {false, "", 0, false, true, 123456});
    // The fixed part of the last record runs past the data while its length
    // byte does not: the identifier length must not be read from beyond.
    add("FixedPartPastDataEndsWalk",
        wad_record() + std::string("\x0a", 1) + zeros(9) + cnf_record(), 44 + 10,
        {false, "", 0, false, true, 123456});
    add("FixedPartPastBlockEnd",
        pad_to(boot_record(), 2040) + std::string("\x08\x01\x02\x03\x04\x05\x06\x07", 8) +
            cnf_record(),
        2048, {false, "", kBootEntry, false, false, 0});
    add("LowerCaseNames",
        record("system.cnf;1", kCnfBlock, kCnfLength) + record("sles_804.17;1", kBootBlock, 1) +
            record("game.dir;1", kWadBlock, 1) + record("game.wad;1", kWadBlock, 77),
        -1, {true, kStandardBoot2, kBootEntry, true, true, 77});
    add("MixedCaseNames",
        record("System.Cnf;1", kCnfBlock, kCnfLength) + record("Game.Wad", kWadBlock, 5), -1,
        {true, kStandardBoot2, 0, false, true, 5});
    add("NamesWithoutVersion",
        record("SYSTEM.CNF", kCnfBlock, kCnfLength) + record("SLES_804.17", kBootBlock, 1), -1,
        {true, kStandardBoot2, kBootEntry, false, false, 0});
    add("NamesFoundInsideLongerNames",
        record("OLD_SYSTEM.CNF.BAK;1", kCnfBlock, kCnfLength) +
            record("XGAME.WADX;1", kWadBlock, 9),
        -1, {true, kStandardBoot2, 0, false, true, 9});
    add("NearMissesIgnored",
        record("SYSTEM.CN;1", kCnfBlock, kCnfLength) + record("SLES-804.17;1", kBootBlock, 1) +
            record("SLES804.17;1", kBootBlock, 1) + record("GAME_WAD;1", kWadBlock, 1) +
            record("GAMEDIR;1", kWadBlock, 1),
        -1, {false, "", 0, false, false, 0});
    add("LaterSlesWins",
        record("SLES_111.11;1", kBootBlock, 1) + record("SLES_222.22;1", kBootBlock2, 1), -1,
        {false, "", kBootEntry2, false, false, 0});
    add("LaterSystemCnfWins",
        record("SYSTEM.CNF;1", kCnfBlock2, 10) + record("SYSTEM.CNF;1", kCnfBlock, kCnfLength), -1,
        {true, kStandardBoot2, 0, false, false, 0});
    add("LaterGameWadWins", record("GAME.WAD;1", kWadBlock, 1) + record("GAME.WAD;2", kWadBlock, 2),
        -1, {false, "", 0, false, true, 2});
    add("SlusPrefix", record("SLUS_209.46;1", kBootBlock, 1), -1,
        {false, "", kBootEntry, false, false, 0});
    add("ScesPrefix", record("SCES_123.45;1", kBootBlock, 1), -1,
        {false, "", kBootEntry, false, false, 0});
    add("ScusPrefix", record("SCUS_971.13;1", kBootBlock, 1), -1,
        {false, "", kBootEntry, false, false, 0});
    add("SlpsPrefix", record("SLPS_250.01;1", kBootBlock, 1), -1,
        {false, "", kBootEntry, false, false, 0});
    // The first rule that applies decides.
    add("SystemCnfRuleFirst", record("SLES_SYSTEM.CNF;1", kCnfBlock, kCnfLength), -1,
        {true, kStandardBoot2, 0, false, false, 0});
    add("SystemCnfRuleBeforeDir", record("GAME.DIR.SYSTEM.CNF;1", kCnfBlock, kCnfLength), -1,
        {true, kStandardBoot2, 0, false, false, 0});
    add("BootRuleBeforeData", record("SLES_GAME.WAD;1", kBootBlock, 1), -1,
        {false, "", kBootEntry, false, false, 0});
    add("DirRuleBeforeWad", record("GAME.DIR.GAME.WAD;1", kWadBlock, 1), -1,
        {false, "", 0, true, false, 0});
    add("WadSizeUnsigned", record("GAME.WAD;1", kWadBlock, 0xFFFFFFFFu), -1,
        {false, "", 0, false, true, 4294967295ull});
    add("WadSizeZero", record("GAME.WAD;1", 0, 0), -1, {false, "", 0, false, true, 0});
    return cases;
}

class disc_walk : public DiscTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(disc_walk, FindsWhatTheRecordsSay) {
    const WalkCase& c = GetParam();
    IsoImage image = crafted_root_image(c.root);
    image.root_length = c.root_length;
    ASSERT_TRUE(write_and_validate("walk.iso", image));
    EXPECT_EQ(1, info.valid);
    EXPECT_STREQ(c.found.cnf ? c.found.boot2 : "", info.boot2);
    EXPECT_EQ(c.found.boot_entry, info.boot_entry);
    EXPECT_EQ(c.found.game_dir ? 1 : 0, info.has_game_dir);
    EXPECT_EQ(c.found.game_wad ? 1 : 0, info.has_game_wad);
    EXPECT_EQ(c.found.wad_size, info.game_wad_size);
}

INSTANTIATE_TEST_SUITE_P(Cases, disc_walk, ::testing::ValuesIn(walk_cases()),
                         [](const ::testing::TestParamInfo<WalkCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- How much of the root is read ------------------------------------------------

struct LengthCase {
    const char* name;
    int64_t root_length;  // recorded in the descriptor
    uint64_t file_size;   // 0: just past the data blocks
    bool usable;
    bool second_block_read;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class disc_root_length : public DiscTest, public ::testing::WithParamInterface<LengthCase> {};

// Block 0 of the root lists GAME.WAD, block 1 SYSTEM.CNF: whether SYSTEM.CNF is
// found tells how much was read.
TEST_P(disc_root_length, ReadLength) {
    const LengthCase& c = GetParam();
    IsoImage image = crafted_root_image(pad_to(wad_record(), 2048) + cnf_record());
    image.root_length = c.root_length;
    if (c.file_size != 0) image.file_size = c.file_size;
    ASSERT_TRUE(write_iso("root.iso", image));

    EXPECT_EQ(c.usable, validate("root.iso"));
    if (!c.usable) {
        EXPECT_STREQ("Error al leer directorio raíz de la ISO.", info.status);
        return;
    }
    EXPECT_EQ(1, info.has_game_wad);
    EXPECT_STREQ(c.second_block_read ? kStandardBoot2 : "", info.boot2);
}

constexpr uint64_t kOneMiB = 0x100000;
// Root at block 20: a file that holds a full MiB of it.
constexpr uint64_t kHoldsOneMiB = 20 * 2048 + kOneMiB;

INSTANTIATE_TEST_SUITE_P(
    Cases, disc_root_length,
    ::testing::Values(LengthCase{"ZeroReadsOneBlock", 0, 0, true, false},
                      LengthCase{"OneBlock", 2048, 0, true, false},
                      LengthCase{"TwoBlocks", 4096, 0, true, true},
                      LengthCase{"OneMiBReadInFull", int64_t(kOneMiB), 0, true, true},
                      // Proves a full MiB is asked for: the file is one byte short of it.
                      LengthCase{"OneMiBReadNeedsOneMiB", int64_t(kOneMiB), kHoldsOneMiB - 1, false,
                                 false},
                      LengthCase{"OverOneMiBReadsOneBlock", int64_t(kOneMiB) + 1, 0, true, false},
                      LengthCase{"HugeReadsOneBlock", 0xFFFFFFFFll, 0, true, false}),
    [](const ::testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.name); });

}  // namespace
