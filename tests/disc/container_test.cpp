// Disc images in the containers PCSX2 plays besides plain ISO files: raw
// sectors (.bin/.img, alone or behind a cue sheet), CSO/ZSO and CHD. Each is
// written from an image the validator already knows, whole and broken in the
// ways a damaged download or copy breaks it.

#include <filesystem>
#include <cstring>
#include <ostream>
#include <string>

#include "common/log.h"
#include "disc/disc_identity.h"
#include "disc/disc_reader.h"
#include "tests/disc/disc_test_support.h"
#include "tests/support/chd_images.h"
#include "tests/support/disc_containers.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenFailed = "No se pudo abrir el archivo ISO.";
constexpr const char* kTooSmall = "Archivo demasiado pequeño para ser una ISO de PS2.";
constexpr const char* kDescriptorUnread = "Error al leer descriptor de volumen ISO 9660.";
constexpr const char* kRootUnread = "Error al leer directorio raíz de la ISO.";

enum class Kind { Raw1, Raw2, Cso, Zso, Chd };

struct Container {
    const char* name;
    Kind kind;
    const char* picked;  // what the player picks
    const char* track;   // the file PCSX2 gets (and that damage is done to)
    const char* cue_mode;  // a cue sheet naming track in this mode, or null
    uint32_t block_size;
    uint8_t align;
    ChdKind chd = ChdKind::CdFromCue;
};

void PrintTo(const Container& c, std::ostream* os) { *os << c.name; }

const Container kContainers[] = {
    {"BinMode1", Kind::Raw1, "game.bin", "game.bin", nullptr, 0, 0},
    {"ImgMode2", Kind::Raw2, "game.img", "game.img", nullptr, 0, 0},
    // Sheets name their track relative to their own folder, quoted when it has blanks.
    {"CueMode1", Kind::Raw1, "discos/juego.cue", "discos/Zeltor (Disco 1).bin", "MODE1/2352", 0, 0},
    {"CueMode2", Kind::Raw2, "discos/juego.cue", "discos/pista 01.bin", "MODE2/2352", 0, 0},
    {"Cso", Kind::Cso, "game.cso", "game.cso", nullptr, 2048, 0},
    {"CsoLargeBlocksAligned", Kind::Cso, "game.cso", "game.cso", nullptr, 16384, 2},
    {"Zso", Kind::Zso, "game.zso", "game.zso", nullptr, 2048, 0},
    {"ZsoLargeBlocksAligned", Kind::Zso, "game.zso", "game.zso", nullptr, 8192, 3},
    // chdman's CD images, from raw sectors (whose error codes it drops and
    // the reader makes again) and from the ISO; its DVD images, compressed
    // with every DVD codec chdman 0.251 has, and stored plain.
    {"ChdCdFromCue", Kind::Chd, "game.chd", "game.chd", nullptr, 0, 0, ChdKind::CdFromCue},
    {"ChdCdFromIso", Kind::Chd, "juego (Disco 1).chd", "juego (Disco 1).chd", nullptr, 0, 0, ChdKind::CdFromIso},
    {"ChdDvd", Kind::Chd, "game.chd", "game.chd", nullptr, 0, 0, ChdKind::DvdCopy},
    {"ChdDvdPlain", Kind::Chd, "game.CHD", "game.CHD", nullptr, 0, 0, ChdKind::DvdPlain},
    // Zstandard, which chdman 0.251 does not write: our own writer.
    {"ChdCdZstdAfterAudio", Kind::Chd, "game.chd", "game.chd", nullptr, 0, 0, ChdKind::CdZstd},
    {"ChdDvdZstd", Kind::Chd, "game.chd", "game.chd", nullptr, 0, 0, ChdKind::DvdZstd},
};

enum class Damage { None, Cut, BadIndexEntry, IndexGoingBack, BadCompressedBlock, HeaderOnly, BadMap };

bool compressed(Kind kind) { return kind == Kind::Cso || kind == Kind::Zso; }

// Writes iso again as the container c; the picked path is c.picked.
::testing::AssertionResult write_container(const Container& c, const std::string& iso) {
    fs::create_directories("discos");
    bool written = false;
    switch (c.kind) {
    case Kind::Raw1: written = write_raw_image(iso, c.track, 1); break;
    case Kind::Raw2: written = write_raw_image(iso, c.track, 2); break;
    case Kind::Cso: written = write_cso_image(iso, c.track, CsoKind::Deflate, c.block_size, c.align); break;
    case Kind::Zso: written = write_cso_image(iso, c.track, CsoKind::Lz4, c.block_size, c.align); break;
    case Kind::Chd: written = write_chd_image(iso, c.track, c.chd); break;
    }
    if (written && c.cue_mode)
        written = write_cue_sheet(c.picked, fs::path(c.track).filename().string(), c.cue_mode,
                                  "REM GENRE Game\r\nTITLE \"Zeltor\"\r\n");
    if (!written) return ::testing::AssertionFailure() << "could not write " << c.track;
    return ::testing::AssertionSuccess();
}

// The stored block holding sector 16, the volume descriptor.
uint32_t descriptor_block(const Container& c) { return 16 * 2048 / c.block_size; }

::testing::AssertionResult damage(const Container& c, Damage d) {
    bool done = true;
    uint64_t position = 0;
    bool plain = false;
    switch (d) {
    case Damage::None: break;
    case Damage::Cut:
        if (c.kind == Kind::Chd) {
            done = cut_file(c.track, fs::file_size(c.track) / 2);
            break;
        }
        // Everything from the root directory's sector on is gone.
        if (compressed(c.kind)) {
            done = cso_block_position(c.track, 20 * 2048 / c.block_size, &position, &plain) &&
                   cut_file(c.track, position);
        } else {
            done = cut_file(c.track, 20 * 2352);
        }
        break;
    case Damage::BadIndexEntry:
        done = set_cso_index_entry(c.track, descriptor_block(c), 0x7FFFFFFF);
        break;
    case Damage::IndexGoingBack:
        done = cso_block_position(c.track, descriptor_block(c), &position, &plain) &&
               set_cso_index_entry(c.track, descriptor_block(c) + 1,
                                   static_cast<uint32_t>((position >> c.align) - 1));
        break;
    case Damage::BadCompressedBlock:
        if (c.kind == Kind::Chd) {
            // The same disc but for a byte of its descriptor: the images part
            // inside the hunk that holds it.
            std::string iso = read_file("source.iso");
            iso[16 * 2048 + 8] = 'Q';
            write_file("other.iso", iso);
            Container other = c;
            other.track = "other.chd";
            position = write_container(other, "other.iso") ? chd_first_difference(c.track, "other.chd") : 0;
            done = position != 0 && spoil_bytes(c.track, position, 16);
            break;
        }
        done = cso_block_position(c.track, descriptor_block(c), &position, &plain) && !plain &&
               spoil_bytes(c.track, position, 16);
        break;
    case Damage::HeaderOnly:
        done = cut_file(c.track, c.kind == Kind::Chd ? 124 : compressed(c.kind) ? 24 : 2352);
        break;
    case Damage::BadMap:
        position = chd_map_offset(c.track);
        // A compressed map's code lengths come first; a plain map's entries
        // are hunk places, the one of sectors 16 and 17 at 32.
        done = position != 0 && spoil_bytes(c.track, position + (c.chd == ChdKind::DvdPlain ? 32 : 16), 4);
        break;
    }
    if (!done) return ::testing::AssertionFailure() << "could not damage " << c.track;
    return ::testing::AssertionSuccess();
}

class disc_containers : public DiscTest, public ::testing::WithParamInterface<Container> {};

TEST_P(disc_containers, GameDiscReadsAsTheIsoItWasMadeFrom) {
    const Container& c = GetParam();
    ASSERT_TRUE(make_game_iso("source.iso"));
    ASSERT_TRUE(write_container(c, "source.iso"));
    ASSERT_TRUE(validate(c.picked)) << info.status;
    EXPECT_EQ(1, info.valid);
    EXPECT_STREQ("SLES-80417", info.serial);
    EXPECT_STREQ("Zeltor: Vornhal", info.title);
    EXPECT_STREQ(kGameIsoVolumeId, info.volume_id);
    EXPECT_EQ(kGameIsoBootEntry, info.boot_entry);
    EXPECT_EQ(kGameIsoWadSize, info.game_wad_size);
    // The player sees the size of the file PCSX2 gets.
    EXPECT_EQ(fs::file_size(c.track), info.image_size);

    DiscIdentity id;
    ASSERT_TRUE(compute_disc_identity(c.picked, &id));
    EXPECT_EQ(1, id.known);
    EXPECT_EQ(kGameBootCrc, id.crc);
    EXPECT_STREQ(kGameSerial, id.serial);

    char given[1024];
    ASSERT_TRUE(emulator_image_path(c.picked, given, sizeof given));
    EXPECT_STREQ(c.track, given);
}

TEST_P(disc_containers, AnotherDiscIsReadAsItself) {
    const Container& c = GetParam();
    ASSERT_TRUE(make_plain_iso("source.iso", "OTRODISCO"));
    ASSERT_TRUE(write_container(c, "source.iso"));
    ASSERT_TRUE(validate(c.picked)) << info.status;
    EXPECT_STREQ("OTRODISCO", info.title);
    EXPECT_STREQ("", info.serial);
    DiscIdentity id;
    EXPECT_FALSE(compute_disc_identity(c.picked, &id));
}

// Another release of the game: the identity tells it apart through any container.
TEST_P(disc_containers, AnotherReleaseHasItsOwnIdentity) {
    const Container& c = GetParam();
    ASSERT_TRUE(make_game_iso("source.iso", 0, 0x12345678));
    ASSERT_TRUE(write_container(c, "source.iso"));
    DiscIdentity id;
    ASSERT_TRUE(compute_disc_identity(c.picked, &id));
    EXPECT_EQ(0x12345678u, id.crc);
}

TEST_P(disc_containers, DamagedImagesAreRefused) {
    const Container& c = GetParam();
    struct Case {
        Damage damage;
        const char* raw_status;         // null: does not apply to raw sectors
        const char* compressed_status;  // null: does not apply to CSO/ZSO
        const char* chd_status;         // null: does not apply to CHD
        const char* plain_chd_status;   // null: does not apply to CHD stored plain
    };
    // A CHD keeps its map (or, once chdman addmeta has been at it, its
    // metadata) at the end. A plain one has no CRCs: a spoilt hunk is data
    // like any other there.
    const Case kCases[] = {
        {Damage::Cut, kRootUnread, nullptr, kOpenFailed, kOpenFailed},
        {Damage::BadIndexEntry, nullptr, kDescriptorUnread, nullptr, nullptr},
        {Damage::IndexGoingBack, nullptr, kDescriptorUnread, nullptr, nullptr},
        {Damage::BadCompressedBlock, nullptr, kDescriptorUnread, kDescriptorUnread, nullptr},
        {Damage::HeaderOnly, kTooSmall, kOpenFailed, kOpenFailed, kOpenFailed},
        {Damage::BadMap, nullptr, nullptr, kOpenFailed, kDescriptorUnread},
    };
    for (const Case& k : kCases) {
        const char* expected = c.kind == Kind::Chd ? (c.chd == ChdKind::DvdPlain ? k.plain_chd_status : k.chd_status)
                               : compressed(c.kind) ? k.compressed_status
                                                    : k.raw_status;
        if (!expected) continue;
        SCOPED_TRACE(static_cast<int>(k.damage));
        ASSERT_TRUE(make_game_iso("source.iso"));
        ASSERT_TRUE(write_container(c, "source.iso"));
        ASSERT_TRUE(damage(c, k.damage));
        EXPECT_FALSE(validate(c.picked));
        EXPECT_EQ(0, info.valid);
        EXPECT_STREQ(expected, info.status);
        DiscIdentity id;
        EXPECT_FALSE(compute_disc_identity(c.picked, &id));
    }
}

INSTANTIATE_TEST_SUITE_P(, disc_containers, ::testing::ValuesIn(kContainers),
                         [](const ::testing::TestParamInfo<Container>& i) { return i.param.name; });

// Cut CSO images: the last blocks gone, whatever the index says of them.
TEST_F(DiscTest, CsoCutInsideTheRootIsRefused) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    ASSERT_TRUE(write_cso_image("source.iso", "game.cso", CsoKind::Deflate));
    uint64_t position = 0;
    bool plain = false;
    ASSERT_TRUE(cso_block_position("game.cso", 20, &position, &plain));
    ASSERT_TRUE(cut_file("game.cso", position + 1));
    EXPECT_FALSE(validate("game.cso"));
    EXPECT_STREQ(kRootUnread, info.status);
}

// PCSX2 picks its reader by the name's extension: a container under the
// wrong one is an image it cannot play.
TEST_F(DiscTest, ContentAndExtensionMustAgree) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    ASSERT_TRUE(write_cso_image("source.iso", "cso.iso", CsoKind::Deflate));
    ASSERT_TRUE(write_cso_image("source.iso", "zso.bin", CsoKind::Lz4));
    fs::copy_file("source.iso", "plain.cso");
    fs::copy_file("source.iso", "plain.zso");
    ASSERT_TRUE(write_raw_image("source.iso", "raw.cso", 1));
    for (const char* name : {"cso.iso", "zso.bin", "plain.cso", "plain.zso", "raw.cso"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(validate(name));
        EXPECT_STREQ(kOpenFailed, info.status);
    }
    // Either compression under either of the two names, as PCSX2 takes them;
    // and sectors of either size under any other name.
    ASSERT_TRUE(write_cso_image("source.iso", "deflate.zso", CsoKind::Deflate));
    ASSERT_TRUE(write_cso_image("source.iso", "lz4.CSO", CsoKind::Lz4));
    fs::copy_file("source.iso", "plain.bin");
    ASSERT_TRUE(write_raw_image("source.iso", "raw.iso", 2));
    for (const char* name : {"deflate.zso", "lz4.CSO", "plain.bin", "raw.iso"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(validate(name)) << info.status;
        EXPECT_STREQ("SLES-80417", info.serial);
    }
}

// PCSX2 tries 2048-byte sectors before raw ones: a plain image stays one
// whatever lies where a raw image's descriptor would begin.
TEST_F(DiscTest, PlainSectorsAreTriedFirst) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    std::string bytes;
    ASSERT_TRUE(read_whole_file("source.iso", &bytes));
    // A MODE1 sector's sync and header, in the plain image's unread path table block.
    const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x02\x16\x01", 16);
    bytes.replace(16 * 2352, sync.size(), sync);
    for (const char* name : {"game.iso", "game.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(write_whole_file(name, bytes));
        EXPECT_TRUE(validate(name)) << info.status;
        EXPECT_STREQ("SLES-80417", info.serial);
        DiscIdentity id;
        EXPECT_TRUE(compute_disc_identity(name, &id));
        EXPECT_EQ(kGameBootCrc, id.crc);
    }
}

// The same for CHD: chosen by its extension, and nothing else under it.
TEST_F(DiscTest, ChdContentAndExtensionMustAgree) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    ASSERT_TRUE(write_chd_image("source.iso", "game.chd", ChdKind::DvdZstd));
    fs::copy_file("game.chd", "chd.iso");
    fs::copy_file("game.chd", "chd.bin");
    fs::copy_file("game.chd", "chd.cso");
    fs::copy_file("source.iso", "plain.chd");
    ASSERT_TRUE(write_raw_image("source.iso", "raw.chd", 2));
    ASSERT_TRUE(write_cso_image("source.iso", "cso.chd", CsoKind::Deflate));
    write_file("chd.cue", "FILE \"game.chd\" BINARY\nTRACK 01 MODE1/2048\n");
    for (const char* name : {"chd.iso", "chd.bin", "chd.cso", "plain.chd", "raw.chd", "cso.chd", "chd.cue"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(validate(name));
        EXPECT_STREQ(kOpenFailed, info.status);
    }
    EXPECT_TRUE(validate("game.chd")) << info.status;
    // The minimum size is the disc's; what the player sees is the file's.
    EXPECT_EQ(fs::file_size("game.chd"), info.image_size);
    EXPECT_LT(info.image_size, 0x9000u);
}

// A CHD that holds only the differences to another (its parent) cannot be
// played from its own file: refused, and the log says why.
TEST_F(DiscTest, ChdNeedingAParentIsRefused) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    for (ChdKind kind : {ChdKind::DvdNeedsParent, ChdKind::DvdParentHunks}) {
        SCOPED_TRACE(static_cast<int>(kind));
        fs::remove(kLogFile);
        ASSERT_TRUE(write_chd_image("source.iso", "child.chd", kind));
        EXPECT_FALSE(validate("child.chd"));
        EXPECT_STREQ(kOpenFailed, info.status);
        DiscIdentity id;
        EXPECT_FALSE(compute_disc_identity("child.chd", &id));
        std::string log = read_file(kLogFile);
        EXPECT_NE(std::string::npos, log.find("Imagen CHD rechazada (child.chd)")) << log;
        EXPECT_NE(std::string::npos, log.find("CHD padre")) << log;
    }
}

// chdman drops the error codes of sectors whose codes check and the reader
// makes them again, or no hunk's CRC would match. That chdman found them
// sound shows in the size: codes it keeps cost as much as random bytes.
TEST_F(DiscTest, ChdOfRawSectorsWithTheirErrorCodes) {
    ASSERT_TRUE(make_game_iso("source.iso", 1 << 20));
    ASSERT_TRUE(write_raw_image("source.iso", "zero.bin", 1));
    ASSERT_TRUE(write_raw_image_with_error_codes("source.iso", "coded.bin", 1));
    ASSERT_TRUE(write_cue_sheet("zero.cue", "zero.bin", "MODE1/2352"));
    ASSERT_TRUE(write_cue_sheet("coded.cue", "coded.bin", "MODE1/2352"));
    ASSERT_TRUE(run_chdman({"createcd", "-i", "zero.cue", "-o", "zero.chd"}));
    ASSERT_TRUE(run_chdman({"createcd", "-i", "coded.cue", "-o", "coded.chd"}));
    EXPECT_NE(read_file("zero.bin"), read_file("coded.bin"));
    EXPECT_LT(fs::file_size("coded.chd"), fs::file_size("zero.chd") + 4096);
    ASSERT_TRUE(validate("coded.chd")) << info.status;
    DiscIdentity id;
    ASSERT_TRUE(compute_disc_identity("coded.chd", &id));
    EXPECT_EQ(kGameBootCrc, id.crc);
}

// Inspection decompresses the hunks that hold what it reads, however large the disc.
TEST_F(DiscTest, ChdInspectionCostDoesNotGrowWithTheDisc) {
    uint64_t counts[2] = {};
    const uint64_t kSizes[2] = {0, uint64_t(64) << 20};
    for (int i = 0; i < 2; ++i) {
        // Filler that does not repeat, so that every hunk is stored on its own.
        ASSERT_TRUE(make_game_iso("source.iso"));
        std::string iso = read_file("source.iso");
        uint32_t x = 1;
        while (iso.size() < kSizes[i]) {
            x = x * 1103515245u + 12345u;
            iso.push_back(static_cast<char>(x >> 24));
        }
        write_file("source.iso", iso);
        ASSERT_TRUE(write_chd_image("source.iso", "game.chd", ChdKind::DvdZstd));
        uint64_t before = chd_hunks_decompressed();
        ASSERT_TRUE(validate("game.chd")) << info.status;
        DiscIdentity id;
        ASSERT_TRUE(compute_disc_identity("game.chd", &id));
        counts[i] = chd_hunks_decompressed() - before;
    }
    EXPECT_GT(counts[0], 0u);
    EXPECT_EQ(counts[0], counts[1]);
}

struct Sheet {
    const char* name;
    const char* text;
    const char* track;  // the file PCSX2 would get; null: refused
    size_t length = 0;  // of text, when it holds a NUL
};

void PrintTo(const Sheet& s, std::ostream* os) { *os << s.name; }

const Sheet kSheets[] = {
    {"Mode1", "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "game.bin"},
    {"UnquotedLowerCase", "file game.bin binary\n  track 01 mode2/2352\n", "game.bin"},
    {"BlanksInName", "FILE \"Zeltor  Vornhal (E).bin\" BINARY\r\nTRACK 01 MODE2/2352\r\n",
     "Zeltor  Vornhal (E).bin"},
    {"ByteOrderMarkAndComments",
     "\xEF\xBB\xBFREM COMMENT \"x\"\nCATALOG 0000000000000\nFILE \"game.bin\" BINARY\n TRACK 01 MODE1/2352\n",
     "game.bin"},
    {"DataAfterAudio",
     "FILE \"music.bin\" BINARY\nTRACK 01 AUDIO\nFILE \"game.bin\" BINARY\nTRACK 02 MODE1/2352\n",
     "game.bin"},
    {"AudioAfterData",
     "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nTRACK 02 AUDIO\nINDEX 01 40:00:00\n",
     "game.bin"},
    {"AudioOnly", "FILE \"music.bin\" BINARY\nTRACK 01 AUDIO\n", nullptr},
    {"Mode2Of2336", "FILE \"game.bin\" BINARY\nTRACK 01 MODE2/2336\n", nullptr},
    {"Cdg", "FILE \"game.bin\" BINARY\nTRACK 01 CDG\n", nullptr},
    {"WaveFile", "FILE \"game.wav\" WAVE\nTRACK 01 MODE1/2352\n", nullptr},
    {"TrackBeforeAnyFile", "TRACK 01 MODE1/2352\nFILE \"game.bin\" BINARY\n", nullptr},
    {"UnterminatedQuote", "FILE \"game.bin BINARY\nTRACK 01 MODE1/2352\n", nullptr},
    {"Empty", "", nullptr},
    {"NotText", "\x01\x02\x03\x00\xFF", nullptr, 5},
    {"NulInsideTheName", "FILE \"game.bin\x00x\" BINARY\nTRACK 01 MODE1/2352\n", nullptr, 45},
};

class disc_cue_sheet : public DiscTest, public ::testing::WithParamInterface<Sheet> {};

TEST_P(disc_cue_sheet, FirstDataTrackDecides) {
    const Sheet& s = GetParam();
    ASSERT_TRUE(make_game_iso("source.iso"));
    fs::create_directories("hoja");
    ASSERT_TRUE(write_raw_image("source.iso", "hoja/game.bin", 1));
    if (s.track) {
        ASSERT_TRUE(write_raw_image("source.iso", std::string("hoja/") + s.track, 2));
    }
    write_file("hoja/disc.cue", std::string(s.text, s.length ? s.length : strlen(s.text)));
    char given[1024];
    bool mapped = emulator_image_path("hoja/disc.cue", given, sizeof given);
    bool valid = validate("hoja/disc.cue");
    if (s.track) {
        ASSERT_TRUE(mapped);
        EXPECT_EQ(std::string("hoja/") + s.track, given);
        EXPECT_TRUE(valid) << info.status;
        EXPECT_EQ(fs::file_size(given), info.image_size);
    } else {
        EXPECT_FALSE(mapped);
        EXPECT_STREQ("", given);
        EXPECT_FALSE(valid);
        EXPECT_STREQ(kOpenFailed, info.status);
    }
}

INSTANTIATE_TEST_SUITE_P(, disc_cue_sheet, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<Sheet>& i) { return i.param.name; });

TEST_F(DiscTest, CueSheetLimits) {
    ASSERT_TRUE(make_game_iso("source.iso"));
    ASSERT_TRUE(write_raw_image("source.iso", "game.bin", 1));
    char given[1024];
    // Its track's file missing: nothing to play.
    write_file("missing.cue", "FILE \"absent.bin\" BINARY\nTRACK 01 MODE1/2352\n");
    EXPECT_TRUE(emulator_image_path("missing.cue", given, sizeof given));
    EXPECT_FALSE(validate("missing.cue"));
    EXPECT_STREQ(kOpenFailed, info.status);
    // A sheet far longer than any real one is no sheet.
    write_file("long.cue", std::string(70000, ' ') + "\nFILE game.bin BINARY\nTRACK 01 MODE1/2352\n");
    EXPECT_FALSE(emulator_image_path("long.cue", given, sizeof given));
    EXPECT_FALSE(validate("long.cue"));
    // A name longer than any path is refused rather than cut.
    write_file("name.cue", "FILE \"" + std::string(600, 'n') + ".bin\" BINARY\nTRACK 01 MODE1/2352\n");
    EXPECT_FALSE(emulator_image_path("name.cue", given, sizeof given));
    // A path that does not fit the caller's buffer is refused, not cut.
    write_file("disc.cue", "FILE game.bin BINARY\nTRACK 01 MODE1/2352\n");
    char small[8];
    EXPECT_FALSE(emulator_image_path("disc.cue", small, sizeof small));
    EXPECT_FALSE(emulator_image_path("game.iso.long", small, sizeof small));
    // Anything else is given to PCSX2 as picked.
    EXPECT_TRUE(emulator_image_path("game.cso", given, sizeof given));
    EXPECT_STREQ("game.cso", given);
}

}  // namespace
