// Right panel: corner stripes, title, status line, the tab row and the
// contents of the selected tab.

#include "launcher/browser.h"
#include "launcher/widgets.h"

namespace {

const char* const kTabLabels[5] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};

void draw_stripes(const LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float right_panel_x = state.bannerWidth + m.panelGap;
    const float x0 = right_panel_x + state.rightPanelWidth - m.stripeAnchorInset;
    const float top = 0.0f;
    const float bottom = m.stripeHeight;
    // They come down from the window's top edge, and the panel's clip shows
    // them from its own top: they start there, along the same edges. From the
    // window's edge, their smoothing fringe would lie outside the window (see
    // the border in frame.cpp).
    const float cut = ImGui::GetWindowPos().y;
    const auto at_cut = [&](float x_top, float x_bottom) {
        return ImVec2(x_top + (x_bottom - x_top) * (cut - top) / (bottom - top), cut);
    };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddTriangleFilled(at_cut(x0 + m.stripeWidth, x0 + m.itemSpacing),
                            at_cut(x0 + m.stripePairWidth, x0 + m.itemSpacing),
                            ImVec2(x0 + m.itemSpacing, bottom), 0xf076e600);
    draw->AddQuadFilled(at_cut(x0 + m.stripePairWidth, x0 + m.itemSpacing),
                        ImVec2(x0 + m.itemSpacing, bottom), ImVec2(x0 - m.itemSpacing, bottom),
                        at_cut(x0 + m.stripePairWidth, x0 - m.itemSpacing), 0xf076e600);
    draw->AddTriangleFilled(at_cut(x0 + m.stripeHeight, x0 + m.stripePairWidth),
                            at_cut(x0 + m.stripeOuterEdge, x0 + m.stripePairWidth),
                            ImVec2(x0 + m.stripePairWidth, bottom), 0xf053c800);
    draw->AddQuadFilled(at_cut(x0 + m.stripeOuterEdge, x0 + m.stripePairWidth),
                        ImVec2(x0 + m.stripePairWidth, bottom), ImVec2(x0 + m.stripeWidth, bottom),
                        at_cut(x0 + m.stripeOuterEdge, x0 + m.stripeWidth), 0xf053c800);
}

// The selected tab's contents below the tab row: in the panel as they are
// when they fit in it, else in a region of the room there is, scrolled with
// a visible bar (whether they fit is known from the frame before).
void draw_tab_contents(LauncherState& state) {
    const int tab = state.currentTab;
    if (tab < 0 || tab > 4) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The panel reaches past the window's lower edge by its padding; the
    // play buttons keep a row of their own under the contents.
    const float bottom = static_cast<float>(state.height) - style.WindowPadding.y * 2.0f;
    const float below = tab == 0 ? play_buttons_height(state) + style.ItemSpacing.y : 0.0f;
    const float room = bottom - ImGui::GetCursorPosY() - below;
    const bool scrolled = state.tabScrolls[tab];
    if (scrolled) {
        // From the panel's left edge, with its padding, so that the contents
        // stand where they stand unscrolled.
        ImGui::SetCursorPosX(0.0f);
        // One region per tab, each keeping its own scroll position. Its bar
        // shows from its first frame: a bar that came a frame later would
        // narrow the rows once more, and with them the contents' height.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.WindowPadding.x, 0.0f));
        ImGui::PushID(tab);
        ImGui::BeginChild("TabContents",
                          ImVec2(state.rightPanelWidth - style.WindowPadding.x, room),
                          ImGuiChildFlags_NavFlattened, ImGuiWindowFlags_AlwaysVerticalScrollbar);
        ImGui::PopStyleVar(1);
    }
    const float top = ImGui::GetCursorPosY();
    switch (tab) {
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
        default:
            draw_system_tab(state);
            break;
    }
    const float used = ImGui::GetCursorPosY() - style.ItemSpacing.y - top;
    if (scrolled) {
        ImGui::EndChild();
        ImGui::PopID();
    }
    state.tabScrolls[tab] = used > room;
    if (tab == 0) draw_play_buttons(state);
}

// The last frame before the game: what Play set going, while PCSX2 opens.
void draw_game_starting(const LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    ImGui::Dummy(ImVec2(0.0f, state.height * 0.35f));
    {
        FontScope font(state.fontTitle);
        ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "Iniciando Zeltor: Vornhal...");
        note_item(state, "game starting");
    }
    ImGui::Dummy(ImVec2(0.0f, m.itemSpacing));
    FontScope font(state.fontBody);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + state.rightPanelWidth - m.panelContentInset);
    ImGui::TextColored(ImVec4(0.8f, 0.88f, 0.96f, 1.0f), "%s",
                       "PCSX2 se está abriendo con tu configuración: el juego aparecerá en unos segundos.");
    ImGui::PopTextWrapPos();
    note_item(state, "game starting text");
}

}  // namespace

void draw_right_panel(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    draw_stripes(state);
    // The browser takes the panel's place while it is open: nothing else of
    // the panel can be reached meanwhile.
    if (browser_is_open(state)) {
        draw_browser(state);
        return;
    }
    if (state.gameStarting) {
        draw_game_starting(state);
        return;
    }

    ImGui::Dummy(ImVec2(0.0f, m.blockGap));
    {
        FontScope font(state.fontTitle);
        ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "Zeltor: Vornhal");
        note_item(state, "Zeltor: Vornhal");
    }
    {
        FontScope font(state.fontBody);
        text_line(state, "status", ImVec4(0.65f, 0.74f, 0.85f, 1.0f),
                  state.disc.valid
                      ? "Juego listo para ejecutar. Pulsa Jugar o la tecla Intro (Enter)."
                      : "Selecciona la imagen ISO del juego para continuar.");
    }
    ImGui::Dummy(ImVec2(0.0f, m.innerSpacingX));

    {
        FontScope font(state.fontLarge);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        for (int i = 0; i < 5; ++i) {
            // A tab without room on the row starts the next one.
            const float width = ImGui::CalcTextSize(kTabLabels[i]).x + style.FramePadding.x * 2.0f;
            if (i > 0 && ImGui::GetItemRectMax().x + m.tabSpacing + width <= right_edge)
                ImGui::SameLine(0.0f, m.tabSpacing);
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

    draw_tab_contents(state);
}
