// Host layer for 64-bit Windows: processes, threads and pauses.
// Texts are UTF-8 everywhere else in the program; they become UTF-16 at each
// call here (host_win32_text.cpp).

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

namespace {

using host_win32::widen;

// Carries the function and its argument from host_start_thread to the new thread, which owns this
// heap object once it runs.
struct ThreadStart {
    void (*fn)(uint32_t);
    uint32_t arg;
};

DWORD WINAPI thread_main(LPVOID raw) {
    // Copied out so the heap object can be freed before fn runs, however long fn takes or if it
    // never returns.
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
    // With no application name given, the program is taken from the start of the command line. The
    // child inherits no handles, but shares this process's environment and working folder.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        if (error) *error = GetLastError();
        return false;
    }
    process->pid = info.dwProcessId;
    // Both handles stay open, stored as integers, until host_wait_process closes them.
    process->handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hProcess));
    process->thread = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hThread));
    return true;
}

// Blocks without limit until the process ends, then releases what host_start_process stored. The
// fields are zeroed, so a second call returns 0 at once; 0 also stands for an exit code that could
// not be read.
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
        // The thread never started, so nothing else will free this.
        delete start;
        return false;
    }
    // Closing the handle does not stop the thread; it runs on detached, and the caller has no way
    // to wait for it.
    CloseHandle(thread);
    return true;
}

void host_pause_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

// ---- A program that answers through a pipe ----------------------------------

namespace {

HANDLE as_handle(uint64_t value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }
uint64_t as_value(HANDLE handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

bool host_start_output_process(const char* command_line, const char* const* /*argv*/, HostOutputProcess* process,
                               uint32_t* error) {
    if (error) *error = 0;
    if (!command_line || !process) {
        if (error) *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    *process = HostOutputProcess{};
    // The TRUE makes handles created with this inheritable, which the child needs for its output
    // and its input.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        if (error) *error = GetLastError();
        return false;
    }
    // Only the child's end crosses over.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    // The child reads from the null device, so a read of its standard input meets the end at once
    // instead of waiting for input.
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    std::wstring line = widen(command_line);
    line.push_back(L'\0');
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing == INVALID_HANDLE_VALUE ? nullptr : nothing;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    // No console window of its own for a program started from a windowed one.
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &info);
    // Taken before the handles are closed, since those calls may overwrite the last error.
    const DWORD failure = started ? 0 : GetLastError();
    // The child holds its own copy by now. If this one stayed open, the pipe would never count as
    // broken and host_read_process_output would not see the end of the output.
    CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(read_end);
        if (error) *error = failure;
        return false;
    }
    CloseHandle(info.hThread);
    process->pid = info.dwProcessId;
    process->handle = as_value(info.hProcess);
    process->output = as_value(read_end);
    return true;
}

// Returns the number of bytes read, 0 when none arrived within wait_ms, or -1 once the output has
// ended. At the end it also closes the pipe and clears the field, so later calls return -1
// straight away.
int host_read_process_output(HostOutputProcess* process, char* out, size_t cap, int wait_ms) {
    if (!process || process->output == 0) return -1;
    HANDLE pipe = as_handle(process->output);
    // Anonymous pipes cannot be waited on: look every few milliseconds.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms < 0 ? 0 : wait_ms);
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;  // the writer is gone
        if (waiting > 0) {
            DWORD read = 0;
            // Asking for no more than is already waiting keeps ReadFile from blocking. With 10000
            // bytes waiting and a cap of 4096, this call takes 4096 and the rest stays in the pipe
            // for the next.
            const DWORD want = static_cast<DWORD>(cap < waiting ? cap : waiting);
            if (!ReadFile(pipe, out, want, &read, nullptr)) break;
            return static_cast<int>(read);
        }
        // Checked after the look at the pipe, so a wait of 0 or less still picks up bytes that are
        // already there.
        if (GetTickCount64() >= deadline) return 0;
        Sleep(5);
    }
    CloseHandle(pipe);
    process->output = 0;
    return -1;
}

// Finishes what host_start_output_process began, whether or not the output was read to its end,
// and returns the exit code. Repeating the call does nothing and returns 0.
uint32_t host_end_output_process(HostOutputProcess* process, bool kill) {
    if (!process) return 0;
    if (process->output != 0) {
        // Must come before the wait: a child stuck writing to a full pipe then gets an error
        // instead of blocking for good, with this process waiting on it.
        CloseHandle(as_handle(process->output));
        process->output = 0;
    }
    if (process->handle == 0) return 0;
    HANDLE handle = as_handle(process->handle);
    if (kill) TerminateProcess(handle, 1);
    // Termination is only requested above, so the wait is needed in both cases. A child that was
    // killed reports 1; one that had already ended keeps its own code.
    WaitForSingleObject(handle, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(handle, &code)) code = 0;
    CloseHandle(handle);
    process->handle = 0;
    process->pid = 0;
    return static_cast<uint32_t>(code);
}

bool host_own_program_folder(char* out, size_t cap) {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and reported as the full buffer size, so that count is a
    // failure too.
    if (n == 0 || n >= path.size()) return false;
    path.resize(n);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    // Drops the slash along with the file name: "C:\Games\app.exe" becomes "C:\Games".
    path.resize(slash);
    const std::string folder = host_win32::narrow(path.c_str());
    // The terminator needs a byte as well: a folder of 8 bytes requires a cap of at least 9. On
    // failure out is left untouched.
    if (folder.empty() || folder.size() >= cap) return false;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}
