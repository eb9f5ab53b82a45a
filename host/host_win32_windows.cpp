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

// A HostWindow holds the handle's bits as an integer, so the cast goes through uintptr_t, which
// has the pointer's width.
HWND as_hwnd(HostWindow window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// EnumWindows hands its callback a single LPARAM, so the visitor and its own context travel behind
// one pointer.
struct EnumContext {
    bool (*visit)(HostWindow window, void* context);
    void* context;
};

// A visitor that returns false ends the enumeration, since EnumWindows stops at the first FALSE.
BOOL CALLBACK enum_proc(HWND window, LPARAM param) {
    EnumContext* ctx = reinterpret_cast<EnumContext*>(param);
    return ctx->visit(static_cast<HostWindow>(reinterpret_cast<uintptr_t>(window)), ctx->context) ? TRUE : FALSE;
}

}  // namespace

// ---- Top-level windows --------------------------------------------------------

void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context) {
    // The stack is enough for this: EnumWindows makes its callbacks before it returns.
    EnumContext ctx = {visit, context};
    EnumWindows(enum_proc, reinterpret_cast<LPARAM>(&ctx));
}

uint32_t host_window_process_id(HostWindow window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(as_hwnd(window), &pid);
    return pid;
}

bool host_window_visible(HostWindow window) { return IsWindowVisible(as_hwnd(window)) != 0; }

// Leaves an empty string when the title is empty or the call fails. At most 255 UTF-16 units are
// read, so title[n] stays inside the array, and snprintf cuts the UTF-8 text to cap - 1 bytes.
void host_window_title(HostWindow window, char* out, size_t cap) {
    if (!out || cap == 0) return;
    out[0] = '\0';
    wchar_t title[256];
    int n = GetWindowTextW(as_hwnd(window), title, 256);
    if (n <= 0) return;
    title[n] = L'\0';
    snprintf(out, cap, "%s", narrow(title).c_str());
}

// widen turns null into an empty string, so a null title blanks the window's title.
bool host_set_window_title(HostWindow window, const char* title) {
    return SetWindowTextW(as_hwnd(window), widen(title).c_str()) != 0;
}

void host_window_class(HostWindow window, char* out, size_t cap) {
    if (!out || cap == 0) return;
    out[0] = '\0';
    wchar_t name[256];
    int n = GetClassNameW(as_hwnd(window), name, 256);
    if (n <= 0) return;
    name[n] = L'\0';
    snprintf(out, cap, "%s", narrow(name).c_str());
}

// ---- Watching the top-level windows ------------------------------------------

namespace {

// Shared by the caller and the watch's thread. The thread only reads it, and
// host_stop_window_watch deletes it once the thread has ended.
struct Watch {
    HANDLE thread;
    HANDLE stop;  // set by host_stop_window_watch
    uint32_t process_id;
    int poll_ms;
    HostWindow (*changed)(void* context);
    void* context;
};

// The hook's callback runs on the watch's own thread, inside its message loop.
thread_local bool t_window_event = false;
// The window that changed returned at the last look, null for none.
thread_local HWND t_followed = nullptr;

// Only raises a flag; watch_main does the looking after the queue is drained, so a burst of events
// costs one look. Events about parts of a window, such as a caret or a scroll bar, are dropped
// here.
void CALLBACK on_window_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (!window || object != OBJID_WINDOW || child != CHILDID_SELF) return;
    if (event == EVENT_OBJECT_DESTROY) {
        // The window is gone already, so only the followed one is known.
        if (window == t_followed) t_window_event = true;
        return;
    }
    // A window that is its own root is top-level; child controls fail this test.
    if (GetAncestor(window, GA_ROOT) == window) t_window_event = true;
}

DWORD WINAPI watch_main(LPVOID raw) {
    Watch* watch = static_cast<Watch*>(raw);
    // Out-of-context events come as messages: the thread needs its queue
    // before the hooks are set.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    // The range covers create, destroy, show and hide. Name changes get a hook of their own
    // because one range reaching that far would also bring in the frequent events between, such as
    // location changes.
    HWINEVENTHOOK shown = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_HIDE, nullptr, on_window_event,
                                          watch->process_id, 0, flags);
    HWINEVENTHOOK named = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, on_window_event,
                                          watch->process_id, 0, flags);
    ULONGLONG last_look = 0;
    // Set at the start so that the first look happens at once, not after poll_ms.
    bool due = true;
    for (;;) {
        if (due) {
            due = false;
            last_look = GetTickCount64();
            t_followed = as_hwnd(watch->changed(watch->context));
        }
        // Looked at every poll_ms even while following: Wine delivers no
        // window events from other processes, so only the look sees titles.
        ULONGLONG since = GetTickCount64() - last_look;
        // With poll_ms 500 and a look that took 120 ms, the wait is 380 ms. After 600 ms it is 0,
        // since the unsigned subtraction would wrap round.
        DWORD timeout = since >= static_cast<ULONGLONG>(watch->poll_ms) ? 0 : static_cast<DWORD>(watch->poll_ms - since);
        // The stop event is the only handle, so WAIT_OBJECT_0 means stop and the next value means
        // messages. MWMO_INPUTAVAILABLE also wakes for messages that were already in the queue.
        DWORD woken = MsgWaitForMultipleObjectsEx(1, &watch->stop, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (t_window_event || GetTickCount64() - last_look >= static_cast<ULONGLONG>(watch->poll_ms)) {
            t_window_event = false;
            due = true;
        }
    }
    // Windows lets only the thread that set a hook remove it, so this is done here and not in
    // host_stop_window_watch.
    if (named) UnhookWinEvent(named);
    if (shown) UnhookWinEvent(shown);
    return 0;
}

}  // namespace

// The changed callback runs on the new thread, so its context must stay valid until
// host_stop_window_watch returns. On failure out->handle is 0.
bool host_start_window_watch(uint32_t process_id, int poll_ms, HostWindow (*changed)(void* context), void* context,
                             HostWindowWatch* out) {
    if (!out || !changed) return false;
    out->handle = 0;
    Watch* watch = new Watch{};
    watch->process_id = process_id;
    // At least 1 ms, or the loop would look again and again without waiting.
    watch->poll_ms = poll_ms > 0 ? poll_ms : 1;
    watch->changed = changed;
    watch->context = context;
    watch->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!watch->stop) {
        delete watch;
        return false;
    }
    // The thread reads the fields at once, so they are filled in before it starts.
    watch->thread = CreateThread(nullptr, 0, watch_main, watch, 0, nullptr);
    if (!watch->thread) {
        CloseHandle(watch->stop);
        delete watch;
        return false;
    }
    out->handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(watch));
    return true;
}

// Waits for the thread, so changed is not called after this returns. Calling it from inside
// changed would wait for itself forever. The cleared handle makes a second call do nothing.
void host_stop_window_watch(HostWindowWatch* handle) {
    if (!handle || !handle->handle) return;
    Watch* watch = reinterpret_cast<Watch*>(static_cast<uintptr_t>(handle->handle));
    handle->handle = 0;
    SetEvent(watch->stop);
    WaitForSingleObject(watch->thread, INFINITE);
    CloseHandle(watch->thread);
    CloseHandle(watch->stop);
    delete watch;
}

// SDL's destroy of a window on Win32 waits on no window manager.
bool host_withdraw_sdl_window(SDL_Window*) { return false; }
