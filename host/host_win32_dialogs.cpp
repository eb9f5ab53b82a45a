// Host layer for 64-bit Windows: message boxes and the open-file dialog.
// Texts are UTF-8 everywhere else in the program; they become UTF-16 at each
// call here (host_win32_text.cpp).

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

namespace {

using host_win32::fits_copy;
using host_win32::narrow;
using host_win32::widen;

const HostDialogDouble* g_dialog_double = nullptr;

HWND as_hwnd(HostWindow window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// Empty when it cannot be read.
std::wstring working_directory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::wstring();
    std::wstring folder(size, L'\0');
    DWORD length = GetCurrentDirectoryW(size, &folder[0]);
    if (length == 0 || length >= size) return std::wstring();
    folder.resize(length);
    return folder;
}

}  // namespace

// With an Explorer-style dialog the hook belongs to a child dialog inside the
// visible one, so the parent is what must come to the top, above a launcher
// that fills the screen.
UINT_PTR CALLBACK picker_dialog_hook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return 0;
    HWND target = GetParent(dialog);
    if (!target) target = dialog;
    SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    BringWindowToTop(target);
    SetForegroundWindow(target);
    SetActiveWindow(target);
    return 0;
}

// ---- Dialogs ----------------------------------------------------------------

void host_set_dialog_double(const HostDialogDouble* dialogs) { g_dialog_double = dialogs; }

bool host_file_dialog_available() { return true; }

bool host_message_box(HostBoxKind kind, const char* title, const char* text) {
    if (g_dialog_double && g_dialog_double->message_box) return g_dialog_double->message_box(kind, title, text);
    UINT type = kind == HostBoxKind::Error     ? MB_ICONERROR | MB_OK
                : kind == HostBoxKind::Warning ? MB_ICONWARNING | MB_OK
                                               : MB_ICONQUESTION | MB_YESNO;
    int answer = MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), type);
    return kind == HostBoxKind::Question && answer == IDYES;
}

bool host_open_file_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    if (g_dialog_double && g_dialog_double->open_file_dialog)
        return g_dialog_double->open_file_dialog(dialog, out, cap);

    // Pairs of NUL-terminated strings, the list ended by an empty one.
    std::wstring filter;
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
        if (initial.size() < MAX_PATH) memcpy(file, initial.c_str(), initial.size() * sizeof(wchar_t));
    }
    std::wstring title = widen(dialog.title);

    // The image picker keeps the launcher from taking input while it is open
    // and brings it back to the front afterwards, whichever way it closes.
    const bool picker = (dialog.options & kFileDialogEnableHook) != 0;
    HWND owner = as_hwnd(dialog.owner);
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
    ofn.Flags = dialog.options;
    if (picker) ofn.lpfnHook = picker_dialog_hook;
    // Without OFN_NOCHANGEDIR the dialog leaves the working directory in the
    // folder the player browsed to, and settings.toml, the log and relative
    // image paths would follow it there: it is put back whatever the options
    // and however the dialog closed.
    const std::wstring working = working_directory();
    BOOL chosen = GetOpenFileNameW(&ofn);
    if (!working.empty()) SetCurrentDirectoryW(working.c_str());

    if (picker && owner) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
        SetActiveWindow(owner);
    }
    if (!chosen || !file[0]) return false;
    return fits_copy(out, cap, narrow(file));
}
