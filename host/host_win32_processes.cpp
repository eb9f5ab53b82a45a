// Host layer for 64-bit Windows: processes, threads and pauses.
// Texts are UTF-8 everywhere else in the program; they become UTF-16 at each
// call here (host_win32_text.cpp).

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

namespace {

using host_win32::widen;

struct ThreadStart {
    void (*fn)(uint32_t);
    uint32_t arg;
};

DWORD WINAPI thread_main(LPVOID raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.fn(start.arg);
    return 0;
}

}  // namespace

// ---- Processes and threads --------------------------------------------------

bool host_start_process(const char* command_line, const char* const* /*argv*/, HostProcess* process,
                        uint32_t* error) {
    if (error) *error = 0;
    if (!command_line || !process) {
        if (error) *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // CreateProcessW may write into the command line, so it gets its own copy.
    std::wstring line = widen(command_line);
    line.push_back(L'\0');
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        if (error) *error = GetLastError();
        return false;
    }
    process->pid = info.dwProcessId;
    process->handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hProcess));
    process->thread = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hThread));
    return true;
}

uint32_t host_wait_process(HostProcess* process) {
    if (!process || !process->handle) return 0;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process->handle));
    WaitForSingleObject(handle, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(handle, &code)) code = 0;
    CloseHandle(handle);
    if (process->thread) CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process->thread)));
    process->handle = 0;
    process->thread = 0;
    process->pid = 0;
    return static_cast<uint32_t>(code);
}

bool host_start_thread(void (*fn)(uint32_t), uint32_t arg) {
    ThreadStart* start = new ThreadStart{fn, arg};
    HANDLE thread = CreateThread(nullptr, 0, thread_main, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    CloseHandle(thread);
    return true;
}

void host_pause_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
