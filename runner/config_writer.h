#pragma once
// Prepares PCSX2's data folder before each game run: the folders, the two
// patch files, our input profile and the per-game settings files. PCSX2.ini,
// which holds the player's settings for every other game, is only read.
// Nothing is reported to the caller.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

// A PCSX2.ini larger than this is not read.
constexpr int64_t kGlobalIniMaxBytes = 10485760;

constexpr const char* kGameSettingsName = "SLES-80417.ini";
// The name PCSX2 loads for the supported disc (serial, then CRC).
constexpr const char* kGameSettingsLoadedName = "SLES-80417_5D0C3A7E.ini";
constexpr const char* kPatchFileName = "5D0C3A7E.pnach";
// Every file goes to its name plus this suffix first and replaces the old one
// only when complete, so a failed write never costs the player the original.
constexpr const char* kReplacementSuffix = ".zeltor-new";

// Names of the groups of the patches file, as its [Patches] Enable lines must spell them.
constexpr const char* kWidescreenGroup = "Native 16:9 Widescreen Ultra";
constexpr const char* kFps60Group = "Fluid 60 FPS Unlock";
constexpr const char* kProgressiveGroup = "Progressive 480p Mode";

// Which of our patch groups a run enables. None is offered to a disc whose
// boot executable is not the one they were made for.
struct PatchChoice {
    bool offered;
    bool widescreen;
    bool fps_60;
    bool progressive;
};
PatchChoice choose_patches(const LauncherSettings& settings, const DiscIdentity& identity);

// The launcher's choices as the values PCSX2 accepts.
const char* pcsx2_aspect_ratio(int32_t aspect_ratio);
int pcsx2_deinterlace_mode(int32_t deinterlace_mode);

// False for settings no launcher has filled: all zero, as the first run under
// --no-launcher gets them. They speak for none of the choices PCSX2 has values
// of its own for (controls, sound, vector units, filtering), so those lines
// are left out and PCSX2's own stand.
bool settings_chosen(const LauncherSettings& settings);

// What the per-game file takes besides the settings.
struct RunFacts {
    bool pcsx2_maps_a_pad;  // PCSX2.ini's [Pad1] binds more than keys
    int output_channels;    // of the default sound device; 0 when not known
    int renderer;           // [EmuCore/GS] Renderer, as this machine allows
};

// The per-game settings text; false when it does not fit.
bool format_game_settings(char* out, size_t cap, const LauncherSettings& settings, const PatchChoice& choice,
                          const RunFacts& facts);

struct Pcsx2Folders;

// Writes everything for the request into PCSX2's folders; silently skips what
// cannot be written. The renderer is chosen from the request's renderers (an
// unchecked machine gets PCSX2's automatic choice). A file that already holds what would be written is left
// untouched.
void write_emulator_config(const LaunchRequest* request, const Pcsx2Folders* folders);
