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
constexpr DWORD kRecallOnOpen = 0x00040000;          // FILE_ATTRIBUTE_RECALL_ON_OPEN
constexpr DWORD kRecallOnDataAccess = 0x00400000;    // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS

// No "There is no disk in the drive" box for a listing of an empty drive;
// restored on the way out.
struct QuietDriveErrors {
    // The thread's error mode as it was before the constructor ran. The destructor sets it back,
    // so nested uses unwind in the right order. The mode belongs to the calling thread, and other
    // threads keep theirs.
    DWORD old = 0;
    QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old); }
    ~QuietDriveErrors() { SetThreadErrorMode(old, nullptr); }
};

// Accepts either slash as an ending and leaves an empty path empty. The added separator matters
// for a bare drive: "C:" means the current folder of that drive, while "C:\" means its root.
std::wstring with_separator(const char* path) {
    std::wstring wide = widen(path);
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    return wide;
}

}  // namespace

// Returns true once the folder could be opened, even when visit ends the listing early by
// returning false. False means a missing argument or a folder that could not be opened, and visit
// has not been called then.
bool host_list_folder(const char* path, bool (*visit)(void* context, const HostFolderEntry& entry),
                      void* context) {
    if (!path || !path[0] || !visit) return false;
    QuietDriveErrors quiet;
    const std::wstring pattern = with_separator(path) + L"*";
    WIN32_FIND_DATAW data;
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here reads, and the large
    // fetch asks for bigger batches of entries per query.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        const wchar_t* name = data.cFileName;
        // Drops only "." and "..": a name such as ".git" passes. In a do-while loop, continue goes
        // to the condition, so FindNextFileW still moves on.
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
        // Owns the bytes entry.name points to and dies with this turn of the loop. A visitor that
        // wants to keep the name must copy it.
        const std::string utf8 = narrow(name);
        const DWORD attributes = data.dwFileAttributes;
        HostFolderEntry entry{};
        entry.name = utf8.c_str();
        entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HostEntryKind::Folder : HostEntryKind::File;
        if (attributes & FILE_ATTRIBUTE_DEVICE) entry.kind = HostEntryKind::Other;
        entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // System files count as hidden too, whether or not they also carry the hidden attribute.
        entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entry.placeholder = (attributes & (FILE_ATTRIBUTE_OFFLINE | kRecallOnOpen | kRecallOnDataAccess)) != 0;
        if (!visit(context, entry)) break;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

bool host_folder_facts(const char* path, HostFolderFacts* facts) {
    if (!path || !path[0] || !facts) return false;
    memset(facts, 0, sizeof *facts);
    QuietDriveErrors quiet;
    // Windows opens a folder with CreateFileW only under FILE_FLAG_BACKUP_SEMANTICS. Links are
    // followed, so a junction and its target give the same volume and id.
    HANDLE folder = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!ok) return false;
    facts->volume = info.dwVolumeSerialNumber;
    // The two 32-bit halves make one 64-bit id: high 1 and low 2 give 0x100000002. An id means
    // something only together with its volume.
    facts->id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    wchar_t root[MAX_PATH];
    if (GetVolumePathNameW(widen(path).c_str(), root, MAX_PATH))
        facts->remote = GetDriveTypeW(root) == DRIVE_REMOTE;
    return true;
}

// Any value other than Documents and Downloads gives the profile folder. When the path does not
// fit in cap, the answer is false and nothing is copied.
bool host_known_folder(HostKnownFolder which, char* out, size_t cap) {
    const KNOWNFOLDERID& id = which == HostKnownFolder::Documents   ? FOLDERID_Documents
                              : which == HostKnownFolder::Downloads ? FOLDERID_Downloads
                                                                    : FOLDERID_Profile;
    PWSTR folder = nullptr;
    bool ok = false;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder && folder[0])
        ok = fits_copy(out, cap, narrow(folder));
    // The shell's buffer belongs to the caller and is freed on success and failure alike;
    // CoTaskMemFree accepts null.
    CoTaskMemFree(folder);
    return ok;
}

int host_fixed_drives(char (*roots)[4], int cap) {
    if (!roots || cap <= 0) return 0;
    QuietDriveErrors quiet;
    const DWORD letters = GetLogicalDrives();
    int count = 0;
    for (int i = 0; i < 26 && count < cap; ++i) {
        // Bit 0 stands for A, bit 2 for C, so i serves both as the bit and as the offset from 'A'.
        if (!(letters & (1u << i))) continue;
        char root[4] = {static_cast<char>('A' + i), ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
        memcpy(roots[count++], root, sizeof root);
    }
    return count;
}

// An unset variable or a value too long for cap gives false. An empty value would still count as
// success, which is why host_user_name looks at out[0] as well.
bool host_environment(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    const wchar_t* value = _wgetenv(widen(name).c_str());
    return value && fits_copy(out, cap, narrow(value));
}

bool host_executable_file(const char* path) {
    if (!path || !path[0]) return false;
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// The attributes are those of the link itself, not of its target, so a link whose target is gone
// still counts as existing.
bool host_link_exists(const char* path) {
    if (!path || !path[0]) return false;
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool host_user_name(char* out, size_t cap) { return host_environment("USERNAME", out, cap) && out[0]; }

// Decides from the attributes alone, without opening the file. Cloud files whose data is elsewhere
// are refused here, so asking about them starts no download.
bool host_regular_file(const char* path) {
    if (!path || !path[0]) return false;
    QuietDriveErrors quiet;
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_OFFLINE |
                           kRecallOnOpen | kRecallOnDataAccess));
}
