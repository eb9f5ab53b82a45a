#pragma once
// The controls as PCSX2 reads them: an input profile of ours, named by the
// per-game file, whose pad bindings then replace PCSX2.ini's; or, when the
// player has mapped a pad in PCSX2 and left the choice to us, the player's
// bindings kept and only the pad's settings given per game. Hotkeys stay with
// the per-game file and PCSX2.ini either way.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

struct Pcsx2Ini;

// The profile's name, as [EmuCore] InputProfileName gives it, and its file in
// the InputProfiles folder.
constexpr const char* kInputProfileName = "ZeltorVornhal";
constexpr const char* kInputProfileFileName = "ZeltorVornhal.ini";

// controller_type as the launcher stores it; any other value counts as automatic.
enum class PadDevice { Automatic = 0, PlayStation = 1, Xbox = 2, Keyboard = 3 };
PadDevice pad_device(int32_t controller_type);

// Whether [Pad1] of PCSX2.ini binds any input other than a key: the player
// mapped a pad there, which PCSX2 never does by itself.
bool pad_section_maps_a_pad(const Pcsx2Ini& global);

// Whether this run names our profile: every choice but automatic does, and
// automatic too unless PCSX2.ini already maps a pad.
bool uses_input_profile(const LauncherSettings& settings, bool pcsx2_maps_a_pad);

// The profile's text; false when it does not fit.
bool format_input_profile(char* out, size_t cap, const LauncherSettings& settings);

// The per-game file's controls lines: the InputProfileName line for the
// [EmuCore] section (or ""), and a [Pad1] section with the pad's settings
// when the player's own bindings stay (or ""). False when one does not fit.
bool format_game_controls(char* emucore_line, size_t emucore_cap, char* pad_section, size_t pad_cap,
                          const LauncherSettings& settings, bool pcsx2_maps_a_pad);
