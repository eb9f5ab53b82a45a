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
    // is drawn here, unclipped by the window padding, on the pixels Dear
    // ImGui's outline would fill (the theme's windows are square). Not as that
    // outline: its smoothing fringe lies outside the window, and a vertex
    // outside sends the frame through llvmpipe's clipping, whose code Mesa
    // builds again for each window and never frees (a page a showing).
    const ImGuiStyle& style = ImGui::GetStyle();
    if (style.WindowBorderSize > 0.0f) {
        const ImVec2 a = ImGui::GetWindowPos();
        const ImVec2 b(a.x + ImGui::GetWindowSize().x, a.y + ImGui::GetWindowSize().y);
        const float t = style.WindowBorderSize;
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Border);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRectFullScreen();
        draw->AddRectFilled(a, ImVec2(b.x, a.y + t), colour);
        draw->AddRectFilled(ImVec2(a.x, b.y - t), b, colour);
        draw->AddRectFilled(ImVec2(a.x, a.y + t), ImVec2(a.x + t, b.y - t), colour);
        draw->AddRectFilled(ImVec2(b.x - t, a.y + t), ImVec2(b.x, b.y - t), colour);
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
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    // Its background is drawn here as Dear ImGui draws it, but ends at the
    // window's edge: no vertex outside the window (see the border above).
    {
        const ImGuiWindow* panel = ImGui::GetCurrentWindow();
        const float bottom = panel->Pos.y + panel->Size.y;
        const ImVec2 end(panel->Pos.x + panel->Size.x,
                         bottom < io.DisplaySize.y ? bottom : io.DisplaySize.y);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRect(panel->ParentWindow->ClipRect.Min, panel->ParentWindow->ClipRect.Max);
        draw->AddRectFilled(panel->Pos, end, ImGui::GetColorU32(ImGuiCol_ChildBg));
        draw->PopClipRect();
    }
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
