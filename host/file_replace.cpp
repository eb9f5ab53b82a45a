/*
 * Replaces a file by writing a temporary one beside it and moving that over the target, so a
 * failed write leaves the old contents alone. A caller begins, writes to the open file and then
 * finishes, which closes it and either moves or removes it.
 */
#include "host/file_replace.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"

bool begin_file_replacement(FileReplacement* replacement, const char* target, const char* suffix) {
    if (!replacement) return false;
    replacement->file = nullptr;
    size_t target_length = target ? strlen(target) : 0;
    size_t suffix_length = suffix ? strlen(suffix) : 0;
    // The combined name needs room for its terminator, so a length equal to the buffer's size is
    // already too long.
    if (target_length == 0 || suffix_length == 0 ||
        target_length + suffix_length >= sizeof replacement->temp)
        return false;
    memcpy(replacement->target, target, target_length + 1);
    memcpy(replacement->temp, target, target_length);
    memcpy(replacement->temp + target_length, suffix, suffix_length + 1);

    if (host_path_exists(target)) {
        // Append mode tests whether the target can be written without truncating it. Moving a file
        // over it may succeed on a read-only target, so that would not tell.
        FILE* probe = host_fopen(target, "a");
        if (!probe) return false;
        fclose(probe);
    }
    replacement->file = host_fopen(replacement->temp, "w");
    return replacement->file != nullptr;
}

bool finish_file_replacement(FileReplacement* replacement, bool written) {
    if (!replacement || !replacement->file) return false;
    // Buffered bytes may fail only when flushed or closed, so each step can turn written to false
    // but not back to true.
    if (fflush(replacement->file) != 0 || ferror(replacement->file)) written = false;
    if (fclose(replacement->file) != 0) written = false;
    replacement->file = nullptr;
    if (written && host_replace_file(replacement->temp, replacement->target)) return true;
    host_remove_file(replacement->temp);
    return false;
}

namespace {

// Reads one byte more than expected, so a longer file never compares equal.
bool file_holds(const char* path, const char* text, size_t length) {
    FILE* file = host_fopen(path, "r");
    if (!file) return false;
    char* buffer = static_cast<char*>(malloc(length + 1));
    bool same = false;
    if (buffer) {
        // For 5 expected bytes it asks for 6; a longer file yields 6 and so differs.
        size_t got = fread(buffer, 1, length + 1, file);
        same = !ferror(file) && got == length && memcmp(buffer, text, length) == 0;
        free(buffer);
    }
    fclose(file);
    return same;
}

}  // namespace

bool replace_file_contents(const char* target, const char* text, size_t length, const char* suffix) {
    if (!text) return false;
    // Equal contents count as success without touching the file.
    if (file_holds(target, text, length)) return true;
    FileReplacement replacement;
    if (!begin_file_replacement(&replacement, target, suffix)) return false;
    return finish_file_replacement(&replacement, fwrite(text, 1, length, replacement.file) == length);
}
