// Picture tab: screen mode, render resolution, aspect ratio, 60 FPS patch,
// vertical sync, refresh rate, texture filtering and deinterlacing.

#include "launcher/widgets.h"

// Entry i here and label i of kRenderScales describe the same choice, so both change together. The
// factors skip 7: position 6 means 8, so the setting holds the factor and not the position.
const int render_scale_choices[7] = {1, 2, 3, 4, 5, 6, 8};
// Runs parallel to kRefreshRates: 0 belongs to the "Auto" label at position 0, and 144 sits at
// position 3.
const int refresh_rate_choices[6] = {0, 60, 120, 144, 240, 360};

// The first match wins. The fallback comes back unchecked and callers use it as a combo position,
// so it must be a valid index itself. With render_scale_choices and fallback 5, value 8 gives 6,
// and the unlisted 7 gives 5.
int choice_position(const int* choices, int count, int value, int fallback) {
    for (int i = 0; i < count; ++i)
        if (choices[i] == value) return i;
    return fallback;
}

namespace {

// The combo edits s.fullscreen directly, so the position in this list is the stored value;
// reordering the labels would change what saved settings mean. The same holds for the aspect
// ratio, texture filter and deinterlace lists.
const char* const kScreenModes[] = {"Ventana", "Pantalla Completa Exclusiva", "Ventana Sin Bordes"};
const char* const kRenderScales[] = {"Nativa PS2 (640x448)",
                                     "2x - 720p HD",
                                     "3x - 1080p Full HD",
                                     "4x - 1440p QHD / 2K",
                                     "5x - 1620p Ultra",
                                     "6x - 2160p 4K UHD (Optimo RTX 5060)",
                                     "8x - 2880p 5K Master Supersampling"};
const char* const kAspectRatios[] = {"16:9 Panorámico (Widescreen Patch)",
                                     "4:3 Original PlayStation 2", "21:9 Ultrawide"};
const char* const kRefreshRates[] = {
    "Auto (Tasa nativa del monitor)", "60 Hz", "120 Hz", "144 Hz", "240 Hz", "360 Hz"};
const char* const kTextureFilters[] = {
    "Bilineal Estándar PS2", "Anisotrópico 16x de Alta Definición", "Filtro FXAA / Anti-Aliasing"};
const char* const kDeinterlaceModes[] = {"Automático Adaptativo", "Weave (Conservación de campo)",
                                         "Bob (60 campos progresivos)"};

// What PCSX2 cannot do with these, in plain words.
const char* const kScreenModeTips[] = {
    nullptr,
    "La pantalla completa de PCSX2 es sin bordes, a la resolución y la tasa de refresco del "
    "escritorio: PCSX2 no ofrece una exclusiva.",
    nullptr};
constexpr const char* kRefreshRateTip =
    "La pantalla completa de PCSX2 es sin bordes, a la tasa de refresco del escritorio: PCSX2 no "
    "puede fijar otra. Cámbiala en los ajustes de pantalla del sistema.";

// Values not in the table show the fallback entry and stay stored as they are
// until the player chooses an entry.
constexpr int kRenderScaleFallback = 5;
// Position 0 is "Auto", so a stored rate of 75 is shown as Auto, while an unlisted render scale is
// shown as the 6x entry.
constexpr int kRefreshRateFallback = 0;

}  // namespace

// Each control draws itself and edits its setting in the same call; a true result means the player
// changed it in this frame, and only then are the settings saved.
void draw_picture_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    LauncherSettings& s = state.settings;
    tab_heading(state, "Ajustes de Pantalla y Renderizado Gráfico");
    FontScope body(state.fontBody);
    const float column = m.pictureLabelColumn;
    const float width = m.pictureComboWidth;

    // The tips array is indexed like kScreenModes, so it needs one entry per mode, null where
    // there is nothing to say.
    const ComboTips screen_tips = {nullptr, kScreenModeTips};
    if (labelled_combo(state, "Modo de pantalla:", column, width, "##screen_mode", &s.fullscreen,
                       kScreenModes, 3, &screen_tips))
        save_launcher_settings(state);

    // The position is worked out again in each frame and kept in a local. It goes back to the
    // settings only inside the if, which is what keeps an unlisted value from being overwritten
    // just by showing the tab.
    int scale_position =
        choice_position(render_scale_choices, 7, s.render_scale, kRenderScaleFallback);
    if (labelled_combo(state, "Resolución de renderizado GS:", column, width, "##res_scale",
                       &scale_position, kRenderScales, 7)) {
        // Turns the position back into a factor: choosing position 6 stores 8.
        s.render_scale = render_scale_choices[scale_position];
        save_launcher_settings(state);
    }

    if (labelled_combo(state, "Relación de aspecto:", column, width, "##aspect_ratio",
                       &s.aspect_ratio, kAspectRatios, 3))
        save_launcher_settings(state);

    if (setting_checkbox(state, "Activar Parche 60 FPS Fluido (PAL 50Hz -> 60 FPS)",
                         &s.fps_patch_60))
        save_launcher_settings(state);
    side_text(state, "fps hint", ImVec4(0.5f, 0.6f, 0.72f, 1.0f),
              "(Elimina el límite de 25/30 FPS y suaviza la animación)");

    if (setting_checkbox(state, "Sincronización Vertical (VSync)", &s.vsync))
        save_launcher_settings(state);

    int rate_position =
        choice_position(refresh_rate_choices, 6, s.refresh_rate, kRefreshRateFallback);
    const ComboTips rate_tips = {kRefreshRateTip, nullptr};
    if (labelled_combo(state, "Tasa de refresco objetivo:", column, width, "##refresh_rate",
                       &rate_position, kRefreshRates, 6, &rate_tips)) {
        // Stores the rate itself, so position 3 becomes 144 and position 0 becomes 0.
        s.refresh_rate = refresh_rate_choices[rate_position];
        save_launcher_settings(state);
    }

    if (labelled_combo(state, "Filtrado de texturas:", column, width, "##texture_filter",
                       &s.texture_filtering, kTextureFilters, 3))
        save_launcher_settings(state);

    if (labelled_combo(state, "Filtro de Desentrelazado:", column, width, "##deinterlace",
                       &s.deinterlace_mode, kDeinterlaceModes, 3))
        save_launcher_settings(state);
}
