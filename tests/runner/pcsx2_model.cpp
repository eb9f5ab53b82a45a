#include "tests/runner/pcsx2_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// PCSX2 reads every INI file with SimpleIni: UTF-8, names in any case, keys
// that may repeat. The same switches as the program's, since the template is
// one and the same.
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>

namespace fs = std::filesystem;

const char* const kDualShock2Bindings[28] = {
    "Up",  "Right", "Down", "Left", "Triangle", "Circle", "Cross",  "Square", "Select", "Start",
    "L1",  "L2",    "R1",   "R2",   "L3",       "R3",     "Analog", "Pressure", "LUp", "LRight",
    "LDown", "LLeft", "RUp", "RRight", "RDown", "RLeft", "LargeMotor", "SmallMotor"};

namespace {

constexpr const char kFlatpakExport[] = "net.pcsx2.PCSX2";

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string strip(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::string env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

// Rule: the data folder. Portable files beside the (real) executable; else,
// for the Flatpak, the sandbox's XDG_CONFIG_HOME; else $XDG_CONFIG_HOME/PCSX2
// when absolute, else ~/.config/PCSX2. An AppImage's own folder is inside the
// mounted image, where no portable file of ours is.
std::string data_folder(const std::string& executable) {
    fs::path started(executable);
    bool appimage = started.extension() == ".AppImage";
    std::error_code error;
    fs::path real = fs::canonical(started, error);
    if (!appimage && !error) {
        fs::path root = real.parent_path();
        if (fs::exists(root / "portable.ini") || fs::exists(root / "portable.txt")) {
            std::string below = strip(text_of(root / "portable.txt"));
            return below.empty() ? root.string() : (root / below).string();
        }
    }
    std::string config = env("XDG_CONFIG_HOME");
    if (started.filename() == kFlatpakExport) config = env("HOME") + "/.var/app/net.pcsx2.PCSX2/config";
    if (!config.empty() && config[0] == '/') return config + "/PCSX2";
    return env("HOME") + "/.config/PCSX2";
}

// Rule: settings are layered, the per-game file over PCSX2.ini; a key's
// value comes from the first layer that has it, a list (a repeated key) whole
// from the first layer that has any of it.
struct Layers {
    std::vector<const CSimpleIniA*> layers;

    const char* value(const char* section, const char* key) const {
        for (const CSimpleIniA* layer : layers)
            if (const char* v = layer->GetValue(section, key, nullptr)) return v;
        return nullptr;
    }
    std::vector<std::string> list(const char* section, const char* key) const {
        for (const CSimpleIniA* layer : layers) {
            CSimpleIniA::TNamesDepend values;
            if (layer->GetAllValues(section, key, values) && !values.empty()) {
                values.sort(CSimpleIniA::Entry::LoadOrder());
                std::vector<std::string> out;
                for (const auto& v : values) out.push_back(v.pItem);
                return out;
            }
        }
        return {};
    }
    bool boolean(const char* section, const char* key, bool fallback) const {
        const char* v = value(section, key);
        if (!v) return fallback;
        std::string s = v;
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0") return false;
        return fallback;
    }
    int integer(const char* section, const char* key, int fallback) const {
        const char* v = value(section, key);
        if (!v || !v[0]) return fallback;
        char* end = nullptr;
        long n = strtol(v, &end, 10);
        return *end == '\0' ? static_cast<int>(n) : fallback;
    }
    double real(const char* section, const char* key, double fallback) const {
        const char* v = value(section, key);
        if (!v || !v[0]) return fallback;
        char* end = nullptr;
        double n = strtod(v, &end);
        return *end == '\0' ? n : fallback;
    }
};

// Rule: ExpansionMode takes exactly one of its names; anything else is stereo.
std::string expansion_mode(const Layers& layers) {
    const char* accepted[] = {"Disabled", "StereoLFE", "Quadraphonic", "QuadraphonicLFE", "Surround51", "Surround71"};
    const char* v = layers.value("SPU2/Output", "ExpansionMode");
    if (v)
        for (const char* a : accepted)
            if (std::string(v) == a) return a;
    return "Disabled";
}

// Rule: enum values must match exactly; anything else gives the default.
std::string aspect_ratio(const Layers& layers) {
    const char* accepted[] = {"Stretch", "Auto 4:3/3:2", "4:3", "16:9", "10:7"};
    const char* v = layers.value("EmuCore/GS", "AspectRatio");
    if (v)
        for (const char* a : accepted)
            if (std::string(v) == a) return a;
    return "Auto 4:3/3:2";
}

// Rule: the Linux build has OpenGL (12), software (13) and Vulkan (14); any
// other renderer silently becomes the automatic one.
int renderer(const Layers& layers) {
    int value = layers.integer("EmuCore/GS", "Renderer", -1);
    return value == 12 || value == 13 || value == 14 ? value : -1;
}

int deinterlace_mode(const Layers& layers) {
    int mode = layers.integer("EmuCore/GS", "deinterlace_mode", 0);
    return mode >= 0 && mode <= 9 ? mode : 0;
}

// Rule: patch files are <CRC>*.pnach or <SERIAL>_<CRC>*.pnach in the Patches
// and Cheats folders. Lines outside a group always apply (in the Cheats folder
// only while cheats are on); a named group only when enabled by name.
void apply_pnach(const std::string& text, bool loose_lines_apply, const std::vector<std::string>& enabled,
                 std::set<std::string>* writes) {
    std::istringstream lines(text);
    std::string line;
    std::string group;
    bool in_group = false;
    while (std::getline(lines, line)) {
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        line = strip(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            in_group = true;
            continue;
        }
        bool applies = in_group ? std::find(enabled.begin(), enabled.end(), group) != enabled.end()
                                : loose_lines_apply;
        size_t equals = line.find('=');
        if (!applies || equals == std::string::npos || strip(line.substr(0, equals)) != "patch") continue;
        // patch=<place>,<cpu>,<address>,<type>,<value>
        std::vector<std::string> fields;
        std::stringstream parts(line.substr(equals + 1));
        std::string field;
        while (std::getline(parts, field, ',')) fields.push_back(strip(field));
        if (fields.size() == 5) writes->insert(fields[1] + "," + fields[2] + "," + fields[4]);
    }
}

void apply_folder(const fs::path& folder, const std::string& serial, const std::string& crc, bool loose_lines_apply,
                  const std::vector<std::string>& enabled, std::set<std::string>* writes) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".pnach") continue;
        bool by_crc = name.rfind(crc, 0) == 0;
        bool by_serial = !serial.empty() && name.rfind(serial + "_" + crc, 0) == 0;
        if (by_crc || by_serial) apply_pnach(text_of(entry.path()), loose_lines_apply, enabled, writes);
    }
}

bool load(CSimpleIniA* ini, const fs::path& path) {
    if (!fs::is_regular_file(path)) return false;
    std::string text = text_of(path);
    return ini->LoadData(text.data(), text.size()) >= 0;
}

}  // namespace

bool model_pcsx2_run(const std::vector<std::string>& argv, const std::string& serial, uint32_t crc,
                     Pcsx2Effective* out, std::string* why) {
    *out = Pcsx2Effective();
    // Rule: the command line. Known options only, "--" before the image;
    // -fullscreen / -nofullscreen decide, else PCSX2.ini's StartFullscreen.
    int screen = -1;
    bool image = false;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--") {
            image = i + 1 == argv.size() - 1;
            break;
        }
        if (a == "-fullscreen")
            screen = 1;
        else if (a == "-nofullscreen")
            screen = 0;
        else if (a != "-nogui" && a != "-batch") {
            *why = "unknown option " + a;
            return false;
        }
    }
    if (argv.empty() || !image) {
        *why = "no image after --";
        return false;
    }

    out->data_folder = data_folder(argv[0]);
    const fs::path data(out->data_folder);
    CSimpleIniA global(true, true);
    load(&global, data / "inis" / "PCSX2.ini");

    // Rule: [Folders] of PCSX2.ini only: relative below the data folder, absolute as it is.
    auto folder = [&](const char* key, const char* fallback) {
        std::string value = global.GetValue("Folders", key, fallback);
        return value.size() > 0 && value[0] == '/' ? fs::path(value) : data / value;
    };

    // Rule: the per-game file is <SERIAL>_<CRC>.ini, else <CRC>.ini; no other name.
    char crc_text[9];
    snprintf(crc_text, sizeof crc_text, "%08X", static_cast<unsigned>(crc));
    CSimpleIniA game(true, true);
    Layers layers;
    std::vector<std::string> names;
    if (!serial.empty()) names.push_back(serial + "_" + crc_text + ".ini");
    names.push_back(std::string(crc_text) + ".ini");
    for (const std::string& name : names) {
        fs::path candidate = folder("GameSettings", "gamesettings") / name;
        if (load(&game, candidate)) {
            out->game_settings_file = candidate.string();
            layers.layers.push_back(&game);
            break;
        }
    }
    layers.layers.push_back(&global);

    // Rule: the input profile is named by the per-game file only, and is a
    // file in the InputProfiles folder of PCSX2.ini; a missing one is ignored.
    // Once loaded it is a layer between the per-game file and PCSX2.ini.
    CSimpleIniA profile(true, true);
    bool profile_active = false;
    if (!out->game_settings_file.empty()) {
        const char* name = game.GetValue("EmuCore", "InputProfileName", nullptr);
        fs::path candidate = folder("InputProfiles", "inputprofiles") / (std::string(name ? name : "") + ".ini");
        if (name && name[0] && load(&profile, candidate)) {
            profile_active = true;
            out->input_profile = candidate.string();
            layers.layers.insert(layers.layers.begin() + 1, &profile);
        }
    }

    // Rule: while a profile is active the pad bindings come from it alone;
    // without one, the first layer that binds a key gives all its bindings.
    Layers bindings_from = profile_active ? Layers{{&profile}} : layers;
    for (const char* key : kDualShock2Bindings) {
        std::vector<std::string> bound = bindings_from.list("Pad1", key);
        if (!bound.empty()) out->pad_bindings[key] = bound;
    }
    // Rule: the pad's other keys and the input sources are read through every layer.
    out->pad_type = layers.value("Pad1", "Type") ? layers.value("Pad1", "Type") : "DualShock2";
    out->deadzone = layers.real("Pad1", "Deadzone", 0.0);
    out->large_motor_scale = layers.real("Pad1", "LargeMotorScale", 1.0);
    out->small_motor_scale = layers.real("Pad1", "SmallMotorScale", 1.0);
    out->sdl_enhanced_mode = layers.boolean("InputSources", "SDLControllerEnhancedMode", true);
    // Rule: hotkeys come from the per-game file and PCSX2.ini, unless the
    // profile asks for its own.
    Layers hotkeys_from = layers;
    if (profile_active && profile.GetBoolValue("Pad", "UseProfileHotkeyBindings", false))
        hotkeys_from = Layers{{&profile}};
    else if (profile_active)
        hotkeys_from.layers.erase(hotkeys_from.layers.begin() + 1);

    // Rule: the sound, the vector units' recompilers and the texture filter
    // are read per game too.
    out->standard_volume = layers.integer("SPU2/Output", "StandardVolume", 100);
    out->output_volume = layers.integer("SPU2/Output", "OutputVolume", 100);
    out->expansion_mode = expansion_mode(layers);
    out->vu0_recompiler = layers.boolean("EmuCore/CPU/Recompiler", "EnableVU0", true);
    out->vu1_recompiler = layers.boolean("EmuCore/CPU/Recompiler", "EnableVU1", true);
    out->filter = layers.integer("EmuCore/GS", "filter", 2);
    out->max_anisotropy = layers.integer("EmuCore/GS", "MaxAnisotropy", 0);
    out->fxaa = layers.boolean("EmuCore/GS", "fxaa", false);

    // Rule: StartFullscreen is read from PCSX2.ini only.
    Layers global_only{{&global}};
    out->fullscreen = screen >= 0 ? screen == 1 : global_only.boolean("UI", "StartFullscreen", false);
    out->aspect_ratio = aspect_ratio(layers);
    out->deinterlace_mode = deinterlace_mode(layers);
    out->osd_messages_pos = layers.integer("EmuCore/GS", "OsdMessagesPos", 1);
    out->upscale_multiplier = layers.integer("EmuCore/GS", "upscale_multiplier", 1);
    out->vsync = layers.boolean("EmuCore/GS", "VsyncEnable", false);
    out->renderer = renderer(layers);
    out->widescreen_patches = layers.boolean("EmuCore", "EnableWideScreenPatches", false);
    out->inhibit_screensaver = layers.boolean("EmuCore", "InhibitScreensaver", true);
    out->shutdown_bindings = hotkeys_from.list("Hotkeys", "ShutdownVM");
    out->pause_menu_bindings = hotkeys_from.list("Hotkeys", "OpenPauseMenu");

    const bool cheats = layers.boolean("EmuCore", "EnableCheats", false);
    apply_folder(folder("Patches", "patches"), serial, crc_text, true, layers.list("Patches", "Enable"),
                 &out->patch_writes);
    if (cheats)
        apply_folder(folder("Cheats", "cheats"), serial, crc_text, true, layers.list("Cheats", "Enable"),
                     &out->patch_writes);
    return true;
}
