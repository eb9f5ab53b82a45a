// Host layer for Windows: folder listings, volumes, the shell's known folders,
// fixed drives and the environment.

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_win32_internal.h"

using host_win32::fits_copy;
using host_win32::narrow;
using host_win32::widen;

namespace {

// Cloud files whose data is not on this machine: opening one would start a
// download.
constexpr DWORD kRecallOnOpen = 0x00040000;        // FILE_ATTRIBUTE_RECALL_ON_OPEN
constexpr DWORD kRecallOnDataAccess = 0x00400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
constexpr DWORD kPlaceholder = FILE_ATTRIBUTE_OFFLINE | kRecallOnOpen | kRecallOnDataAccess;

// A reparse point that names another entry (a symbolic link, a junction):
// its tag has the name-surrogate bit. Cloud files, deduplicated and
// compressed files are reparse points too, yet hold their own data. Wine
// marks a Unix link to a folder as a reparse point with no tag at all.
bool names_another_entry(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || (tag & 0x20000000) != 0);
}

// No "There is no disk in the drive" box for a listing of an empty drive;
// restored on the way out.
struct QuietDriveErrors {
    DWORD old = 0;
    QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old); }
    ~QuietDriveErrors() { SetThreadErrorMode(old, nullptr); }
};

std::wstring with_separator(const char* path) {
    std::wstring wide = widen(path);
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    return wide;
}

// What path names, links followed: false when it cannot be opened (a
// broken link among others).
bool file_information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    // FILE_READ_ATTRIBUTES alone reads no data: no cloud recall, no sharing
    // conflict with a program that holds the file open.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return ok;
}

uint64_t file_index(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

}  // namespace

bool host_list_folder(const char* path, bool (*visit)(void* context, const HostFolderEntry& entry),
                      void* context) {
    if (!path || !path[0] || !visit) return false;
    QuietDriveErrors quiet;
    const std::wstring folder = with_separator(path);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." or "..": empty, it has no entry at all.
        return GetLastError() == ERROR_FILE_NOT_FOUND && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
        const std::string utf8 = narrow(name);
        const DWORD attributes = data.dwFileAttributes;
        HostFolderEntry entry{};
        entry.name = utf8.c_str();
        entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HostEntryKind::Folder : HostEntryKind::File;
        if (attributes & FILE_ATTRIBUTE_DEVICE) entry.kind = HostEntryKind::Other;
        entry.link = names_another_entry(attributes, data.dwReserved0);
        entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entry.placeholder = (attributes & kPlaceholder) != 0;
        // Folders and links are opened for what they name: a walk tells a
        // folder it has been in already by these, and a broken link is no
        // file. Plain files are not: the listing says all a walk needs, and
        // an open per file would cost more than the listing itself.
        if (!entry.placeholder && (entry.link || entry.kind == HostEntryKind::Folder)) {
            BY_HANDLE_FILE_INFORMATION info;
            if (file_information(folder + name, &info)) {
                entry.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? HostEntryKind::Folder
                                                                                : HostEntryKind::File;
                entry.volume = info.dwVolumeSerialNumber;
                entry.id = file_index(info);
            } else if (entry.link) {
                entry.kind = HostEntryKind::Other;
            }
        }
        if (!visit(context, entry)) break;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

bool host_folder_facts(const char* path, HostFolderFacts* facts) {
    if (!path || !path[0] || !facts) return false;
    memset(facts, 0, sizeof *facts);
    QuietDriveErrors quiet;
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_information(widen(path), &info)) return false;
    facts->volume = info.dwVolumeSerialNumber;
    facts->id = file_index(info);
    wchar_t root[MAX_PATH];
    if (GetVolumePathNameW(widen(path).c_str(), root, MAX_PATH))
        facts->remote = GetDriveTypeW(root) == DRIVE_REMOTE;
    return true;
}

bool host_known_folder(HostKnownFolder which, char* out, size_t cap) {
    const KNOWNFOLDERID& id = which == HostKnownFolder::Documents   ? FOLDERID_Documents
                              : which == HostKnownFolder::Downloads ? FOLDERID_Downloads
                                                                    : FOLDERID_Profile;
    PWSTR folder = nullptr;
    bool ok = false;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder && folder[0])
        ok = fits_copy(out, cap, narrow(folder));
    CoTaskMemFree(folder);
    return ok;
}

int host_fixed_drives(char (*roots)[4], int cap) {
    if (!roots || cap <= 0) return 0;
    QuietDriveErrors quiet;
    const DWORD letters = GetLogicalDrives();
    int count = 0;
    for (int i = 0; i < 26 && count < cap; ++i) {
        if (!(letters & (1u << i))) continue;
        char root[4] = {static_cast<char>('A' + i), ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
        memcpy(roots[count++], root, sizeof root);
    }
    return count;
}

bool host_environment(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    // The process's own block, not the C runtime's copy of it, which misses
    // what SetEnvironmentVariableW changed after the start.
    const std::wstring wide_name = widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), &value[0], static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value.clear();  // set, and empty
            break;
        }
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.assign(length, L'\0');  // too small: length counts the terminator
    }
    return fits_copy(out, cap, narrow(value.c_str()));
}

bool host_executable_file(const char* path) {
    if (!path || !path[0]) return false;
    // Through links: a link to a program starts it, a broken one does not.
    BY_HANDLE_FILE_INFORMATION info;
    return file_information(widen(path), &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool host_link_exists(const char* path) {
    if (!path || !path[0]) return false;
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool host_user_name(char* out, size_t cap) { return host_environment("USERNAME", out, cap) && out[0]; }

bool host_regular_file(const char* path) {
    if (!path || !path[0]) return false;
    QuietDriveErrors quiet;
    const std::wstring wide = widen(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kPlaceholder)) return false;
    // The attributes are the link's own: what it names must be a file, and
    // be there.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!file_information(wide, &info)) return false;
        attributes = info.dwFileAttributes;
    }
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | kPlaceholder));
}
