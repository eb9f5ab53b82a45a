// Images mastered by real tools (genisoimage, xorriso), so the validator is
// held to what discs out there look like rather than to our own writer.
// Both tools are required: a missing tool fails these tests.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "disc/disc_identity.h"
#include "tests/disc/disc_test_support.h"
#include "tests/support/chd_images.h"
#include "tests/support/disc_containers.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
    const char* name;
    const char* command;  // mkisofs-style command line up to its options
};

void PrintTo(const Tool& c, std::ostream* os) {
    *os << c.name;
}

const Tool kTools[] = {
    {"genisoimage", "genisoimage"},
    {"xorriso", "xorriso -as mkisofs"},
};

constexpr uint32_t kMasteredEntry = 0x00100230;
constexpr uint32_t kMasteredBootSize = 200000;
constexpr uint64_t kMasteredWadSize = 300000;

class disc_mastered : public DiscTest, public ::testing::WithParamInterface<Tool> {
protected:
    // Writes the files of a PlayStation 2 disc of the game into folder.
    void lay_out_game(const std::string& folder) {
        fs::create_directories(folder + "/DATA");
        write_file(folder + "/SYSTEM.CNF", kStandardCnf);
        std::string boot = elf_header(kMasteredEntry);
        boot.resize(kMasteredBootSize, '\x11');
        write_file(folder + "/SLES_804.17", boot);
        write_file(folder + "/GAME.WAD", std::string(kMasteredWadSize, '\x22'));
        write_file(folder + "/GAME.DIR", std::string(100, '\x33'));
        // Only the root counts: a second executable and SYSTEM.CNF one level
        // down must change nothing.
        write_file(folder + "/DATA/SLUS_999.99", elf_header(0x0BADBAD0));
        write_file(folder + "/DATA/SYSTEM.CNF", kOtherCnf);
    }

    // Masters folder into image with the tool and the given options.
    ::testing::AssertionResult master(const std::string& folder, const std::string& image,
                                      const std::string& options) {
        std::string command = std::string(GetParam().command) + " -quiet -o " + image + " " +
                              options + " " + folder + " > master.log 2>&1";
        int status = std::system(command.c_str());
        if (status != 0 || !fs::exists(image))
            return ::testing::AssertionFailure()
                   << "'" << command << "' failed (" << status << "): " << read_file("master.log");
        return ::testing::AssertionSuccess();
    }

    // The root directory's data length as the tool recorded it.
    static uint32_t recorded_root_length(const std::string& image) {
        std::string bytes = read_file(image);
        if (bytes.size() < 32768 + 170) return 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 32768 + 166;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    void expect_game() {
        EXPECT_EQ(1, info.valid);
        EXPECT_STREQ("PLAYSTATION", info.system_id);
        EXPECT_STREQ("ZELTOR", info.volume_id);
        EXPECT_EQ(fs::file_size("out.iso"), info.image_size);
        EXPECT_GT(info.volume_blocks, 0u);
        EXPECT_LE(uint64_t(info.volume_blocks) * 2048, info.image_size);
        EXPECT_STREQ("cdrom0:\\SLES_804.17;1", info.boot2);
        EXPECT_STREQ("1.00", info.version);
        EXPECT_STREQ("PAL", info.video_mode);
        EXPECT_STREQ("SLES-80417", info.serial);
        EXPECT_STREQ("Zeltor: Vornhal", info.title);
        EXPECT_STREQ("Europa / España (PAL - En, Fr, De, Es, It)", info.region);
        EXPECT_EQ(kMasteredBootSize, info.boot_size);
        EXPECT_EQ(kMasteredEntry, info.boot_entry);
        EXPECT_EQ(1, info.has_game_dir);
        EXPECT_EQ(1, info.has_game_wad);
        EXPECT_EQ(kMasteredWadSize, info.game_wad_size);
        EXPECT_STREQ("Disco PS2 verificado con éxito: Zeltor: Vornhal (SLES-80417) [0.00 GB]",
                     info.status);
    }
};

TEST_P(disc_mastered, GameDisc) {
    lay_out_game("root");
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION"));
    ASSERT_TRUE(validate("out.iso"));
    expect_game();
}

// Rock Ridge lengthens every record with its own fields after the name, and
// Joliet adds a second descriptor after the primary one.
TEST_P(disc_mastered, GameDiscWithRockRidgeAndJoliet) {
    lay_out_game("root");
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION -R -J"));
    ASSERT_TRUE(validate("out.iso"));
    expect_game();
}

// Enough files that the root spans several blocks and SYSTEM.CNF, sorted
// last, sits past the first block's zero fill.
TEST_P(disc_mastered, RootOfSeveralBlocks) {
    lay_out_game("root");
    for (int i = 0; i < 150; ++i) {
        char name[32];
        snprintf(name, sizeof name, "root/F%03d.BIN", i);
        write_file(name, "x");
    }
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION -R"));
    ASSERT_GT(recorded_root_length("out.iso"), 2048u * 2);
    ASSERT_TRUE(validate("out.iso"));
    expect_game();
}

TEST_P(disc_mastered, LowerCaseNames) {
    fs::create_directories("root");
    write_file("root/system.cnf",
               "boot2 = cdrom0:\\SLUS_209.46;1\r\nver = 1.02\r\nvmode = NTSC\r\n");
    write_file("root/slus_209.46", elf_header(kBootEntry2));
    write_file("root/game.wad", "wad");
    ASSERT_TRUE(master("root", "out.iso", "-V OTHERGAME -iso-level 2 -allow-lowercase"));
    ASSERT_TRUE(validate("out.iso"));
    EXPECT_STREQ("cdrom0:\\SLUS_209.46;1", info.boot2);
    EXPECT_STREQ("1.02", info.version);
    EXPECT_STREQ("NTSC", info.video_mode);
    EXPECT_STREQ("SLUS-20946", info.serial);
    EXPECT_STREQ("OTHERGAME", info.title);
    EXPECT_STREQ("NTSC", info.region);
    EXPECT_EQ(52u, info.boot_size);
    EXPECT_EQ(kBootEntry2, info.boot_entry);
    EXPECT_EQ(1, info.has_game_wad);
    EXPECT_EQ(3u, info.game_wad_size);
}

// Without SYSTEM.CNF the serial comes from the executable's name.
TEST_P(disc_mastered, NoSystemCnf) {
    fs::create_directories("root");
    write_file("root/SLES_804.17", elf_header(kBootEntry));
    ASSERT_TRUE(master("root", "out.iso", "-V BACKUP"));
    ASSERT_TRUE(validate("out.iso"));
    EXPECT_STREQ("", info.boot2);
    EXPECT_STREQ("SLES-80417", info.serial);
    EXPECT_STREQ("Zeltor: Vornhal", info.title);
    EXPECT_EQ(kBootEntry, info.boot_entry);
}

// The identity PCSX2 gives these discs: the executable found through the
// tool's own directory records, in the root or in a folder, read whole.
TEST_P(disc_mastered, Identity) {
    lay_out_game("root");
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION -R -J"));
    DiscIdentity id;
    EXPECT_TRUE(compute_disc_identity("out.iso", &id));
    EXPECT_EQ(word_xor(read_file("root/SLES_804.17")), id.crc);
    EXPECT_STREQ("SLES-80417", id.serial);

    fs::create_directories("nested/BIN");
    write_file("nested/SYSTEM.CNF", "BOOT2 = cdrom0:\\BIN\\SLUS_209.46;1\r\nVMODE = NTSC\r\n");
    write_file("nested/BIN/SLUS_209.46", boot_executable(kMasteredEntry, 1234567, 0xA5A5F00Du));
    write_file("nested/README.TXT", "x");
    ASSERT_TRUE(master("nested", "nested.iso", "-V OTHER"));
    EXPECT_TRUE(compute_disc_identity("nested.iso", &id));
    EXPECT_EQ(0xA5A5F00Du, id.crc);
    EXPECT_STREQ("SLUS-20946", id.serial);

    // PCSX2 reads the key BOOT2 as written: in lower case it names nothing.
    fs::create_directories("lower");
    write_file("lower/system.cnf", "boot2 = cdrom0:\\SLUS_209.46;1\r\n");
    write_file("lower/slus_209.46", boot_executable(kMasteredEntry, 4096, 0x12345678u));
    ASSERT_TRUE(master("lower", "lower.iso", "-V OTHER -iso-level 2 -allow-lowercase"));
    EXPECT_FALSE(compute_disc_identity("lower.iso", &id));
    EXPECT_STREQ("", id.serial);
}

// The mastered disc again in the other containers players keep: the same
// record and identity, only the size shown is the container file's.
TEST_P(disc_mastered, GameDiscInEveryContainer) {
    lay_out_game("root");
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION -R -J"));
    ASSERT_TRUE(validate("out.iso"));
    DiscInfo plain = info;
    DiscIdentity plain_id;
    ASSERT_TRUE(compute_disc_identity("out.iso", &plain_id));
    EXPECT_EQ(word_xor(read_file("root/SLES_804.17")), plain_id.crc);

    ASSERT_TRUE(write_raw_image("out.iso", "out.bin", 1));
    ASSERT_TRUE(write_raw_image("out.iso", "Zeltor (Disco 1).bin", 2));
    ASSERT_TRUE(write_cue_sheet("out.cue", "Zeltor (Disco 1).bin", "MODE2/2352"));
    ASSERT_TRUE(write_cso_image("out.iso", "out.cso", CsoKind::Deflate));
    ASSERT_TRUE(write_cso_image("out.iso", "out.zso", CsoKind::Lz4, 16384, 4));
    const std::pair<const char*, const char*> kPicked[] = {
        {"out.bin", "out.bin"}, {"out.cue", "Zeltor (Disco 1).bin"}, {"out.cso", "out.cso"},
        {"out.zso", "out.zso"}};
    for (const auto& picked : kPicked) {
        SCOPED_TRACE(picked.first);
        ASSERT_TRUE(validate(picked.first)) << info.status;
        EXPECT_EQ(fs::file_size(picked.second), info.image_size);
        // The status's size in gigabytes rounds both to 0.00.
        info.image_size = plain.image_size;
        EXPECT_EQ(0, memcmp(&plain, &info, sizeof info));
        DiscIdentity id;
        ASSERT_TRUE(compute_disc_identity(picked.first, &id));
        EXPECT_EQ(0, memcmp(&plain_id, &id, sizeof id));
    }
}

// The mastered disc as chdman writes it, CD and DVD, with files that make
// chdman pick every codec it has for each: skewed bytes (Huffman), smooth
// 16-bit samples (FLAC), noise (where CD FLAC happens to win), text
// (deflate, LZMA), zeros (copies).
TEST_P(disc_mastered, GameDiscAsChd) {
    lay_out_game("root");
    std::string skewed;
    std::string samples;
    uint32_t x = 7;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        int zeros = 0;
        while (zeros < 7 && ((x >> (16 + zeros)) & 1) == 0) ++zeros;
        skewed.push_back(static_cast<char>(zeros * 3 + ((x >> 8) & 1)));
    }
    for (int i = 0; i < 200000; ++i) {
        int v = static_cast<int>(8000 * std::sin(i / 30.0) + 3000 * std::sin(i / 7.3));
        for (int channel = 0; channel < 2; ++channel) {
            samples.push_back(static_cast<char>(v & 0xFF));
            samples.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    std::string noise;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    write_file("root/DATA/SKEWED.BIN", skewed);
    write_file("root/DATA/NOISE.BIN", noise);
    write_file("root/DATA/ZEROS.BIN", std::string(200000, '\0'));
    write_file("root/DATA/MUSIC.RAW", samples);
    ASSERT_TRUE(master("root", "out.iso", "-V ZELTOR -sysid PLAYSTATION -R -J"));
    ASSERT_TRUE(validate("out.iso"));
    DiscInfo plain = info;
    DiscIdentity plain_id;
    ASSERT_TRUE(compute_disc_identity("out.iso", &plain_id));

    struct Made {
        ChdKind kind;
        const char* name;
        const char* hunk_kinds[4];  // what chdman info must list (null: no more)
    };
    const Made kMade[] = {
        // Every raw sector has its own address, so none repeats and CD FLAC
        // never wins there.
        {ChdKind::CdFromCue, "cue.chd", {"CD Deflate", "CD LZMA", nullptr, nullptr}},
        {ChdKind::CdFromIso, "iso.chd", {"CD Deflate", "CD LZMA", "CD FLAC", "Copy from self"}},
        {ChdKind::DvdCopy, "dvd.chd", {"Deflate", "LZMA", "Huffman", "FLAC"}},
    };
    for (const Made& m : kMade) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(write_chd_image("out.iso", m.name, m.kind));
        std::string report = std::string(m.name) + ".txt";
        ASSERT_EQ(0, std::system(("chdman info -v -i " + std::string(m.name) + " > " + report + " 2>&1").c_str()));
        std::string text = read_file(report);
        for (const char* kind : m.hunk_kinds) {
            if (!kind) continue;
            EXPECT_NE(std::string::npos, text.find(std::string(kind) + " ")) << text;
        }
        ASSERT_TRUE(validate(m.name)) << info.status;
        EXPECT_EQ(fs::file_size(m.name), info.image_size);
        info.image_size = plain.image_size;
        EXPECT_EQ(0, memcmp(&plain, &info, sizeof info));
        DiscIdentity id;
        ASSERT_TRUE(compute_disc_identity(m.name, &id));
        EXPECT_EQ(0, memcmp(&plain_id, &id, sizeof id));
    }
}

TEST_P(disc_mastered, DataDisc) {
    fs::create_directories("root/docs");
    write_file("root/README.TXT", "read me");
    write_file("root/docs/MANUAL.PDF", "manual");
    ASSERT_TRUE(master("root", "out.iso", "-V BACKUP_2026"));
    ASSERT_TRUE(validate("out.iso"));
    EXPECT_EQ(1, info.valid);
    EXPECT_STREQ("BACKUP_2026", info.volume_id);
    EXPECT_STREQ("", info.serial);
    EXPECT_STREQ("BACKUP_2026", info.title);
    EXPECT_STREQ("Región Desconocida", info.region);
    EXPECT_EQ(0, info.has_game_wad);
    EXPECT_STREQ("Disco PS2 verificado con éxito: BACKUP_2026 () [0.00 GB]", info.status);
}

INSTANTIATE_TEST_SUITE_P(Tools, disc_mastered, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<Tool>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
