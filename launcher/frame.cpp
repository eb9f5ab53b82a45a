// One frame's contents: the full-window main window, the banner on the left
// and the right panel beside it.

#include "launcher/launcher_state.h"

#include <imgui_internal.h>

void draw_launcher_main(LauncherState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    // A minimised window reports no size; keep the last one then.
    if (io.DisplaySize.x > 0.0f && io.DisplaySize.y > 0.0f) {
        state.width = static_cast<int>(io.DisplaySize.x);
        state.height = static_cast<int>(io.DisplaySize.y);
    }

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(state.width), static_cast<float>(state.height)),
        ImGuiCond_Always);
    // No background: the frame is cleared in the window's background colour
    // (launcher.cpp), and under software rendering every full-window layer
    // costs as much as the rest of the frame.
    ImGui::Begin("LauncherMain", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground);
    // Without a background Dear ImGui leaves out the window's border too; it
    // is drawn here as Dear ImGui draws it, unclipped by the window padding.
    const ImGuiStyle& style = ImGui::GetStyle();
    if (style.WindowBorderSize > 0.0f) {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRectFullScreen();
        draw->AddRect(pos, ImVec2(pos.x + size.x, pos.y + size.y),
                      ImGui::GetColorU32(ImGuiCol_Border), style.WindowRounding, 0,
                      style.WindowBorderSize);
        draw->PopClipRect();
    }

    draw_left_banner(state);

    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetCursorPosX(state.bannerWidth + state.metrics.panelGap);
    state.rightPanelWidth =
        static_cast<float>(state.width) - state.bannerWidth - state.metrics.rightPanelInset;
    // The banner and this panel reach a little past the window's lower edge
    // (as tall as the window, from the padding down); the wheel scrolls only
    // the tab's own region when it has to.
    ImGui::BeginChild("RightPanel", ImVec2(state.rightPanelWidth, static_cast<float>(state.height)),
                      ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // With a controller attached, navigation stays in this panel, where all
    // the items are: at start-up the main window has the focus, and a click or
    // tap on the banner or a card moves it to a window with nothing to reach.
    // The tab's scrolled region shares the panel's navigation.
    const ImGuiWindow* nav_window = GImGui->NavWindow;
    const bool panel_focused =
        nav_window != nullptr && nav_window->RootWindowForNav == ImGui::GetCurrentWindow();
    if ((ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0 && !panel_focused &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        ImGui::SetWindowFocus();
    draw_right_panel(state);
    ImGui::EndChild();

    ImGui::End();
}
