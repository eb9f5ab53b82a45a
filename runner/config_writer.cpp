#include "runner/config_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/file_replace.h"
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

// The same patch lines for the cheats folder, which older builds read.
constexpr const char kPatchFileB[] =
    "gametitle=Zeltor: Vornhal (PAL) SLES-80417 5D0C3A7E\n"
    "\n"
    "// Parche Panoramico 16:9 Nativo (Camara FOV Real)\n"
    "patch=1,EE,0011A40C,word,3C013F4D\n"
    "patch=1,EE,0011A410,word,3421B6E0\n"
    "patch=1,EE,0011940C,word,3C013F4D\n"
    "patch=1,EE,00119410,word,3421B6E0\n"
    "\n"
    "// Parche 60 FPS Fluidos\n"
    "patch=1,EE,00268658,word,00000001\n"
    "patch=1,EE,001637AC,word,3C013F30\n"
    "\n"
    "// Modo Progresivo 480p/576p\n"
    "patch=1,EE,001BEED4,word,24110000\n"
    "patch=1,EE,001BEED8,word,24120050\n"
    "patch=1,EE,001BEEE4,word,24130001\n";

// Filled with: StartFullscreen, AspectRatio, upscale_multiplier, VsyncEnable,
// deinterlace_mode.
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
    "EnableWideScreenPatches = true\n"
    "EnableNoInterlacingPatches = true\n"
    "\n"
    "[EmuCore/GS]\n"
    "AspectRatio = %s\n"
    "FMVAspectRatioSwitch = Off\n"
    "upscale_multiplier = %d\n"
    "VsyncEnable = %s\n"
    "MaxAnisotropy = 16\n"
    "filter = 2\n"
    "texture_preloading = 2\n"
    "accurate_blending_unit = 4\n"
    "hw_mipmap = true\n"
    "deinterlace_mode = %d\n"
    "Renderer = -1\n"
    "linear_present_mode = 1\n"
    "IntegerScaling = false\n"
    "fxaa = true\n"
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
    "\n"
    "[Hotkeys]\n"
    "ShutdownVM = Keyboard/Escape\n"
    "OpenPauseMenu = Keyboard/F10\n";

// folder + separator + name; false (and nothing written) when it does not fit,
// since a cut path would name some other file.
bool join_path(char* out, size_t cap, const char* folder, const char* name) {
    int n = snprintf(out, cap, "%s%c%s", folder, host_path_separator(), name);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

bool write_fixed_file(const char* folder, const char* name, const char* text) {
    char path[kPathCapacity];
    FileReplacement replacement;
    if (!join_path(path, sizeof path, folder, name) ||
        !begin_file_replacement(&replacement, path, kReplacementSuffix))
        return false;
    return finish_file_replacement(&replacement, fputs(text, replacement.file) >= 0);
}

// The per-game text for the settings; false when it does not fit.
bool format_game_settings(char* out, size_t cap, const LauncherSettings& s) {
    const char* aspect = s.aspect_ratio == 0 ? "16:9" : s.aspect_ratio == 2 ? "21:9" : "4:3";
    int n = snprintf(out, cap, kGameSettingsFormat, s.fullscreen != 0 ? "true" : "false", aspect,
                     s.render_scale >= 1 ? static_cast<int>(s.render_scale) : 6,
                     s.vsync != 0 ? "true" : "false", static_cast<int>(s.deinterlace_mode));
    return n > 0 && static_cast<size_t>(n) < cap;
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

// Writes the rewritten text; false on any write error.
bool write_rewritten(FILE* out, const char* text, size_t size) {
    bool ok = true;
    size_t pos = 0;
    while (pos < size && ok) {
        while (pos < size && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        if (pos >= size) break;
        size_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        const char* line = text + pos;
        size_t len = end - pos;
        if (const IniOverride* entry = find_override(line, len)) {
            ok = fprintf(out, "%s = %s\n", entry->key, entry->value) > 0;
        } else {
            ok = fwrite(line, 1, len, out) == len && fputc('\n', out) != EOF;
        }
        pos = end;
    }
    return ok;
}

}  // namespace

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
    FileReplacement replacement;
    if (read_ok && begin_file_replacement(&replacement, path, kReplacementSuffix))
        finish_file_replacement(&replacement, write_rewritten(replacement.file, text, got));
    free(text);
}

void write_emulator_config(const LaunchRequest* request) {
    if (!request) return;
    char documents[kPathCapacity] = "";
    if (!host_documents_folder(documents, sizeof documents) || !documents[0]) return;

    char user[kPathCapacity];
    char game_settings[kPathCapacity];
    char patches[kPathCapacity];
    char cheats[kPathCapacity];
    if (!join_path(user, sizeof user, documents, kUserFolderName)) return;
    bool have_game_settings = join_path(game_settings, sizeof game_settings, user, "gamesettings");
    bool have_patches = join_path(patches, sizeof patches, user, "patches");
    bool have_cheats = join_path(cheats, sizeof cheats, user, "cheats");

    host_create_folder(user);
    if (have_game_settings) host_create_folder(game_settings);
    if (have_patches) host_create_folder(patches);
    if (have_cheats) host_create_folder(cheats);

    if (have_patches) write_fixed_file(patches, kPatchFileName, kPatchFileA);
    if (have_cheats) write_fixed_file(cheats, kPatchFileName, kPatchFileB);

    char text[sizeof kGameSettingsFormat + 64];
    if (!have_game_settings || !format_game_settings(text, sizeof text, request->settings) ||
        !write_fixed_file(game_settings, kGameSettingsName, text))
        return;
    // PCSX2 only ever loads the serial_CRC name; the serial-only file is kept
    // for whoever looks for it by that name.
    write_fixed_file(game_settings, kGameSettingsLoadedName, text);
    log_runner_line("Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini");

    rewrite_global_ini(user);
    log_runner_line("Ajustes globales de PCSX2.ini sincronizados a 16:9 y mejoras ultra.");
}
