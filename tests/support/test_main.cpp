// The main of every test program. Before anything else it makes the file
// ZELTOR_TEST_STARTED names, when set: wine_run.sh, the Windows build's test
// runner, looks for it to tell a program Wine never started from one that ran
// and failed. An empty file: a full disk still takes it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "host/win32.h"
#endif

namespace {

void mark_started() {
#ifdef _WIN32
    // Wide, so that a temporary folder with any name works.
    static wchar_t path[32768];
    DWORD length = GetEnvironmentVariableW(L"ZELTOR_TEST_STARTED", path, 32768);
    if (length == 0 || length >= 32768)
        return;
    // The programs this one starts are not test programs of ours.
    SetEnvironmentVariableW(L"ZELTOR_TEST_STARTED", nullptr);
    FILE* file = _wfopen(path, L"wb");
#else
    const char* path = std::getenv("ZELTOR_TEST_STARTED");
    if (path == nullptr || *path == '\0')
        return;
    FILE* file = std::fopen(path, "wb");
    unsetenv("ZELTOR_TEST_STARTED");
#endif
    if (file != nullptr)
        std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    mark_started();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
