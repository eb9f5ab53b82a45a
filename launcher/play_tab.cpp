// The Play tab: image path and browse button, disc status, preset cards,
// engine card, and the play and exit buttons.

#include <cstring>

#include "common/text.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "launcher/picker.h"
#include "launcher/widgets.h"

namespace {

// Lets the player choose an image; a choice is inspected and saved at once.
void pick_sequence(LauncherState& state) {
    char chosen[kPathCapacity];
    memset(chosen, 0, sizeof chosen);
    if (!pick_disc_image(state.window, chosen, sizeof chosen)) return;
    copy_text(state.imagePath, sizeof state.imagePath, chosen);
    inspect_chosen_image(state);
    save_launcher_settings(state);
}

void draw_path_row(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.8f, 0.88f, 0.96f, 1.0f),
                           "Imagen de disco ISO (PlayStation 2):");
    }
    FontScope body(state.fontBody);
    float field_width = state.rightPanelWidth - m.pathFieldReserve;
    if (field_width < 320.0f) field_width = 320.0f;
    ImGui::PushItemWidth(field_width);
    ImGui::InputText("##iso_path", state.imagePath, sizeof state.imagePath,
                     ImGuiInputTextFlags_ReadOnly);
    note_item(state, "##iso_path");
    ImGui::PopItemWidth();
    ImGui::SameLine(0.0f, -1.0f);

    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.1f, 0.16f, 0.28f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.9f, 0.46f, 0.8f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    const bool browse = ImGui::Button("Examinar...", ImVec2(m.browseButtonWidth, 0.0f));
    note_item(state, "Examinar...");
    if (browse) pick_sequence(state);
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(2);

    if (state.disc.valid) {
        const char* video = state.disc.video_mode[0] != '\0' ? state.disc.video_mode : "PAL";
        ImGui::TextColored(ImVec4(0.0f, 0.92f, 0.48f, 1.0f),
                           "[OK] Disco verificado: %s (%s) | %.2f GB | %s", state.disc.title,
                           state.disc.serial, static_cast<double>(state.disc.image_size) / kGiB,
                           video);
        // Our patches are made for one executable's addresses; another
        // release of the game does not get them.
        if (state.identity.known && state.identity.crc != kGameBootCrc) {
            ImGui::PushStyleColor(ImGuiCol_Text, launcher_warning_colour());
            ImGui::TextWrapped("[!] Aviso: Otra versión del ejecutable del juego (CRC %08X, se "
                               "esperaba %08X): los parches de Zeltor no se aplicarán a este disco.",
                               static_cast<unsigned>(state.identity.crc),
                               static_cast<unsigned>(kGameBootCrc));
            ImGui::PopStyleColor(1);
        }
    } else {
        ImGui::TextColored(
            launcher_warning_colour(),
            "[!] Aviso: Selecciona una imagen de PS2 valida (.iso, .bin, .cso) o pulsa Examinar.");
    }
}

void draw_engine_card(const LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float card_width = state.rightPanelWidth - m.panelContentInset;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.cardRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, state.scale);
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.12f, 0.18f, 0.28f, 1.0f));
    ImGui::BeginChild("EngineSpecs", ImVec2(card_width, m.browseButtonWidth),
                      ImGuiChildFlags_Borders, ImGuiWindowFlags_NoScrollbar);
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "Arquitectura del Motor Quillox");
    }
    {
        FontScope font(state.fontBody);
        ImGui::Columns(2, "spec_cols", false);
        ImGui::SetColumnWidth(0, card_width * 0.5f);
        ImGui::BulletText("%s", "EE Core: MIPS IV R5900 AOT Binary Recompilation");
        ImGui::BulletText("%s", "Vector Units: VU0 & VU1 Microcode JIT/AOT");
        ImGui::BulletText("%s", "GS Rasterizer: Vulkan 1.3 / Direct3D 12 Hardware Backend");
        ImGui::NextColumn();
        ImGui::BulletText("%s", "Audio SPU2: 48-Voice Hardware Mixer (48 kHz)");
        ImGui::BulletText("%s", "Contenedor: GAME.DIR / GAME.WAD (Alta velocidad PC SSD)");
        ImGui::BulletText("%s", "Idiomas: Textos en Español (Voces V.O. Ingles original)");
        ImGui::Columns(1, nullptr, true);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
}

void draw_action_buttons(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    FontScope font(state.fontLarge);

    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.0f, 0.75f, 0.38f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.0f, 0.9f, 0.46f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.0f, 0.65f, 0.32f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.04f, 0.08f, 0.12f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, m.cardRounding);
    if (ImGui::Button("     JUGAR ZELTOR", ImVec2(m.playButtonWidth, m.actionButtonHeight))) {
        if (state.disc.valid) {
            save_launcher_settings(state);
            state.result = 0;
            state.running = false;
        } else {
            // Without a usable image the play button asks for one; playing
            // then takes a further press.
            pick_sequence(state);
        }
    }
    note_item(state, "     JUGAR ZELTOR");
    {
        ImVec2 min = ImGui::GetItemRectMin();
        ImVec2 max = ImGui::GetItemRectMax();
        const float h = m.playIconHalfSize;
        const float cx = min.x + m.playIconInset;
        const float cy = (min.y + max.y) * 0.5f;
        ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(cx - 0.7f * h, cy - h),
                                                      ImVec2(cx - 0.7f * h, cy + h),
                                                      ImVec2(cx + h, cy), 0xff1f140a);
    }
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(4);

    ImGui::SameLine(0.0f, m.actionButtonGap);

    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.1f, 0.14f, 0.22f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.16f, 0.22f, 0.34f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.2f, 0.28f, 0.42f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, m.cardRounding);
    if (ImGui::Button("     Salir", ImVec2(m.exitButtonWidth, m.actionButtonHeight))) {
        state.result = 1;
        state.running = false;
    }
    note_item(state, "     Salir");
    {
        ImVec2 min = ImGui::GetItemRectMin();
        ImVec2 max = ImGui::GetItemRectMax();
        const float r = m.frameRounding;
        const float cx = min.x + m.bannerTextX;
        const float cy = (min.y + max.y) * 0.5f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddLine(ImVec2(cx - r, cy - r), ImVec2(cx + r, cy + r), 0xfffaf0e6,
                      m.exitIconThickness);
        draw->AddLine(ImVec2(cx - r, cy + r), ImVec2(cx + r, cy - r), 0xfffaf0e6,
                      m.exitIconThickness);
    }
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(3);
}

}  // namespace

void inspect_chosen_image(LauncherState& state) {
    memset(&state.disc, 0, sizeof state.disc);
    memset(&state.identity, 0, sizeof state.identity);
    if (state.imagePath[0] != '\0' && validate_disc_image(state.imagePath, &state.disc))
        kept_disc_identity(state.imagePath, &state.identity);
}

void draw_play_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    draw_path_row(state);

    ImGui::Dummy(ImVec2(0.0f, m.blockGap));
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.92f, 0.95f, 0.99f, 1.0f),
                           "Modo de Calidad y Aspecto (Presets):");
    }
    draw_preset_cards(state);
    ImGui::Dummy(ImVec2(0.0f, m.cardSpacing));

    draw_engine_card(state);
    ImGui::Dummy(ImVec2(0.0f, m.stripeWidth));

    draw_action_buttons(state);
}
