#pragma once
// The player's settings: defaults, settings.toml and disc.cfg, and the
// resolution of the disc image path.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

struct SettingKey {
    const char* key;
    int32_t LauncherSettings::*field;
    int32_t default_value;
};

constexpr int kSettingCount = 18;
extern const SettingKey kSettingKeys[kSettingCount];

constexpr const char* kSettingsFile = "settings.toml";
constexpr const char* kDiscFile = "disc.cfg";

// settings.toml is read in pieces of this many bytes less one, by the launcher
// and by the emulator locator alike.
constexpr size_t kSettingsLineCapacity = 512;

// The key of the lines naming a PCSX2 the player picked by hand. The locator
// appends them; a save of the settings keeps them.
constexpr char kEnginePathKey[] = "engine_path";

LauncherSettings default_settings();

// Fills every field (defaults, then settings.toml) and resolves the image path
// from settings.toml, disc.cfg or the known image names. A found path replaces
// path (cut to capacity - 1); nothing found leaves path as it was.
void load_settings(LauncherSettings* settings, char* path, size_t capacity);

// True when path can stand as the quoted value of a settings.toml line and as
// the line of disc.cfg: it holds no double quote, which would end the value,
// and no line break (CR or LF), which would end the line. A path holding one
// is written to neither file. False for null.
bool path_fits_settings_line(const char* path);

// The value of one engine_path line of settings.toml, read by the rules of
// that file: the key at the first character, optional blanks, '=', optional
// blanks, then a quoted value (up to the next quote, or to the end of the line
// when the closing quote is missing) or an unquoted one (up to the first
// blank, tab or line break). False for any other line, an empty value, or a
// value longer than cap - 1 (a cut path would name another file).
bool read_engine_path(const char* line, char* value, size_t cap);

// Rewrites settings.toml; with a non-empty path that fits a line also disc.cfg.
// A path that does not fit is left out as an empty one is: settings.toml gets
// no iso_path line and disc.cfg keeps the image it named. The engine_path
// values the old settings.toml gives (read as the locator reads them) follow
// the settings, in their order, each as a line engine_path = "<path>"; values
// that do not fit a line are dropped. When the old file exists but cannot be
// read to its end, it is kept as it is.
void save_settings(const LauncherSettings* settings, const char* path);
