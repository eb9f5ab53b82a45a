// settings.toml and disc.cfg as the launcher loads them (and disc.cfg as the
// entry reads it). The first input byte picks the file; the rest is its text.
// A load, save and load again must give the same settings, and the save must
// leave the locator the same engine_path values.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/entry.h"
#include "common/records.h"
#include "fuzz/fuzz_support.h"
#include "settings/settings.h"

namespace {

// The engine_path values settings.toml gives, read as the locator reads it,
// those a line can hold, one to a line.
std::string engine_values() {
    std::string values;
    FILE* file = fopen(kSettingsFile, "r");
    if (!file) return values;
    char line[kSettingsLineCapacity];
    char value[kPathCapacity];
    while (fgets(line, sizeof line, file)) {
        if (read_engine_path(line, value, sizeof value) && path_fits_settings_line(value)) {
            values += value;
            values += '\n';
        }
    }
    fclose(file);
    return values;
}

int quit_launcher(char*, size_t, LaunchRequest*) { return 1; }
int no_game(const LaunchRequest*) { return 2; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool disc_file = (data[0] & 1) != 0;
    remove(kSettingsFile);
    remove(kDiscFile);
    remove("zeltor_debug.log");
    fuzz_write_file(disc_file ? kDiscFile : kSettingsFile, data + 1, size - 1);

    // The path buffer is as large as the launcher's, or a small one.
    char path[kIsoPathCapacity];
    size_t capacity = (data[0] & 2) ? 8 : sizeof path;
    memset(path, 0, sizeof path);
    LauncherSettings loaded;
    load_settings(&loaded, path, capacity);
    fuzz_check(memchr(path, '\0', capacity) != nullptr, "path terminated within its capacity");

    if (disc_file) {
        // The entry's own reading of disc.cfg, then the launcher (closed at once).
        char program[] = "zeltor";
        char no_launcher[] = "--no-launcher";
        char* argv[] = {program, no_launcher, nullptr};
        const EntryOps ops = {quit_launcher, no_game};
        fuzz_check(run_entry((data[0] & 4) ? 2 : 1, argv, ops) == 0, "entry ends when the launcher quits");
        return 0;
    }

    const std::string engines = engine_values();
    save_settings(&loaded, path);
    fuzz_check(engine_values() == engines, "a save keeps the engine_path values");
    LauncherSettings again;
    char path_again[kIsoPathCapacity] = "";
    load_settings(&again, path_again, sizeof path_again);
    for (const SettingKey& k : kSettingKeys)
        fuzz_check(loaded.*k.field == again.*k.field, "saved settings load back the same");
    return 0;
}
