// Host layer for Linux: time of day, files, folders and paths.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix_internal.h"

namespace host_posix {

// The length must stay below cap because the terminating null needs a place too: with cap 4, "abc"
// fits and "abcd" is refused. On refusal out keeps what it held, which callers such as the dialogs
// rely on.
bool fits_copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return false;
    size_t len = strlen(text);
    if (len >= cap) return false;
    memcpy(out, text, len + 1);
    return true;
}

void cut_copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    snprintf(out, cap, "%s", text ? text : "");
}

// The regular-file test is needed because folders usually carry the execute bit as well and would
// pass access() alone.
bool is_executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace host_posix

using host_posix::fits_copy;
using host_posix::is_executable_file;

// ---- Time, files, folders ---------------------------------------------------

HostTime host_time_of_day() {
    time_t now = time(nullptr);
    struct tm local;
    // Stays at midnight if the local time cannot be worked out.
    HostTime t = {0, 0, 0};
    if (localtime_r(&now, &local)) {
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        t.second = local.tm_sec;
    }
    return t;
}

bool host_path_exists(const char* path) {
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
}

bool host_file_stamp(const char* path, HostFileStamp* stamp) {
    struct stat st;
    if (!path || !path[0] || !stamp || stat(path, &st) != 0) return false;
    stamp->size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds joined in one number: 2 s and 5 ns give 2000000005.
    stamp->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

FILE* host_fopen(const char* path, const char* mode) { return path ? fopen(path, mode) : nullptr; }

bool host_seek64(FILE* file, int64_t offset, int whence) {
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t host_tell64(FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool host_truncate_file(FILE* file, int64_t size) {
    // Bytes still in the stdio buffer would otherwise be written after the cut and make the file
    // longer again.
    fflush(file);
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool host_replace_file(const char* source, const char* target) {
    // The new content must be on disk before it takes the old name (as
    // MOVEFILE_WRITE_THROUGH does on Windows); otherwise a crash right after
    // the rename can leave an empty file where the old one was.
    int fd = open(source, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The replacement keeps the permissions the player gave the original.
    struct stat original;
    // The mask drops the file type bits from st_mode, so 0100644 becomes 0644. With no target yet,
    // stat fails and the source keeps its own mode.
    if (stat(target, &original) == 0) fchmod(fd, original.st_mode & 07777);
    bool synced = fsync(fd) == 0;
    close(fd);
    // If the sync fails there is no rename: target is untouched and source is still there for the
    // caller to remove.
    return synced && rename(source, target) == 0;
}

bool host_remove_file(const char* path) { return remove(path) == 0; }

// A missing parent folder is a failure, since mkdir makes just the last level.
bool host_create_folder(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }

bool host_documents_folder(char* out, size_t cap) {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fits_copy(out, cap, config);
    const char* home = getenv("HOME");
    if (!home || !home[0]) return false;
    std::string folder = std::string(home) + "/.config";
    return fits_copy(out, cap, folder.c_str());
}

char host_path_separator() { return '/'; }

// Joins a relative path to the working directory, then rebuilds it part by part without looking at
// the disk. From /home/a, "../b/./c" gives the parts home, b, c and so "/home/b/c".
bool host_full_path(const char* path, char* out, size_t cap) {
    if (!path || !path[0]) return false;
    std::string joined;
    if (path[0] == '/') {
        joined = path;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return false;
        joined = std::string(cwd) + "/" + path;
    }
    // Fold "." and ".." lexically; symbolic links stay as written.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing left to drop, so "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    // The root itself leaves no parts.
    if (result.empty()) result = "/";
    return fits_copy(out, cap, result.c_str());
}

bool host_resolved_path(const char* path, char* out, size_t cap) {
    if (!path || !path[0]) return false;
    char* resolved = realpath(path, nullptr);
    // realpath fails on a path that does not exist; the lexical form is the answer then.
    if (!resolved) return host_full_path(path, out, cap);
    bool fits = fits_copy(out, cap, resolved);
    free(resolved);
    return fits;
}

bool host_path_is_absolute(const char* path) { return path && path[0] == '/'; }

uint32_t host_error_path_too_long() { return ENAMETOOLONG; }

bool host_find_executable(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // With <= rather than <, a trailing colon still yields its last, empty entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty PATH entry stands for the working directory.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate)) {
            // A match too long for out is passed over and the search goes on in later folders.
            if (fits_copy(out, cap, candidate.c_str())) return true;
        }
        start = end + 1;
    }
    return false;
}
