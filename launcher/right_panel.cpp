// Right panel: corner stripes, title, status line, the tab row and the
// contents of the selected tab.

#include "launcher/widgets.h"

namespace {

const char* const kTabLabels[5] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};

void draw_stripes(const LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float right_panel_x = state.bannerWidth + m.panelGap;
    const float x0 = right_panel_x + state.rightPanelWidth - m.stripeAnchorInset;
    const float top = 0.0f;
    const float bottom = m.stripeHeight;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddTriangleFilled(ImVec2(x0 + m.stripeWidth, top), ImVec2(x0 + m.stripePairWidth, top),
                            ImVec2(x0 + m.itemSpacing, bottom), 0xf076e600);
    draw->AddTriangleFilled(ImVec2(x0 + m.stripePairWidth, top), ImVec2(x0 + m.itemSpacing, bottom),
                            ImVec2(x0 - m.itemSpacing, bottom), 0xf076e600);
    draw->AddTriangleFilled(ImVec2(x0 + m.stripeHeight, top), ImVec2(x0 + m.stripeOuterEdge, top),
                            ImVec2(x0 + m.stripePairWidth, bottom), 0xf053c800);
    draw->AddTriangleFilled(ImVec2(x0 + m.stripeOuterEdge, top),
                            ImVec2(x0 + m.stripePairWidth, bottom),
                            ImVec2(x0 + m.stripeWidth, bottom), 0xf053c800);
}

}  // namespace

void draw_right_panel(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    draw_stripes(state);

    ImGui::Dummy(ImVec2(0.0f, m.blockGap));
    {
        FontScope font(state.fontTitle);
        ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "Zeltor: Vornhal");
    }
    {
        FontScope font(state.fontBody);
        ImGui::TextColored(ImVec4(0.65f, 0.74f, 0.85f, 1.0f), "%s",
                           state.disc.valid
                               ? "Juego listo para ejecutar. Pulsa Jugar o la tecla Intro (Enter)."
                               : "Selecciona la imagen ISO del juego para continuar.");
    }
    ImGui::Dummy(ImVec2(0.0f, m.innerSpacingX));

    {
        FontScope font(state.fontLarge);
        for (int i = 0; i < 5; ++i) {
            if (i > 0) ImGui::SameLine(0.0f, m.tabSpacing);
            // Compared with currentTab as it stands now: a press earlier in
            // this row already counts for the tabs after it.
            const bool selected = i == state.currentTab;
            ImGui::PushStyleColor(ImGuiCol_Text, selected ? ImVec4(0.0f, 0.95f, 0.5f, 1.0f)
                                                          : ImVec4(0.7f, 0.78f, 0.88f, 1.0f));
            const bool pressed = ImGui::Button(kTabLabels[i], ImVec2(0.0f, m.panelGap));
            if (state.focusCurrentTab && i == state.currentTab) {
                zeltor_nav_focus_previous_item();
                state.focusCurrentTab = false;
            }
            note_item(state, kTabLabels[i]);
            ImGui::PopStyleColor(1);
            if (i == state.currentTab) {
                ImVec2 min = ImGui::GetItemRectMin();
                ImVec2 max = ImGui::GetItemRectMax();
                ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y + 2.0f),
                                                    ImVec2(max.x, max.y + 2.0f), 0xff76e600,
                                                    m.tabUnderlineThickness);
            }
            if (pressed) state.currentTab = i;
        }
    }

    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(
        ImVec2(p.x, p.y + m.cardRounding),
        ImVec2(p.x + state.rightPanelWidth - m.panelContentInset, p.y + m.cardRounding), 0xff482c1c,
        1.5f);
    ImGui::Dummy(ImVec2(0.0f, m.bodyFontSize));

    switch (state.currentTab) {
        case 0:
            draw_play_tab(state);
            break;
        case 1:
            draw_picture_tab(state);
            break;
        case 2:
            draw_controls_tab(state);
            break;
        case 3:
            draw_audio_tab(state);
            break;
        case 4:
            draw_system_tab(state);
            break;
        default:
            break;
    }
}
