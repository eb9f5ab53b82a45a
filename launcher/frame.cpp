// One frame's contents: the full-window main window, the banner on the left
// and the right panel beside it.

#include "launcher/launcher_state.h"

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
    ImGui::Begin("LauncherMain", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBringToFrontOnFocus);

    draw_left_banner(state);

    ImGui::SameLine(0.0f, -1.0f);
    ImGui::SetCursorPosX(state.bannerWidth + state.metrics.panelGap);
    state.rightPanelWidth =
        static_cast<float>(state.width) - state.bannerWidth - state.metrics.rightPanelInset;
    ImGui::BeginChild("RightPanel", ImVec2(state.rightPanelWidth, static_cast<float>(state.height)),
                      ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    // With a controller attached, navigation stays in this panel, where all
    // the items are: at start-up the main window has the focus, and a click or
    // tap on the banner or a card moves it to a window with nothing to reach.
    if ((ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0 &&
        !ImGui::IsWindowFocused(ImGuiFocusedFlags_None) &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        ImGui::SetWindowFocus();
    draw_right_panel(state);
    ImGui::EndChild();

    ImGui::End();
}
