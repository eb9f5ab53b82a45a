// The launcher's fixed look: dark blue with a green accent, and the layout
// sizes, all grown with the UI scale.

#include "launcher/launcher_state.h"

// Scale from the height alone, 1.0 at 1080, held between 0.8 and 2.5: 720 gives 0.67 and is raised
// to 0.8, 2160 gives 2.0.
float launcher_scale(int height) {
    float scale = static_cast<float>(height) / 1080.0f;
    if (scale < 0.8f) scale = 0.8f;
    if (scale > 2.5f) scale = 2.5f;
    return scale;
}

// The tighter direction decides, so the layout does not outgrow the other one: 2560x1080 gives
// 1.33 by width and 1.0 by height, hence 1.0. Below the 0.8 floor the sizes stop shrinking, and
// wrapping and scrolling have to make up for the missing room.
float launcher_fit_scale(int width, int height) {
    const float by_width = static_cast<float>(width) / 1920.0f;
    const float by_height = static_cast<float>(height) / 1080.0f;
    float scale = by_width < by_height ? by_width : by_height;
    if (scale < 0.8f) scale = 0.8f;
    if (scale > 2.5f) scale = 2.5f;
    return scale;
}

// Each size is set from its unscaled base rather than multiplied in place, so calling this again
// at a new scale does not compound the earlier one.
void apply_launcher_theme(ImGuiStyle& style, float scale) {
    // Only these sizes change; the rest keep Dear ImGui's unscaled defaults.
    style.WindowRounding = 0.0f;
    style.FramePadding = ImVec2(12.0f * scale, 8.0f * scale);
    style.FrameRounding = 6.0f * scale;
    style.ItemSpacing = ImVec2(12.0f * scale, 12.0f * scale);
    style.ItemInnerSpacing = ImVec2(10.0f * scale, 8.0f * scale);
    style.ScrollbarRounding = 4.0f * scale;
    style.GrabRounding = 5.0f * scale;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(0.94f, 0.96f, 0.98f, 1.0f);
    c[ImGuiCol_TextDisabled] = ImVec4(0.48f, 0.56f, 0.67f, 1.0f);
    c[ImGuiCol_WindowBg] = ImVec4(0.039f, 0.059f, 0.106f, 1.0f);
    c[ImGuiCol_ChildBg] = ImVec4(0.055f, 0.082f, 0.141f, 1.0f);
    c[ImGuiCol_Border] = ImVec4(0.125f, 0.188f, 0.298f, 1.0f);
    c[ImGuiCol_FrameBg] = ImVec4(0.078f, 0.118f, 0.196f, 1.0f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.11f, 0.165f, 0.275f, 1.0f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.145f, 0.216f, 0.353f, 1.0f);
    c[ImGuiCol_TitleBg] = ImVec4(0.039f, 0.059f, 0.106f, 1.0f);
    c[ImGuiCol_TitleBgActive] = ImVec4(0.039f, 0.059f, 0.106f, 1.0f);
    c[ImGuiCol_CheckMark] = ImVec4(0.0f, 0.902f, 0.463f, 1.0f);
    c[ImGuiCol_SliderGrab] = ImVec4(0.0f, 0.902f, 0.463f, 1.0f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(0.2f, 1.0f, 0.55f, 1.0f);
    c[ImGuiCol_Button] = ImVec4(0.086f, 0.133f, 0.22f, 1.0f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.125f, 0.196f, 0.322f, 1.0f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.165f, 0.255f, 0.412f, 1.0f);
    c[ImGuiCol_Header] = ImVec4(0.0f, 0.902f, 0.463f, 0.25f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.0f, 0.902f, 0.463f, 0.4f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.0f, 0.902f, 0.463f, 0.6f);
    // draw_focus_frame reads this colour for its wider frame, so both focus frames match.
    c[ImGuiCol_NavCursor] = ImVec4(0.0f, 0.902f, 0.463f, 1.0f);
}

ImVec4 launcher_warning_colour() { return ImVec4(1.0f, 0.6f, 0.2f, 1.0f); }

// Writes base sizes in pixels at scale 1, times s. Nothing is read back from m, so it can be
// refilled at every change of scale.
void compute_launcher_metrics(float s, LauncherMetrics* m) {
    m->windowedWidth = 1280.0f * s;
    m->windowedHeight = 720.0f * s;
    m->bannerMinWidth = 380.0f * s;
    m->bannerMaxWidth = 640.0f * s;
    m->bannerTextX = 28.0f * s;
    m->bannerOverlayHeight = 175.0f * s;
    m->bannerTitleRise = 145.0f * s;
    m->bannerSubtitleRise = 105.0f * s;
    m->bannerPlatformRise = 75.0f * s;
    m->bannerVersionRise = 45.0f * s;
    // Also the height of the tab buttons, besides the gap between banner and panel.
    m->panelGap = 36.0f * s;
    m->rightPanelInset = 54.0f * s;
    m->stripeAnchorInset = 110.0f * s;
    // draw_stripes also uses this as a horizontal offset, where it has to stay between
    // stripePairWidth and stripeOuterEdge for the second stripe to keep its shape.
    m->stripeHeight = 60.0f * s;
    m->itemSpacing = 12.0f * s;
    m->stripeWidth = 24.0f * s;
    m->stripePairWidth = 48.0f * s;
    m->stripeOuterEdge = 84.0f * s;
    m->blockGap = 14.0f * s;
    m->innerSpacingX = 10.0f * s;
    m->tabSpacing = 22.0f * s;
    m->tabUnderlineThickness = 3.0f * s;
    m->cardRounding = 8.0f * s;
    m->panelContentInset = 40.0f * s;
    m->bodyFontSize = 18.0f * s;
    m->frameRounding = 6.0f * s;
    m->badgeRounding = 4.0f * s;
    m->selectedCardBorder = 2.0f * s;
    m->cardSpacing = 16.0f * s;
    m->badgeWidth = 92.0f * s;
    // Four cards and three gaps need 4 * 210 + 3 * 16 = 888 at scale 1; with less room
    // draw_preset_cards drops to two in a row.
    m->cardWidth = 210.0f * s;
    m->cardHeight = 135.0f * s;
    // Also the least height of the image details card in the System tab.
    m->pathFieldReserve = 180.0f * s;
    m->browseButtonWidth = 130.0f * s;
    m->actionButtonHeight = 56.0f * s;
    m->playButtonWidth = 260.0f * s;
    m->playIconInset = 32.0f * s;
    m->playIconHalfSize = 9.0f * s;
    m->actionButtonGap = 20.0f * s;
    m->exitButtonWidth = 160.0f * s;
    m->exitIconThickness = 2.5f * s;
    m->pictureLabelColumn = 240.0f * s;
    m->pictureComboWidth = 300.0f * s;
    m->audioSliderWidth = 280.0f * s;
    m->controlsLabelColumn = 220.0f * s;
    m->controlsComboWidth = 320.0f * s;
    m->deadzoneLabelColumn = 360.0f * s;
    m->deadzoneSliderWidth = 200.0f * s;
    m->focusFrameThickness = 3.0f * s;
}

// Reads state.scale, which must be set before the call. A null path leaves the fonts of that
// weight as they were.
void load_launcher_fonts(LauncherState& state, const char* bold, const char* regular) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const float s = state.scale;
    if (bold) {
        state.fontTitle = atlas->AddFontFromFileTTF(bold, 40.0f * s);
        state.fontLarge = atlas->AddFontFromFileTTF(bold, 27.0f * s);
        state.fontHeading = atlas->AddFontFromFileTTF(bold, 21.0f * s);
    }
    if (regular) {
        state.fontBody = atlas->AddFontFromFileTTF(regular, 18.0f * s);
        state.fontSmall = atlas->AddFontFromFileTTF(regular, 15.0f * s);
    }
    // Gives the atlas Dear ImGui's built-in font when there is no body font; fontBody itself stays
    // null.
    if (state.fontBody == nullptr) atlas->AddFontDefault();
}

// Returns true only when the fonts were rebuilt. False can still mean a new layout: going from
// 1920x1080 to 2560x1080 updates the size and metrics, but the scale stays 1.0.
bool fit_launcher_to_window(LauncherState& state, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // The size handled last is remembered, so repeated calls at an unchanged size do no work.
    if (width == state.fittedWidth && height == state.fittedHeight) return false;
    state.fittedWidth = width;
    state.fittedHeight = height;
    state.width = width;
    state.height = height;
    // These flags were measured at the old size; draw_tab_contents sets each again when its tab is
    // next drawn.
    for (bool& scrolls : state.tabScrolls) scrolls = false;
    const float scale = launcher_fit_scale(width, height);
    // An exact comparison works because clamped sizes give the very same value: 1024x576 and
    // 1280x720 both end at 0.8, and the fonts are kept.
    const bool rescaled = scale != state.scale;
    state.scale = scale;
    apply_launcher_theme(ImGui::GetStyle(), scale);
    compute_launcher_metrics(scale, &state.metrics);
    if (!rescaled) return false;
    // Fonts are rasterised at one size: a new scale needs them made again,
    // as a stretched atlas would blur.
    ImGui::GetIO().Fonts->Clear();
    // Clear has destroyed the fonts these pointed to. They are reset before loading because a
    // missing path skips its assignments, and the fallback test looks at fontBody.
    state.fontTitle = state.fontLarge = state.fontHeading = state.fontBody = state.fontSmall =
        nullptr;
    load_launcher_fonts(state, state.boldFontFile, state.regularFontFile);
    // Text where no font is pushed takes the first font's new size.
    ImGui::GetStyle().FontSizeBase = 0.0f;
    return true;
}
