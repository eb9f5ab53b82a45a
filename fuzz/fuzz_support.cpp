/*
 * Sets up a private folder under /tmp for the process and reads and writes files there, with a
 * failed write or a failed check ending in abort so the fuzzer sees a crash. Entering the folder
 * has to come first, because it changes the working directory that later relative paths resolve
 * against.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/host.h"

namespace {

// mkdtemp overwrites the X's in place, so this must be a writable array.
char g_dir[] = "/tmp/zeltor-fuzz-XXXXXX";

void remove_private_folder() {
    // With an error_code, remove_all reports most failures here instead of throwing out of an exit
    // handler.
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
}

bool decline_box(HostBoxKind, const char*, const char*) { return false; }
bool cancel_dialog(const HostFileDialog&, char*, size_t) { return false; }
const HostDialogDouble kDecline = {decline_box, cancel_dialog};

}  // namespace

void fuzz_enter_private_folder() {
    if (!mkdtemp(g_dir) || chdir(g_dir) != 0) {
        perror("zeltor fuzz: temporary folder");
        abort();
    }
    atexit(remove_private_folder);
    const char* dir = g_dir;
    host_set_dialog_double(&kDecline);
    // Nothing here may talk to an X server or find a real emulator.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("PATH", dir, 1);
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", dir, 1);
}

void fuzz_write_file(const char* path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path, "wb");
    bool ok = file && (size == 0 || fwrite(data, 1, size, file) == size);
    if (file && fclose(file) != 0) ok = false;
    if (!ok) {
        perror(path);
        abort();
    }
}

unsigned char* fuzz_read_file(const char* path, size_t* size) {
    *size = 0;
    FILE* file = fopen(path, "rb");
    if (!file) return nullptr;
    size_t cap = 4096;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(cap));
    for (;;) {
        size_t got = fread(buffer + *size, 1, cap - *size, file);
        *size += got;
        // A short read means the end or an error; a full buffer may have more behind it, so it
        // doubles from 4096 to 8192 and on.
        if (*size < cap) break;
        cap *= 2;
        buffer = static_cast<unsigned char*>(realloc(buffer, cap));
    }
    fclose(file);
    return buffer;
}

void fuzz_check(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "zeltor fuzz: property broken: %s\n", what);
    abort();
}
