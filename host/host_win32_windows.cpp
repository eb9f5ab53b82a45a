// Host layer for 64-bit Windows: the top-level windows of other processes.
// Texts are UTF-8 everywhere else in the program; they become UTF-16 at each
// call here (host_win32_text.cpp).

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

namespace {

using host_win32::narrow;
using host_win32::widen;

HWND as_hwnd(HostWindow window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

struct EnumContext {
    bool (*visit)(HostWindow window, void* context);
    void* context;
};

BOOL CALLBACK enum_proc(HWND window, LPARAM param) {
    EnumContext* ctx = reinterpret_cast<EnumContext*>(param);
    return ctx->visit(static_cast<HostWindow>(reinterpret_cast<uintptr_t>(window)), ctx->context) ? TRUE : FALSE;
}

}  // namespace

// ---- Top-level windows --------------------------------------------------------

void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context) {
    EnumContext ctx = {visit, context};
    EnumWindows(enum_proc, reinterpret_cast<LPARAM>(&ctx));
}

uint32_t host_window_process_id(HostWindow window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(as_hwnd(window), &pid);
    return pid;
}

bool host_window_visible(HostWindow window) { return IsWindowVisible(as_hwnd(window)) != 0; }

void host_window_title(HostWindow window, char* out, size_t cap) {
    if (!out || cap == 0) return;
    out[0] = '\0';
    wchar_t title[256];
    int n = GetWindowTextW(as_hwnd(window), title, 256);
    if (n <= 0) return;
    title[n] = L'\0';
    snprintf(out, cap, "%s", narrow(title).c_str());
}

bool host_set_window_title(HostWindow window, const char* title) {
    return SetWindowTextW(as_hwnd(window), widen(title).c_str()) != 0;
}
