// The engine_path lines of settings.toml: the locator reads the file for real
// (no emulator exists in the fuzzer's folder, and the player declines), and
// the line reader is held to its contract on each input line as well.

#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "runner/locator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file(kSettingsFile, data, size);
    char found[kPathCapacity];
    locate_emulator(found, sizeof found);
    fuzz_check(memchr(found, '\0', sizeof found) != nullptr, "located path terminated");

    // The whole input as one line, with a capacity taken from its first byte.
    if (size == 0) return 0;
    size_t cap = 1 + data[0] % kPathCapacity;
    char* line = static_cast<char*>(malloc(size));
    memcpy(line, data + 1, size - 1);
    line[size - 1] = '\0';
    char* value = static_cast<char*>(malloc(cap));
    if (read_engine_path(line, value, cap)) {
        size_t len = strnlen(value, cap);
        fuzz_check(len > 0 && len < cap, "a value is non-empty and fits");
        fuzz_check(strstr(line, value) != nullptr, "the value comes from the line");
    }
    free(value);
    free(line);
    return 0;
}
