// The left column: backdrop picture cropped to fill (or a gradient), a dark
// fade over its lower part and four title lines.

#include <SDL.h>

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

SDL_Surface* banner_picture_rgba(SDL_Surface* picture) {
    if (picture == nullptr || picture->w <= 0 || picture->h <= 0) return nullptr;
    // SDL loads a BMP in the file's own layout: palettes of 1, 4 or 8 bits,
    // 16-bit 5-5-5, 24-bit rows padded to 4 bytes. One layout for all.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) return nullptr;
    if (rgba->pixels == nullptr || rgba->pitch < rgba->w * 4) {
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    return rgba;
}

bool rgba_picture_opaque(const SDL_Surface* rgba) {
    for (int y = 0; y < rgba->h; ++y) {
        const Uint8* row =
            static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 0xff) return false;
    }
    return true;
}

void draw_left_banner(LauncherState& state) {
    const LauncherMetrics& m = state.metrics;
    const float h = static_cast<float>(state.height);
    state.bannerWidth = banner_width(m, state.width);
    const float w = state.bannerWidth;

    const bool picture =
        state.backdropTexture != 0 && state.backdropWidth > 0 && state.backdropHeight > 0;
    // The child's background would only be painted over: the gradient and
    // an opaque picture hide it. The gradient leaves a strip of it visible
    // on the right (it starts at 0, the child at the window padding), drawn
    // alone.
    const bool hidden_background = !picture || state.backdropOpaque;
    ImGui::BeginChild(
        "LeftBanner", ImVec2(w, h), ImGuiChildFlags_None,
        ImGuiWindowFlags_NoScrollbar | (hidden_background ? ImGuiWindowFlags_NoBackground : 0));
    ImDrawList* draw = ImGui::GetWindowDrawList();

    if (picture) {
        ImVec2 uv0, uv1;
        banner_crop(w, h, state.backdropWidth, state.backdropHeight, &uv0, &uv1);
        ImGui::Image(zeltor_texture_ref(state.backdropTexture), ImVec2(w, h), uv0, uv1);
    } else {
        draw->AddRectFilledMultiColor(ImVec2(0.0f, 0.0f), ImVec2(w, h), 0xff26140a, 0xff32200c,
                                      0xff160c06, 0xff0e0804);
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        // Ends at the window's edge, which the child reaches past: no vertex
        // outside the window (see the border in frame.cpp).
        const float edge = ImGui::GetIO().DisplaySize.y;
        const float bottom = pos.y + size.y < edge ? pos.y + size.y : edge;
        if (pos.x + size.x > w)
            draw->AddRectFilled(ImVec2(w, pos.y), ImVec2(pos.x + size.x, bottom),
                                ImGui::GetColorU32(ImGuiCol_ChildBg));
    }

    // The four title lines, each rising from the foot by its own amount; a
    // line longer than the banner is wide wraps, and the lines above it rise
    // by the height it gained.
    struct TitleLine {
        ImFont* font;
        float rise;
        ImU32 colour;
        const char* text;
    };
    const TitleLine lines[4] = {
        {state.fontSmall, m.bannerVersionRise, 0xe6af9682,
         "PC Native Recompilation v1.0.0 | 60 FPS Widescreen | 4K HD GS"},
        {state.fontHeading, m.bannerPlatformRise, 0xffebd7c8,
         "PlayStation 2 - SLES-80417 (PAL) [Espanol]"},
        {state.fontHeading, m.bannerSubtitleRise, 0xff76e600, "Vornhal"},
        {state.fontLarge, m.bannerTitleRise, 0xffffffff, "ZELTOR"},
    };
    const float room = w - m.bannerTextX;
    float tops[4];
    float raised = 0.0f;
    for (int i = 0; i < 4; ++i) {
        FontScope font(lines[i].font);
        const float gained =
            ImGui::CalcTextSize(lines[i].text, nullptr, false, room).y - ImGui::GetFontSize();
        raised += gained > 0.0f ? gained : 0.0f;
        tops[i] = h - lines[i].rise - raised;
    }

    draw->AddRectFilledMultiColor(ImVec2(0.0f, h - m.bannerOverlayHeight - raised), ImVec2(w, h),
                                  0x001b0f0a, 0x001b0f0a, 0xfc1b0f0a, 0xfc1b0f0a);
    for (int i = 3; i >= 0; --i) {
        FontScope font(lines[i].font);
        const ImVec2 at(m.bannerTextX, tops[i]);
        const ImVec2 size = ImGui::CalcTextSize(lines[i].text, nullptr, false, room);
        if (size.x <= room && size.y <= ImGui::GetFontSize())
            draw->AddText(at, lines[i].colour, lines[i].text);
        else
            draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, lines[i].colour,
                          lines[i].text, nullptr, room);
        note_rect(state, lines[i].text, at, ImVec2(at.x + size.x, at.y + size.y));
    }

    ImGui::EndChild();
}
