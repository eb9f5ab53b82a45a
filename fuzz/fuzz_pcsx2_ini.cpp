// The rewrite of PCSX2.ini on arbitrary file contents. Rewriting the result
// once more must change nothing, and no temporary file may be left. The same
// contents as the [Folders] and [Pad1] PCSX2 reads: every folder named must
// fit, and reading those sections alone must give what a whole load gives
// them, the answer to whether a pad is mapped included.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runner/config_writer.h"
#include "runner/input_profile.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    mkdir("user", 0755);
    mkdir("user/inis", 0755);
    mkdir("user/pcsx2-qt", 0755);
    // Portable: the data folder is "user", as for the rewrite.
    fuzz_write_file("user/portable.ini", reinterpret_cast<const uint8_t*>(""), 0);
    return 0;
}

namespace {

std::string folders_dump(const Pcsx2Ini& ini) {
    CSimpleIniA::TNamesDepend keys;
    ini.ini.GetAllKeys("Folders", keys);
    keys.sort(CSimpleIniA::Entry::KeyOrder());
    std::string dump;
    for (const auto& key : keys) {
        CSimpleIniA::TNamesDepend values;
        ini.ini.GetAllValues("Folders", key.pItem, values);
        values.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto& value : values) dump += std::string(key.pItem) + "=" + value.pItem + "\n";
    }
    return dump;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* ini = "user/inis/PCSX2.ini";
    fuzz_write_file(ini, data, size);
    Pcsx2Folders folders;
    const bool found = find_pcsx2_folders("user/pcsx2-qt", &folders);
    if (found)
        fuzz_check(strlen(folders.game_settings) < sizeof folders.game_settings &&
                       strlen(folders.patches) < sizeof folders.patches && strlen(folders.cheats) < sizeof folders.cheats &&
                       strlen(folders.input_profiles) < sizeof folders.input_profiles,
                   "folders fit");
    Pcsx2Ini whole;
    Pcsx2Ini only;
    load_pcsx2_ini_text(&whole, reinterpret_cast<const char*>(data), size);
    const char* const sections[] = {"Folders", "Pad1", nullptr};
    load_pcsx2_ini_text(&only, reinterpret_cast<const char*>(data), size, sections);
    fuzz_check(folders_dump(whole) == folders_dump(only), "[Folders] alone reads as in a whole load");
    fuzz_check(pad_section_maps_a_pad(whole) == pad_section_maps_a_pad(only), "[Pad1] alone reads as in a whole load");
    fuzz_check(!found || folders.pcsx2_maps_a_pad == pad_section_maps_a_pad(whole),
               "the start's answer is the whole file's");

    rewrite_global_ini("user");
    size_t once_size = 0;
    unsigned char* once = fuzz_read_file(ini, &once_size);
    fuzz_check(once != nullptr, "PCSX2.ini still there");
    if (size == 0) fuzz_check(once_size == 0, "an empty file is left alone");

    rewrite_global_ini("user");
    size_t twice_size = 0;
    unsigned char* twice = fuzz_read_file(ini, &twice_size);
    fuzz_check(twice != nullptr && twice_size == once_size &&
                   (once_size == 0 || memcmp(once, twice, once_size) == 0),
               "the rewrite is idempotent");
    struct stat st;
    fuzz_check(stat("user/inis/PCSX2.ini.zeltor-new", &st) != 0, "no temporary file left");
    free(once);
    free(twice);
    return 0;
}
