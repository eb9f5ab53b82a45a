// The four quality preset cards of the Play tab.

#include <cstdio>

#include "launcher/widgets.h"

namespace {

struct PresetCard {
    const char* name;
    const char* resolution;
    const char* description;
};

const PresetCard kCards[4] = {
    {"Moderna 4K", "3840x2160 (16:9)", "Parche 60 FPS, Texturas 16x"},
    {"Steam Deck", "1280x800 (16:10)", "60 FPS, Eficiente y Portátil"},
    {"Original 2007", "640x448 (4:3)", "Fidelidad CRT PS2 Nativa"},
    {"Personalizado", "Ajustable", "Configura en pestaña Picture"},
};

constexpr const char* kBadge = "Recomendado";
constexpr int kDeckCard = 1;

}  // namespace

int derive_preset_from_settings(const LauncherSettings& s) {
    if (s.aspect_ratio == 0 && s.render_scale >= 4) return 0;
    if (s.render_scale == 2) return 1;
    if (s.aspect_ratio == 1) return 2;
    return 3;
}

void apply_preset(int card, LauncherSettings* s) {
    switch (card) {
        case 0:
            s->render_scale = 6;
            s->aspect_ratio = 0;
            s->texture_filtering = 1;
            s->fps_patch_60 = 1;
            break;
        case 1:
            s->render_scale = 2;
            s->aspect_ratio = 0;
            s->fps_patch_60 = 1;
            break;
        case 2:
            s->render_scale = 1;
            s->aspect_ratio = 1;
            s->texture_filtering = 0;
            s->fps_patch_60 = 0;
            break;
        default:
            break;
    }
}

void select_preset(LauncherState& state, int card) {
    state.currentPreset = card;
    apply_preset(card, &state.settings);
    save_launcher_settings(state);
}

void draw_preset_cards(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    // Four in a row where they fit, else two rows of two (or one column):
    // the cards keep their size, since smaller ones would need smaller text.
    const float room = ImGui::GetContentRegionAvail().x;
    int per_row = 4;
    while (per_row > 1 && m.cardWidth * static_cast<float>(per_row) +
                                  m.cardSpacing * static_cast<float>(per_row - 1) >
                              room)
        per_row /= 2;
    for (int i = 0; i < 4; ++i) {
        if (i % per_row != 0) ImGui::SameLine(0.0f, m.cardSpacing);
        ImGui::PushID(i);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.cardRounding);
        // Compared with currentPreset as it stands now: a click on an earlier
        // card of this row already counts for the cards after it.
        const bool selected = i == state.currentPreset;
        if (selected) {
            ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, m.selectedCardBorder);
            ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.9f, 0.46f, 1.0f));
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.07f, 0.12f, 0.22f, 1.0f));
        } else {
            ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, state.scale);
            ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.14f, 0.2f, 0.32f, 1.0f));
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.14f, 1.0f));
        }

        char id[32];
        snprintf(id, sizeof id, "Card%d", i);
        ImGui::BeginChild(id, ImVec2(m.cardWidth, m.cardHeight), ImGuiChildFlags_Borders,
                          ImGuiWindowFlags_NoScrollbar);
        const ImVec2 card_pos = ImGui::GetWindowPos();  // on whole pixels, unlike the cursor before
        const PresetCard& card = kCards[i];
        // On a Deck's screen the Deck's card is the one to play with.
        const char* badge = i == (state.deckLike ? kDeckCard : 0) ? kBadge : nullptr;
        if (badge != nullptr) {
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImDrawList* draw = ImGui::GetWindowDrawList();
            draw->AddRectFilled(p, ImVec2(p.x + m.badgeWidth, p.y + m.bodyFontSize), 0xe653c800,
                                m.badgeRounding, 0);
            {
                FontScope font(state.fontSmall);
                const ImVec2 at(p.x + m.frameRounding, p.y + m.selectedCardBorder);
                draw->AddText(at, 0xff1e140a, badge);
                const ImVec2 size = ImGui::CalcTextSize(badge);
                note_rect(state, badge, at, ImVec2(at.x + size.x, at.y + size.y));
            }
            ImGui::Dummy(ImVec2(0.0f, m.bodyFontSize));
        } else {
            ImGui::Dummy(ImVec2(0.0f, m.frameRounding));
        }
        {
            FontScope font(state.fontHeading);
            ImGui::TextColored(i == state.currentPreset ? ImVec4(0.0f, 0.95f, 0.5f, 1.0f)
                                                        : ImVec4(0.9f, 0.93f, 0.98f, 1.0f),
                               "%s", card.name);
            note_item(state, card.name);
        }
        {
            FontScope font(state.fontSmall);
            ImGui::TextColored(ImVec4(0.68f, 0.74f, 0.84f, 1.0f), "%s", card.resolution);
            note_item(state, card.resolution);
            ImGui::TextColored(ImVec4(0.5f, 0.58f, 0.68f, 1.0f), "%s", card.description);
            note_item(state, card.description);
        }
        // Applied when the button goes down over the card, not on release.
        if (ImGui::IsWindowHovered(0) && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false))
            select_preset(state, i);
        ImGui::EndChild();
        // The same place once more as a button, the one item of the card that
        // keyboard and controller navigation reach and press. The mouse never
        // gets to it: the card's own window lies over it. Placed and sized as
        // the card was laid out, so the cards after it stay where they were.
        // An invisible button is left out of navigation unless asked in.
        const ImVec2 card_size = ImGui::GetItemRectSize();
        ImGui::SetCursorScreenPos(card_pos);
        if (ImGui::InvisibleButton("##select", card_size, ImGuiButtonFlags_EnableNav))
            select_preset(state, i);
        note_item(state, id);
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar(2);
        ImGui::PopID();
    }
}
