#include "runner/pcsx2_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "runner/config_writer.h"  // kGlobalIniMaxBytes

bool load_pcsx2_ini_text(Pcsx2Ini* ini, const char* text, size_t length) {
    if (!ini) return false;
    ini->ini.Reset();
    return text && ini->ini.LoadData(text, length) >= 0;
}

bool load_pcsx2_ini(Pcsx2Ini* ini, const char* path) {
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
            loaded = !ferror(file) && load_pcsx2_ini_text(ini, text, got);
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
