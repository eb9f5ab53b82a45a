#include "host/file_replace.h"

#include <cstring>

#include "host/host.h"

bool begin_file_replacement(FileReplacement* replacement, const char* target, const char* suffix) {
    if (!replacement) return false;
    replacement->file = nullptr;
    size_t target_length = target ? strlen(target) : 0;
    size_t suffix_length = suffix ? strlen(suffix) : 0;
    if (target_length == 0 || suffix_length == 0 ||
        target_length + suffix_length >= sizeof replacement->temp)
        return false;
    memcpy(replacement->target, target, target_length + 1);
    memcpy(replacement->temp, target, target_length);
    memcpy(replacement->temp + target_length, suffix, suffix_length + 1);

    if (host_path_exists(target)) {
        FILE* probe = host_fopen(target, "a");
        if (!probe) return false;
        fclose(probe);
    }
    replacement->file = host_fopen(replacement->temp, "w");
    return replacement->file != nullptr;
}

bool finish_file_replacement(FileReplacement* replacement, bool written) {
    if (!replacement || !replacement->file) return false;
    if (fflush(replacement->file) != 0 || ferror(replacement->file)) written = false;
    if (fclose(replacement->file) != 0) written = false;
    replacement->file = nullptr;
    if (written && host_replace_file(replacement->temp, replacement->target)) return true;
    host_remove_file(replacement->temp);
    return false;
}
