// Host layer for 64-bit Windows. Texts are UTF-8 everywhere else in the
// program; they become UTF-16 at each call here, and only the *W functions are
// used, so accented titles and non-ASCII paths survive whatever the ANSI code
// page is.

#include "app/host.h"

#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/win32.h"

namespace {

// Null means the system's dialogs; its two functions are tested separately, so one alone may be
// replaced.
const HostDialogDouble* g_dialog_double = nullptr;

// Null, empty or failed conversions all give an empty string, so callers can pass the result on
// without a test.
std::wstring widen(const char* text) {
    if (!text || !text[0]) return std::wstring();
    // A length of -1 makes the count include the terminator, which is cut off again below: "é" is
    // two bytes in UTF-8, n is 2, and one UTF-16 unit remains.
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The way back, with the same two calls; here "é" gives n = 3 and two bytes remain.
std::string narrow(const wchar_t* text) {
    if (!text || !text[0]) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool fits_copy(char* out, size_t cap, const std::string& text) {
    // Measured in UTF-8 bytes after conversion, so an accented path needs more room than its
    // letters suggest. If it does not fit, out is left untouched.
    if (!out || cap == 0 || text.size() >= cap) return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

HWND as_hwnd(HostWindow window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// EnumWindows passes a single value to its callback, so the visitor and its context travel
// together behind one pointer.
struct EnumContext {
    bool (*visit)(HostWindow window, void* context);
    void* context;
};

BOOL CALLBACK enum_proc(HWND window, LPARAM param) {
    EnumContext* ctx = reinterpret_cast<EnumContext*>(param);
    // FALSE stops the enumeration, so visit's false has the same effect as on Linux.
    return ctx->visit(static_cast<HostWindow>(reinterpret_cast<uintptr_t>(window)), ctx->context) ? TRUE : FALSE;
}

struct ThreadStart {
    void (*fn)(uint32_t);
    uint32_t arg;
};

DWORD WINAPI thread_main(LPVOID raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    // The thread owns this block and frees it before the call, so nothing is left over however fn
    // ends.
    delete static_cast<ThreadStart*>(raw);
    start.fn(start.arg);
    return 0;
}

}  // namespace

// With an Explorer-style dialog the hook belongs to a child dialog inside the
// visible one, so the parent is what must come to the top, above a launcher
// that fills the screen.
UINT_PTR CALLBACK picker_dialog_hook(HWND dialog, UINT message, WPARAM, LPARAM) {
    // Returning 0 leaves the message to the dialog's own handling; the window is raised once, when
    // it is set up.
    if (message != WM_INITDIALOG) return 0;
    HWND target = GetParent(dialog);
    if (!target) target = dialog;
    // The zeros for place and size are ignored because of the NOMOVE and NOSIZE flags; just the
    // stacking order changes and the window is shown.
    SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    BringWindowToTop(target);
    SetForegroundWindow(target);
    SetActiveWindow(target);
    return 0;
}

// ---- Time, files, folders ---------------------------------------------------

HostTime host_time_of_day() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return HostTime{now.wHour, now.wMinute, now.wSecond};
}

bool host_path_exists(const char* path) {
    if (!path || !path[0]) return false;
    // Asks for attributes instead of opening, so folders count and a file that another program
    // holds locked is still found.
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILE* host_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // The mode must be wide as well, because _wfopen takes both texts in UTF-16.
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool host_seek64(FILE* file, int64_t offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

int64_t host_tell64(FILE* file) { return _ftelli64(file); }

bool host_truncate_file(FILE* file, int64_t size) {
    // Pending writes go out before the size changes, or they could land behind the new end.
    fflush(file);
    return _chsize_s(_fileno(file), size) == 0;
}

bool host_replace_file(const char* source, const char* target) {
    // Replaces an existing target and returns after the move has reached the disk. Without the
    // flag that allows copying, it fails across volumes, so source belongs on the target's volume.
    return MoveFileExW(widen(source).c_str(), widen(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool host_remove_file(const char* path) { return DeleteFileW(widen(path).c_str()) != 0; }

bool host_create_folder(const char* path) {
    // The error code is read straight after the failed call, before another call can change it. A
    // folder that is already there counts as success.
    return CreateDirectoryW(widen(path).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool host_documents_folder(char* out, size_t cap) {
    // SHGetFolderPathW takes no size and expects room for MAX_PATH characters.
    wchar_t folder[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0])
        return fits_copy(out, cap, narrow(folder));
    // If the shell cannot name the folder, it is built from the profile: "C:\Users\x" gives
    // "C:\Users\x\Documents".
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (!profile || !profile[0]) return false;
    return fits_copy(out, cap, narrow(profile) + "\\Documents");
}

char host_path_separator() { return '\\'; }

bool host_full_path(const char* path, char* out, size_t cap) {
    if (!path || !path[0]) return false;
    std::wstring wide = widen(path);
    // With no buffer the call returns the size with the terminator, later the length without it:
    // for "C:\a" first 5, then 4.
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return false;
    std::wstring full(n, L'\0');
    DWORD written = GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    // A result of n or more means the path no longer fits, which can happen if the working
    // directory changed between the two calls.
    if (written == 0 || written >= n) return false;
    full.resize(written);
    return fits_copy(out, cap, narrow(full.c_str()));
}

uint32_t host_error_path_too_long() { return ERROR_FILENAME_EXCED_RANGE; }

bool host_find_executable(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    wchar_t found[MAX_PATH];
    // The null folder asks for the system's own search order, and the null extension means that
    // name must bring its ".exe". When the buffer is too small the result is the size needed,
    // hence the check against MAX_PATH.
    DWORD n = SearchPathW(nullptr, widen(name).c_str(), nullptr, MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH) return false;
    return fits_copy(out, cap, narrow(found));
}

// ---- Dialogs ----------------------------------------------------------------

void host_set_dialog_double(const HostDialogDouble* dialogs) { g_dialog_double = dialogs; }

bool host_message_box(HostBoxKind kind, const char* title, const char* text) {
    if (g_dialog_double && g_dialog_double->message_box) return g_dialog_double->message_box(kind, title, text);
    UINT type = kind == HostBoxKind::Error     ? MB_ICONERROR | MB_OK
                : kind == HostBoxKind::Warning ? MB_ICONWARNING | MB_OK
                                               : MB_ICONQUESTION | MB_YESNO;
    int answer = MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), type);
    // OK and No both give false, so callers may ignore the result unless they asked a question.
    return kind == HostBoxKind::Question && answer == IDYES;
}

bool host_open_file_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    if (g_dialog_double && g_dialog_double->open_file_dialog)
        return g_dialog_double->open_file_dialog(dialog, out, cap);

    // Pairs of NUL-terminated strings, the list ended by an empty one.
    std::wstring filter;
    // The terminators are pushed by hand because widen drops them; "Disc" with "*.iso" becomes
    // Disc, NUL, *.iso, NUL and then the final NUL.
    for (int i = 0; i < dialog.filter_count; ++i) {
        filter += widen(dialog.filters[i].label);
        filter.push_back(L'\0');
        filter += widen(dialog.filters[i].patterns);
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');

    wchar_t file[MAX_PATH];
    memset(file, 0, sizeof file);
    if (dialog.initial_name) {
        std::wstring initial = widen(dialog.initial_name);
        // The zeroed buffer supplies the terminator. A name that would not fit is dropped, not
        // cut, and the dialog opens with an empty field.
        if (initial.size() < MAX_PATH) memcpy(file, initial.c_str(), initial.size() * sizeof(wchar_t));
    }
    std::wstring title = widen(dialog.title);

    // The image picker keeps the launcher from taking input while it is open
    // and brings it back to the front afterwards, whichever way it closes.
    const bool picker = (dialog.options & kFileDialogEnableHook) != 0;
    HWND owner = as_hwnd(dialog.owner);
    // A picker without a given owner takes this thread's active window, or failing that the
    // foreground one, so that there is something to disable.
    if (picker && !owner) owner = GetActiveWindow();
    if (picker && !owner) owner = GetForegroundWindow();
    if (picker && owner) EnableWindow(owner, FALSE);

    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    // Passed on as they are, so the bits in options must be the system's own OFN values.
    ofn.Flags = dialog.options;
    if (picker) ofn.lpfnHook = picker_dialog_hook;
    BOOL chosen = GetOpenFileNameW(&ofn);

    if (picker && owner) {
        // Enabled before it is raised, because a disabled window cannot take the input back.
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
        SetActiveWindow(owner);
    }
    // Tested after the owner is restored, so cancelling does not leave the launcher disabled.
    if (!chosen || !file[0]) return false;
    return fits_copy(out, cap, narrow(file));
}

// ---- Processes and threads --------------------------------------------------

bool host_start_process(const char* command_line, const char* const* /*argv*/, HostProcess* process,
                        uint32_t* error) {
    if (error) *error = 0;
    // The counterpart to Linux: here the command line counts and argv is ignored.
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
    // With no separate program name, the system takes it from the start of the line, so a path
    // with spaces has to be quoted there. FALSE keeps our handles out of the child.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        if (error) *error = GetLastError();
        return false;
    }
    process->pid = info.dwProcessId;
    // Both handles now belong to process and stay open until host_wait_process closes them.
    process->handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hProcess));
    process->thread = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.hThread));
    return true;
}

uint32_t host_wait_process(HostProcess* process) {
    if (!process || !process->handle) return 0;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process->handle));
    // Waits without a time limit, so the calling thread is held for the child's whole life.
    WaitForSingleObject(handle, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(handle, &code)) code = 0;
    CloseHandle(handle);
    if (process->thread) CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process->thread)));
    // Cleared so that a second wait returns 0 instead of using a closed handle.
    process->handle = 0;
    process->thread = 0;
    process->pid = 0;
    return static_cast<uint32_t>(code);
}

bool host_start_thread(void (*fn)(uint32_t), uint32_t arg) {
    ThreadStart* start = new ThreadStart{fn, arg};
    HANDLE thread = CreateThread(nullptr, 0, thread_main, start, 0, nullptr);
    if (!thread) {
        // No thread exists to free the block, so it is freed here.
        delete start;
        return false;
    }
    // Gives up our reference and nothing more; the thread runs on by itself.
    CloseHandle(thread);
    return true;
}

void host_pause_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

// ---- Top-level windows --------------------------------------------------------

void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context) {
    // May live on the stack, because EnumWindows returns only after its last callback.
    EnumContext ctx = {visit, context};
    EnumWindows(enum_proc, reinterpret_cast<LPARAM>(&ctx));
}

uint32_t host_window_process_id(HostWindow window) {
    // Stays 0 if the window is already gone, the same answer as on Linux for an unknown owner.
    DWORD pid = 0;
    GetWindowThreadProcessId(as_hwnd(window), &pid);
    return pid;
}

bool host_window_visible(HostWindow window) { return IsWindowVisible(as_hwnd(window)) != 0; }

void host_window_title(HostWindow window, char* out, size_t cap) {
    if (!out || cap == 0) return;
    out[0] = '\0';
    // Holds 255 characters and a terminator; a longer title is cut here, and perhaps again at cap
    // once it is UTF-8.
    wchar_t title[256];
    int n = GetWindowTextW(as_hwnd(window), title, 256);
    // 0 stands for an empty title as well as a failure; out is already empty for both.
    if (n <= 0) return;
    title[n] = L'\0';
    snprintf(out, cap, "%s", narrow(title).c_str());
}

bool host_set_window_title(HostWindow window, const char* title) {
    // A null title becomes an empty one here, while the Linux version refuses it.
    return SetWindowTextW(as_hwnd(window), widen(title).c_str()) != 0;
}
