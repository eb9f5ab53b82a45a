// The left column: backdrop picture cropped to fill (or a gradient), a dark
// fade over its lower part and four title lines.

#include "launcher/widgets.h"

float banner_width(const LauncherMetrics& m, int width) {
    float w = 0.32f * static_cast<float>(width);
    if (w < m.bannerMinWidth) w = m.bannerMinWidth;
    if (w > m.bannerMaxWidth) w = m.bannerMaxWidth;
    return w;
}

void banner_crop(float panel_width, float panel_height, int picture_width, int picture_height,
                 ImVec2* uv0, ImVec2* uv1) {
    float panel_ratio = panel_width / panel_height;
    float picture_ratio = static_cast<float>(picture_width) / static_cast<float>(picture_height);
    *uv0 = ImVec2(0.0f, 0.0f);
    *uv1 = ImVec2(1.0f, 1.0f);
    if (picture_ratio > panel_ratio) {
        float t = (1.0f - panel_ratio / picture_ratio) * 0.5f;
        uv0->x = t;
        uv1->x = 1.0f - t;
    } else {
        float t = (1.0f - picture_ratio / panel_ratio) * 0.5f;
        uv0->y = t;
        uv1->y = 1.0f - t;
    }
}

void draw_left_banner(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float h = static_cast<float>(state.height);
    state.bannerWidth = banner_width(m, state.width);
    const float w = state.bannerWidth;

    ImGui::BeginChild("LeftBanner", ImVec2(w, h), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar);
    ImDrawList* draw = ImGui::GetWindowDrawList();

    if (state.backdropTexture != 0 && state.backdropWidth > 0 && state.backdropHeight > 0) {
        ImVec2 uv0, uv1;
        banner_crop(w, h, state.backdropWidth, state.backdropHeight, &uv0, &uv1);
        ImGui::Image(zeltor_texture_id(state.backdropTexture), ImVec2(w, h), uv0, uv1);
    } else {
        draw->AddRectFilledMultiColor(ImVec2(0.0f, 0.0f), ImVec2(w, h), 0xff26140a, 0xff32200c,
                                      0xff160c06, 0xff0e0804);
    }

    draw->AddRectFilledMultiColor(ImVec2(0.0f, h - m.bannerOverlayHeight), ImVec2(w, h), 0x001b0f0a,
                                  0x001b0f0a, 0xfc1b0f0a, 0xfc1b0f0a);

    {
        FontScope font(state.fontLarge);
        draw->AddText(ImVec2(m.bannerTextX, h - m.bannerTitleRise), 0xffffffff, "ZELTOR");
    }
    {
        FontScope font(state.fontHeading);
        draw->AddText(ImVec2(m.bannerTextX, h - m.bannerSubtitleRise), 0xff76e600, "Vornhal");
        draw->AddText(ImVec2(m.bannerTextX, h - m.bannerPlatformRise), 0xffebd7c8,
                      "PlayStation 2 - SLES-80417 (PAL) [Espanol]");
    }
    {
        FontScope font(state.fontSmall);
        draw->AddText(ImVec2(m.bannerTextX, h - m.bannerVersionRise), 0xe6af9682,
                      "PC Native Recompilation v1.0.0 | 60 FPS Widescreen | 4K HD GS");
    }

    ImGui::EndChild();
}
