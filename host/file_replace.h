#pragma once
// Whole files written under a temporary name beside them, taking the real name
// only once complete and on disk: a full disk or a size limit then leaves the
// previous file as it was, never an empty or cut one.

#include <cstdio>

#include "common/records.h"

struct FileReplacement {
    FILE* file;
    char target[kPathCapacity];
    char temp[kPathCapacity];
};

// Opens "<target><suffix>" for writing in text mode. False, with nothing
// opened, when the target exists but cannot be written (kept read-only by the
// player, or a folder in the way: it stays as it is, as with a plain rewrite),
// when either name does not fit, or when the temporary file cannot be made.
bool begin_file_replacement(FileReplacement* replacement, const char* target, const char* suffix);

// Closes the file and, when written is true and no write failed, gives it the
// target's name; otherwise removes it. True when the target was replaced.
bool finish_file_replacement(FileReplacement* replacement, bool written);

// The whole file as text, through a replacement as above; a file that already
// holds exactly this text (as text mode reads it) is left untouched: no
// temporary file, no flush, no rename. True when the file holds text afterwards.
bool replace_file_contents(const char* target, const char* text, size_t length, const char* suffix);
