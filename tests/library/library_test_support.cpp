/*
 * Builds the disc images and trees that the library suites search, by chaining the ISO, raw, CSO
 * and CHD writers. Plain images go straight to their final path; a container is made in two steps,
 * a game ISO in the scratch folder first and then its conversion, so the source ISO never lies
 * beside the result. On the way back, a search result is flattened into strings, which lets a
 * suite compare a whole search with one list.
 */
#include "tests/library/library_test_support.h"

#include <fstream>

#include "tests/support/chd_images.h"
#include "tests/support/disc_containers.h"
#include "tests/support/iso_writer.h"

namespace fs = std::filesystem;

namespace {

// A PS2 disc of another game: its own SYSTEM.CNF and boot executable.
bool make_other_game_iso(const std::string& path) {
    // BOOT2 has to name the executable entry exactly, version suffix included. Entry point and
    // size are the constants of the game's image, so what sets this disc apart is its serial and
    // the last argument.
    IsoImage image;
    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content = "BOOT2 = cdrom0:\\SLUS_111.11;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";
    IsoEntry exe;
    exe.name = "SLUS_111.11;1";
    exe.content = boot_executable(kGameIsoBootEntry, kGameIsoBootSize, 0x22222222);
    image.entries = {cnf, exe};
    image.file_size = 64 * kIsoBlockSize;
    return write_iso(path, image);
}

}  // namespace

bool write_test_image(TestImage kind, const fs::path& path, const fs::path& scratch) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    fs::create_directories(scratch, ignored);
    const std::string iso = (scratch / "source.iso").string();
    const std::string out = path.string();
    switch (kind) {
        case TestImage::Game:
            return make_game_iso(out);
        case TestImage::OtherRelease:
            return make_game_iso(out, 0, kOtherReleaseCrc);
        case TestImage::OtherGame:
            return make_other_game_iso(out);
        // ISO 9660 puts the first volume descriptor in sector 16, so the cut keeps the sixteen
        // blocks before it and 100 bytes of it.
        case TestImage::Damaged:
            // The game's image cut inside its volume descriptor, as a download that stopped.
            return make_game_iso(out) && cut_file(out, 16 * kIsoBlockSize + 100);
        // The sheet names its track by file name alone, so both must stay in one folder:
        // zeltor.cue gets zeltor.bin beside it.
        case TestImage::GameBinCue: {
            const fs::path bin = fs::path(path).replace_extension(".bin");
            return make_game_iso(iso) && write_raw_image(iso, bin.string(), 1) &&
                   write_cue_sheet(out, bin.filename().string(), "MODE1/2352");
        }
        case TestImage::GameCso:
            return make_game_iso(iso) && write_cso_image(iso, out, CsoKind::Deflate);
        case TestImage::GameChd:
            return make_game_iso(iso) && write_chd_image(iso, out, ChdKind::CdFromIso);
    }
    return false;
}

// Truncates a file that already exists. A folder that could not be made shows up here as a failed
// open.
bool touch_file(const fs::path& path) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return file.good();
}

const char* verdict_name(ImageVerdict verdict) {
    switch (verdict) {
        case ImageVerdict::Unknown: return "Unknown";
        case ImageVerdict::ThisRelease: return "ThisRelease";
        case ImageVerdict::OtherRelease: return "OtherRelease";
        case ImageVerdict::OtherGame: return "OtherGame";
        case ImageVerdict::NotPs2: return "NotPs2";
    }
    return "?";
}

// Generic separators keep the expected strings the same on Windows and Linux.
std::vector<std::string> found_images(const SearchResult& result, const fs::path& base) {
    std::vector<std::string> out;
    for (int i = 0; i < result.count; ++i)
        out.push_back(fs::path(result.found[i].path).lexically_relative(base).generic_string() + " " +
                      verdict_name(result.found[i].verdict));
    return out;
}
