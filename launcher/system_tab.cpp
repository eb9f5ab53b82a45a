// System / Recomp tab: graphics backend, vector unit compiler, and what the
// inspection found about the selected image.

#include <cstdio>

#include "launcher/widgets.h"
#include "runner/renderer_check.h"

namespace {

// The index into this list is the value kept in recomp_backend, so the order of the entries
// decides what a saved number means. kLinuxBackendTips runs parallel to it: entry 1, Direct3D 12,
// is the one with a tip.
const char* const kBackends[] = {"Vulkan 1.3 (Máximo Rendimiento)", "Direct3D 12 (Nativo Windows)",
                                 "OpenGL 4.5 Core"};

// What PCSX2 cannot do with these, in plain words.
const char* const kLinuxBackendTips[] = {
    nullptr,
    "Direct3D 12 solo existe en Windows: en Linux, PCSX2 usará su elección automática (Vulkan u "
    "OpenGL).",
    nullptr};
constexpr const char* kVuOffTip =
    "Sin el compilador de VU, PCSX2 interpreta el microcódigo: es mucho más lento y el juego puede "
    "no ser jugable.";

// Replaces an empty string only. The text must not be null, since its first character is read, and
// the result is one of the two pointers passed in, not a copy.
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

    // The first member, the tip for the whole widget, is null, so the closed combo shows the tip
    // of the entry currently chosen. On other platforms both are null and no tooltip appears.
    const ComboTips backend_tips = {
        nullptr, kRendererPlatform == RendererPlatform::Linux ? kLinuxBackendTips : nullptr};
    if (labelled_combo(state, "Backend Gráfico de Renderizado:", m.pictureComboWidth,
                       m.pictureComboWidth, "##backend", &s.recomp_backend, kBackends, 3,
                       &backend_tips))
        save_launcher_settings(state);
    if (setting_checkbox(state, "Compilador AOT de Microcódigo Vector Unit (VU0 / VU1)",
                         &s.recomp_vu_recompiler, kVuOffTip))
        save_launcher_settings(state);

    ImGui::Dummy(ImVec2(0.0f, m.itemSpacing));
    text_line(state, "Información de la Imagen", ImVec4(0.85f, 0.9f, 0.98f, 1.0f),
              "Información de la Imagen del Juego (ISO):");

    // The extra 64 bytes leave room for the label in front of a path; snprintf cuts whatever is
    // longer.
    char lines[7][kPathCapacity + 64];
    snprintf(lines[0], sizeof lines[0], "Nombre del Juego: %s",
             or_default(d.title, "No detectado"));
    snprintf(lines[1], sizeof lines[1], "Serial / Código de Producto: %s",
             or_default(d.serial, "SLES-80417"));
    snprintf(lines[2], sizeof lines[2], "Formato de Vídeo: %s (50 Hz / 60 Hz con parche)",
             or_default(d.video_mode, "PAL"));
    snprintf(lines[3], sizeof lines[3],
             "Binario Principal ELF: SLES_804.17 (1.40 MB, Entry: 0x%08X)",
             static_cast<unsigned>(d.boot_entry));
    // Divided as a double to keep the fraction: a size of half kGiB prints as 0.50.
    snprintf(lines[4], sizeof lines[4], "Paquete de Recursos del Juego: GAME.WAD (%.2f GB)",
             static_cast<double>(d.game_wad_size) / kGiB);
    snprintf(lines[5], sizeof lines[5], "%s",
             "Módulos IOP del Sistema: IOPRP300.IMG, ALASD.IRX, CDVD.IRX, LIBSD.IRX, SIF.IRX");
    snprintf(lines[6], sizeof lines[6], "Ruta del archivo: %s",
             or_default(state.imagePath, "Ninguno seleccionado"));
    // Names reported to the probe, paired with lines by index, so both arrays must keep the same
    // order.
    const char* const names[7] = {"Nombre del Juego", "Serial",  "Formato de Vídeo",
                                  "Binario Principal", "Paquete", "Módulos IOP",
                                  "Ruta del archivo"};

    float card_width = state.rightPanelWidth - m.panelContentInset;
    const float room = ImGui::GetContentRegionAvail().x;
    // The scroll bar of a scrolled tab takes some of the width, so the card is cut to what is
    // left.
    if (card_width > room) card_width = room;
    // As tall as its lines (a long path wraps), so none hides under a bar.
    float card_height = m.pathFieldReserve;
    // Uses the height measured in the previous frame, so a change in wrapping shows one frame
    // later. At scale 1, content of 150 keeps the minimum of 180, while 230 gives 230.
    if (card_height < state.systemCardContent) card_height = state.systemCardContent;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.frameRounding);
    ImGui::BeginChild("SystemSpecs", ImVec2(card_width, card_height), ImGuiChildFlags_Borders, 0);
    for (int i = 0; i < 7; ++i) bullet_line(state, names[i], lines[i]);
    // Measured before EndChild, while the cursor still belongs to the card's own window.
    state.systemCardContent = child_content_height();
    ImGui::EndChild();
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(1);
}
