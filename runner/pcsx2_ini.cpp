#include "runner/pcsx2_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "host/host.h"
#include "runner/config_writer.h"  // kGlobalIniMaxBytes

namespace {

bool is_ini_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the line (up to line_end) starts a section header as SimpleIni reads
// one: blanks and line breaks may stand between the "[" and the name, so a
// header may span lines up to end. Its name, blanks trimmed, goes to name, and
// *after is where the header's last line ends. Only a "[" looks past the line,
// so a file of blank lines is read once, not once per line.
bool section_header(const char* line, const char* line_end, const char* end, char* name, size_t cap,
                    const char** after) {
    while (line < line_end && is_ini_space(*line)) ++line;
    if (line == line_end || *line != '[') return false;
    ++line;
    while (line < end && is_ini_space(*line)) ++line;
    const char* close = line;
    while (close < end && *close != ']' && *close != '\n' && *close != '\r') ++close;
    if (close == end || *close != ']') return false;
    const char* last = close;
    while (last > line && is_ini_space(last[-1])) --last;
    size_t length = static_cast<size_t>(last - line);
    if (length >= cap) length = cap - 1;  // a longer name matches none we ask for
    memcpy(name, line, length);
    name[length] = '\0';
    const char* stop = close + 1;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    while (stop < end && (*stop == '\n' || *stop == '\r')) ++stop;
    *after = stop;
    return true;
}

bool is_one_of(const char* name, const char* const* sections) {
    for (; *sections; ++sections)
        if (text_equals_ignore_case(name, *sections)) return true;
    return false;
}

// The lines of text that SimpleIni would file under the sections, with their
// headers. Multi-line values are off (as PCSX2 sets SimpleIni up), so no
// value spans a line. SimpleIni stops at a NUL; so does this.
size_t keep_sections(const char* text, size_t length, const char* const* sections, char* out) {
    const char* end = text + strnlen(text, length);
    // SimpleIni drops a UTF-8 signature before it reads the first line.
    if (end - text >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    size_t kept = 0;
    bool inside = false;
    for (const char* line = text; line < end;) {
        const char* stop = line;
        while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
        while (stop < end && (*stop == '\n' || *stop == '\r')) ++stop;
        char name[64];
        const char* header_end = stop;
        if (section_header(line, stop, end, name, sizeof name, &header_end)) {
            inside = is_one_of(name, sections);
            stop = header_end;
        }
        if (inside) {
            memcpy(out + kept, line, static_cast<size_t>(stop - line));
            kept += static_cast<size_t>(stop - line);
        }
        line = stop;
    }
    return kept;
}

}  // namespace

bool load_pcsx2_ini_text(Pcsx2Ini* ini, const char* text, size_t length, const char* const* only_sections) {
    if (!ini) return false;
    ini->ini.Reset();
    if (!text) return false;
    if (!only_sections) return ini->ini.LoadData(text, length) >= 0;
    char* kept = static_cast<char*>(malloc(length + 1));
    if (!kept) return false;
    size_t kept_length = keep_sections(text, length, only_sections, kept);
    bool loaded = ini->ini.LoadData(kept, kept_length) >= 0;
    free(kept);
    return loaded;
}

bool load_pcsx2_ini(Pcsx2Ini* ini, const char* path, const char* const* only_sections) {
    if (!ini) return false;
    ini->ini.Reset();
    // Read through the host, which opens UTF-8 paths on every platform.
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    int64_t size = host_seek64(file, 0, SEEK_END) ? host_tell64(file) : -1;
    bool loaded = false;
    if (size >= 0 && size <= kGlobalIniMaxBytes && host_seek64(file, 0, SEEK_SET)) {
        char* text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
        if (text) {
            size_t got = fread(text, 1, static_cast<size_t>(size), file);
            loaded = !ferror(file) && load_pcsx2_ini_text(ini, text, got, only_sections);
            free(text);
        }
    }
    fclose(file);
    return loaded;
}

bool pcsx2_ini_value(const Pcsx2Ini& ini, const char* section, const char* key, char* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = '\0';
    // PCSX2 reads a single value with GetValue: the first of repeated keys.
    const char* value = ini.ini.GetValue(section, key, nullptr);
    if (!value) return false;
    size_t length = strlen(value);
    if (length >= cap) return false;
    memcpy(out, value, length + 1);
    return true;
}
