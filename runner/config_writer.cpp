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

const IniOverride global_ini_overrides[kGlobalIniOverrideCount] = {
    {"EnableWideScreenPatches", "true"},
    {"EnableNoInterlacingPatches", "true"},
    {"EnableCheats", "true"},
    {"EnablePatches", "true"},
    {"CASMode", "1"},
    {"CASSharpness", "60"},
    {"MaxAnisotropy", "16"},
    {"filter", "2"},
    {"fxaa", "true"},
    {"pcrtc_antiblur", "true"},
    {"dithering_ps2", "2"},
    {"texture_preloading", "2"},
    {"accurate_blending_unit", "4"},
    {"hw_mipmap", "true"},
    {"OsdShowIndicators", "false"},
    {"OsdShowMessages", "false"},
    {"OsdshowPatches", "false"},
    {"OsdShowSettings", "false"},
    {"FMVAspectRatioSwitch", "Off"},
};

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
    "DisableWindowResize = true\n"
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
    "ShutdownVM = SDL-0/Back & SDL-0/Start\n"
    "OpenPauseMenu = Keyboard/F10\n";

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

const IniOverride* find_override(const char* line, size_t len) {
    for (const IniOverride& entry : global_ini_overrides) {
        size_t key_len = strlen(entry.key);
        if (len > key_len && memcmp(line, entry.key, key_len) == 0 &&
            (line[key_len] == ' ' || line[key_len] == '='))
            return &entry;
    }
    return nullptr;
}

// A growing text in memory, so that the rewritten file can be compared with
// the one on disk before anything is written.
struct TextBuffer {
    char* data;
    size_t length;
    size_t capacity;
    bool failed;
};

void buffer_append(TextBuffer* buffer, const char* text, size_t length) {
    if (buffer->failed) return;
    if (buffer->length + length + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity * 2 + length + 1;
        char* grown = static_cast<char*>(realloc(buffer->data, capacity));
        if (!grown) {
            buffer->failed = true;
            return;
        }
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, text, length);
    buffer->length += length;
    buffer->data[buffer->length] = '\0';
}

// The rewritten text: each line whole, an override's line replaced, empty lines
// dropped, every line ended by one line break.
void rewrite_lines(TextBuffer* out, const char* text, size_t size) {
    size_t pos = 0;
    while (pos < size && !out->failed) {
        while (pos < size && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        if (pos >= size) break;
        size_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        const char* line = text + pos;
        size_t len = end - pos;
        if (const IniOverride* entry = find_override(line, len)) {
            buffer_append(out, entry->key, strlen(entry->key));
            buffer_append(out, " = ", 3);
            buffer_append(out, entry->value, strlen(entry->value));
        } else {
            buffer_append(out, line, len);
        }
        buffer_append(out, "\n", 1);
        pos = end;
    }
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

void rewrite_global_ini(const char* user_folder) {
    if (!user_folder || !user_folder[0]) return;
    char inis[kPathCapacity];
    char path[kPathCapacity];
    if (!join_path(inis, sizeof inis, user_folder, "inis") ||
        !join_path(path, sizeof path, inis, "PCSX2.ini"))
        return;

    FILE* in = host_fopen(path, "r");
    if (!in) return;
    int64_t size = -1;
    if (host_seek64(in, 0, SEEK_END)) size = host_tell64(in);
    if (size < 1 || size > kGlobalIniMaxBytes || !host_seek64(in, 0, SEEK_SET)) {
        fclose(in);
        return;
    }
    char* text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (!text) {
        fclose(in);
        return;
    }
    size_t got = fread(text, 1, static_cast<size_t>(size), in);
    bool read_ok = !ferror(in);
    fclose(in);
    text[got] = '\0';

    // Lines are taken by length, not up to a terminator, so a stray NUL byte in
    // the file cannot cut off everything after it.
    TextBuffer rewritten = {nullptr, 0, 0, false};
    if (read_ok) rewrite_lines(&rewritten, text, got);
    if (read_ok && !rewritten.failed) {
        bool same = rewritten.length == got && (got == 0 || memcmp(rewritten.data, text, got) == 0);
        FileReplacement replacement;
        if (!same && begin_file_replacement(&replacement, path, kReplacementSuffix))
            finish_file_replacement(&replacement, rewritten.length == 0 || fwrite(rewritten.data, 1, rewritten.length,
                                                                                   replacement.file) == rewritten.length);
    }
    free(rewritten.data);
    free(text);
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

    rewrite_global_ini(folders->data);
    log_runner_line("Ajustes globales de PCSX2.ini sincronizados a 16:9 y mejoras ultra.");
}
