// Host layer for Linux: folder listings, file systems, the user's folders and
// the environment.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_posix_internal.h"

using host_posix::fits_copy;

namespace {

// statfs types whose files are the kernel's, never a player's.
bool pseudo_file_system(long type) {
    switch (static_cast<unsigned long>(type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x62656570:  // configfs
        case 0xcafe4a11:  // bpf
        case 0x6165676c:  // pstore
        case 0xde5e81e4:  // efivarfs
        case 0x19800202:  // mqueue
        case 0x958458f6:  // hugetlbfs
        case 0x42494e4d:  // binfmt_misc
            return true;
        default:
            return false;
    }
}

// Network file systems and FUSE (gvfs, sshfs, rclone, ntfs-3g): each look
// may go over a wire or through another process.
bool remote_file_system(long type) {
    switch (static_cast<unsigned long>(type)) {
        case 0x6969:      // NFS
        case 0x517b:      // SMB
        case 0xff534d42:  // CIFS
        case 0xfe534d42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x73757245:  // Coda
        case 0x5346414f:  // AFS
        case 0x6b414653:  // kAFS
        case 0x01021997:  // 9P
        case 0x00c36400:  // Ceph
        case 0x564c:      // NCP
        case 0x47504653:  // GPFS
        case 0x0bd00bd0:  // Lustre
            return true;
        default:
            return false;
    }
}

}  // namespace

bool host_list_folder(const char* path, bool (*visit)(void* context, const HostFolderEntry& entry),
                      void* context) {
    if (!path || !path[0] || !visit) return false;
    DIR* dir = opendir(path);
    if (!dir) return false;
    const int fd = dirfd(dir);
    struct stat self;
    const uint64_t volume = fstat(fd, &self) == 0 ? static_cast<uint64_t>(self.st_dev) : 0;
    while (struct dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        HostFolderEntry entry{};
        entry.name = name;
        entry.hidden = name[0] == '.';
        if (d->d_type == DT_REG) {
            // A plain file needs no look of its own: the folder's listing
            // already says what it is, and it lies on the folder's device.
            entry.kind = HostEntryKind::File;
            entry.volume = volume;
            entry.id = static_cast<uint64_t>(d->d_ino);
        } else {
            struct stat st;
            entry.link = d->d_type == DT_LNK;
            if (d->d_type == DT_UNKNOWN && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.link = S_ISLNK(st.st_mode);
            if (fstatat(fd, name, &st, 0) == 0) {
                entry.kind = S_ISREG(st.st_mode)   ? HostEntryKind::File
                             : S_ISDIR(st.st_mode) ? HostEntryKind::Folder
                                                   : HostEntryKind::Other;
                entry.volume = static_cast<uint64_t>(st.st_dev);
                entry.id = static_cast<uint64_t>(st.st_ino);
            } else {
                entry.kind = HostEntryKind::Other;  // a broken link, or one we may not follow
            }
        }
        if (!visit(context, entry)) break;
    }
    closedir(dir);
    return true;
}

bool host_folder_facts(const char* path, HostFolderFacts* facts) {
    if (!path || !path[0] || !facts) return false;
    memset(facts, 0, sizeof *facts);
    struct stat st;
    struct statfs fs;
    if (stat(path, &st) != 0 || statfs(path, &fs) != 0) return false;
    facts->volume = static_cast<uint64_t>(st.st_dev);
    facts->id = static_cast<uint64_t>(st.st_ino);
    facts->pseudo = pseudo_file_system(fs.f_type);
    facts->remote = remote_file_system(fs.f_type);
    return true;
}

bool host_known_folder(HostKnownFolder which, char* out, size_t cap) {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') return false;
    std::string folder = home;
    if (which == HostKnownFolder::Documents) folder += "/Documents";
    if (which == HostKnownFolder::Downloads) folder += "/Downloads";
    return fits_copy(out, cap, folder.c_str());
}

int host_fixed_drives(char (*)[4], int) { return 0; }

bool host_environment(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    const char* value = getenv(name);
    return value && fits_copy(out, cap, value);
}

bool host_executable_file(const char* path) { return path && path[0] && host_posix::is_executable_file(path); }

bool host_link_exists(const char* path) {
    struct stat st;
    return path && path[0] && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool host_user_name(char* out, size_t cap) {
    const char* user = getenv("USER");
    if (user && user[0]) return fits_copy(out, cap, user);
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name[0])
        return false;
    return fits_copy(out, cap, found->pw_name);
}

bool host_regular_file(const char* path) {
    struct stat st;
    return path && path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
