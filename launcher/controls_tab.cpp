// Controls tab: input device, the game's button layout, dead zone, rumble.

#include <algorithm>
#include <cstdio>

#include "launcher/widgets.h"

namespace {

// The position is the value kept in controller_type, so reordering these would change what a
// stored choice means. The tips in draw_controls_tab follow the same order.
const char* const kPadTypes[] = {"Detección Automática (Recomendado)",
                                 "PlayStation DualShock / DualSense",
                                 "Mando Xbox Series / One / 360", "Teclado y Ratón de PC"};

// What PCSX2 does with these, in plain words.
constexpr const char* kOwnBindingsTip =
    "Se mantienen los controles que ya asignaste al mando 1 en PCSX2.";
constexpr const char* kKeyboardMouseTip =
    "PCSX2 no usa el ratón en este juego: se juega solo con el teclado.";

// One line of the button table: the pad's button with its Xbox counterpart, and what it does in
// the game.
struct ButtonRow {
    const char* button;
    const char* action;
};

// Both tables must keep six rows, because draw_button_rows and widest count to 6 and are given no
// length.
const ButtonRow kLeftColumn[6] = {
    {"Cruz (A / X)", "Salto / Doble salto con alien"},
    {"Cuadrado (X / [])", "Ataque ligero / Combos rapidos"},
    {"Triangulo (Y / /\\)", "Ataque fuerte / Habilidad especial"},
    {"Circulo (B / O)", "Agarre de enemigos / Interactuar"},
    {"L1 / LB", "Bloqueo / Defensa"},
    {"R1 / RB", "Esquiva rápida / Voltereta"},
};

const ButtonRow kRightColumn[6] = {
    {"L2 / LT", "Menú de selección de alien (Kaldrith)"},
    {"R2 / RT", "Transformación rápida"},
    {"Stick Izquierdo", "Movimiento de Zeltor / Alien"},
    {"Stick Derecho", "Rotación de cámara 3D"},
    {"Start", "Pausa / Opciones"},
    {"Select", "Menú de mejoras de ADN de aliens"},
};

// action_x counts from the left edge of the window or of the current column, so the same value
// serves both halves. With an offset given, the -1 spacing adds no gap.
void draw_button_header(const LauncherState& state, float action_x) {
    ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "Botón PS2");
    note_item(state, "Botón PS2");
    ImGui::SameLine(action_x, -1.0f);
    ImGui::TextColored(ImVec4(0.9f, 0.95f, 1.0f, 1.0f), "Acción en el juego");
    note_item(state, "Acción en el juego");
    ImGui::Separator();
}

// Uses the header's action_x, so the actions stand under their heading.
void draw_button_rows(const LauncherState& state, float action_x, const ButtonRow* rows) {
    for (int i = 0; i < 6; ++i) {
        ImGui::Text("%s", rows[i].button);
        note_item(state, rows[i].button);
        ImGui::SameLine(action_x, -1.0f);
        text_line(state, rows[i].action, ImGui::GetStyleColorVec4(ImGuiCol_Text), rows[i].action);
    }
}

// The wider of a column's two texts: the button's, the action's.
float widest(const ButtonRow* rows, bool action) {
    // Measures in the font in force, so the caller must have pushed the body font first.
    float w = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float t = ImGui::CalcTextSize(action ? rows[i].action : rows[i].button).x;
        if (t > w) w = t;
    }
    return w;
}

}  // namespace

// Measures the button table before drawing it, because its widths decide between two columns and
// one. The card's height comes from the frame before.
void draw_controls_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    LauncherSettings& s = state.settings;
    tab_heading(state, "Mapeo de Mandos y Dispositivos de Entrada");
    FontScope body(state.fontBody);

    // Built on every call because the first tip depends on the current state: it appears only when
    // PCSX2 already maps a pad.
    const char* const pad_tips[4] = {state.ready.pcsx2_maps_a_pad ? kOwnBindingsTip : nullptr, nullptr,
                                     nullptr, kKeyboardMouseTip};
    const ComboTips tips = {nullptr, pad_tips};
    if (labelled_combo(state, "Dispositivo principal:", m.controlsLabelColumn, m.controlsComboWidth,
                       "##pad_type", &s.controller_type, kPadTypes, 4, &tips))
        save_launcher_settings(state);

    ImGui::Dummy(ImVec2(0.0f, m.innerSpacingX));
    text_line(state, "Esquema de Botones", ImVec4(0.85f, 0.9f, 0.98f, 1.0f),
              "Esquema de Botones DualShock 2 en Zeltor: Vornhal:");

    float card_width = state.rightPanelWidth - m.panelContentInset;
    const float room = ImGui::GetContentRegionAvail().x;
    // The card never reaches past the space left in the panel, whatever the metrics say.
    if (card_width > room) card_width = room;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The actions start where the longest button name has ended; both
    // columns side by side where a half has room for a row, else one
    // column of twelve rows.
    float action_x = m.pathFieldReserve;
    // With a padding of 16, a spacing of 8 and a longest name of 130, the names end at 154, so an
    // action_x of 120 would move to 154. Both tables are measured, which gives the two halves the
    // same offset.
    const float buttons_end = style.WindowPadding.x + style.ItemSpacing.x +
                              std::max(widest(kLeftColumn, false), widest(kRightColumn, false));
    if (action_x < buttons_end) action_x = buttons_end;
    const float actions = std::max(widest(kLeftColumn, true), widest(kRightColumn, true));
    // With action_x at 160, actions 250 wide and a spacing of 8, a row needs 426, so two columns
    // appear from a card width of 852.
    const bool two_columns =
        action_x + actions + style.ItemSpacing.x * 2.0f <= card_width * 0.5f;
    // The content's height is known only after drawing, so the last frame's measure is used here,
    // with the metric as the least height. A change of layout therefore shows its right height one
    // frame later.
    float card_height = m.pictureLabelColumn;
    if (card_height < state.padMappingContent) card_height = state.padMappingContent;

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.frameRounding);
    ImGui::BeginChild("PadMapping", ImVec2(card_width, card_height), ImGuiChildFlags_Borders, 0);
    if (two_columns) {
        ImGui::Columns(2, "ctrl_cols", true);
        // The same half that the two_columns test measured against.
        ImGui::SetColumnWidth(0, card_width * 0.5f);
        draw_button_header(state, action_x);
        draw_button_rows(state, action_x, kLeftColumn);
        ImGui::NextColumn();  // where positions count from the column's start
        draw_button_header(state, action_x);
        draw_button_rows(state, action_x, kRightColumn);
        // Back to one column before the content is measured and the child is closed.
        ImGui::Columns(1, nullptr, true);
    } else {
        // One header is enough here, as the twelve rows run on under it.
        draw_button_header(state, action_x);
        draw_button_rows(state, action_x, kLeftColumn);
        draw_button_rows(state, action_x, kRightColumn);
    }
    // Taken before EndChild, while the card is still the current window.
    state.padMappingContent = child_content_height();
    ImGui::EndChild();
    // These match the two pushes before BeginChild; an unbalanced stack would carry the card's
    // look into later widgets.
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(1);

    ImGui::Dummy(ImVec2(0.0f, m.innerSpacingX));

    // The label shows the value from before this frame's slider.
    char label[96];
    // The text changes with the value, for example 15%, while the ##deadzone id passed beside it
    // stays the same during a drag.
    snprintf(label, sizeof label, "Zona muerta analógica (Deadzone): %d%%", s.deadzone_pct);
    if (labelled_slider(state, label, m.deadzoneLabelColumn, m.deadzoneSliderWidth, "##deadzone",
                        &s.deadzone_pct, 0, 30, "%d"))
        save_launcher_settings(state);

    if (setting_checkbox(state, "Activar Vibración Háptica (Rumble)", &s.rumble_enabled))
        save_launcher_settings(state);
}
