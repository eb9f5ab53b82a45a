// Audio tab: four volumes and the spatial audio mode.

#include "launcher/widgets.h"

namespace {

// In the order of audio_surround: 0 is stereo, 1 is surround.
const char* const kAudioModes[] = {"Estéreo Estándar", "Dolby Pro Logic II / Sonido Envolvente"};

// What PCSX2 cannot do with these, in plain words.
constexpr const char* kGameMixTip =
    "La mezcla de música, efectos y voces es la del propio juego: PCSX2 no puede cambiarla. "
    "El Volumen General sí llega a PCSX2.";
// Runs parallel to kAudioModes, so a new mode needs an entry here too; plain stereo has no tip.
const char* const kAudioModeTips[] = {
    nullptr, "El sonido envolvente necesita altavoces 5.1: con una salida estéreo se oye en estéreo."};

}  // namespace

// Each control edits state.settings in place and the settings are saved when its helper returns
// true. The ## names are ImGui ids and must differ from row to row.
void draw_audio_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    LauncherSettings& s = state.settings;
    tab_heading(state, "Configuración de Sonido SPU2 y Mezcla");
    FontScope body(state.fontBody);
    // One label column and one width for all rows keep the sliders and the combo lined up.
    const float column = m.playButtonWidth;
    const float width = m.audioSliderWidth;

    // A dragged slider saves once, when it is let go.
    if (labelled_slider(state, "Volumen General (Master):", column, width, "##vol_master",
                        &s.volume_master, 0, 100, "%d %%"))
        save_launcher_settings(state);
    // Stored like the general volume, though the tip tells the player that PCSX2 cannot apply it.
    if (labelled_slider(state, "Música (BGM):", column, width, "##vol_bgm", &s.volume_bgm, 0, 100,
                        "%d %%", kGameMixTip))
        save_launcher_settings(state);
    if (labelled_slider(state, "Efectos de Sonido (SFX):", column, width, "##vol_sfx",
                        &s.volume_sfx, 0, 100, "%d %%", kGameMixTip))
        save_launcher_settings(state);
    if (labelled_slider(state, "Volumen de Voces y Diálogos:", column, width, "##vol_voices",
                        &s.volume_voices, 0, 100, "%d %%", kGameMixTip))
        save_launcher_settings(state);

    ImGui::Dummy(ImVec2(0.0f, m.itemSpacing));
    const ComboTips mode_tips = {nullptr, kAudioModeTips};
    // The 2 is the length of both kAudioModes and kAudioModeTips.
    if (labelled_combo(state, "Modo de Audio Espacial:", column, width, "##audio_mode",
                       &s.audio_surround, kAudioModes, 2, &mode_tips))
        save_launcher_settings(state);

    bullet_line(state, "sample rate",
                "Frecuencia de Muestreo: 48.000 Hz nativo (Procesador SPU2 PS2)");
    // Fixed text, not read from the settings: 512 samples at 48,000 Hz last about 10.67 ms.
    bullet_line(state, "buffer", "Buffer de baja latencia: 512 muestras (~10.6 ms)");
}
