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

LauncherSettings default_settings();

// Fills every field (defaults, then settings.toml) and resolves the image path
// from settings.toml, disc.cfg or the known image names. A found path replaces
// path (cut to capacity - 1); nothing found leaves path as it was.
void load_settings(LauncherSettings* settings, char* path, size_t capacity);

// Rewrites settings.toml; with a non-empty path also disc.cfg.
void save_settings(const LauncherSettings* settings, const char* path);
