// Writes the seed corpora under the folder given (fuzz/corpus): images from
// the test ISO writer, and the texts the test suites use. Images mastered by
// genisoimage and xorriso, and their CHDs by chdman, are added by scripts/fuzz --seeds.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/chd_images.h"
#include "tests/support/disc_containers.h"
#include "tests/support/iso_writer.h"

namespace {

// Set once from the command line before any seed is written; put, put_image and main all build
// their paths from it.
std::string g_root;

// Each target gets its own folder, so target "settings" and name "defaults" give
// <root>/fuzz_settings/defaults. The result of mkdir is not looked at: an existing folder is
// normal on a second run, and one that could not be made shows up as a failed fopen.
bool put(const std::string& target, const std::string& name, const std::string& bytes) {
    std::string folder = g_root + "/fuzz_" + target;
    mkdir(folder.c_str(), 0755);
    FILE* file = fopen((folder + "/" + name).c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only at that point.
    return fclose(file) == 0 && ok;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers test
// that the image writer succeeded before they read its output.
std::string slurp(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    fclose(file);
    return bytes;
}

// write_iso works on a named file, so the image goes through a temporary one in the root, outside
// the target folders, and its bytes are then stored as a disc_image seed.
bool put_image(const std::string& name, IsoImage image) {
    std::string temp = g_root + "/.seed.iso";
    if (!write_iso(temp, image)) return false;
    bool ok = put("disc_image", name, slurp(temp));
    remove(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // Makes one level, so the parent of the corpus folder must exist already.
    mkdir(g_root.c_str(), 0755);
    // Every step below is chained on ok: after the first failure nothing more is generated or
    // stored, while the removals of temporary files still run.
    bool ok = true;

    // ---- Disc images: the test fixtures, well-formed and broken ----------------
    std::string temp = g_root + "/.seed.iso";
    // The temporary name is used again for the next image, so each one must be read back before
    // the next writer runs; the left-to-right order of && ensures that.
    ok = ok && make_game_iso(temp) && put("disc_image", "game.iso", slurp(temp));
    ok = ok && make_plain_iso(temp, "DATA") && put("disc_image", "plain.iso", slurp(temp));
    remove(temp.c_str());
    {
        IsoImage image;
        IsoEntry cnf;
        // The file name here and the path in boot2 differ in case from SYSTEM.CNF and from the
        // SLUS_111.11 record, so they match only for a reader that ignores case.
        cnf.name = "system.cnf;1";
        cnf.content = "boot2 = cdrom0:\\slus_111.11;1\nvmode = NTSC\n";
        IsoEntry boot;
        boot.name = "SLUS_111.11;1";
        boot.content = elf_header(0x00200010);
        IsoEntry dir;
        dir.name = "GAME.DIR;1";
        dir.content = "x";
        image.entries = {dir, boot, cnf};
        ok = ok && put_image("lower_case.iso", image);
    }
    {
        // Records up to a block's end and on into a second block.
        IsoImage image;
        // A 13-character name makes a 46-byte ISO 9660 record (33 + 13), and records do not cross
        // a 2048-byte block. At most 44 fit in the first block, so the 70 spill over and
        // SYSTEM.CNF, added last, lies in the second.
        for (int i = 0; i < 70; ++i) {
            IsoEntry e;
            char name[32];
            snprintf(name, sizeof name, "FILE%03d.BIN;1", i);
            e.name = name;
            // The extent and length are set by hand: all 70 records name the same 10 bytes at
            // block 30, since the directory walk is what matters here, not the contents.
            e.place = false;
            e.extent = 30;
            e.length = 10;
            image.entries.push_back(e);
        }
        IsoEntry cnf;
        cnf.name = "SYSTEM.CNF;1";
        cnf.content = kGameIsoSystemCnf;
        image.entries.push_back(cnf);
        ok = ok && put_image("two_block_root.iso", image);
    }
    {
        IsoImage image;
        image.root_length = 0x7FFFFFFF;  // far more than the file holds
        IsoEntry cnf;
        cnf.name = "SYSTEM.CNF;1";
        cnf.content = kGameIsoSystemCnf;
        image.entries = {cnf};
        ok = ok && put_image("huge_root_length.iso", image);
    }
    {
        IsoImage image;
        // The second extra record announces 0x30 = 48 bytes but supplies 33. Its last byte, 0xFF
        // at offset 32, is where ISO 9660 keeps the name length, so the name claims 255 bytes. The
        // explicit count of 2 keeps the zero byte in the string.
        image.dot_entries = false;
        // A record running past the root's end, and one with an oversized name.
        image.extra_records = iso_directory_record("SYSTEM.CNF;1", 40, 60) + std::string("\x30\x00", 2) +
                              std::string(30, '\x01') + std::string("\xFF", 1);
        ok = ok && put_image("bad_records.iso", image);
    }
    {
        IsoImage image;
        // ISO 9660 volume descriptors carry "CD001".
        image.standard_id = "CD002";
        ok = ok && put_image("wrong_standard.iso", image);
    }
    {
        // The boot executable one folder down.
        IsoImage image;
        IsoEntry cnf;
        cnf.name = "SYSTEM.CNF;1";
        cnf.content = "BOOT2 = cdrom0:\\BIN\\SLES_804.17;1\r\nVER = 1.00\r\n";
        IsoEntry bin;
        bin.name = "BIN";
        bin.place = false;
        bin.extent = 40;
        bin.length = 2048;
        // Flag 2 marks a directory in ISO 9660. Extent 40 and length 2048 must agree with the blob
        // at 40 * 2048 below, which holds the folder's own records: "." (name byte 0) at block 40,
        // ".." (name byte 1) at block 20, and the executable at block 42.
        bin.flags = 2;
        image.entries = {bin, cnf};
        const std::string exe = boot_executable(kGameIsoBootEntry, 3000, kGameIsoBootCrc);
        image.blobs = {{40 * 2048ull, iso_directory_record(std::string(1, '\0'), 40, 2048, 2) +
                                          iso_directory_record(std::string(1, '\1'), 20, 2048, 2) +
                                          iso_directory_record("SLES_804.17;1", 42, uint32_t(exe.size()))},
                       {42 * 2048ull, exe}};
        ok = ok && put_image("executable_in_folder.iso", image);
    }

    // ---- The same discs in the other containers -----------------------------------
    {
        std::string iso = g_root + "/.seed.iso";
        std::string out = g_root + "/.seed.out";
        // game chooses between the bootable fixture and the plain data disc; name becomes the stem
        // of the seed names.
        struct Source {
            const char* name;
            bool game;
        };
        for (const Source& source : {Source{"game", true}, Source{"plain", false}}) {
            ok = ok && (source.game ? make_game_iso(iso) : make_plain_iso(iso, "DATA"));
            std::string stem = source.name;
            // Every writer below reuses the same output file, so it is read back before the next
            // one replaces it.
            ok = ok && write_raw_image(iso, out, 1) && put("raw_image", stem + "_mode1.bin", slurp(out));
            ok = ok && write_raw_image(iso, out, 2) && put("raw_image", stem + "_mode2.bin", slurp(out));
            ok = ok && write_cso_image(iso, out, CsoKind::Deflate) && put("cso_image", stem + ".cso", slurp(out));
            ok = ok && write_cso_image(iso, out, CsoKind::Deflate, 8192, 2) &&
                 put("cso_image", stem + "_aligned.cso", slurp(out));
            ok = ok && write_cso_image(iso, out, CsoKind::Lz4) && put("zso_image", stem + ".zso", slurp(out));
            ok = ok && write_cso_image(iso, out, CsoKind::Lz4, 8192, 2) &&
                 put("zso_image", stem + "_aligned.zso", slurp(out));
            // Zstandard hunks, which chdman 0.251 does not write; its own
            // images are added by scripts/fuzz --seeds.
            ok = ok && write_chd_image(iso, out, ChdKind::CdZstd) && put("chd_image", stem + "_cd_zstd.chd", slurp(out));
            ok = ok && write_chd_image(iso, out, ChdKind::DvdZstd) && put("chd_image", stem + "_dvd_zstd.chd", slurp(out));
        }
        remove(iso.c_str());
        remove(out.c_str());
    }
    ok = ok && put("cue_sheet", "mode2.cue", "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    ok = ok && put("cue_sheet", "blanks.cue",
                   "REM GENRE Game\nFILE \"Zeltor (Disco 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    // The data track belongs to the second FILE line, so a reader has to remember which file was
    // named last before each TRACK. The names are unquoted as well.
    ok = ok && put("cue_sheet", "audio_first.cue",
                   "FILE music.bin BINARY\nTRACK 01 AUDIO\nFILE game.bin BINARY\nTRACK 02 MODE2/2352\nTRACK 03 AUDIO\n");
    ok = ok && put("cue_sheet", "refused.cue", "FILE \"game.bin\" BINARY\nTRACK 01 MODE2/2336\n");

    // ---- SYSTEM.CNF texts -------------------------------------------------------
    ok = ok && put("system_cnf", "standard.cnf", kGameIsoSystemCnf);
    ok = ok && put("system_cnf", "ntsc.cnf", "BOOT2 = cdrom0:\\SLUS_111.11;1\r\nVMODE = NTSC\r\n");
    ok = ok && put("system_cnf", "spacing.cnf", "  boot2=cdrom0:\\SLES_804.17;1 \n\n\nver=\"1.01\";\r\r");
    // Values of over 200 and exactly 100 characters, to press on the fixed-size boot2 and version
    // fields whose terminators the system_cnf target checks.
    ok = ok && put("system_cnf", "long_value.cnf", "BOOT2 = cdrom0:\\" + std::string(200, 'A') + ";1\nVER=" +
                                                       std::string(100, '9') + "\n");
    // The count keeps the text after the embedded NUL, which would otherwise end the string. The
    // 40 bytes are 39 of text plus the literal's own terminator, so the seed ends in a NUL too.
    ok = ok && put("system_cnf", "nul.cnf", std::string("BOOT2 = cdrom0:\\SLES_804.17;1\n\0VER = 2\n", 40));
    ok = ok && put("system_cnf", "no_equals.cnf", "BOOT2\nVER\n=\n==\n");

    // ---- settings.toml (first byte even) and disc.cfg (first byte odd) ---------
    const std::string defaults =
        "# Zeltor: Vornhal - Quillox Settings\nfullscreen = 1\nrender_scale = 6\naspect_ratio = 0\n"
        "vsync = 1\nrefresh_rate = 0\ntexture_filtering = 1\ndeinterlace_mode = 0\nfps_patch_60 = 1\n"
        "volume_master = 100\nvolume_bgm = 90\nvolume_sfx = 95\nvolume_voices = 100\naudio_surround = 1\n"
        "controller_type = 0\ndeadzone_pct = 10\nrumble_enabled = 1\nrecomp_backend = 0\n"
        "recomp_vu_recompiler = 1\n";
    // The leading byte is the settings target's selector: bit 0 picks disc.cfg, bit 1 an 8-byte
    // path buffer, bit 2 an entry call with --no-launcher. A zero byte has to be built with a
    // count, as a "\0" literal would give an empty string.
    ok = ok && put("settings", "defaults", std::string(1, '\0') + defaults);
    ok = ok && put("settings", "with_path",
                   std::string(1, '\0') + defaults + "iso_path = \"/games/Zeltor - Vornhal.iso\"\nengine_path = \"/opt/pcsx2\"\n");
    // Selector 2 loads settings.toml with the 8-byte path buffer, which these paths overrun. The
    // numbers include the lowest 32-bit integer and one too large for 32 bits.
    ok = ok && put("settings", "odd_numbers",
                   std::string("\x02") + "render_scale=-2147483648\nvsync =+7 x\ndeadzone_pct = 99999999999\n"
                                         "iso_path = unquoted path.iso\r\niso_path=\"open quote\n");
    ok = ok && put("settings", "disc_cfg", "\x01  \"/games/Zeltor.iso\" \r\nsecond line\n");
    // Selector 5 is 1 + 4: disc.cfg, with the --no-launcher argument counted in argc.
    ok = ok && put("settings", "disc_cfg_entry", "\x05Zeltor.iso\n");

    // ---- engine_path lines --------------------------------------------------------
    ok = ok && put("engine_path", "quoted", "engine_path = \"/opt/pcsx2/pcsx2-qt\"\n");
    ok = ok && put("engine_path", "unquoted", "engine_path=/usr/bin/pcsx2 trailing\n");
    ok = ok && put("engine_path", "open_quote", "engine_path =\t\"/no/closing quote\r\n");
    ok = ok && put("engine_path", "mixed", defaults + "engine_path = \"\"\nengine_path = .\n");
    ok = ok && put("engine_path", "long", "engine_path = \"/" + std::string(600, 'p') + "\"\n");

    // ---- PCSX2.ini ---------------------------------------------------------------
    ok = ok && put("pcsx2_ini", "sections",
                   "[UI]\nStartFullscreen = false\n\n[EmuCore]\nEnableCheats = false\nEnablePatches=false\n"
                   "[EmuCore/GS]\nfilter = 0\nfilterX = 1\nfxaa\nCASMode = 0\r\nOsdShowMessages = true\r\n");
    // The 42 bytes are 22 for the first line, the NUL, and 19 for the second line, without the
    // literal's terminator.
    ok = ok && put("pcsx2_ini", "crlf_nul", std::string("EnableCheats = false\r\n\0hw_mipmap = false\r\n", 42));
    ok = ok && put("pcsx2_ini", "no_newline", "MaxAnisotropy = 0");
    ok = ok && put("pcsx2_ini", "only_breaks", "\n\r\n\r\r\n");
    ok = ok && put("pcsx2_ini", "ready",
                   "[UI]\r\nSettingsVersion = 1\r\nSetupWizardIncomplete = false\r\n[Folders]\r\nBios = bios\r\n"
                   "[Filenames]\r\nBIOS = scph39001.bin\r\n");
    // Differs from "ready" in the form of the version (01), in the wizard flag, and in a BIOS
    // folder given as an absolute path.
    ok = ok && put("pcsx2_ini", "not_ready",
                   "[UI]\nSettingsVersion = 01\nSetupWizardIncomplete = TRUE\n[Folders]\nBios = /nonexistent/bios\n"
                   "[Filenames]\nBIOS = scph39001.bin\n");
    // A "[" whose name runs into a line break swallows the next line's "[".
    ok = ok && put("pcsx2_ini", "open_header_swallows_next", "[\n[\nFolders]\rr=");
    // The same open header, now followed by a key and a normally closed section, so parsing has to
    // go on after the odd name.
    ok = ok && put("pcsx2_ini", "open_header_then_sections",
                   "[\n[\nFolders]\r\nBios = moved\r\n[Pad1]\r\nCross = SDL-0/FaceSouth\r\n");
    return ok ? 0 : 1;
}
