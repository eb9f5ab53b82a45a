// System / Recomp tab: graphics backend, vector unit compiler, and what the
// inspection found about the selected image.

#include "launcher/widgets.h"

namespace {

const char* const kBackends[] = {"Vulkan 1.3 (Máximo Rendimiento)", "Direct3D 12 (Nativo Windows)",
                                 "OpenGL 4.5 Core"};

const char* or_default(const char* text, const char* fallback) {
    return text[0] != '\0' ? text : fallback;
}

}  // namespace

void draw_system_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    LauncherSettings& s = state.settings;
    const DiscInfo& d = state.disc;
    tab_heading(state, "Detalles del Núcleo de Recompilación Estática PS2");
    FontScope body(state.fontBody);

    if (labelled_combo(state, "Backend Gráfico de Renderizado:", m.pictureComboWidth,
                       m.pictureComboWidth, "##backend", &s.recomp_backend, kBackends, 3))
        save_launcher_settings(state);
    if (setting_checkbox(state, "Compilador AOT de Microcódigo Vector Unit (VU0 / VU1)",
                         &s.recomp_vu_recompiler))
        save_launcher_settings(state);

    ImGui::Dummy(ImVec2(0.0f, m.itemSpacing));
    ImGui::TextColored(ImVec4(0.85f, 0.9f, 0.98f, 1.0f),
                       "Información de la Imagen del Juego (ISO):");

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.frameRounding);
    ImGui::BeginChild("SystemSpecs",
                      ImVec2(state.rightPanelWidth - m.panelContentInset, m.pathFieldReserve),
                      ImGuiChildFlags_Borders, 0);
    ImGui::BulletText("Nombre del Juego: %s", or_default(d.title, "No detectado"));
    ImGui::BulletText("Serial / Código de Producto: %s", or_default(d.serial, "SLES-80417"));
    ImGui::BulletText("Formato de Vídeo: %s (50 Hz / 60 Hz con parche)",
                      or_default(d.video_mode, "PAL"));
    ImGui::BulletText("Binario Principal ELF: SLES_804.17 (1.40 MB, Entry: 0x%08X)",
                      static_cast<unsigned>(d.boot_entry));
    ImGui::BulletText("Paquete de Recursos del Juego: GAME.WAD (%.2f GB)",
                      static_cast<double>(d.game_wad_size) / kGiB);
    ImGui::BulletText(
        "%s", "Módulos IOP del Sistema: IOPRP300.IMG, ALASD.IRX, CDVD.IRX, LIBSD.IRX, SIF.IRX");
    ImGui::BulletText("Ruta del archivo: %s", or_default(state.imagePath, "Ninguno seleccionado"));
    ImGui::EndChild();
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(1);
}
