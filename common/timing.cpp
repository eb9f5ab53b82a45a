#include "common/timing.h"

#include <chrono>
#include <cstdio>

#include "host/host.h"

namespace {

// Opened at the first mark and kept for the process; marks come from the
// main thread only.
FILE* timing_file() {
    static bool asked = false;
    static FILE* file = nullptr;
    if (!asked) {
        asked = true;
        char path[1024];
        if (host_environment("ZELTOR_TIMING_FILE", path, sizeof path) && path[0] != '\0')
            file = host_fopen(path, "a");
    }
    return file;
}

}  // namespace

int64_t timing_now_us() {
    // Nobody asked for marks: no clock to read at every wake of the loop.
    if (timing_file() == nullptr) return 0;
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void timing_mark_at(const char* name, int64_t when_us) {
    FILE* file = timing_file();
    if (file == nullptr) return;
    fprintf(file, "%s %lld\n", name, static_cast<long long>(when_us));
    fflush(file);
}

void timing_mark(const char* name) { timing_mark_at(name, timing_now_us()); }
