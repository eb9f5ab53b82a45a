#include "runner/pcsx2_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "host/host.h"
#include "runner/config_writer.h"  // kGlobalIniMaxBytes

namespace {

bool is_ini_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_ini_newline(char c) { return c == '\r' || c == '\n'; }

bool is_one_of(const char* name, size_t length, const char* const* sections) {
    char copy[64];
    if (length >= sizeof copy) return false;  // longer than any section we ask for
    memcpy(copy, name, length);
    copy[length] = '\0';
    for (; *sections; ++sections)
        if (text_equals_ignore_case(copy, *sections)) return true;
    return false;
}

// The entries that SimpleIni would file under the sections, with their
// headers, as text it reads back to the same keys and values in the same
// order. SimpleIni does not read line by line: it skips blanks and line
// breaks alike before each entry, a "[" looks past line breaks for its name,
// and a header left open files what follows under a name holding a line
// break, which no section we ask for has. So this walks the text exactly as
// its parser does (multi-line values off, as PCSX2 sets it up; it stops at a
// NUL), never by lines, or a malformed file would read differently here.
size_t keep_sections(const char* text, size_t length, const char* const* sections, char* out) {
    const char* end = text + strnlen(text, length);
    // SimpleIni drops a UTF-8 signature before it parses.
    if (end - text >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    size_t kept = 0;
    bool inside = false;
    const char* p = text;
    while (p < end) {
        while (p < end && is_ini_space(*p)) ++p;
        if (p == end) break;
        if (*p == ';' || *p == '#') {  // a comment runs to the line's end
            while (p < end && !is_ini_newline(*p)) ++p;
            continue;
        }
        if (*p == '[') {
            ++p;
            while (p < end && is_ini_space(*p)) ++p;
            const char* name = p;
            while (p < end && *p != ']' && !is_ini_newline(*p)) ++p;
            if (p == end || *p != ']') {
                inside = false;
                continue;
            }
            const char* last = p;
            while (last > name && is_ini_space(last[-1])) --last;
            const size_t name_length = static_cast<size_t>(last - name);
            inside = is_one_of(name, name_length, sections);
            if (inside) {
                out[kept++] = '[';
                memcpy(out + kept, name, name_length);
                kept += name_length;
                out[kept++] = ']';
                out[kept++] = '\n';
            }
            while (p < end && !is_ini_newline(*p)) ++p;
            continue;
        }
        // A key runs to "="; without one, or with an empty key, the line holds no entry.
        const char* key = p;
        while (p < end && *p != '=' && !is_ini_newline(*p)) ++p;
        if (p == end || *p != '=') continue;
        const bool empty_key = p == key;
        while (p < end && !is_ini_newline(*p)) ++p;
        if (inside && !empty_key) {
            memcpy(out + kept, key, static_cast<size_t>(p - key));
            kept += static_cast<size_t>(p - key);
            out[kept++] = '\n';
        }
        // After a value SimpleIni steps over one line break, the same as the blanks ahead.
    }
    return kept;
}

}  // namespace

bool load_pcsx2_ini_text(Pcsx2Ini* ini, const char* text, size_t length, const char* const* only_sections) {
    if (!ini) return false;
    ini->ini.Reset();
    if (!text) return false;
    if (!only_sections) return ini->ini.LoadData(text, length) >= 0;
    // Each header and entry kept is as long as its text and the line break
    // that ends it; the last one may have none.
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
