// Stand-in for pcsx2-qt.exe in the Windows runner tests: a real Win32 program
// with real top-level windows, which tells the test what it saw.
//
// Told through the environment (the same names as the Linux stand-in):
//   FAKE_EMULATOR_RECORD       file it writes: "pid=", "cwd=", "cmdline=" (its
//                              command line as received) and one "arg=" line
//                              per argument; "mapped=1" once its window is
//                              shown; "renamed_to=" with the first title others
//                              gave it and "renamed_after_ms=" how long after
//                              showing; "title=" with its final title and
//                              "renames=" (title changes made by others) at the end
//   FAKE_EMULATOR_WINDOW_MS    show a visible titled window after this many ms
//   FAKE_EMULATOR_TITLE        that window's title (default "PCSX2 Nightly")
//   FAKE_EMULATOR_DECOY        "unmapped" (hidden) or "untitled": a window of
//                              that kind created at once, before the real one
//   FAKE_EMULATOR_RETITLE_MS   comma-separated pauses (ms): each time others
//                              have renamed its window, it waits the next one
//                              and sets its own title again, each recorded as
//                              "own_title=", and the time until others renamed
//                              it after that as "restored_ms="
//   FAKE_EMULATOR_LINGER_MS    once renamed, with no own title left for others
//                              to undo, exit after this many more ms
//   FAKE_EMULATOR_LIFETIME_MS  exit after this many ms at the latest
//   FAKE_EMULATOR_EXIT_CODE    exit code (default 0)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/win32.h"
#include "tests/support/win32_text.h"

#include <shellapi.h>

namespace {

std::string env_text(const wchar_t* name, const char* fallback) {
    const wchar_t* value = _wgetenv(name);
    return value ? utf8(value) : std::string(fallback);
}

long env_number(const wchar_t* name, long fallback) {
    const wchar_t* value = _wgetenv(name);
    return value && value[0] ? wcstol(value, nullptr, 10) : fallback;
}

void record(const std::string& line) {
    const wchar_t* path = _wgetenv(L"FAKE_EMULATOR_RECORD");
    if (!path || !path[0]) return;
    FILE* file = _wfopen(path, L"ab");
    if (!file) return;
    fputs((line + "\n").c_str(), file);
    fclose(file);
}

HWND g_main = nullptr;
int g_renames = 0;
DWORD g_mapped_at = 0;
bool g_own_change = false;     // the title being set is our own
DWORD g_own_title_at = 0;      // when we last named it ourselves
bool g_own_title_pending = false;
DWORD g_exit_at = INFINITE;
long g_linger_ms = -1;
// Its own titles follow the renames, never a time of its own: a slow rename
// on a loaded machine changes no count.
std::vector<long> g_retitles;
size_t g_next_retitle = 0;
DWORD g_retitle_at = INFINITE;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETTEXT && window == g_main && !g_own_change) {
        ++g_renames;
        if (g_own_title_pending) {
            g_own_title_pending = false;
            record("restored_ms=" + std::to_string(GetTickCount() - g_own_title_at));
        }
        if (g_renames == 1) {
            record("renamed_to=" + utf8(reinterpret_cast<const wchar_t*>(lparam)));
            record("renamed_after_ms=" + std::to_string(GetTickCount() - g_mapped_at));
        }
        if (g_next_retitle < g_retitles.size())
            g_retitle_at = GetTickCount() + static_cast<DWORD>(g_retitles[g_next_retitle]);
        else if (g_linger_ms >= 0)
            g_exit_at = GetTickCount() + static_cast<DWORD>(g_linger_ms);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// "1500,3000" as {1500, 3000}.
std::vector<long> env_numbers(const wchar_t* name) {
    std::vector<long> values;
    const wchar_t* text = _wgetenv(name);
    while (text && *text) {
        wchar_t* end = nullptr;
        values.push_back(wcstol(text, &end, 10));
        if (end == text) break;
        text = *end == L',' ? end + 1 : end;
    }
    return values;
}

HWND make_window(const std::wstring& title, bool visible) {
    HWND window = CreateWindowExW(0, L"ZeltorFakeEmulator", title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 640, 448,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window && visible) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

}  // namespace

int main() {
    record("pid=" + std::to_string(GetCurrentProcessId()));
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    record("cwd=" + utf8(cwd));
    record("cmdline=" + utf8(GetCommandLineW()));
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) record("arg=" + utf8(argv[i]));
    if (argv) LocalFree(argv);

    WNDCLASSW cls = {};
    cls.lpfnWndProc = window_proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ZeltorFakeEmulator";
    RegisterClassW(&cls);

    const std::string decoy = env_text(L"FAKE_EMULATOR_DECOY", "");
    if (decoy == "unmapped") make_window(L"PCSX2 hidden", false);
    if (decoy == "untitled") make_window(L"", true);

    const long window_ms = env_number(L"FAKE_EMULATOR_WINDOW_MS", -1);
    const long lifetime_ms = env_number(L"FAKE_EMULATOR_LIFETIME_MS", 0);
    g_linger_ms = env_number(L"FAKE_EMULATOR_LINGER_MS", -1);
    g_retitles = env_numbers(L"FAKE_EMULATOR_RETITLE_MS");
    const std::wstring own_title = wide(env_text(L"FAKE_EMULATOR_TITLE", "PCSX2 Nightly"));
    const DWORD start = GetTickCount();
    if (lifetime_ms > 0) g_exit_at = start + static_cast<DWORD>(lifetime_ms);
    if (window_ms < 0 && lifetime_ms <= 0) g_exit_at = start;

    for (;;) {
        DWORD now = GetTickCount();
        if (!g_main && window_ms >= 0 && now - start >= static_cast<DWORD>(window_ms)) {
            // Known as ours before it shows: showing it may already take in
            // a rename sent from outside.
            g_main = make_window(own_title, false);
            ShowWindow(g_main, SW_SHOW);
            UpdateWindow(g_main);
            g_mapped_at = GetTickCount();
            record("mapped=1");
        }
        if (g_retitle_at != INFINITE && static_cast<long>(GetTickCount() - g_retitle_at) >= 0) {
            ++g_next_retitle;
            g_retitle_at = INFINITE;
            g_own_change = true;
            SetWindowTextW(g_main, own_title.c_str());
            g_own_change = false;
            g_own_title_at = GetTickCount();
            g_own_title_pending = true;
            record("own_title=" + utf8(own_title.c_str()));
        }
        if (g_exit_at != INFINITE && static_cast<long>(now - g_exit_at) >= 0) break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    if (g_main) {
        wchar_t title[256] = {};
        GetWindowTextW(g_main, title, 256);
        record("title=" + utf8(title));
        record("renames=" + std::to_string(g_renames));
    }
    return static_cast<int>(env_number(L"FAKE_EMULATOR_EXIT_CODE", 0));
}
