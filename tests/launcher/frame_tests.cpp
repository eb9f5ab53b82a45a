// The launcher's panels, one frame at a time, in a Dear ImGui context without
// a window, driven by synthetic mouse input.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "common/text.h"
#include "disc/disc.h"
#include "launcher/browser.h"
#include "launcher/launcher_state.h"
#include "launcher/picker.h"
#include "settings/settings.h"
#include "tests/launcher/frame_harness.h"
#include "tests/support/iso_writer.h"

namespace {

// The default alpha of 1 gives an opaque colour. Dear ImGui's own conversion is used so the result
// equals the packed value stored in a vertex bit for bit, since count_vertices looks for one exact
// colour.
ImU32 packed(float r, float g, float b, float a = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
}

// Colours the panels use to mark what is selected.
ImU32 selected_text() {
    // Packs to 0xff80f200: 0.95 x 255 + 0.5 is cut to 242 (0xf2) and 0.5 x 255 + 0.5 to 128
    // (0x80). It differs from kUnderline, so a selected name and its line can be counted apart.
    return packed(0.0f, 0.95f, 0.5f);
}
// Packed with red in the lowest byte and alpha in the highest: red 0x00, green 0xe6, blue 0x76,
// opaque. The theme's check mark and the controller's focus frame are tested against this same
// value.
constexpr ImU32 kUnderline = 0xff76e600;

// Where the line under a tab lies: 2 pixels below it, 3 thick, with the
// anti-aliased fringe of the line.
ItemRect underline_band(const ItemRect& tab) {
    // The band starts at the tab's lower edge, so nothing drawn inside the tab higher up is
    // counted, and it reaches 2 pixels past each side for vertices of the line's ends.
    return ItemRect{ImVec2(tab.min.x - 2.0f, tab.max.y),
                    ImVec2(tab.max.x + 2.0f, tab.max.y + 6.0f)};
}

// Finds the settings.toml key of a field by comparing pointers to members with the rows of
// kSettingKeys, so the test tables can name a field once and use it both to read the setting and
// to look up its saved value. A field without a row gives "".
const char* settings_key_of(int32_t LauncherSettings::*field) {
    for (const SettingKey& k : kSettingKeys)
        if (k.field == field) return k.key;
    return "";
}

// ---- Scale, metrics, theme ------------------------------------------------------

struct ScaleCase {
    int height;
    float scale;
};

// The scale is height / 1080 held between 0.8 and 2.5. 864 and 2700 sit exactly on the two bounds;
// 720 would give 0.667 and is raised to 0.8, and 4320 would give 4 and is lowered to 2.5.
TEST(LauncherScale, IsHeightOver1080WithinBounds) {
    const ScaleCase cases[] = {
        {600, 0.8f},  {720, 0.8f},  {864, 0.8f}, {1080, 1.0f}, {1440, 1440.0f / 1080.0f},
        {2160, 2.0f}, {2700, 2.5f}, {4320, 2.5f}};
    for (const ScaleCase& c : cases) EXPECT_FLOAT_EQ(launcher_scale(c.height), c.scale) << c.height;
}

struct MetricCase {
    // The row for scale 1.0 shows the factors themselves: 210, 135, 1280, 720, 36, 54 and 2.5. The
    // other rows are these times the scale.
    float scale;
    float cardWidth, cardHeight, windowedWidth, windowedHeight, panelGap, rightPanelInset,
        exitIconThickness;
};

// The rows at 0.8 and 2.5 hold fractions such as 28.8, 43.2 and 337.5, so a metric rounded to
// whole pixels would fail here.
TEST(LauncherMetrics, AreScaleTimesTheirFactorUnrounded) {
    const MetricCase cases[] = {
        {0.8f, 168.0f, 108.0f, 1024.0f, 576.0f, 28.8f, 43.2f, 2.0f},
        {1.0f, 210.0f, 135.0f, 1280.0f, 720.0f, 36.0f, 54.0f, 2.5f},
        {2.5f, 525.0f, 337.5f, 3200.0f, 1800.0f, 90.0f, 135.0f, 6.25f},
    };
    for (const MetricCase& c : cases) {
        LauncherMetrics m{};
        compute_launcher_metrics(c.scale, &m);
        EXPECT_FLOAT_EQ(m.cardWidth, c.cardWidth) << c.scale;
        EXPECT_FLOAT_EQ(m.cardHeight, c.cardHeight) << c.scale;
        EXPECT_FLOAT_EQ(m.windowedWidth, c.windowedWidth) << c.scale;
        EXPECT_FLOAT_EQ(m.windowedHeight, c.windowedHeight) << c.scale;
        EXPECT_FLOAT_EQ(m.panelGap, c.panelGap) << c.scale;
        EXPECT_FLOAT_EQ(m.rightPanelInset, c.rightPanelInset) << c.scale;
        EXPECT_FLOAT_EQ(m.exitIconThickness, c.exitIconThickness) << c.scale;
        // These four are checked against their factor directly instead of through the table, at
        // each of the three scales.
        EXPECT_FLOAT_EQ(m.bannerMinWidth, 380.0f * c.scale);
        EXPECT_FLOAT_EQ(m.bannerMaxWidth, 640.0f * c.scale);
        EXPECT_FLOAT_EQ(m.deadzoneSliderWidth, 200.0f * c.scale);
        EXPECT_FLOAT_EQ(m.pathFieldReserve, 180.0f * c.scale);
    }
}

TEST(LauncherTheme, WritesScaledSizesAndKeepsOtherDefaults) {
    // A new context becomes the current one only when no other is current, so this test relies on
    // the earlier ones having ended theirs; otherwise GetStyle() would give the style of a
    // leftover context.
    ImGuiContext* context = ImGui::CreateContext(nullptr);
    // Has to be a copy: GetStyle() returns a reference to the context's one style, which the next
    // line overwrites, and the comparisons below need the values from before.
    const ImGuiStyle defaults = ImGui::GetStyle();
    apply_launcher_theme(ImGui::GetStyle(), 0.8f);
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.FramePadding.x, 9.6f);
    EXPECT_FLOAT_EQ(s.FramePadding.y, 6.4f);
    EXPECT_FLOAT_EQ(s.ItemSpacing.x, 9.6f);
    EXPECT_FLOAT_EQ(s.ItemInnerSpacing.y, 6.4f);
    EXPECT_FLOAT_EQ(s.GrabRounding, 4.0f);
    EXPECT_FLOAT_EQ(s.WindowRounding, 0.0f);
    EXPECT_FLOAT_EQ(s.WindowPadding.x, 8.0f);
    EXPECT_FLOAT_EQ(s.ChildBorderSize, defaults.ChildBorderSize);
    // Only red, green and blue are passed on; packed() supplies alpha 1, so the check mark's own
    // alpha is not part of this comparison.
    EXPECT_EQ(packed(s.Colors[ImGuiCol_CheckMark].x, s.Colors[ImGuiCol_CheckMark].y,
                     s.Colors[ImGuiCol_CheckMark].z),
              kUnderline);
    // Slots the launcher does not set keep the dark set.
    const ImGuiCol untouched[] = {ImGuiCol_PopupBg, ImGuiCol_Tab, ImGuiCol_ScrollbarBg,
                                  ImGuiCol_Separator};
    // Red and alpha stand for the whole slot here; green and blue are not compared.
    for (ImGuiCol c : untouched) {
        EXPECT_EQ(s.Colors[c].x, defaults.Colors[c].x) << c;
        EXPECT_EQ(s.Colors[c].w, defaults.Colors[c].w) << c;
    }
    // Ending the current context leaves none current, which the next test to create one depends
    // on.
    ImGui::DestroyContext(context);
}

// ---- Banner -------------------------------------------------------------------

TEST(LauncherBanner, WidthIsAThirdOfTheWindowWithinBounds) {
    LauncherMetrics m{};
    compute_launcher_metrics(1.0f, &m);
    const struct {
        int width;
        float banner;
    } cases[] = {{1920, 614.4f}, {1280, 409.6f}, {1000, 380.0f}, {2560, 640.0f}};
    // The share is 0.32 of the width, not an exact third: 1920 gives 614.4 and 1280 gives 409.6.
    // At scale 1 the bounds are 380 and 640, so 1000 (320) is raised and 2560 (819.2) is lowered.
    for (const auto& c : cases) EXPECT_NEAR(banner_width(m, c.width), c.banner, 1e-3) << c.width;
}

TEST(LauncherBanner, CropFillsTheColumnWithoutDistortion) {
    const struct {
        float panel_w, panel_h;
        int pic_w, pic_h;
        float u0, v0, u1, v1;
    } cases[] = {
        // Portrait picture in a narrower column: cut left and right.
        {614.4f, 1080.0f, 1000, 1500, 0.0732f, 0.0f, 0.9268f, 1.0f},
        // Same ratio: the whole picture.
        {500.0f, 1000.0f, 250, 500, 0.0f, 0.0f, 1.0f, 1.0f},
        // A tall picture: cut top and bottom.
        {600.0f, 600.0f, 100, 400, 0.0f, 0.375f, 1.0f, 0.625f},
        // A wide picture: cut left and right.
        {600.0f, 600.0f, 400, 100, 0.375f, 0.0f, 0.625f, 1.0f},
    };
    for (const auto& c : cases) {
        ImVec2 uv0, uv1;
        banner_crop(c.panel_w, c.panel_h, c.pic_w, c.pic_h, &uv0, &uv1);
        EXPECT_NEAR(uv0.x, c.u0, 1e-3);
        EXPECT_NEAR(uv0.y, c.v0, 1e-3);
        EXPECT_NEAR(uv1.x, c.u1, 1e-3);
        EXPECT_NEAR(uv1.y, c.v1, 1e-3);
    }
}

// Adds nothing to the harness; googletest names a suite after its fixture class, and this one
// gives the mouse-driven tests their name.
class LauncherFrame : public LauncherFrameTest {};

TEST_F(LauncherFrame, BannerWidthAndRightPanelFollowTheWindow) {
    open(1920, 1080);
    frame();
    EXPECT_NEAR(state.bannerWidth, 614.4f, 1e-3);
    // The right panel gets what is left of the window after the banner and the inset of 54 x
    // scale; the banner's width is therefore checked first.
    EXPECT_NEAR(state.rightPanelWidth, 1920.0f - 614.4f - 54.0f, 1e-3);
    // At 720 pixels the scale is 0.8: 0.32 x 1280 = 409.6 lies within 304 and 512.
    open(1280, 720);
    frame();
    EXPECT_NEAR(state.bannerWidth, 409.6f, 1e-3);
    EXPECT_NEAR(state.rightPanelWidth, 1280.0f - 409.6f - 43.2f, 1e-3);
    // Narrower than 1536 pixels the scale stays at 0.8, and below 950 a
    // third is less than the least width, 380 x 0.8.
    open(800, 600);
    frame();
    EXPECT_NEAR(state.bannerWidth, 304.0f, 1e-3);
    // A tall window is scaled by its width: 2000 / 1920, not 2700 / 1080.
    open(2000, 2700);
    frame();
    EXPECT_NEAR(state.scale, 2000.0f / 1920.0f, 1e-5);
    // 0.32 x 2000 = 640 lies within this scale's bounds, 380 x 1.0417 = 395.8 and 640 x 1.0417 =
    // 666.7. With the scale taken from the height the least width would be 950 and the banner
    // wider.
    EXPECT_NEAR(state.bannerWidth, 640.0f, 1e-3);
}

TEST_F(LauncherFrame, BannerGradientWithoutPicture) {
    open(1920, 1080);
    frame();
    // The corners are looked up in rectangles of no size, which match only vertices at exactly
    // that point, so the width must be the very float the panel was laid out with.
    const float w = state.bannerWidth;
    // Gradient corners, then the fade's lower corners.
    EXPECT_GT(count_vertices(0xff26140a, ImVec2(0, 0), ImVec2(0, 0)), 0);
    EXPECT_GT(count_vertices(0xff32200c, ImVec2(w, 0), ImVec2(w, 0)), 0);
    EXPECT_GT(count_vertices(0xff160c06, ImVec2(w, 1080), ImVec2(w, 1080)), 0);
    EXPECT_GT(count_vertices(0xfc1b0f0a, ImVec2(0, 1080), ImVec2(0, 1080)), 0);
    // The fade keeps one colour and changes only its alpha, from 0 at 175 pixels above the lower
    // edge to 0xfc at the edge itself. That height holds for scale 1, which a 1920 x 1080 display
    // gives.
    EXPECT_GT(count_vertices(0x001b0f0a, ImVec2(0, 1080 - 175), ImVec2(0, 1080 - 175)), 0);
}

// ---- Quality presets ------------------------------------------------------------

TEST(LauncherPresets, DerivationTable) {
    // The rows fix an order of rules. Render scale 2 gives card 1 whatever the aspect ratio ({2,
    // 1} and {2, 2}); after that aspect ratio 1 gives card 2, even at scale 5; after that scale 4
    // or more with aspect ratio 0 gives card 0. What remains is card 3, such as {4, 2} or {3, 0}.
    const struct {
        int render_scale, aspect_ratio, card;
    } cases[] = {{8, 0, 0}, {6, 0, 0}, {4, 0, 0}, {4, 2, 3}, {2, 1, 1}, {2, 0, 1}, {3, 0, 3},
                 {3, 1, 2}, {1, 1, 2}, {1, 0, 3}, {7, 0, 0}, {5, 1, 2}, {0, 0, 3}, {2, 2, 1}};
    for (const auto& c : cases) {
        LauncherSettings s = default_settings();
        s.render_scale = c.render_scale;
        s.aspect_ratio = c.aspect_ratio;
        EXPECT_EQ(derive_preset_from_settings(s), c.card)
            << c.render_scale << " " << c.aspect_ratio;
    }
    // Each preset card's own values derive that card back.
    for (int card = 0; card < 3; ++card) {
        // Card 3 is left out of the loop because it writes no settings: starting from the
        // defaults, there would be nothing of its own to derive back.
        LauncherSettings s = default_settings();
        apply_preset(card, &s);
        EXPECT_EQ(derive_preset_from_settings(s), card);
    }
}

TEST_F(LauncherFrame, PresetClickWritesItsFieldsAndSavesAtOnce) {
    struct Case {
        int card;
        int render_scale, aspect_ratio, texture_filtering, fps_patch_60;
    };
    // Start values chosen so that every card changes something it owns; card 1
    // leaves texture_filtering alone, card 3 writes nothing.
    const Case cases[] = {{0, 6, 0, 1, 1}, {1, 2, 0, 2, 1}, {2, 1, 1, 0, 0}, {3, 3, 2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // A file left by the previous case would satisfy the checks below without this case having
        // saved anything.
        host_remove_file("settings.toml");
        state = LauncherState{};
        state.settings = default_settings();
        state.settings.render_scale = 3;
        state.settings.aspect_ratio = 2;
        state.settings.texture_filtering = 2;
        state.settings.fps_patch_60 = 0;
        open(1920, 1080);
        // Render scale 3 with aspect ratio 2 derives card 3, so each case starts with that card
        // selected. Clicking card 3 itself then changes no value, yet must still write the file.
        ASSERT_EQ(state.currentPreset, 3);
        frame();
        const std::string card = "Card" + std::to_string(c.card);
        move_to(card);
        // The pointer now rests on the card for a frame: hovering alone must neither apply nor
        // save.
        EXPECT_FALSE(host_path_exists("settings.toml"));
        press();  // applied when the button goes down
        EXPECT_EQ(state.currentPreset, c.card);
        EXPECT_EQ(state.settings.render_scale, c.render_scale);
        EXPECT_EQ(state.settings.aspect_ratio, c.aspect_ratio);
        EXPECT_EQ(state.settings.texture_filtering, c.texture_filtering);
        EXPECT_EQ(state.settings.fps_patch_60, c.fps_patch_60);
        ASSERT_TRUE(host_path_exists("settings.toml"));
        EXPECT_EQ(saved_setting("render_scale"), c.render_scale);
        EXPECT_EQ(saved_setting("aspect_ratio"), c.aspect_ratio);
        EXPECT_EQ(saved_setting("texture_filtering"), c.texture_filtering);
        EXPECT_EQ(saved_setting("fps_patch_60"), c.fps_patch_60);
        release();
        close();
    }
}

// The cards are drawn from 0 to 3, and each picks its colour from currentPreset at the moment it
// is drawn. A press takes effect once the clicked card has been drawn, so that card and the
// earlier ones still show the old selection while the later ones see the new one. For that single
// frame no card may be highlighted at all, as in 3 -> 1.
TEST_F(LauncherFrame, PresetHighlightWithinTheFrameOfTheClick) {
    // Which cards show the selected name colour in the frame of the click and
    // in the frame after it.
    struct Case {
        int before, clicked;
        bool same_frame[4];
    };
    const Case cases[] = {
        {0, 1, {true, false, false, false}},   // earlier card keeps it for this frame
        {3, 1, {false, false, false, false}},  // later cards already compare with 1
        {2, 0, {false, false, false, false}},  // the clicked card was drawn before the click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.clicked));
        state = LauncherState{};
        state.settings = default_settings();
        open(1920, 1080);
        // Set after open(), so that the start-up state cannot replace it with a card derived from
        // the settings.
        state.currentPreset = c.before;
        frame();
        move_to("Card" + std::to_string(c.clicked));
        press();
        for (int i = 0; i < 4; ++i) {
            const ItemRect r = item("Card" + std::to_string(i));
            EXPECT_EQ(count_vertices(selected_text(), r) > 0, c.same_frame[i]) << "card " << i;
        }
        release();
        // The release has drawn one more frame, in which all four cards see the new selection:
        // exactly the clicked one is highlighted.
        for (int i = 0; i < 4; ++i) {
            const ItemRect r = item("Card" + std::to_string(i));
            EXPECT_EQ(count_vertices(selected_text(), r) > 0, i == c.clicked)
                << "next frame, card " << i;
        }
        close();
    }
}

// The selected card is a record of the last card pressed, not a view of the settings. Card 1 sets
// render scale 2; entry 6 of the list then sets 8, for which the derivation would answer card 0,
// but the Picture tab leaves the selection at 1.
TEST_F(LauncherFrame, PresetStaysWhenPictureTabChangesScale) {
    state.settings = default_settings();
    open(1920, 1080);
    frame();
    move_to("Card1");
    press();
    release();
    click("Picture");
    choose("##res_scale", 6);
    EXPECT_EQ(state.settings.render_scale, 8);
    EXPECT_EQ(state.currentPreset, 1);
    EXPECT_EQ(derive_preset_from_settings(state.settings), 0);
}

// ---- Tabs ---------------------------------------------------------------------------

TEST_F(LauncherFrame, TabSwitchColourAndUnderlineInTheFrameOfThePress) {
    struct Case {
        int from;
        const char* press;
        const char* highlighted_in_frame;  // null: none
        const char* contents;              // heading of the contents drawn in that frame
        int to;
    };
    // Tabs are drawn from left to right and choose their colour before their own press is handled.
    // From Play to Audio, Play is drawn while tab 0 is still selected and keeps its mark; from
    // Audio back to Picture, neither shows it, since Audio already compares with 1. The contents
    // come after the tab row, so they belong to the new tab in the same frame.
    const Case cases[] = {
        {0, "Audio", "Play", "Configuración de Sonido SPU2 y Mezcla", 3},
        {3, "Picture", nullptr, "Ajustes de Pantalla y Renderizado Gráfico", 1},
        {1, "System / Recomp", "Picture", "Detalles del Núcleo de Recompilación Estática PS2", 4},
        {4, "Play", nullptr, "Imagen de disco ISO (PlayStation 2):", 0},
        {2, "Controls", "Controls", "Mapeo de Mandos y Dispositivos de Entrada",
         2},  // already selected
    };
    const char* const tabs[] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};
    state.settings = default_settings();
    open(1920, 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        // Each case starts from its own tab, set directly, in the one context opened above; the
        // frame that follows lets the tab be drawn as selected before the mouse comes in.
        state.currentTab = c.from;
        frame();
        move_to(c.press);
        press();
        release();  // a button reports its press on release
        EXPECT_EQ(state.currentTab, c.to);
        EXPECT_NE(texts().find(c.contents), std::string::npos);
        for (const char* tab : tabs) {
            const ItemRect r = item(tab);
            const bool expected =
                c.highlighted_in_frame != nullptr && std::string(tab) == c.highlighted_in_frame;
            EXPECT_EQ(count_vertices(selected_text(), r) > 0, expected) << tab;
            const ItemRect line = underline_band(r);
            EXPECT_EQ(count_vertices(kUnderline, line) > 0, expected) << tab;
        }
        // One more frame without input: now the whole row compares with the new tab, so the name
        // colour and the line are on that tab alone.
        frame();
        for (const char* tab : tabs) {
            const ItemRect r = item(tab);
            const bool expected = std::string(tab) == tabs[c.to];
            EXPECT_EQ(count_vertices(selected_text(), r) > 0, expected) << "next frame " << tab;
            const ItemRect line = underline_band(r);
            EXPECT_EQ(count_vertices(kUnderline, line) > 0, expected) << "next frame " << tab;
        }
    }
}

// The third argument of open() leaves out the font files. All five tabs are drawn, because each
// brings its own texts and sizes and must cope with the built-in font.
TEST_F(LauncherFrame, WithoutFontFilesEverythingIsDrawnInTheBuiltInFont) {
    state.settings = default_settings();
    open(1920, 1080, false);
    const char* const tabs[] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};
    for (int tab = 0; tab < 5; ++tab) {
        state.currentTab = tab;
        frame();
        EXPECT_NE(texts().find("Zeltor: Vornhal"), std::string::npos);
        // The tab buttons keep their height of 36 x scale.
        const ItemRect r = item(tabs[tab]);
        EXPECT_FLOAT_EQ(r.max.y - r.min.y, 36.0f);
    }
}

// Codepoints the frames asked a font for that it does not hold (Dear ImGui
// draws its fallback glyph for them), at the sizes the launcher uses.
std::string glyphs_missing(const LauncherState& state) {
    // The result is empty when nothing is missing; otherwise it holds one entry for each codepoint
    // and font, such as " U+00E1 at 18 px", so that a failed comparison with "" names the glyphs.
    std::string missing;
    for (ImFont* font : {state.fontTitle, state.fontLarge, state.fontHeading, state.fontBody, state.fontSmall}) {
        // A font slot may be empty when no font file was loaded for it.
        if (font == nullptr) continue;
        // Glyphs are loaded on demand for each size, and the lookup table of a size knows only the
        // codepoints that were asked for. The frames must therefore have been drawn before this
        // function is called, in the same context.
        const ImFontBaked* baked = font->GetFontBaked(font->LegacySize);
        // Dear ImGui's mark for a codepoint looked up and not found.
        const ImU16 kNotFound = 0xFFFE;
        // The index into the lookup table is the codepoint itself. IM_UNICODE_CODEPOINT_INVALID is
        // passed over because Dear ImGui asks for it on its own account when it picks a fallback
        // glyph, so its absence says nothing about the launcher's texts.
        for (int c = 0; c < baked->IndexLookup.Size; ++c)
            if (baked->IndexLookup[c] == kNotFound && c != IM_UNICODE_CODEPOINT_INVALID) {
                char line[48];
                snprintf(line, sizeof line, " U+%04X at %.0f px", c, static_cast<double>(font->LegacySize));
                missing += line;
            }
    }
    return missing;
}

// The shipped fonts are Lato's Latin part only: every text the launcher
// writes itself must be in it, on every tab, with the game's disc and
// without, and in its image browser (listing its own folder).
TEST_F(LauncherFrame, EveryTextIsInTheShippedFonts) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    for (const bool with_disc : {false, true}) {
        state = LauncherState{};
        state.settings = default_settings();
        if (with_disc) {
            copy_text(state.imagePath, sizeof state.imagePath, "game.iso");
            ASSERT_TRUE(validate_disc_image(state.imagePath, &state.disc));
        }
        open(1920, 1080);
        // Without this the frames would run in the built-in font and the search for missing glyphs
        // would say nothing about the shipped ones.
        ASSERT_TRUE(fonts_from_files) << "the set-up makes the fonts (scripts/setup.sh)";
        for (int tab = 0; tab < 5; ++tab) {
            state.currentTab = tab;
            frame();
        }
        // In the disc's folder, this test's own: no name of the machine's.
        if (with_disc) {
            state.currentTab = 0;
            open_browser(state, BrowserStart::Usual);
            // The worker lists the folder, so the names arrive some frames after the browser
            // opens; the frame after this one draws the finished list and asks the fonts for its
            // texts.
            ASSERT_TRUE(browser_listed());
            frame();
        }
        // Taken once for the pass, after all its frames and before close(): the lookups of the
        // five tabs and the browser have gathered in the same fonts by then.
        EXPECT_EQ(glyphs_missing(state), "") << (with_disc ? "with the disc" : "without a disc");
        close();
    }
}

TEST_F(LauncherFrame, StatusLineFollowsTheDisc) {
    state.settings = default_settings();
    open(1920, 1080);
    frame();
    EXPECT_NE(texts().find("Selecciona la imagen ISO del juego para continuar."),
              std::string::npos);
    EXPECT_NE(
        texts().find(
            "[!] Aviso: Selecciona una imagen de PS2 valida (.iso, .bin, .cso) o pulsa Examinar."),
        std::string::npos);
    ASSERT_TRUE(make_game_iso("game.iso"));
    copy_text(state.imagePath, sizeof state.imagePath, "game.iso");
    ASSERT_TRUE(validate_disc_image(state.imagePath, &state.disc));
    // Replaces the size of the small test image, after validation so that it is not overwritten
    // again. 4831838208 / 1024^3 is exactly 4.5, so the text shows that a GB is counted as 1024^3
    // bytes.
    state.disc.image_size = 4831838208ull;
    frame();
    EXPECT_NE(texts().find("Juego listo para ejecutar. Pulsa Jugar o la tecla Intro (Enter)."),
              std::string::npos);
    EXPECT_NE(texts().find("[OK] Disco verificado: Zeltor: Vornhal (SLES-80417) | 4.50 GB | PAL"),
              std::string::npos);
    // An empty video mode falls back to PAL, so the line keeps its last column.
    state.disc.video_mode[0] = '\0';
    frame();
    EXPECT_NE(texts().find("| 4.50 GB | PAL"), std::string::npos);
}

// ---- Settings tabs ---------------------------------------------------------------

TEST_F(LauncherFrame, ListValuesOutsideTheirTableShowTheFallbackAndStayUntilChosen) {
    struct Case {
        int tab;
        const char* combo;
        int32_t LauncherSettings::*field;
        int stored;
        const char* shown;  // "" for an empty field
        int choose;
        int written;
    };
    // The index chosen is not always the value written: entry 5 of the render scales stands for 6
    // and entry 6 for 8, and entry 3 of the refresh rates for 144. A stored value without an entry
    // has a fallback that differs by list: render scale 7 shows the 6x entry, refresh rate 75 the
    // automatic one, screen mode 5 nothing.
    const Case cases[] = {
        {1, "##res_scale", &LauncherSettings::render_scale, 7,
         "6x - 2160p 4K UHD (Optimo RTX 5060)", 5, 6},
        {1, "##res_scale", &LauncherSettings::render_scale, 7,
         "6x - 2160p 4K UHD (Optimo RTX 5060)", 6, 8},
        {1, "##res_scale", &LauncherSettings::render_scale, 3, "3x - 1080p Full HD", 0, 1},
        {1, "##refresh_rate", &LauncherSettings::refresh_rate, 75, "Auto (Tasa nativa del monitor)",
         0, 0},
        {1, "##refresh_rate", &LauncherSettings::refresh_rate, 75, "Auto (Tasa nativa del monitor)",
         3, 144},
        {1, "##screen_mode", &LauncherSettings::fullscreen, 5, "", 2, 2},
        {2, "##pad_type", &LauncherSettings::controller_type, 1,
         "PlayStation DualShock / DualSense", 3, 3},
        {3, "##audio_mode", &LauncherSettings::audio_surround, 1,
         "Dolby Pro Logic II / Sonido Envolvente", 0, 0},
        {4, "##backend", &LauncherSettings::recomp_backend, 0, "Vulkan 1.3 (Máximo Rendimiento)", 2,
         2},
        {1, "##texture_filter", &LauncherSettings::texture_filtering, 1,
         "Anisotrópico 16x de Alta Definición", 2, 2},
        {1, "##deinterlace", &LauncherSettings::deinterlace_mode, 0, "Automático Adaptativo", 1, 1},
        {1, "##aspect_ratio", &LauncherSettings::aspect_ratio, 0,
         "16:9 Panorámico (Widescreen Patch)", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.combo) + " " + std::to_string(c.stored));
        host_remove_file("settings.toml");
        state = LauncherState{};
        state.settings = default_settings();
        // Written through the pointer to member after the defaults, so only the field under test
        // differs from them.
        state.settings.*c.field = c.stored;
        open(1920, 1080);
        state.currentTab = c.tab;
        frame();
        frame();
        if (c.shown[0] != '\0') {
            EXPECT_NE(texts().find(c.shown), std::string::npos) << texts();
        }
        // Showing a fallback must not correct the setting: the odd value stays in memory and
        // nothing is saved until an entry is picked.
        EXPECT_EQ(state.settings.*c.field, c.stored);
        EXPECT_FALSE(host_path_exists("settings.toml"));
        choose(c.combo, c.choose);
        EXPECT_EQ(state.settings.*c.field, c.written);
        ASSERT_TRUE(host_path_exists("settings.toml"));
        // The same pointer to member leads to the key, so the value in memory and the one in the
        // file are known to be of one field.
        EXPECT_EQ(saved_setting(settings_key_of(c.field)), c.written);
        close();
    }
}

TEST_F(LauncherFrame, ScreenModeStoredOutOfRangeShowsAnEmptyField) {
    state.settings = default_settings();
    state.settings.fullscreen = 5;
    open(1920, 1080);
    state.currentTab = 1;
    frame();
    frame();
    // The line break makes the search match only a text that ends with the entry; without it
    // "Ventana" would also be found inside a longer text such as "Ventana Sin Bordes".
    for (const char* entry : {"Ventana", "Pantalla Completa Exclusiva", "Ventana Sin Bordes"})
        EXPECT_EQ(texts().find(std::string(entry) + "\n"), std::string::npos) << entry;
}

TEST_F(LauncherFrame, CheckboxOfAFieldStoredAsFive) {
    struct Case {
        int tab;
        const char* label;
        int32_t LauncherSettings::*field;
        const char* key;
    };
    // A stored 5 counts as ticked, as other values than 0 do. The first click then writes 0 and
    // the second 1: the 5 is not restored, and what is saved from then on is 0 or 1.
    const Case cases[] = {
        {1, "Activar Parche 60 FPS Fluido (PAL 50Hz -> 60 FPS)", &LauncherSettings::fps_patch_60,
         "fps_patch_60"},
        {1, "Sincronización Vertical (VSync)", &LauncherSettings::vsync, "vsync"},
        {2, "Activar Vibración Háptica (Rumble)", &LauncherSettings::rumble_enabled,
         "rumble_enabled"},
        {4, "Compilador AOT de Microcódigo Vector Unit (VU0 / VU1)",
         &LauncherSettings::recomp_vu_recompiler, "recomp_vu_recompiler"},
    };
    const ImU32 tick = kUnderline;  // the check mark is the accent green
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host_remove_file("settings.toml");
        state = LauncherState{};
        state.settings = default_settings();
        state.settings.*c.field = 5;
        open(1920, 1080);
        state.currentTab = c.tab;
        frame();
        frame();
        // Counted inside the item's own rectangle, because the line under the selected tab has the
        // same green.
        EXPECT_GT(count_vertices(tick, item(c.label)), 0);
        click(c.label);
        EXPECT_EQ(state.settings.*c.field, 0);
        EXPECT_EQ(saved_setting(c.key), 0);
        // The click ends with the frame of the release, and the box drawn in that frame already
        // shows the new value.
        EXPECT_EQ(count_vertices(tick, item(c.label)), 0);
        click(c.label);
        EXPECT_EQ(state.settings.*c.field, 1);
        EXPECT_EQ(saved_setting(c.key), 1);
        close();
    }
}

// Each save is flushed to disk, which stalls a frame on an SD card: a drag
// changes the setting in every frame it moves and saves once, when let go.
TEST_F(LauncherFrame, DraggedSliderFollowsEveryFrameAndSavesWhenLetGo) {
    struct Case {
        int tab;
        const char* slider;
        int32_t LauncherSettings::*field;
    };
    const Case cases[] = {
        {3, "##vol_master", &LauncherSettings::volume_master},
        {3, "##vol_bgm", &LauncherSettings::volume_bgm},
        {3, "##vol_sfx", &LauncherSettings::volume_sfx},
        {3, "##vol_voices", &LauncherSettings::volume_voices},
        {2, "##deadzone", &LauncherSettings::deadzone_pct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        host_remove_file("settings.toml");
        state = LauncherState{};
        state.settings = default_settings();
        open(1920, 1080);
        state.currentTab = c.tab;
        frame();
        frame();
        const ItemRect r = item(c.slider);
        // Pressing 4 pixels inside the left end keeps the pointer clearly on the slider, and the
        // loop below ends as far inside the right end.
        move_to(ImVec2(r.min.x + 4.0f, r.centre().y));
        press();
        int changes = 0;
        // Read after the press, which may itself move the value to the pointer, so that only
        // changes made by the drag are counted.
        int last = state.settings.*c.field;
        // Steps of an eighth of the slider's width, eight moves when it is wider than 64 pixels,
        // the first of them at the place of the press. Each one is a frame of its own.
        for (float x = r.min.x + 4.0f; x <= r.max.x - 4.0f; x += (r.max.x - r.min.x) / 8.0f) {
            move_to(ImVec2(x, r.centre().y));
            if (state.settings.*c.field != last) ++changes;
            last = state.settings.*c.field;
            // Checked within the drag: a save in any of these frames would show here, not only at
            // the end.
            EXPECT_FALSE(host_path_exists("settings.toml"));
        }
        // At least three different values on the way show that the setting follows the pointer,
        // rather than jumping to its final value on release.
        EXPECT_GE(changes, 3);
        release();
        ASSERT_TRUE(host_path_exists("settings.toml"));
        EXPECT_EQ(saved_setting(settings_key_of(c.field)), state.settings.*c.field);
        // Nothing more after the drag ended.
        host_remove_file("settings.toml");
        frame();
        frame();
        EXPECT_FALSE(host_path_exists("settings.toml"));
        close();
    }
}

TEST_F(LauncherFrame, DeadzoneLabelShowsTheValueFromBeforeTheSlider) {
    state.settings = default_settings();
    // Below what the label would normally show, to prove two things: the text prints the stored
    // value as it is, and merely drawing the slider does not pull it into range.
    state.settings.deadzone_pct = -5;
    open(1920, 1080);
    state.currentTab = 2;
    frame();
    EXPECT_NE(texts().find("Zona muerta analógica (Deadzone): -5%"), std::string::npos);
    EXPECT_EQ(state.settings.deadzone_pct, -5);
}

TEST_F(LauncherFrame, ChangeWithoutImagePathSavesNoPathAndKeepsDiscCfg) {
    // A disc.cfg from an earlier run. With an empty image path a save must leave the file as it is
    // and write no iso_path key, or changing an unrelated setting would lose the remembered disc.
    write_file("disc.cfg", "older.iso\n");
    state.settings = default_settings();
    open(1920, 1080);
    state.currentTab = 1;
    frame();
    frame();
    choose("##aspect_ratio", 1);
    EXPECT_EQ(saved_setting("aspect_ratio"), 1);
    EXPECT_EQ(read_text_file("settings.toml").find("iso_path"), std::string::npos);
    EXPECT_EQ(read_text_file("disc.cfg"), "older.iso\n");
}

TEST_F(LauncherFrame, SystemCardWithAllZeroDisc) {
    state.settings = default_settings();
    open(1920, 1080);
    state.currentTab = 4;
    frame();
    // With no disc validated, name and path say that there is none, while serial, video format and
    // executable name fall back to fixed texts. The entry point and the size of GAME.WAD show the
    // zeros of the empty record.
    const char* const lines[] = {
        "Nombre del Juego: No detectado",
        "Serial / Código de Producto: SLES-80417",
        "Formato de Vídeo: PAL (50 Hz / 60 Hz con parche)",
        "Binario Principal ELF: SLES_804.17 (1.40 MB, Entry: 0x00000000)",
        "Paquete de Recursos del Juego: GAME.WAD (0.00 GB)",
        "Módulos IOP del Sistema: IOPRP300.IMG, ALASD.IRX, CDVD.IRX, LIBSD.IRX, SIF.IRX",
        "Ruta del archivo: Ninguno seleccionado",
    };
    for (const char* line : lines)
        EXPECT_NE(texts().find(line), std::string::npos) << line << "\n" << texts();
}

TEST_F(LauncherFrame, SystemCardWithTheGameDisc) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    state.settings = default_settings();
    copy_text(state.imagePath, sizeof state.imagePath, "game.iso");
    ASSERT_TRUE(validate_disc_image(state.imagePath, &state.disc));
    open(1920, 1080);
    state.currentTab = 4;
    frame();
    EXPECT_NE(texts().find("Nombre del Juego: Zeltor: Vornhal"), std::string::npos);
    // The entry point comes from the image's executable, where the card without a disc shows
    // zeros; this tells a value that was read from a fallback text.
    EXPECT_NE(texts().find("Entry: 0x00100008)"), std::string::npos);
    EXPECT_NE(texts().find("Ruta del archivo: game.iso"), std::string::npos);
}

// ---- Play tab: picker, play and exit ------------------------------------------------

struct PickerStandIn {
    // Counts requests, cancelled ones included, so a test can tell a dialog that was never opened
    // from one that was dismissed.
    int calls = 0;
    std::string answer;  // "" cancels
    // A plain copy of the last request, whose text pointers are only good for as long as the
    // caller's are. Tests read its numbers; the texts are copied into the strings below.
    HostFileDialog seen{};
    std::vector<std::pair<std::string, std::string>> filters;
    std::string title;
};
// The dialog function gets no context argument, so it reaches the running test's record through
// this pointer. It is set only between SetUp and TearDown of LauncherPlayTab.
PickerStandIn* g_picker = nullptr;

// Keeps the contract of the real dialog: false for a cancel, with out untouched, or true with the
// chosen path in out. The request is recorded before the answer is looked at, so cancelled calls
// leave their title and filters too.
bool stand_in_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    ++g_picker->calls;
    g_picker->seen = dialog;
    g_picker->title = dialog.title ? dialog.title : "";
    // Leaves only the filters of the latest call, since a test may open the dialog several times.
    g_picker->filters.clear();
    for (int i = 0; i < dialog.filter_count; ++i)
        g_picker->filters.emplace_back(dialog.filters[i].label, dialog.filters[i].patterns);
    if (g_picker->answer.empty()) return false;
    copy_text(out, cap, g_picker->answer.c_str());
    return true;
}

// The dialog itself is modal and would wait for a person: these tests answer it.
class LauncherPlayTab : public LauncherFrameTest {
protected:
    void SetUp() override {
        LauncherFrameTest::SetUp();
        g_picker = &picker;
        doubles.open_file_dialog = stand_in_dialog;
        host_set_dialog_double(&doubles);
        state.settings = default_settings();
        open(1920, 1080);
        frame();
    }
    void TearDown() override {
        // Taken out before g_picker is cleared: a dialog opened in between would otherwise follow
        // a null pointer. The base, set up first, goes last.
        host_set_dialog_double(nullptr);
        g_picker = nullptr;
        LauncherFrameTest::TearDown();
    }
    // Its answer is empty until a test sets one, so by default the dialog is cancelled.
    PickerStandIn picker;
    HostDialogDouble doubles{};
};

TEST_F(LauncherPlayTab, PlayWithoutDiscOpensThePickerAndANextPressPlays) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    picker.answer = "game.iso";
    // The leading spaces belong to the button's name, and items are looked up by their full name.
    click("     JUGAR ZELTOR");
    EXPECT_EQ(picker.calls, 1);
    // The first press only supplies the disc: the path is taken, validated and saved, but the
    // launcher goes on running. The press further down finds a valid disc, opens no dialog and
    // ends the launcher with result 0, which means play; Salir ends it with 1.
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(state.disc.valid);
    EXPECT_STREQ(state.imagePath, "game.iso");
    EXPECT_NE(read_text_file("settings.toml").find("iso_path = \"game.iso\""), std::string::npos);
    EXPECT_EQ(read_text_file("disc.cfg"), "game.iso\n");
    frame();
    EXPECT_NE(texts().find("[OK] Disco verificado: Zeltor: Vornhal (SLES-80417)"),
              std::string::npos);
    click("     JUGAR ZELTOR");
    EXPECT_EQ(picker.calls, 1);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.result, 0);
}

// Our patches fit one executable: a picked image of another release says so
// under the verified line, in the warning colour; the game's own image does not.
TEST_F(LauncherPlayTab, AnotherReleaseIsWarnedOfUnderTheVerifiedLine) {
    // The number in the text is the second case's CRC, 0x12345678, written in hexadecimal, so the
    // warning is known to report the image that was picked.
    const std::string line =
        "[!] Aviso: Otra versión del ejecutable del juego (CRC 12345678, se esperaba 5D0C3A7E): "
        "los parches de Zeltor no se aplicarán a este disco.";
    const ImU32 warning = packed(1.0f, 0.6f, 0.2f);
    const struct {
        const char* image;
        uint32_t crc;
        bool warned;
    } cases[] = {{"game.iso", kGameBootCrc, false}, {"other.iso", 0x12345678, true}};
    // Both cases run in the same state, the game's own image first, so the warning must appear
    // through the second pick alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_TRUE(make_game_iso(c.image, 0, c.crc));
        picker.answer = c.image;
        click("Examinar...");
        EXPECT_EQ(state.identity.known, 1);
        EXPECT_EQ(state.identity.crc, c.crc);
        frame();
        EXPECT_NE(texts().find("[OK] Disco verificado: Zeltor: Vornhal (SLES-80417)"),
                  std::string::npos);
        EXPECT_EQ(texts().find(line) != std::string::npos, c.warned) << texts();
        const ImVec2 screen(1920.0f, 1080.0f);
        // Counts the warning colour over the whole screen. The same count limited to the part
        // below the path field must be equal, which leaves no vertex of that colour anywhere
        // higher up.
        const int orange = count_vertices(warning, ImVec2(0.0f, 0.0f), screen);
        EXPECT_EQ(orange > 0, c.warned);
        // All of it below the path field and its verified line.
        EXPECT_EQ(count_vertices(warning, ImVec2(0.0f, item("##iso_path").max.y), screen), orange);
    }
}

// The badge is on the card the machine suits: the 4K card on a desktop, the
// Deck's on a Deck's screen, whatever card is selected.
TEST_F(LauncherPlayTab, TheBadgeIsOnTheCardTheMachineSuits) {
    for (bool deck : {false, true}) {
        SCOPED_TRACE(deck ? "a Deck's screen" : "a desktop");
        state.deckLike = deck;
        // Card 2 is neither of the two expected cards, so a badge that followed the selection
        // would be found outside both. The last check makes sure that showing the badge selects
        // nothing.
        state.currentPreset = 2;
        frame();
        frame();
        ASSERT_TRUE(has_item("Recomendado"));
        const ItemRect badge = item("Recomendado");
        const ItemRect card = item(deck ? "Card1" : "Card0");
        EXPECT_GE(badge.min.x, card.min.x);
        EXPECT_LE(badge.max.x, card.max.x);
        EXPECT_GE(badge.min.y, card.min.y);
        EXPECT_LE(badge.max.y, card.max.y);
        EXPECT_EQ(state.currentPreset, 2);
    }
}

TEST_F(LauncherPlayTab, PickerIsAskedForDiscImagesWithTheLauncherAsOwner) {
    click("Examinar...");
    ASSERT_EQ(picker.calls, 1);
    EXPECT_EQ(picker.title, "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)");
    ASSERT_EQ(picker.filters.size(), 2u);
    EXPECT_EQ(picker.filters[0].first, "Imagenes de PlayStation 2 (*.iso;*.bin;*.cso;*.chd)");
    // The pattern list is longer than its label: *.img, *.cue and *.zso can be picked as well,
    // though the label names only four kinds.
    EXPECT_EQ(picker.filters[0].second, "*.iso;*.bin;*.img;*.cue;*.cso;*.zso;*.chd");
    EXPECT_EQ(picker.filters[1].first, "Todos los archivos (*.*)");
    EXPECT_EQ(picker.filters[1].second, "*.*");
    EXPECT_EQ(picker.seen.options, 0x00881828u);
    EXPECT_EQ(picker.seen.owner, 0u);  // no window in these tests
}

TEST_F(LauncherPlayTab, CancelledPickChangesNothing) {
    copy_text(state.imagePath, sizeof state.imagePath, "kept.iso");
    click("Examinar...");
    EXPECT_EQ(picker.calls, 1);
    EXPECT_STREQ(state.imagePath, "kept.iso");
    EXPECT_FALSE(host_path_exists("settings.toml"));
    EXPECT_FALSE(host_path_exists("disc.cfg"));
}

// settings.toml and disc.cfg could not hold such a name: it is taken as a cancel.
TEST_F(LauncherPlayTab, APickHoldingAQuoteOrALineBreakChangesNothing) {
    // The path is stored between double quotes in settings.toml and as one line in disc.cfg: a
    // quote would end the first too early and either kind of line break would split the second.
    for (const char* answer : {"/games/Zeltor \"PAL\".iso", "/games/Zeltor\n.iso", "/games/Zeltor\r.iso"}) {
        SCOPED_TRACE(answer);
        copy_text(state.imagePath, sizeof state.imagePath, "kept.iso");
        picker.answer = answer;
        // The count runs on through the loop, so each answer is compared with the value just
        // before its own click.
        const int calls = picker.calls;
        click("Examinar...");
        EXPECT_EQ(picker.calls, calls + 1);
        EXPECT_STREQ(state.imagePath, "kept.iso");
        EXPECT_FALSE(host_path_exists("settings.toml"));
        EXPECT_FALSE(host_path_exists("disc.cfg"));
    }
}

// A cut path would name another file: the picker hands back a path whole, or
// refuses it like a cancel when its caller's buffer cannot hold it.
TEST_F(LauncherPlayTab, PickerHandsBackAPathWholeOrNotAtAll) {
    picker.answer = "/games/Zeltor - Vornhal.iso";  // 27 characters
    // The path needs 27 bytes and a terminating zero: 27 is one too few, 28 fits exactly, 64
    // leaves room.
    for (size_t capacity : {size_t{27}, size_t{28}, size_t{64}}) {
        SCOPED_TRACE(capacity);
        char out[64];
        // A known filling for the whole buffer, so that a refusal can be shown to have written
        // nothing at all, not even a terminating zero.
        memset(out, '#', sizeof out);
        const bool picked = pick_disc_image(nullptr, out, capacity);
        EXPECT_EQ(picked, capacity > 27);
        if (picked)
            EXPECT_EQ(std::string(out), picker.answer);
        else
            EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
    }
}

TEST_F(LauncherPlayTab, UnusablePickIsKeptAndSavedWithTheWarning) {
    // Ten bytes, far too short for a disc image. The choice is still kept and saved, so that the
    // status line can say what is wrong with it.
    write_file("notes.txt", "not a disc");
    picker.answer = "notes.txt";
    click("Examinar...");
    EXPECT_STREQ(state.imagePath, "notes.txt");
    EXPECT_FALSE(state.disc.valid);
    EXPECT_STREQ(state.disc.status, "Archivo demasiado pequeño para ser una ISO de PS2.");
    EXPECT_EQ(read_text_file("disc.cfg"), "notes.txt\n");
    frame();
    EXPECT_NE(texts().find("[!] Aviso:"), std::string::npos);
    click("     JUGAR ZELTOR");
    // The kept path does not count as a disc: Play asks again, gets the same unusable file and so
    // does not end the launcher.
    EXPECT_EQ(picker.calls, 2);
    EXPECT_TRUE(state.running);
}

TEST_F(LauncherPlayTab, ExitQuitsEvenWithAValidDisc) {
    ASSERT_TRUE(make_game_iso("game.iso"));
    copy_text(state.imagePath, sizeof state.imagePath, "game.iso");
    validate_disc_image(state.imagePath, &state.disc);
    frame();
    click("     Salir");
    EXPECT_FALSE(state.running);
    // 1 tells leaving apart from playing, which ends with 0; a valid disc makes no difference to
    // this button.
    EXPECT_EQ(state.result, 1);
    EXPECT_EQ(picker.calls, 0);
}

TEST_F(LauncherPlayTab, PathFieldIsReadOnlyAndNeverNarrowerThan320) {
    copy_text(state.imagePath, sizeof state.imagePath, "kept.iso");
    frame();
    const ItemRect r = item("##iso_path");
    // The field is as wide as the right panel less a reserve of 180 x scale.
    EXPECT_NEAR(r.max.x - r.min.x, state.rightPanelWidth - 180.0f,
                1.0f);  // Dear ImGui floors item widths
    // The click comes first so that the field has the focus when the characters arrive; unfocused,
    // it would ignore them even if it could be edited.
    click("##iso_path");
    ImGui::GetIO().AddInputCharactersUTF8("xyz");
    frame();
    EXPECT_STREQ(state.imagePath, "kept.iso");

    // Scale 0.8 at 1000 pixels across: right panel 1000 - 320 - 43.2 = 636.8,
    // 636.8 - 144 = 492.8.
    open(1000, 1080);
    frame();
    const ItemRect wide = item("##iso_path");
    EXPECT_NEAR(wide.max.x - wide.min.x, 492.8f, 1.0f);
    open(800, 1080);  // 800 - 304 - 43.2 = 452.8: 452.8 - 144 = 308.8, so 320
    frame();
    const ItemRect narrow = item("##iso_path");
    EXPECT_NEAR(narrow.max.x - narrow.min.x, 320.0f, 1.0f);
}

// ---- Game controller ------------------------------------------------------------

// A controller attached through SDL, read by the launcher's own controller code.
class LauncherPad : public LauncherFrameTest {
protected:
    // Opens nothing yet: a test calls start(), or opens and attaches by itself when the moment of
    // plugging in matters.
    void SetUp() override {
        LauncherFrameTest::SetUp();
        state.settings = default_settings();
    }

    // Draws two frames before the controller is attached, so it is plugged into a launcher already
    // running. held names the controls that are down at that moment.
    void start(uint32_t held = 0) {
        open(1920, 1080);
        frame();
        frame();
        attach_pad(held);
    }

    // The items the navigation frame is around, "" for none.
    std::string framed_items() const {
        // Joins the names with commas, so two items framed at once give a text that equals no
        // single name and fail the comparison.
        std::string names;
        for (const std::string& name : item_names())
            if (framed(name)) names += (names.empty() ? "" : ", ") + name;
        return names;
    }

    // Moves with the D-pad, or with the left stick pushed that way and let go.
    void move(uint32_t direction, bool stick) {
        // Both ways make one step. The stick goes to 30000 of 32767 and back to rest, because a
        // stick left pushed would go on moving the focus in later frames. Up is negative, as in
        // SDL.
        if (!stick) {
            pad_press(direction);
            return;
        }
        const int x = direction == kPadLeft ? -30000 : direction == kPadRight ? 30000 : 0;
        const int y = direction == kPadUp ? -30000 : direction == kPadDown ? 30000 : 0;
        pad_stick(x, y);
        pad_stick(0, 0);
    }

    bool list_open() const {
        // The two flags make the empty name irrelevant: the answer is true for any popup at any
        // level, so it serves all the lists.
        return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    }
};

TEST_F(LauncherPad, FocusFrameOnlyWhileTheControllerNavigates) {
    start();
    // Attached but not used: nothing framed, as without a controller.
    EXPECT_EQ(framed_items(), "");
    // The controller is announced to Dear ImGui as soon as it is open, even though no frame shows
    // until it is used.
    EXPECT_NE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad, 0);

    pad_press(kPadDown);
    EXPECT_EQ(framed_items(), "Play");
    // The frame is the theme's green and reaches further out than Dear ImGui's
    // own, 2 pixels wide and at most 5 pixels out.
    const ItemRect tab = item("Play");
    const ImU32 green = 0xff76e600;
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_NavCursor), green);
    // The strip lies 5.25 to 6 pixels above the tab, just past the 5 pixels Dear ImGui's own frame
    // can reach, so only the wider frame has vertices there.
    EXPECT_GT(count_vertices(green, ImVec2(tab.min.x, tab.min.y - 6.0f),
                             ImVec2(tab.max.x, tab.min.y - 5.25f)),
              0);

    // The mouse still works, and takes the frame away.
    click("Picture");
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_EQ(framed_items(), "");
    pad_press(kPadDown);
    EXPECT_NE(framed_items(), "");
}

TEST_F(LauncherPad, DpadAndLeftStickMoveTheFocus) {
    start();
    const struct {
        uint32_t direction;
        bool stick;
        const char* framed;
    } moves[] = {
        {kPadDown, false, "Play"},  // the first press lands on the first item
        {kPadDown, true, "##iso_path"},
        {kPadRight, false, "Examinar..."},
        {kPadDown, false, "Card3"},
        {kPadLeft, true, "Card2"},
        {kPadLeft, false, "Card1"},
        // Up and down keep to the column the last move across ended in:
        // Card1 stands over the exit button.
        {kPadDown, true, "     Salir"},
        {kPadLeft, false, "     JUGAR ZELTOR"},
        {kPadUp, true, "Card0"},
        {kPadUp, false, "##iso_path"},
        {kPadUp, false, "Picture"},
        {kPadRight, true, "Controls"},
    };
    for (const auto& m : moves) {
        move(m.direction, m.stick);
        EXPECT_EQ(framed_items(), m.framed) << (m.stick ? "stick to " : "D-pad to ") << m.framed;
    }
    // A stick pushed less than half way is at rest.
    pad_stick(12000, 0);
    pad_stick(0, 0);
    EXPECT_EQ(framed_items(), "Controls");
    // The focus has passed over Picture and now rests on Controls, but without A the first tab
    // stays selected.
    EXPECT_EQ(state.currentTab, 0);  // moving is not choosing
}

TEST_F(LauncherPad, APressesTabsCardsAndButtons) {
    start();
    // The first press only brings up the focus, on Play; the second moves it to Picture, and A
    // then does what a click would.
    pad_press(kPadDown);
    pad_press(kPadRight);
    pad_press(kPadA);
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_EQ(framed_items(), "Picture");
    pad_press(kPadLeft);
    pad_press(kPadA);
    ASSERT_EQ(state.currentTab, 0);

    // The Steam Deck card: highlighted, applied and saved, as a click does.
    pad_press(kPadDown);
    pad_press(kPadDown);
    pad_press(kPadRight);
    ASSERT_EQ(framed_items(), "Card1");
    pad_press(kPadA);
    EXPECT_EQ(state.currentPreset, 1);
    // The same values card 1 writes when clicked with the mouse.
    EXPECT_EQ(saved_setting("render_scale"), 2);
    EXPECT_EQ(saved_setting("aspect_ratio"), 0);

    pad_press(kPadDown);
    pad_press(kPadRight);
    // Stops the test if the focus is elsewhere, since the next A presses whatever is framed, and
    // Play would end the launcher too, with another result.
    ASSERT_EQ(framed_items(), "     Salir");
    pad_press(kPadA);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.result, 1);
}

TEST_F(LauncherPad, ShouldersGoToThePreviousAndNextTab) {
    start();
    const struct {
        uint32_t shoulder;
        int tab;
        const char* label;
    } steps[] = {
        {kPadR1, 1, "Picture"}, {kPadR1, 2, "Controls"}, {kPadR1, 3, "Audio"},
        {kPadR1, 4, "System / Recomp"}, {kPadR1, 0, "Play"}, {kPadL1, 4, "System / Recomp"},
        {kPadL1, 3, "Audio"},
    };
    for (const auto& step : steps) {
        pad_press(step.shoulder);
        EXPECT_EQ(state.currentTab, step.tab);
        // The focus goes to the tab, framed from the next frame on.
        frame();
        EXPECT_EQ(framed_items(), step.label);
    }

    // Not slider steps: a slider being moved keeps its value.
    pad_press(kPadDown);
    ASSERT_EQ(framed_items(), "##vol_master");
    // A takes hold of the slider, which from then on moves with left and right. L1 must still go
    // from Audio to Controls and leave the volume at its default of 100.
    pad_press(kPadA);
    pad_press(kPadL1);
    EXPECT_EQ(state.currentTab, 2);
    EXPECT_EQ(state.settings.volume_master, 100);
}

TEST_F(LauncherPad, AOpensAListAndBClosesItUnchanged) {
    start();
    pad_press(kPadR1);
    pad_press(kPadDown);
    ASSERT_EQ(framed_items(), "##screen_mode");
    ASSERT_EQ(state.settings.fullscreen, 1);

    pad_press(kPadA);
    EXPECT_TRUE(list_open());
    // Moves off the current entry inside the list, so that closing with B is shown to drop a
    // changed focus and not merely an untouched one.
    pad_press(kPadDown);
    pad_press(kPadR1);  // the shoulders leave an open list alone
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_TRUE(list_open());
    pad_press(kPadB);
    EXPECT_FALSE(list_open());
    EXPECT_EQ(state.settings.fullscreen, 1);
    EXPECT_FALSE(host_path_exists("settings.toml"));
    // The focus is back on the field in the frame after the list has closed.
    frame();
    EXPECT_EQ(framed_items(), "##screen_mode");

    // A again, one entry down, A: that entry is chosen and saved.
    pad_press(kPadA);
    frame();
    // The setting is still 1 here, and one step down from its entry reaches 2, which is chosen and
    // written.
    pad_press(kPadDown);
    pad_press(kPadA);
    EXPECT_FALSE(list_open());
    EXPECT_EQ(state.settings.fullscreen, 2);
    EXPECT_EQ(saved_setting("fullscreen"), 2);
}

TEST_F(LauncherPad, ATicksCheckboxesAndMovesSlidersWithLeftAndRight) {
    start();
    pad_press(kPadR1);
    for (int i = 0; i < 4; ++i) pad_press(kPadDown);
    ASSERT_EQ(framed_items(), "Activar Parche 60 FPS Fluido (PAL 50Hz -> 60 FPS)");
    // Reduced to 0 or 1, so that the value expected after the first press is simply 1 - ticked
    // whatever the default is.
    const int ticked = state.settings.fps_patch_60 != 0 ? 1 : 0;
    pad_press(kPadA);
    EXPECT_EQ(saved_setting("fps_patch_60"), 1 - ticked);
    pad_press(kPadA);
    EXPECT_EQ(saved_setting("fps_patch_60"), ticked);

    // Twice from Picture, past Controls to Audio.
    pad_press(kPadR1);
    pad_press(kPadR1);
    frame();
    pad_press(kPadDown);
    ASSERT_EQ(framed_items(), "##vol_master");
    pad_press(kPadLeft);  // not yet: left and right move the focus
    EXPECT_EQ(state.settings.volume_master, 100);
    pad_press(kPadA);
    // Each press is one step: 100 goes down to 97, and the press to the right below makes it 98.
    for (int i = 0; i < 3; ++i) pad_press(kPadLeft);
    EXPECT_EQ(state.settings.volume_master, 97);
    pad_press(kPadRight);
    EXPECT_EQ(state.settings.volume_master, 98);
    // A slider being moved is saved once, when it is let go.
    EXPECT_EQ(saved_setting("volume_master"), 100);
    pad_press(kPadA);  // done
    EXPECT_EQ(saved_setting("volume_master"), 98);
    // Once let go, left no longer changes the value, and down moves on to the next slider.
    pad_press(kPadLeft);
    pad_press(kPadDown);
    EXPECT_EQ(state.settings.volume_master, 98);
    EXPECT_EQ(framed_items(), "##vol_bgm");
}

TEST_F(LauncherPad, BClosesWhatIsOpenAndOtherwiseDoesNothing) {
    start();
    // Each path starts where the one before it ended: down to Play, two further to Card0, one to
    // the play button, then two up to the path field.
    const struct {
        const char* where;
        std::vector<uint32_t> path;
    } places[] = {
        {"Play", {kPadDown}},
        {"Card0", {kPadDown, kPadDown}},
        {"     JUGAR ZELTOR", {kPadDown}},
        {"##iso_path", {kPadUp, kPadUp}},
    };
    for (const auto& place : places) {
        for (uint32_t direction : place.path) pad_press(direction);
        ASSERT_EQ(framed_items(), place.where);
        pad_press(kPadB);
        frame();
        EXPECT_EQ(framed_items(), place.where) << "B took the focus away";
        EXPECT_TRUE(state.running);
        EXPECT_EQ(state.currentTab, 0);
    }

    // A slider being moved stops at its value.
    pad_press(kPadR1);
    pad_press(kPadR1);
    pad_press(kPadR1);
    pad_press(kPadDown);
    pad_press(kPadA);
    pad_press(kPadLeft);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    pad_press(kPadB);
    EXPECT_FALSE(ImGui::IsAnyItemActive());
    pad_press(kPadLeft);
    EXPECT_EQ(state.settings.volume_master, 99);
    EXPECT_TRUE(state.running);
}

TEST_F(LauncherPad, StartPlaysAValidDiscOnlyOnAFreshPress) {
    const struct {
        const char* name;
        bool held_when_plugged;      // down before the controller opens
        bool pressed_while_opening;  // goes down just after it opened
    } cases[] = {
        {"fresh", false, false},
        {"held when plugged in", true, false},
        {"pressed as it opened", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is attached without the usual wait, and Start goes down within the
        // settling time. The delay then runs past kPadSettleMs with the button still down: time
        // passing must not turn that press into a fresh one.
        if (c.pressed_while_opening) {
            open(1920, 1080);
            frame();
            attach_pad(0, false);
            pad_set(kPadStart, true);
            frame();
            SDL_Delay(kPadSettleMs + 50);
        } else {
            start(c.held_when_plugged ? kPadStart : 0u);
            // Leaves Start as it was when plugged in: down if it was held, otherwise up.
            pad_set(kPadStart, c.held_when_plugged);
        }
        // Only the flag is needed; no image is read. It is set after the controller is ready, so
        // no earlier frame can start the game.
        state.disc.valid = true;
        if (c.held_when_plugged || c.pressed_while_opening) {
            // Held over: nothing until let go and pressed again.
            for (int i = 0; i < 3; ++i) frame();
            EXPECT_TRUE(state.running);
            pad_set(kPadStart, false);
            frame();
            EXPECT_TRUE(state.running);
        }
        pad_set(kPadStart, true);
        frame();
        EXPECT_FALSE(state.running);
        EXPECT_EQ(state.result, 0);
        // Undoes what the case left behind, as the state is shared with the next one: button up,
        // controller gone, launcher running again.
        pad_set(kPadStart, false);
        detach_pad();
        state.running = true;
        state.result = 0;
    }

    // Without a valid disc Start does nothing, as Return.
    start();
    // The loop above left the flag set, so it has to be cleared for this part.
    state.disc.valid = false;
    pad_press(kPadStart);
    EXPECT_TRUE(state.running);
}

TEST_F(LauncherPad, HeldButtonsOfAControllerPluggedInCountOnlyOnceReleased) {
    // One control for moving, one for changing tabs and one for pressing are held together: none
    // of them may act during the frames that follow.
    start(kPadDown | kPadR1 | kPadA);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(state.currentTab, 0);
    EXPECT_EQ(framed_items(), "");
    pad_set(kPadDown, false);
    pad_set(kPadR1, false);
    pad_set(kPadA, false);
    // The launcher must see a frame with all three up before the next press of R1 can count as
    // new.
    frame();
    pad_press(kPadR1);
    EXPECT_EQ(state.currentTab, 1);
}

TEST_F(LauncherPad, UnpluggedAndPluggedInAgain) {
    start();
    pad_press(kPadDown);
    ASSERT_EQ(framed_items(), "Play");
    detach_pad();
    EXPECT_EQ(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad, 0);
    // All slots are checked, not just the first, so that no closed controller remains to be read.
    for (const PadSlot& slot : state.pad.slots) EXPECT_EQ(slot.controller, nullptr);

    attach_pad();
    pad_press(kPadDown);
    // The focus was kept while no controller was there: this press moves on from Play, where a
    // first press would only have landed on it.
    EXPECT_EQ(framed_items(), "##iso_path");
    pad_press(kPadR1);
    EXPECT_EQ(state.currentTab, 1);
}

}  // namespace
