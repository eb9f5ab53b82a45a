#pragma once
// A model of how PCSX2 2.x reads what the launcher writes, from the facts
// gathered from PCSX2's own source: where its data folder is, which per-game
// file it loads, how a per-game value wins over PCSX2.ini, which values it
// accepts, which patch lines apply, and what the command line decides. Each
// rule is written once, here, independently of the launcher's code, so that a
// test can ask what PCSX2 would really run with.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Pcsx2Effective {
    std::string data_folder;
    std::string game_settings_file;  // the per-game file it loads; "" when none
    bool fullscreen = false;
    std::string aspect_ratio;  // after validation: an unknown value gives the default
    int deinterlace_mode = 0;
    int osd_messages_pos = 1;
    int upscale_multiplier = 1;
    bool vsync = false;
    int renderer = -1;  // -1 automatic; a renderer this build lacks counts as automatic
    bool widescreen_patches = false;   // EmuCore EnableWideScreenPatches
    bool inhibit_screensaver = false;  // EmuCore InhibitScreensaver
    std::set<std::string> patch_writes;  // "EE,<address>,<value>" of every applied patch line
    std::vector<std::string> shutdown_bindings;  // [Hotkeys] ShutdownVM, one per binding
    std::vector<std::string> pause_menu_bindings;  // [Hotkeys] OpenPauseMenu

    // Controls of the first pad.
    std::string input_profile;  // the profile file it loads; "" when none
    std::string pad_type;
    std::map<std::string, std::vector<std::string>> pad_bindings;  // every bound [Pad1] key, with its bindings
    double deadzone = 0.0;
    double large_motor_scale = 1.0;
    double small_motor_scale = 1.0;
    bool sdl_enhanced_mode = true;

    // Sound: the volume as builds since October 2025 and those before read it.
    int standard_volume = 100;
    int output_volume = 100;
    std::string expansion_mode;

    bool vu0_recompiler = true;
    bool vu1_recompiler = true;
    int filter = 2;
    int max_anisotropy = 0;
    bool fxaa = false;
};

// The binding keys of a DualShock 2, as PCSX2 names them.
extern const char* const kDualShock2Bindings[28];

// What PCSX2 started with argv (argv[0] the executable as started), with the
// current environment (HOME, XDG_CONFIG_HOME), would run the disc of this
// serial and boot-executable CRC with. False with a reason when the command
// line is not one PCSX2 accepts.
bool model_pcsx2_run(const std::vector<std::string>& argv, const std::string& serial, uint32_t crc,
                     Pcsx2Effective* out, std::string* why);
