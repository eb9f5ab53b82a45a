// Host layer for 64-bit Windows: time of day, files, folders and paths.
// Texts are UTF-8 everywhere else in the program; they become UTF-16 at each
// call here (host_win32_text.cpp).

#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

using host_win32::fits_copy;
using host_win32::narrow;
using host_win32::widen;

// ---- Time, files, folders ---------------------------------------------------

HostTime host_time_of_day() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return HostTime{now.wHour, now.wMinute, now.wSecond};
}

// A folder counts as existing as much as a file does. Whatever makes the attribute query fail, a
// denied lookup included, is answered like a missing path.
bool host_path_exists(const char* path) {
    if (!path || !path[0]) return false;
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool host_file_stamp(const char* path, HostFileStamp* stamp) {
    if (!path || !path[0] || !stamp) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return false;
    // Each half is 32 bits wide, so the high one is widened before the shift: a high half of 1 and
    // a low half of 5 give 4294967301 bytes.
    stamp->size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // FILETIME counts 100 ns steps from 1601.
    const int64_t ticks =
        int64_t((uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    // The subtracted ticks span 1601 to 1970, so the stamp is in nanoseconds since 1970. A write
    // one second into 1970 leaves 10,000,000 ticks, stored as 1,000,000,000.
    stamp->modified = (ticks - 116444736000000000LL) * 100;
    return true;
}

FILE* host_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool host_seek64(FILE* file, int64_t offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

int64_t host_tell64(FILE* file) { return _ftelli64(file); }

bool host_truncate_file(FILE* file, int64_t size) {
    // Bytes still in the stream's buffer must reach the file first; flushed after the cut, they
    // could make it grow again.
    fflush(file);
    return _chsize_s(_fileno(file), size) == 0;
}

bool host_replace_file(const char* source, const char* target) {
    // An existing target is replaced, and the call returns only once the move has reached the
    // disk. Copying is not allowed as a fallback, so source and target must be on the same volume.
    return MoveFileExW(widen(source).c_str(), widen(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool host_remove_file(const char* path) { return DeleteFileW(widen(path).c_str()) != 0; }

bool host_create_folder(const char* path) {
    // A name already there counts as success, which makes repeated calls harmless. Only the last
    // folder of the path is created; its parents must exist.
    return CreateDirectoryW(widen(path).c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool host_documents_folder(char* out, size_t cap) {
    wchar_t folder[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0])
        return fits_copy(out, cap, narrow(folder));
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (!profile || !profile[0]) return false;
    return fits_copy(out, cap, narrow(profile) + "\\Documents");
}

char host_path_separator() { return '\\'; }

bool host_full_path(const char* path, char* out, size_t cap) {
    if (!path || !path[0]) return false;
    std::wstring wide = widen(path);
    // Asked with no buffer, the call returns the length with the terminator; the second call
    // returns it without. For "C:\a" that is 5, then 4, so a written count of n or more means the
    // path no longer fitted.
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return false;
    std::wstring full(n, L'\0');
    DWORD written = GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    if (written == 0 || written >= n) return false;
    full.resize(written);
    return fits_copy(out, cap, narrow(full.c_str()));
}

// Links are rare on Windows and PCSX2 does not resolve them either.
bool host_resolved_path(const char* path, char* out, size_t cap) { return host_full_path(path, out, cap); }

bool host_path_is_absolute(const char* path) {
    if (!path) return false;
    bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    // "C:file" and "\file" are not absolute, because they still depend on a current folder or
    // drive. The tests run left to right and stop at the first mismatch, so a short path is never
    // read past its terminator.
    if (letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

uint32_t host_error_path_too_long() { return ERROR_FILENAME_EXCED_RANGE; }

bool host_find_executable(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    wchar_t found[MAX_PATH];
    DWORD n = SearchPathW(nullptr, widen(name).c_str(), nullptr, MAX_PATH, found, nullptr);
    // On success the count leaves out the terminator; when the buffer is too small it is the size
    // needed, so MAX_PATH or more means nothing usable was stored.
    if (n == 0 || n >= MAX_PATH) return false;
    return fits_copy(out, cap, narrow(found));
}
