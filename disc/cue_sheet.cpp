// Cue sheets: a text that names the image's files and their tracks. Only the
// first data track matters here, since PCSX2 is given that file on its own.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

// Real sheets are a few hundred bytes; anything longer is no sheet we read.
constexpr size_t kMaxSheetSize = 64 * 1024;
constexpr size_t kMaxToken = 512;

// The next blank-separated token of line[*pos, end), a double-quoted one
// taken whole with its blanks. False when there is none or it does not fit.
bool next_token(const char* line, size_t end, size_t* pos, char* token, size_t cap) {
    size_t i = *pos;
    while (i < end && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= end) return false;
    size_t start = i;
    size_t stop;
    if (line[i] == '"') {
        start = ++i;
        while (i < end && line[i] != '"') ++i;
        if (i >= end) return false;
        stop = i++;
    } else {
        while (i < end && line[i] != ' ' && line[i] != '\t') ++i;
        stop = i;
    }
    if (stop - start >= cap) return false;
    memcpy(token, line + start, stop - start);
    token[stop - start] = '\0';
    *pos = i;
    return true;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

struct SheetState {
    char file[kMaxToken];
    bool file_binary;
    bool done;
    bool usable;
};

void parse_line(const char* line, size_t end, SheetState* state) {
    char keyword[16];
    size_t pos = 0;
    if (!next_token(line, end, &pos, keyword, sizeof keyword)) return;
    if (text_equals_ignore_case(keyword, "FILE")) {
        char type[16];
        state->file[0] = '\0';
        state->file_binary = false;
        if (!next_token(line, end, &pos, state->file, sizeof state->file)) return;
        if (next_token(line, end, &pos, type, sizeof type))
            state->file_binary = text_equals_ignore_case(type, "BINARY");
        return;
    }
    if (!text_equals_ignore_case(keyword, "TRACK")) return;
    char number[8];
    char mode[16];
    if (!next_token(line, end, &pos, number, sizeof number)) return;
    if (!next_token(line, end, &pos, mode, sizeof mode)) return;
    if (text_equals_ignore_case(mode, "AUDIO")) return;
    // The first data track decides, read or not.
    state->done = true;
    state->usable = state->file[0] != '\0' && state->file_binary &&
                    (text_equals_ignore_case(mode, "MODE1/2048") ||
                     text_equals_ignore_case(mode, "MODE1/2352") ||
                     text_equals_ignore_case(mode, "MODE2/2352"));
}

}  // namespace

bool cue_data_track_path(const char* cue_path, char* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = '\0';
    FILE* file = host_fopen(cue_path, "rb");
    if (!file) return false;
    char* text = static_cast<char*>(malloc(kMaxSheetSize + 1));
    if (!text) {
        fclose(file);
        return false;
    }
    size_t length = fread(text, 1, kMaxSheetSize + 1, file);
    fclose(file);
    if (length > kMaxSheetSize) {
        free(text);
        return false;
    }

    SheetState state;
    memset(&state, 0, sizeof state);
    size_t pos = 0;
    // A byte-order mark from some editors' UTF-8.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    while (pos < length && !state.done) {
        size_t start = pos;
        while (pos < length && text[pos] != '\r' && text[pos] != '\n') ++pos;
        // A NUL is no text: the line ends there.
        const char* nul = static_cast<const char*>(memchr(text + start, '\0', pos - start));
        size_t end = nul ? static_cast<size_t>(nul - text) : pos;
        parse_line(text + start, end - start, &state);
        while (pos < length && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    }
    free(text);
    if (!state.usable) return false;

    // The track's file is named relative to the sheet's folder; a name with
    // a folder of its own keeps it, under that folder.
    const char* name = state.file;
    size_t folder = 0;
    for (size_t i = 0; cue_path[i] != '\0'; ++i)
        if (is_separator(cue_path[i])) folder = i + 1;
    bool absolute = is_separator(name[0]) || (name[0] != '\0' && name[1] == ':');
    if (absolute) folder = 0;
    if (folder + strlen(name) >= cap) return false;
    memcpy(out, cue_path, folder);
    copy_text(out + folder, cap - folder, name);
    return true;
}
