// UTF-8 and UTF-16 for the Win32 host files. Texts are UTF-8 everywhere else in
// the program; only the *W functions are used, so accented titles and non-ASCII
// paths survive whatever the ANSI code page is.

#include <cstring>
#include <string>

#include "host/host_win32_internal.h"

std::wstring host_win32::widen(const char* text) {
    if (!text || !text[0]) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string host_win32::narrow(const wchar_t* text) {
    if (!text || !text[0]) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool host_win32::fits_copy(char* out, size_t cap, const std::string& text) {
    if (!out || cap == 0 || text.size() >= cap) return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}
