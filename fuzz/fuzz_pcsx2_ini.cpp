// PCSX2.ini of arbitrary contents, as the [Folders] and [Pad1] PCSX2 reads: every folder named must
// fit, and reading those sections alone must give what a whole load gives
// them, the answer to whether a pad is mapped included. And as read for
// whether PCSX2 is ready ([UI] SettingsVersion and SetupWizardIncomplete,
// [Filenames] BIOS, [Folders] Bios): every text terminated and fitting, the
// answers consistent, the file left as it was.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runner/config_writer.h"
#include "runner/input_profile.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"
#include "runner/pcsx2_ready.h"
#include "tests/support/ini_dump.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    mkdir("user", 0755);
    mkdir("user/inis", 0755);
    mkdir("user/bios", 0755);
    // The program itself: a file that could be started.
    fuzz_write_file("user/pcsx2-qt", reinterpret_cast<const uint8_t*>(""), 0);
    chmod("user/pcsx2-qt", 0755);
    // A BIOS the input may name, in the default folder.
    fuzz_write_file("user/bios/scph39001.bin", reinterpret_cast<const uint8_t*>("BIOS"), 4);
    // Portable: the data folder is "user".
    fuzz_write_file("user/portable.ini", reinterpret_cast<const uint8_t*>(""), 0);
    return 0;
}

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
    fuzz_check(ini_section_dump(whole, "Folders") == ini_section_dump(only, "Folders"),
               "[Folders] alone reads as in a whole load");
    fuzz_check(ini_section_dump(whole, "Pad1") == ini_section_dump(only, "Pad1"), "[Pad1] alone reads as in a whole load");
    fuzz_check(pad_section_maps_a_pad(whole) == pad_section_maps_a_pad(only), "[Pad1] alone reads as in a whole load");
    fuzz_check(!found || folders.pcsx2_maps_a_pad == pad_section_maps_a_pad(whole),
               "the start's answer is the whole file's");

    Pcsx2Readiness ready;
    read_pcsx2_readiness("user/pcsx2-qt", &ready);
    fuzz_check(ready.found && ready.settings_file, "found with its PCSX2.ini");
    fuzz_check(memchr(ready.bios, '\0', sizeof ready.bios) && memchr(ready.bios_folder, '\0', sizeof ready.bios_folder) &&
                   memchr(ready.executable, '\0', sizeof ready.executable),
               "texts terminated");
    fuzz_check(!ready.bios_present || (ready.bios_named && ready.bios[0] && ready.bios_folder[0]),
               "a present BIOS is named and has a folder");
    ReadinessWarnings warnings;
    pcsx2_readiness_warnings(ready, &warnings);
    fuzz_check(warnings.count >= 0 && warnings.count <= kReadinessWarningMax, "warning count");
    for (int i = 0; i < warnings.count; ++i)
        fuzz_check(memchr(warnings.lines[i], '\0', kReadinessWarningCapacity) && warnings.lines[i][0],
                   "warning lines terminated and not empty");
    fuzz_check(ready.startable, "the program can be started");
    fuzz_check((warnings.count == 0) == (ready.settings_version && ready.setup_finished && ready.bios_present),
               "warned exactly when something is missing");
    size_t unread_size = 0;
    unsigned char* unread = fuzz_read_file(ini, &unread_size);
    fuzz_check(unread != nullptr && unread_size == size && (size == 0 || memcmp(unread, data, size) == 0),
               "reading leaves the file as it was");
    free(unread);
    return 0;
}
