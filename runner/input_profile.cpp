#include "runner/input_profile.h"

#include <cstring>

#include "common/text.h"
#include "runner/pcsx2_ini.h"

namespace {

// A DualShock 2 input of PCSX2's and what binds it: PCSX2's own automatic
// mapping of an SDL pad (current names, from March 2025) and its default
// keyboard map. nullptr: nothing of that device binds it.
struct PadInput {
    const char* key;
    const char* pad;
    const char* keyboard;
};

constexpr PadInput kPadInputs[] = {
    {"Up", "DPadUp", "Up"},
    {"Right", "DPadRight", "Right"},
    {"Down", "DPadDown", "Down"},
    {"Left", "DPadLeft", "Left"},
    {"Triangle", "FaceNorth", "I"},
    {"Circle", "FaceEast", "L"},
    {"Cross", "FaceSouth", "K"},
    {"Square", "FaceWest", "J"},
    {"Select", "Back", "Backspace"},
    {"Start", "Start", "Return"},
    {"L1", "LeftShoulder", "Q"},
    {"L2", "+LeftTrigger", "1"},
    {"R1", "RightShoulder", "E"},
    {"R2", "+RightTrigger", "3"},
    {"L3", "LeftStick", "2"},
    {"R3", "RightStick", "4"},
    {"Analog", "Guide", nullptr},
    {"Pressure", nullptr, nullptr},
    {"LUp", "-LeftY", "W"},
    {"LRight", "+LeftX", "D"},
    {"LDown", "+LeftY", "S"},
    {"LLeft", "-LeftX", "A"},
    {"RUp", "-RightY", "T"},
    {"RRight", "+RightX", "H"},
    {"RDown", "+RightY", "G"},
    {"RLeft", "-RightX", "F"},
    {"LargeMotor", "LargeMotor", nullptr},
    {"SmallMotor", "SmallMotor", nullptr},
};

constexpr const char kPadDevice[] = "SDL-0";
constexpr const char kKeyboardPrefix[] = "Keyboard/";
constexpr int kMaxDeadzonePct = 30;

bool is_motor(const PadInput& input) { return strstr(input.key, "Motor") != nullptr; }

// Whether a binding holds an input other than a key; "A & B" is a chord of two.
bool binds_more_than_keys(const char* binding) {
    for (const char* input = binding; *input;) {
        while (*input == ' ' || *input == '\t') ++input;
        const char* end = strchr(input, '&');
        if (input[0] && input != end && strncmp(input, kKeyboardPrefix, sizeof kKeyboardPrefix - 1) != 0) return true;
        if (!end) break;
        input = end + 1;
    }
    return false;
}

// Deadzone as the fraction PCSX2 reads, from a percentage kept to 0..30;
// written with digits only, whatever the locale's decimal sign.
bool append_pad_settings(char* out, size_t cap, size_t* used, const LauncherSettings& s) {
    int pct = s.deadzone_pct < 0 ? 0 : s.deadzone_pct > kMaxDeadzonePct ? kMaxDeadzonePct : s.deadzone_pct;
    // Rumble off is both scales at 0; PCSX2 appears to apply each scale to
    // the other motor, so both always go together.
    const char* scale = s.rumble_enabled != 0 ? "1.0" : "0";
    return append_format(out, cap, used, "Deadzone = 0.%02d\nLargeMotorScale = %s\nSmallMotorScale = %s\n", pct,
                         scale, scale);
}

}  // namespace

PadDevice pad_device(int32_t controller_type) {
    switch (controller_type) {
        case 1: return PadDevice::PlayStation;
        case 2: return PadDevice::Xbox;
        case 3: return PadDevice::Keyboard;
        default: return PadDevice::Automatic;
    }
}

bool pad_section_maps_a_pad(const Pcsx2Ini& global) {
    for (const PadInput& input : kPadInputs) {
        CSimpleIniA::TNamesDepend values;
        global.ini.GetAllValues("Pad1", input.key, values);
        for (const auto& value : values)
            if (binds_more_than_keys(value.pItem)) return true;
    }
    return false;
}

bool uses_input_profile(const LauncherSettings& settings, bool pcsx2_maps_a_pad) {
    return pad_device(settings.controller_type) != PadDevice::Automatic || !pcsx2_maps_a_pad;
}

bool format_input_profile(char* out, size_t cap, const LauncherSettings& s) {
    const PadDevice device = pad_device(s.controller_type);
    const bool pad = device != PadDevice::Keyboard;
    const bool rumble = pad && s.rumble_enabled != 0;
    size_t used = 0;
    out[0] = '\0';
    // The hotkeys (leaving the game among them) stay those of the per-game file.
    if (!append_format(out, cap, &used,
                       "# Perfil de controles de Zeltor: Vornhal, escrito por el lanzador\n"
                       "[Pad]\n"
                       "UseProfileHotkeyBindings = false\n"))
        return false;
    // DualShock 4 and DualSense rumble and lights.
    if (device == PadDevice::PlayStation &&
        !append_format(out, cap, &used, "\n[InputSources]\nSDLControllerEnhancedMode = true\n"))
        return false;
    if (!append_format(out, cap, &used, "\n[Pad1]\nType = DualShock2\n")) return false;
    // A key may repeat: the pad's binding and the key's both work.
    for (const PadInput& input : kPadInputs) {
        if (pad && input.pad && (!is_motor(input) || rumble) &&
            !append_format(out, cap, &used, "%s = %s/%s\n", input.key, kPadDevice, input.pad))
            return false;
        if (input.keyboard && !append_format(out, cap, &used, "%s = %s%s\n", input.key, kKeyboardPrefix, input.keyboard))
            return false;
    }
    return append_pad_settings(out, cap, &used, s);
}

bool format_game_controls(char* emucore_line, size_t emucore_cap, char* pad_section, size_t pad_cap,
                          const LauncherSettings& s, bool pcsx2_maps_a_pad) {
    size_t line_used = 0;
    size_t pad_used = 0;
    emucore_line[0] = '\0';
    pad_section[0] = '\0';
    if (uses_input_profile(s, pcsx2_maps_a_pad))
        return append_format(emucore_line, emucore_cap, &line_used, "InputProfileName = %s\n", kInputProfileName);
    // The player's bindings stay; the pad's settings are read through the layers.
    return append_format(pad_section, pad_cap, &pad_used, "\n[Pad1]\n") &&
           append_pad_settings(pad_section, pad_cap, &pad_used, s);
}
