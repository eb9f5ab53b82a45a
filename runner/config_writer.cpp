#include "runner/config_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/file_replace.h"
#include "runner/audio_output.h"
#include "runner/input_profile.h"
#include "runner/pcsx2_data.h"
#include "runner/renderer_check.h"
#include "host/host.h"
#include "common/log.h"
#include "common/text.h"

namespace {

// PCSX2's patch format, one group per patch so each can be toggled in the
// emulator's own patch list.
constexpr const char kPatchFileA[] =
    "gametitle=Zeltor: Vornhal (PAL) SLES-80417 5D0C3A7E\n"
    "\n"
    "[Native 16:9 Widescreen Ultra]\n"
    "gsaspectratio=16:9\n"
    "author=Marvane & Quillox\n"
    "description=Renders game in true 16:9 aspect ratio with real horizontal FOV expansion.\n"
    "patch=1,EE,0011A40C,word,3C013F4D\n"
    "patch=1,EE,0011A410,word,3421B6E0\n"
    "patch=1,EE,0011940C,word,3C013F4D\n"
    "patch=1,EE,00119410,word,3421B6E0\n"
    "\n"
    "[Fluid 60 FPS Unlock]\n"
    "author=Tolbrek\n"
    "description=Fluid 60 FPS unlock patch for smooth animation.\n"
    "patch=1,EE,00268658,word,00000001\n"
    "patch=1,EE,001637AC,word,3C013F30\n"
    "\n"
    "[Progressive 480p Mode]\n"
    "gsinterlacemode=1\n"
    "author=Tolbrek\n"
    "description=Direct progressive frame mode.\n"
    "patch=1,EE,001BEED4,word,24110000\n"
    "patch=1,EE,001BEED8,word,24120050\n"
    "patch=1,EE,001BEEE4,word,24130001\n";

// The same patch lines for the cheats folder, which older builds read, with
// comment lines instead of groups: lines outside a group always apply there
// (while cheats are on), so only the groups the player chose are written.
constexpr const char kPatchFileBTitle[] = "gametitle=Zeltor: Vornhal (PAL) SLES-80417 5D0C3A7E\n";
constexpr const char kPatchFileBWidescreen[] =
    "\n"
    "// Parche Panoramico 16:9 Nativo (Camara FOV Real)\n"
    "patch=1,EE,0011A40C,word,3C013F4D\n"
    "patch=1,EE,0011A410,word,3421B6E0\n"
    "patch=1,EE,0011940C,word,3C013F4D\n"
    "patch=1,EE,00119410,word,3421B6E0\n";
constexpr const char kPatchFileB60Fps[] =
    "\n"
    "// Parche 60 FPS Fluidos\n"
    "patch=1,EE,00268658,word,00000001\n"
    "patch=1,EE,001637AC,word,3C013F30\n";
constexpr const char kPatchFileBProgressive[] =
    "\n"
    "// Modo Progresivo 480p/576p\n"
    "patch=1,EE,001BEED4,word,24110000\n"
    "patch=1,EE,001BEED8,word,24120050\n"
    "patch=1,EE,001BEEE4,word,24130001\n";

// Filled with: StartFullscreen, EnableWideScreenPatches, the InputProfileName
// line, AspectRatio, upscale_multiplier, VsyncEnable, MaxAnisotropy,
// deinterlace_mode, Renderer, fxaa, the sections of the chosen CPU, sound and
// pad settings, the [Patches] section.
// StartFullscreen is read from PCSX2.ini only (the command line decides), and
// [UI] InhibitScreensaver and OsdShowMessages are no keys PCSX2 reads here:
// those lines stay for whoever reads the file, the keys that work follow them.
constexpr const char kGameSettingsFormat[] =
    "# Configuracion Ultra-Optimizada - Zeltor: Vornhal (PC Standalone)\n"
    "[UI]\n"
    "StartFullscreen = %s\n"
    "ConfirmShutdown = false\n"
    "InhibitScreensaver = true\n"
    "HideMouseCursor = true\n"
    "HideMainWindowWhenRunning = true\n"
    "RenderToSeparateWindow = false\n"
    "PauseOnFocusLoss = false\n"
    "DisableWindowResize = false\n"
    "\n"
    "[EmuCore]\n"
    "EnableCheats = true\n"
    "EnablePatches = true\n"
    "EnableWideScreenPatches = %s\n"
    "EnableNoInterlacingPatches = true\n"
    "InhibitScreensaver = true\n"
    "%s"
    "\n"
    "[EmuCore/GS]\n"
    "AspectRatio = %s\n"
    "FMVAspectRatioSwitch = Off\n"
    "upscale_multiplier = %d\n"
    "VsyncEnable = %s\n"
    "MaxAnisotropy = %d\n"
    "filter = 2\n"
    "texture_preloading = 2\n"
    "accurate_blending_unit = 4\n"
    "hw_mipmap = true\n"
    "deinterlace_mode = %d\n"
    "Renderer = %d\n"
    "linear_present_mode = 1\n"
    "IntegerScaling = false\n"
    "fxaa = %s\n"
    "pcrtc_antiblur = true\n"
    "CASMode = 1\n"
    "CASSharpness = 60\n"
    "dithering_ps2 = 2\n"
    "\n"
    "OsdShowIndicators = false\n"
    "OsdShowSettings = false\n"
    "OsdshowPatches = false\n"
    "OsdShowMessages = false\n"
    "OsdShowSpeed = false\n"
    "OsdShowFPS = false\n"
    "OsdShowResolution = false\n"
    "OsdShowHardwareInfo = false\n"
    "OsdShowVersion = false\n"
    "OsdShowVideoCapture = false\n"
    "OsdShowInputRec = false\n"
    "OsdMessagesPos = 0\n"
    "%s"
    "%s"
    "\n"
    "[Hotkeys]\n"
    "ShutdownVM = Keyboard/Escape\n"
    "OpenPauseMenu = Keyboard/F10\n"
    "OpenPauseMenu = SDL-0/Back & SDL-0/Start\n";

constexpr const char kPatchesSection[] = "\n[Patches]\n";
constexpr const char kEnableLine[] = "Enable = %s\n";

// folder + separator + name; false (and nothing written) when it does not fit,
// since a cut path would name some other file.
bool join_path(char* out, size_t cap, const char* folder, const char* name) {
    int n = snprintf(out, cap, "%s%c%s", folder, host_path_separator(), name);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

bool write_fixed_file(const char* folder, const char* name, const char* text) {
    char path[kPathCapacity];
    return join_path(path, sizeof path, folder, name) &&
           replace_file_contents(path, text, strlen(text), kReplacementSuffix);
}

bool append_text(char* out, size_t cap, size_t* used, const char* text) {
    return append_format(out, cap, used, "%s", text);
}

// The texture filter: bilinear, anisotropic 16x (the default), FXAA over it.
// Another stored value keeps the lines written before the choice was read.
struct TextureFilter {
    int max_anisotropy;
    bool fxaa;
};
TextureFilter pcsx2_texture_filter(int32_t texture_filtering) {
    switch (texture_filtering) {
        case 0: return {0, false};
        case 1: return {16, false};
        default: return {16, true};
    }
}

// The cheats file for the chosen groups; false when it does not fit.
bool format_cheats_file(char* out, size_t cap, const PatchChoice& choice) {
    size_t used = 0;
    out[0] = '\0';
    return append_text(out, cap, &used, kPatchFileBTitle) &&
           (!choice.widescreen || append_text(out, cap, &used, kPatchFileBWidescreen)) &&
           (!choice.fps_60 || append_text(out, cap, &used, kPatchFileB60Fps)) &&
           (!choice.progressive || append_text(out, cap, &used, kPatchFileBProgressive));
}

// One Enable line per chosen group of the patches file; PCSX2 applies a named
// group only when it is enabled by its exact name.
bool format_patches_section(char* out, size_t cap, const PatchChoice& choice) {
    size_t used = 0;
    out[0] = '\0';
    if (!choice.widescreen && !choice.fps_60 && !choice.progressive) return true;
    char line[128];
    if (!append_text(out, cap, &used, kPatchesSection)) return false;
    const char* groups[] = {choice.widescreen ? kWidescreenGroup : nullptr, choice.fps_60 ? kFps60Group : nullptr,
                            choice.progressive ? kProgressiveGroup : nullptr};
    for (const char* group : groups) {
        if (!group) continue;
        snprintf(line, sizeof line, kEnableLine, group);
        if (!append_text(out, cap, &used, line)) return false;
    }
    return true;
}

}  // namespace

PatchChoice choose_patches(const LauncherSettings& settings, const DiscIdentity& identity) {
    PatchChoice choice = {};
    // Another executable has other addresses: our patches would write into
    // the wrong code. An unknown one is taken for ours, as before.
    choice.offered = !identity.known || identity.crc == kGameBootCrc;
    if (!choice.offered) return choice;
    choice.widescreen = settings.aspect_ratio == 0 || settings.aspect_ratio == 2;
    choice.fps_60 = settings.fps_patch_60 != 0;
    choice.progressive = true;
    return choice;
}

const char* pcsx2_aspect_ratio(int32_t aspect_ratio) {
    // PCSX2 has no 21:9: the 16:9 picture, shown whole with bars at the sides.
    return aspect_ratio == 0 || aspect_ratio == 2 ? "16:9" : "4:3";
}

int pcsx2_deinterlace_mode(int32_t deinterlace_mode) {
    switch (deinterlace_mode) {
        case 1: return 2;  // weave, top field first
        case 2: return 4;  // bob, top field first
        default: return 0;  // automatic
    }
}

bool settings_chosen(const LauncherSettings& s) {
    const LauncherSettings none = {};
    return memcmp(&s, &none, sizeof s) != 0;
}

bool format_game_settings(char* out, size_t cap, const LauncherSettings& s, const PatchChoice& choice,
                          const RunFacts& facts) {
    char patches[256];
    if (!format_patches_section(patches, sizeof patches, choice)) return false;
    const bool chosen = settings_chosen(s);
    char profile_line[64] = "";
    char chosen_sections[512] = "";
    TextureFilter filter = pcsx2_texture_filter(-1);
    if (chosen) {
        char pad[128];
        char audio[128];
        filter = pcsx2_texture_filter(s.texture_filtering);
        const char* vu = s.recomp_vu_recompiler != 0 ? "true" : "false";
        if (!format_game_controls(profile_line, sizeof profile_line, pad, sizeof pad, s, facts.pcsx2_maps_a_pad) ||
            !format_audio_output(audio, sizeof audio, s, facts.output_channels))
            return false;
        int n = snprintf(chosen_sections, sizeof chosen_sections,
                         "\n[EmuCore/CPU/Recompiler]\nEnableVU0 = %s\nEnableVU1 = %s\n%s%s", vu, vu, audio, pad);
        if (n < 0 || static_cast<size_t>(n) >= sizeof chosen_sections) return false;
    }
    bool widescreen = s.aspect_ratio == 0 || s.aspect_ratio == 2;
    int n = snprintf(out, cap, kGameSettingsFormat, s.fullscreen != 0 ? "true" : "false",
                     widescreen ? "true" : "false", profile_line, pcsx2_aspect_ratio(s.aspect_ratio),
                     s.render_scale >= 1 ? static_cast<int>(s.render_scale) : 6, s.vsync != 0 ? "true" : "false",
                     filter.max_anisotropy, pcsx2_deinterlace_mode(s.deinterlace_mode), facts.renderer,
                     filter.fxaa ? "true" : "false", chosen_sections, patches);
    return n > 0 && static_cast<size_t>(n) < cap;
}

void write_emulator_config(const LaunchRequest* request, const Pcsx2Folders* folders) {
    if (!request || !folders || !folders->data[0]) return;
    const LauncherSettings& settings = request->settings;

    create_folder_path(folders->data);
    create_folder_path(folders->game_settings);
    create_folder_path(folders->patches);
    create_folder_path(folders->cheats);

    const RendererChoice renderer = choose_renderer(settings.recomp_backend, request->renderers, kRendererPlatform);
    const RunFacts facts = {folders->pcsx2_maps_a_pad, request->output_channels, renderer.renderer};
    if (settings_chosen(settings)) {
        // Written before the per-game file that names it.
        char profile[2048];
        if (uses_input_profile(settings, facts.pcsx2_maps_a_pad) &&
            format_input_profile(profile, sizeof profile, settings)) {
            create_folder_path(folders->input_profiles);
            write_fixed_file(folders->input_profiles, kInputProfileFileName, profile);
        }
    }

    PatchChoice choice = choose_patches(settings, request->identity);
    write_fixed_file(folders->patches, kPatchFileName, kPatchFileA);
    char cheats[sizeof kPatchFileBTitle + sizeof kPatchFileBWidescreen + sizeof kPatchFileB60Fps +
                sizeof kPatchFileBProgressive];
    if (format_cheats_file(cheats, sizeof cheats, choice)) write_fixed_file(folders->cheats, kPatchFileName, cheats);

    char text[sizeof kGameSettingsFormat + 1024];
    if (!format_game_settings(text, sizeof text, settings, choice, facts) ||
        !write_fixed_file(folders->game_settings, kGameSettingsName, text))
        return;
    // PCSX2 loads <serial>_<CRC>.ini of the disc in the drive; the fixed names
    // are kept for whoever looks for them.
    write_fixed_file(folders->game_settings, kGameSettingsLoadedName, text);
    char own[64];
    if (game_settings_file_name(request->identity, own, sizeof own) && strcmp(own, kGameSettingsName) != 0 &&
        strcmp(own, kGameSettingsLoadedName) != 0)
        write_fixed_file(folders->game_settings, own, text);
    log_runner_line("Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini");

    // PCSX2 takes every key of the per-game file over PCSX2.ini's, so writing
    // ours there would give this game nothing and change the player's others.
    log_runner_line("PCSX2.ini se deja como esta: los ajustes de Zeltor van solo en su archivo por juego, y los "
                    "demas juegos de PCSX2 conservan los suyos.");
}
