#include "settings/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/file_replace.h"
#include "host/host.h"
#include "common/text.h"

const SettingKey kSettingKeys[kSettingCount] = {
    {"fullscreen", &LauncherSettings::fullscreen, 1},
    {"render_scale", &LauncherSettings::render_scale, 6},
    {"aspect_ratio", &LauncherSettings::aspect_ratio, 0},
    {"vsync", &LauncherSettings::vsync, 1},
    {"refresh_rate", &LauncherSettings::refresh_rate, 0},
    {"texture_filtering", &LauncherSettings::texture_filtering, 1},
    {"deinterlace_mode", &LauncherSettings::deinterlace_mode, 0},
    {"fps_patch_60", &LauncherSettings::fps_patch_60, 1},
    {"volume_master", &LauncherSettings::volume_master, 100},
    {"volume_bgm", &LauncherSettings::volume_bgm, 90},
    {"volume_sfx", &LauncherSettings::volume_sfx, 95},
    {"volume_voices", &LauncherSettings::volume_voices, 100},
    {"audio_surround", &LauncherSettings::audio_surround, 1},
    {"controller_type", &LauncherSettings::controller_type, 0},
    {"deadzone_pct", &LauncherSettings::deadzone_pct, 10},
    {"rumble_enabled", &LauncherSettings::rumble_enabled, 1},
    {"recomp_backend", &LauncherSettings::recomp_backend, 0},
    {"recomp_vu_recompiler", &LauncherSettings::recomp_vu_recompiler, 1},
};

namespace {

constexpr const char* kSettingsComment = "# Zeltor: Vornhal - Quillox Settings";

// The image names a player is likely to have, tried when no file names one.
constexpr const char* kKnownImageNames[] = {
    "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso",
    "Zeltor - Vornhal.iso",
    "Zeltor.iso",
    "disc/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso",
    "iso/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso",
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// "key", blanks, "=", blanks: returns where the value starts, or null.
const char* match_key(const char* line, const char* key) {
    size_t len = strlen(key);
    if (strncmp(line, key, len) != 0) return nullptr;
    const char* p = skip_blanks(line + len);
    if (*p != '=') return nullptr;
    return skip_blanks(p + 1);
}

// A decimal integer with an optional sign; what follows it does not matter.
// A number outside the 32-bit range is no value for a 32-bit field.
bool parse_int(const char* p, int32_t* out) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Quoted values run to the next double quote and may hold blanks; unquoted ones
// end at the first blank. Longer values than the path buffer are cut.
void read_path_value(const char* value, char* out, size_t cap) {
    if (*value == '"') {
        const char* start = value + 1;
        const char* end = start;
        while (*end != '"' && !is_line_end(*end)) ++end;
        copy_text_n(out, cap, start, static_cast<size_t>(end - start));
        return;
    }
    const char* end = value;
    while (!is_blank(*end) && !is_line_end(*end)) ++end;
    copy_text_n(out, cap, value, static_cast<size_t>(end - value));
}

void apply_settings_line(const char* line, LauncherSettings* settings, char* resolved, size_t cap) {
    for (const SettingKey& k : kSettingKeys) {
        const char* value = match_key(line, k.key);
        int32_t number = 0;
        if (value && parse_int(value, &number)) {
            settings->*k.field = number;
            return;
        }
    }
    const char* value = match_key(line, "iso_path");
    if (!value) return;
    char found[kPathCapacity];
    read_path_value(value, found, sizeof found);
    if (found[0]) copy_text(resolved, cap, found);
}

void read_settings_file(LauncherSettings* settings, char* resolved, size_t cap) {
    FILE* file = host_fopen(kSettingsFile, "r");
    if (!file) return;
    char line[kSettingsLineCapacity];
    while (fgets(line, sizeof line, file)) apply_settings_line(line, settings, resolved, cap);
    fclose(file);
}

void read_disc_file(char* resolved, size_t cap) {
    FILE* file = host_fopen(kDiscFile, "r");
    if (!file) return;
    char line[kPathCapacity];
    if (fgets(line, sizeof line, file)) {
        size_t len = strlen(line);
        while (len > 0 && strchr("\t\n\r \"", line[len - 1])) line[--len] = '\0';
        const char* start = line;
        while (*start == '\t' || *start == ' ' || *start == '"') ++start;
        if (*start) copy_text(resolved, cap, start);
    }
    fclose(file);
}

// Both files are written to "<name>.tmp" and take their name only once
// complete, so the player keeps the previous file on a full disk.
constexpr const char* kReplacementSuffix = ".tmp";

// Blanks around the '=' of an engine_path line, as the locator has always
// taken them.
bool is_engine_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The engine_path lines of the settings.toml about to be replaced go into the
// new one, so that a PCSX2 picked by hand stays picked. They are read in the
// pieces the locator reads, so it finds the same values in the same order,
// and each is written whole in the form the locator appends. False when the
// old file exists but cannot be read through: it is then kept.
bool carry_engine_paths(std::string* out) {
    FILE* in = host_fopen(kSettingsFile, "r");
    if (!in) return !host_path_exists(kSettingsFile);
    char line[kSettingsLineCapacity];
    char value[kPathCapacity];
    char kept[kPathCapacity + sizeof kEnginePathKey + 8];
    while (fgets(line, sizeof line, in)) {
        if (read_engine_path(line, value, sizeof value) && path_fits_settings_line(value)) {
            snprintf(kept, sizeof kept, "%s = \"%s\"\n", kEnginePathKey, value);
            out->append(kept);
        }
    }
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

}  // namespace

LauncherSettings default_settings() {
    LauncherSettings settings;
    for (const SettingKey& k : kSettingKeys) settings.*k.field = k.default_value;
    return settings;
}

void load_settings(LauncherSettings* settings, char* path, size_t capacity) {
    LauncherSettings loaded = default_settings();
    char resolved[kPathCapacity] = "";
    read_settings_file(&loaded, resolved, sizeof resolved);
    if (!resolved[0]) read_disc_file(resolved, sizeof resolved);
    if (!resolved[0]) {
        for (const char* name : kKnownImageNames) {
            if (host_path_exists(name)) {
                copy_text(resolved, sizeof resolved, name);
                break;
            }
        }
    }
    if (settings) *settings = loaded;
    if (resolved[0] && path && capacity > 0) copy_text(path, capacity, resolved);
}

bool path_fits_settings_line(const char* path) {
    return path && !strpbrk(path, "\"\r\n");
}

bool read_engine_path(const char* line, char* value, size_t cap) {
    if (!line || !value || cap == 0) return false;
    value[0] = '\0';
    if (strncmp(line, kEnginePathKey, sizeof kEnginePathKey - 1) != 0) return false;
    const char* p = line + sizeof kEnginePathKey - 1;
    while (is_engine_blank(*p)) ++p;
    if (*p != '=') return false;
    ++p;
    while (is_engine_blank(*p)) ++p;

    size_t len = 0;
    if (*p == '"') {
        ++p;
        const char* close = strchr(p, '"');
        len = close ? static_cast<size_t>(close - p) : strlen(p);
    } else {
        while (p[len] && p[len] != ' ' && p[len] != '\t' && p[len] != '\n' && p[len] != '\r') ++len;
    }
    if (len == 0 || len >= cap) return false;
    memcpy(value, p, len);
    value[len] = '\0';
    return true;
}

void save_settings(const LauncherSettings* settings, const char* path) {
    bool has_path = path && path[0] && path_fits_settings_line(path);
    // Whole texts first: a file that already holds its text is left as it is,
    // so a save after which nothing changed costs no flush.
    if (settings) {
        std::string text = std::string(kSettingsComment) + "\n";
        char line[64];
        for (const SettingKey& k : kSettingKeys) {
            snprintf(line, sizeof line, "%s = %d\n", k.key, static_cast<int>(settings->*k.field));
            text += line;
        }
        if (has_path) text += std::string("iso_path = \"") + path + "\"\n";
        if (carry_engine_paths(&text)) replace_file_contents(kSettingsFile, text.data(), text.size(), kReplacementSuffix);
    }
    if (has_path) {
        const std::string text = std::string(path) + "\n";
        replace_file_contents(kDiscFile, text.data(), text.size(), kReplacementSuffix);
    }
}
