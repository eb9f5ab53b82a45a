// The Play tab: image path and browse button, disc status, preset cards,
// engine card, and the play and exit buttons.

#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "host/host.h"
#include "launcher/browser.h"
#include "launcher/picker.h"
#include "launcher/session.h"
#include "launcher/widgets.h"
#include "runner/renderer_check.h"

namespace {

// Beside "Examinar...": the launcher's own browser instead of the system's dialog.
constexpr const char kBrowserButton[] = "Explorar aquí";

// Lets the player choose an image. The launcher's browser where the pad
// asked (a press of its A) or where the system's dialog is out of reach;
// the system's dialog otherwise.
void pick_sequence(LauncherState& state) {
    // Opening the browser picks nothing yet, so the browser branch returns at once; the dialog
    // below blocks and hands its answer straight on.
    const bool by_pad = (state.pad.fed & kPadA) != 0;
    if (by_pad || prefers_launcher_browser()) {
        open_browser(state, BrowserStart::Usual);
        return;
    }
    // A separate buffer, so a cancelled dialog leaves imagePath and the disc record as they were.
    char chosen[kPathCapacity];
    memset(chosen, 0, sizeof chosen);
    // The dialog's answer has already passed picked_path_refusal with this same capacity;
    // take_picked_image asks again because paths from elsewhere reach it too.
    if (!pick_disc_image(state.window, chosen, sizeof chosen)) return;
    take_picked_image(state, chosen);
}

// The engine card's width, which every line of the tab keeps within: the
// panel's own edge lies further right.
float tab_line_width(const LauncherState& state) {
    // The smaller of two widths: a panel of 900 with an inset of 40 gives 860, but with 820 left
    // in the region the line gets 820.
    const float width = state.rightPanelWidth - state.metrics.panelContentInset;
    const float room = ImGui::GetContentRegionAvail().x;
    return width < room ? width : room;
}

// Draws text in the warning colour, wrapped to the tab's line width; name is what the probe hears,
// not something the player sees.
void warning_line(const LauncherState& state, const char* name, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, launcher_warning_colour());
    // The wrap position is an x within the window, not a width, so the cursor's x is added: from
    // 16 with a width of 800, text wraps at 816. TextWrapped keeps a position that is already
    // pushed.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tab_line_width(state));
    // Passed as an argument, not as the format, so a percent sign in a message or folder name is
    // printed as it stands.
    ImGui::TextWrapped("%s", text);
    ImGui::PopTextWrapPos();
    note_item(state, name);
    ImGui::PopStyleColor(1);
}

// The disc's status, one line where it fits the card, else wrapped within it.
void status_line(const LauncherState& state, const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tab_line_width(state));
    ImGui::TextWrapped("%s", text);
    ImGui::PopTextWrapPos();
    note_item(state, "disc status");
    ImGui::PopStyleColor(1);
}

// What would keep the game from starting as chosen: a PCSX2 not set up, and
// a graphics backend this machine cannot run.
void draw_play_warnings(const LauncherState& state) {
    // Stays up from frame to frame; take_picked_image empties it when it accepts a path.
    if (state.pickRefusal[0]) warning_line(state, "pick refusal", state.pickRefusal);
    char miss[kReadinessWarningCapacity];
    if (search_miss_text(state, miss, sizeof miss)) warning_line(state, "search miss", miss);
    // Until check_pcsx2_for_play has run, ready holds no answer, and warning from it would report
    // things nobody has looked at.
    if (state.readyChecked) {
        ReadinessWarnings warnings;
        pcsx2_readiness_warnings(state.ready, &warnings);
        for (int i = 0; i < warnings.count; ++i) {
            // The index keeps the probe's names apart: "readiness warning 0", "readiness warning
            // 1" and so on.
            char name[32];
            snprintf(name, sizeof name, "readiness warning %d", i);
            warning_line(state, name, warnings.lines[i]);
        }
    }
    // Worked out anew on each draw, so a change of backend or a finished driver check shows here
    // without further bookkeeping.
    const RendererChoice choice = choose_renderer(state.settings.recomp_backend, state.renderers, kRendererPlatform);
    char text[kLogMessageCapacity];
    if (renderer_fallback_text(choice, state.renderers, kRendererPlatform, text, sizeof text))
        warning_line(state, "renderer warning", text);
}

void draw_path_row(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.8f, 0.88f, 0.96f, 1.0f),
                           "Imagen de disco ISO (PlayStation 2):");
        note_item(state, "Imagen de disco ISO (PlayStation 2):");
    }
    FontScope body(state.fontBody);
    float field_width = state.rightPanelWidth - m.pathFieldReserve;
    // A floor for the wish only: the room measured below can still make the field narrower than
    // 320.
    if (field_width < 320.0f) field_width = 320.0f;
    // The button keeps its place beside the field: a narrow panel narrows
    // the field instead, down to half the room, then the button goes under it.
    const float room = ImGui::GetContentRegionAvail().x;
    // With a room of 600, spacing 8 and a button of 160, 432 is left beside it, more than half, so
    // the button stays and the field is capped at 432. With a room of 320 only 152 is left, under
    // the half of 160, so the button goes below and the field may take all 320.
    const float beside = room - ImGui::GetStyle().ItemSpacing.x - m.browseButtonWidth;
    const bool below = beside < room * 0.5f;
    if (below) {
        if (field_width > room) field_width = room;
    } else if (field_width > beside) {
        field_width = beside;
    }
    ImGui::PushItemWidth(field_width);
    // Read-only because an edit typed here would skip the refusal check, the inspection and the
    // saving that take_picked_image does for a new path.
    ImGui::InputText("##iso_path", state.imagePath, sizeof state.imagePath,
                     ImGuiInputTextFlags_ReadOnly);
    note_item(state, "##iso_path");
    ImGui::PopItemWidth();
    // A negative spacing means the style's ItemSpacing.x, the same amount subtracted for beside
    // above; another value here would push the button past the room.
    if (!below) ImGui::SameLine(0.0f, -1.0f);

    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.1f, 0.16f, 0.28f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.9f, 0.46f, 0.8f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    // The press is only remembered here and acted on after the row is drawn, so no blocking dialog
    // opens while these style pushes are outstanding.
    const bool browse = ImGui::Button("Examinar...", ImVec2(m.browseButtonWidth, 0.0f));
    // Where the browser leaves the focus when it closes.
    if (browser_hands_focus_back(state)) zeltor_nav_focus_previous_item();
    note_item(state, "Examinar...");
    // Read before another item is drawn, since the item rectangle always belongs to the last one.
    const float browse_x = ImGui::GetItemRectMin().x;
    ImGui::PopStyleVar(1);
    ImGui::PopStyleColor(2);
    // The browser one button away, under "Examinar...", where that opens the
    // system's dialog. The pad never needs it (its A on "Examinar..." opens
    // the browser), so its navigation passes it by.
    bool explore = false;
    if (!prefers_launcher_browser()) {
        FontScope small(state.fontSmall);
        // Moves x alone: the line stays the next one down, and the button lines up with
        // "Examinar..." whether that sits beside the field or under it.
        ImGui::SetCursorScreenPos(ImVec2(browse_x, ImGui::GetCursorScreenPos().y));
        ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
        explore = ImGui::Button(kBrowserButton, ImVec2(m.browseButtonWidth, 0.0f));
        ImGui::PopItemFlag();
        note_item(state, kBrowserButton);
    }
    // A dialog's answer is inspected before this returns, so the status drawn below already speaks
    // of the new image in this frame.
    if (browse) pick_sequence(state);
    if (explore) open_browser(state, BrowserStart::Usual);

    // A usable image comes first: a search still running is mentioned only while there is none,
    // and the request to choose one only when neither holds.
    if (state.disc.valid) {
        const char* video = state.disc.video_mode[0] != '\0' ? state.disc.video_mode : "PAL";
        char line[512];
        snprintf(line, sizeof line, "[OK] Disco verificado: %s (%s) | %.2f GB | %s",
                 state.disc.title, state.disc.serial,
                 static_cast<double>(state.disc.image_size) / kGiB, video);
        status_line(state, ImVec4(0.0f, 0.92f, 0.48f, 1.0f), line);
        // Our patches are made for one executable's addresses; another
        // release of the game does not get them.
        if (state.identity.known && state.identity.crc != kGameBootCrc) {
            char release[kLogMessageCapacity];
            snprintf(release, sizeof release,
                     "[!] Aviso: Otra versión del ejecutable del juego (CRC %08X, se esperaba %08X): los parches "
                     "de Zeltor no se aplicarán a este disco.",
                     static_cast<unsigned>(state.identity.crc), static_cast<unsigned>(kGameBootCrc));
            warning_line(state, "release warning", release);
        }
    } else if (state.searching) {
        status_line(state, ImVec4(0.8f, 0.88f, 0.96f, 1.0f),
                    "Buscando la imagen del disco en las carpetas de juegos de este equipo...");
    } else {
        status_line(state, launcher_warning_colour(),
                    "[!] Aviso: Selecciona una imagen de PS2 valida (.iso, .bin, .cso) o pulsa Examinar.");
    }
    draw_play_warnings(state);
}

// Fixed text, not measured from the machine. The count of six is repeated in draw_engine_card's
// loop, which also breaks the column at index 3, so a line added here needs both changed.
const char* const kEngineLines[6] = {
    "EE Core: MIPS IV R5900 AOT Binary Recompilation",
    "Vector Units: VU0 & VU1 Microcode JIT/AOT",
    "GS Rasterizer: Vulkan 1.3 / Direct3D 12 Hardware Backend",
    "Audio SPU2: 48-Voice Hardware Mixer (48 kHz)",
    "Contenedor: GAME.DIR / GAME.WAD (Alta velocidad PC SSD)",
    "Idiomas: Textos en Español (Voces V.O. Ingles original)",
};

void draw_engine_card(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float card_width = tab_line_width(state);
    // Two columns of three lines where each line has room in its half, else
    // one column of six, a line wrapped where even that is too narrow.
    bool two_columns = true;
    {
        FontScope font(state.fontBody);
        // For a card 1000 wide with padding 16 and spacing 8, a half offers 500 - 32 - 8 = 460.
        const float half = card_width * 0.5f - ImGui::GetStyle().WindowPadding.x * 2.0f -
                           ImGui::GetStyle().ItemSpacing.x;
        // The bullet's space counts too: font size 18, frame padding 4 and a text of 400 need 426,
        // which fits in 460. One line that does not fit turns the whole card to a single column.
        for (const char* line : kEngineLines)
            if (ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.x * 2.0f +
                    ImGui::CalcTextSize(line).x >
                half)
                two_columns = false;
    }
    // browseButtonWidth serves as the least height here, so changing that metric also changes this
    // card. Taller contents win, using the height measured at the last draw; a card that has just
    // grown is therefore right one frame later.
    float card_height = m.browseButtonWidth;
    if (card_height < state.engineCardContent) card_height = state.engineCardContent;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, m.cardRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, state.scale);
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.12f, 0.18f, 0.28f, 1.0f));
    ImGui::BeginChild("EngineSpecs", ImVec2(card_width, card_height), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar);
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.0f, 0.9f, 0.46f, 1.0f), "Arquitectura del Motor Quillox");
        note_item(state, "Arquitectura del Motor Quillox");
    }
    {
        FontScope font(state.fontBody);
        if (two_columns) {
            ImGui::Columns(2, "spec_cols", false);
            ImGui::SetColumnWidth(0, card_width * 0.5f);
        }
        for (int i = 0; i < 6; ++i) {
            if (two_columns && i == 3) ImGui::NextColumn();
            bullet_line(state, kEngineLines[i], kEngineLines[i]);
        }
        // Back to one column before the height is measured and the child ends.
        if (two_columns) ImGui::Columns(1, nullptr, true);
    }
    // Taken while the child is still the current window; the next draw sizes the card from it.
    state.engineCardContent = child_content_height();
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
    // The leading spaces in the label leave room for the triangle drawn over the button
    // afterwards.
    if (ImGui::Button("     JUGAR ZELTOR", ImVec2(m.playButtonWidth, m.actionButtonHeight))) {
        // Relies on the last inspection's record; the file is not read again at the press.
        if (state.disc.valid) {
            save_launcher_settings(state);
            state.result = 0;
            // Only a flag for the window loop: the rest of this frame is still drawn, so the style
            // pops below still run.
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
        // Points right: with h at 10 the corners lie 7 left of cx, 10 above and below cy, and 10
        // right of cx. Added after the button, it is painted on top.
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
    // Leaves with result 1 and, unlike the play button, saves nothing here.
    if (ImGui::Button("     Salir", ImVec2(m.exitButtonWidth, m.actionButtonHeight))) {
        state.result = 1;
        state.running = false;
    }
    note_item(state, "     Salir");
    {
        ImVec2 min = ImGui::GetItemRectMin();
        ImVec2 max = ImGui::GetItemRectMax();
        // The cross borrows frameRounding as its half size and bannerTextX as its inset, so
        // changing either metric alters this icon as well.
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

bool take_picked_image(LauncherState& state, const char* path) {
    const char* refusal = picked_path_refusal(path, sizeof state.imagePath);
    // A refusal changes nothing but the message: the image in use, its disc record and the saved
    // settings stay.
    if (refusal) {
        format_text(state.pickRefusal, sizeof state.pickRefusal, "[!] Aviso: No se puede usar esa imagen: %s.",
                    refusal);
        log_line(state.pickRefusal);
        return false;
    }
    state.pickRefusal[0] = '\0';
    copy_text(state.imagePath, sizeof state.imagePath, path);
    // Cleared before the save, because kept_image_path would otherwise still name the older choice
    // in chosenPath instead of this path.
    state.foundInUse = false;
    inspect_chosen_image(state);
    save_launcher_settings(state);
    // True means the path was accepted, not that the image is usable; disc.valid tells that.
    return true;
}

const char* kept_image_path(const LauncherState& state) {
    // Points into the state's own buffers, so the text changes when they do.
    return state.foundInUse ? state.chosenPath : state.imagePath;
}

void inspect_chosen_image(LauncherState& state) {
    // Both records are emptied first, so an empty path or a failed validation cannot leave the
    // previous disc's title or identity behind. The identity is asked for only after the validator
    // accepts the image.
    memset(&state.disc, 0, sizeof state.disc);
    memset(&state.identity, 0, sizeof state.identity);
    if (state.imagePath[0] != '\0' && validate_disc_image(state.imagePath, &state.disc))
        kept_disc_identity(state.imagePath, &state.identity);
}

void check_pcsx2_for_play(LauncherState& state) {
    check_pcsx2_readiness(&state.ready);
    state.readyChecked = true;
    ReadinessWarnings warnings;
    pcsx2_readiness_warnings(state.ready, &warnings);
    // Logged once per check; draw_play_warnings builds the same lines for the screen on each draw
    // without logging them.
    for (int i = 0; i < warnings.count; ++i) log_line(warnings.lines[i]);
}

void draw_play_tab(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    draw_path_row(state);

    ImGui::Dummy(ImVec2(0.0f, m.blockGap));
    {
        FontScope font(state.fontHeading);
        ImGui::TextColored(ImVec4(0.92f, 0.95f, 0.99f, 1.0f),
                           "Modo de Calidad y Aspecto (Presets):");
        note_item(state, "Modo de Calidad y Aspecto (Presets):");
    }
    draw_preset_cards(state);
    ImGui::Dummy(ImVec2(0.0f, m.cardSpacing));

    draw_engine_card(state);
    ImGui::Dummy(ImVec2(0.0f, m.stripeWidth));
}

void draw_play_buttons(LauncherState& state) {
    draw_action_buttons(state);
}

float play_buttons_height(const LauncherState& state) {
    // Both buttons are drawn at this height; give either another one and this must follow, or the
    // space set aside will not match.
    return state.metrics.actionButtonHeight;
}
