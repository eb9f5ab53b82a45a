// The launcher's layout at the sizes of players' screens and windows: every
// item of every tab whole and in view (or in a region with a scroll bar that
// reaches it), text no smaller than 12 pixels, list values shown whole.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "disc/disc.h"
#include "launcher/browser.h"
#include "library/worker.h"
#include "settings/settings.h"
#include "tests/launcher/frame_harness.h"
#include "tests/runner/renderer_machines.h"
#include "tests/support/iso_writer.h"
#include "tests/support/wait_until.h"

namespace {

const char* const kTabs[5] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};
const char* const kPlay = "     JUGAR ZELTOR";
const char* const kExit = "     Salir";
constexpr float kSlack = 0.5f;  // Dear ImGui rounds window positions to whole pixels

struct Screen {
    int width, height;
    // The window F11 makes on this screen, rather than the full screen.
    bool windowed;
};

std::string describe(const Screen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) +
           (s.windowed ? " (F11 window)" : "");
}

std::string describe(const ItemRect& r) {
    char text[96];
    snprintf(text, sizeof text, "(%.1f, %.1f)-(%.1f, %.1f)", r.min.x, r.min.y, r.max.x, r.max.y);
    return text;
}

bool inside(const ItemRect& r, ImVec2 min, ImVec2 max) {
    return r.min.x >= min.x - kSlack && r.min.y >= min.y - kSlack && r.max.x <= max.x + kSlack &&
           r.max.y <= max.y + kSlack;
}

bool inside(const ItemRect& r, const ItemRect& area) {
    return inside(r, area.min, area.max);
}

const Screen kScreens[] = {
    {800, 600, false},   {1024, 768, false},  {1280, 720, false},  {1280, 800, false},
    {1280, 1024, false}, {1920, 1080, false}, {2560, 1080, false}, {3840, 2160, false},
    {1920, 1080, true},  {1280, 800, true},
};

class LauncherLayout : public LauncherFrameTest {
protected:
    // The launcher as it shows on this screen: full screen, or the window F11
    // makes there (its size from the full screen's layout).
    void show(const Screen& screen) {
        open(screen.width, screen.height);
        frame();
        if (screen.windowed) {
            resize(static_cast<int>(state.metrics.windowedWidth),
                   static_cast<int>(state.metrics.windowedHeight));
            frame();
        }
    }

    // Items of the tab, after the frames a change of tab or size takes to
    // settle (as the program draws after every event).
    void show_tab(int tab) {
        state.currentTab = tab;
        for (int i = 0; i < 4; ++i) frame();
    }

    // Every report of the frame whole and in view; failures name the item.
    void expect_all_in_view(const std::string& where) {
        const float w = static_cast<float>(state.width);
        const float h = static_cast<float>(state.height);
        ASSERT_FALSE(drawn().empty()) << where;
        for (const DrawnItem& d : drawn()) {
            const std::string what =
                where + ": " + d.name + " " + describe(d.rect) + " in " + d.window;
            if (fonts_from_files) {
                EXPECT_GE(d.fontSize, 12.0f) << what;
            }
            EXPECT_GT(d.rect.max.x, d.rect.min.x) << what;
            if (!d.scrolled) {
                EXPECT_TRUE(inside(d.rect, ImVec2(0.0f, 0.0f), ImVec2(w, h))) << what;
                EXPECT_TRUE(inside(d.rect, d.clip)) << what << " shown in " << describe(d.clip);
                continue;
            }
            // In a region with a scroll bar: across, as for any item (a
            // column's bounds included); down, within what the bar reaches.
            EXPECT_TRUE(d.rect.min.x >= d.clip.min.x - kSlack &&
                        d.rect.max.x <= d.clip.max.x + kSlack)
                << what << " shown in " << describe(d.clip);
            EXPECT_TRUE(d.rect.min.x >= d.scrollClip.min.x - kSlack &&
                        d.rect.max.x <= d.scrollClip.max.x + kSlack)
                << what << " beside the scrolled region " << describe(d.scrollClip);
            // Dear ImGui counts a region's contents in whole pixels, short of
            // a last item's fraction of one.
            EXPECT_TRUE(d.rect.min.y >= d.scrollSpan.min.y - kSlack &&
                        d.rect.max.y <= d.scrollSpan.max.y + 1.0f + kSlack)
                << what << " beyond the scrolled contents " << describe(d.scrollSpan);
            EXPECT_TRUE(inside(d.scrollClip, ImVec2(0.0f, 0.0f), ImVec2(w, h)))
                << what << ": the scrolled region " << describe(d.scrollClip)
                << " leaves the window";
        }
    }

    // The value a list shows fits in its frame, before the arrow.
    void expect_list_values_whole(const std::string& where) {
        for (const DrawnItem& d : drawn()) {
            const std::string suffix = " value";
            if (d.name.size() <= suffix.size() ||
                d.name.compare(d.name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const ItemRect frame = item(d.name.substr(0, d.name.size() - suffix.size()));
            const float arrow = frame.max.y - frame.min.y;
            EXPECT_LE(d.rect.max.x, frame.max.x - arrow + kSlack)
                << where << ": " << d.name << " " << describe(d.rect) << " in the list "
                << describe(frame);
            EXPECT_GE(d.rect.min.x, frame.min.x) << where << ": " << d.name;
        }
    }
};

// A long path too, as the System tab shows it whole.
TEST_F(LauncherLayout, EveryItemOfEveryTabIsWholeAndInView) {
    const std::string image =
        std::string(60, 'z') + "/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso";
    std::filesystem::create_directories(path(std::string(60, 'z')));
    ASSERT_TRUE(make_game_iso(image));
    for (bool with_disc : {false, true}) {
        for (const Screen& screen : kScreens) {
            const std::string where = describe(screen) + (with_disc ? ", disc" : ", no disc");
            SCOPED_TRACE(where);
            state = LauncherState{};
            state.settings = default_settings();
            if (with_disc) {
                copy_text(state.imagePath, sizeof state.imagePath, path(image).c_str());
                ASSERT_TRUE(validate_disc_image(state.imagePath, &state.disc));
            }
            show(screen);
            for (int tab = 0; tab < 5; ++tab) {
                show_tab(tab);
                const std::string at = where + ", " + kTabs[tab];
                expect_all_in_view(at);
                expect_list_values_whole(at);
            }
            close();
        }
    }
}

// Every warning line of the Play tab, and the disc's status, wraps within the
// engine card's right edge, not the panel's, which lies further right.
TEST_F(LauncherLayout, EveryPlayTabLineWrapsWithinTheEngineCard) {
    const std::string image = "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It) (Rev 1).iso";
    ASSERT_TRUE(make_game_iso(image, 0, 0x12345678u));
    const char* const lines[] = {"disc status",         "release warning",     "pick refusal",
                                 "search miss",         "readiness warning 0", "readiness warning 1",
                                 "readiness warning 2", "renderer warning"};
    for (bool with_disc : {false, true}) {
        for (const Screen& screen : kScreens) {
            const std::string where = describe(screen) + (with_disc ? ", another release" : ", nothing found");
            SCOPED_TRACE(where);
            state = LauncherState{};
            state.settings = default_settings();
            if (with_disc) {
                copy_text(state.imagePath, sizeof state.imagePath, path(image).c_str());
                inspect_chosen_image(state);
                ASSERT_TRUE(state.disc.valid);
            } else {
                state.foundKnown = true;
                for (int i = 0; i < 5; ++i) {
                    snprintf(state.searchRoots.roots[i].path, kPathCapacity, "/run/media/deck/Tarjeta SD %d/%s", i,
                             std::string(40, 'r').c_str());
                    state.found.root_walked[i] = true;
                }
                state.searchRoots.count = 5;
            }
            copy_text(state.pickRefusal, sizeof state.pickRefusal,
                      "[!] Aviso: No se puede usar esa imagen: su ruta es demasiado larga para guardarla: mueve la "
                      "imagen a una carpeta con una ruta más corta.");
            state.readyChecked = true;
            state.ready.found = state.ready.startable = state.ready.settings_file = true;
            state.renderers = vulkan_machine("llvmpipe (LLVM 15.0.6, 256 bits)", 0x10005, 4, 13);
            show(screen);
            const auto heading = std::find_if(drawn().begin(), drawn().end(), [](const DrawnItem& d) {
                return d.name == "Arquitectura del Motor Quillox";
            });
            ASSERT_NE(heading, drawn().end());
            const ImGuiWindow* card = ImGui::FindWindowByName(heading->window.c_str());
            ASSERT_NE(card, nullptr) << heading->window;
            int seen = 0;
            for (const char* name : lines) {
                if (!has_item(name)) continue;
                ++seen;
                EXPECT_LE(item(name).max.x, card->Rect().Max.x + kSlack) << name << " " << describe(item(name));
            }
            EXPECT_EQ(seen, 7) << "lines drawn";
            close();
        }
    }
}

// The launcher's image browser at every size: a long path above the list,
// long names in it, a path that cannot be kept (its reason under the list),
// and the hints; every row drawn whole inside the list.
TEST_F(LauncherLayout, TheBrowserIsWholeAndInViewAtEverySize) {
    const std::string folder = std::string(70, 'c') + "/" + std::string(70, 'd');
    std::filesystem::create_directories(path(folder + "/Subcarpeta con un nombre bastante largo de verdad"));
    ASSERT_TRUE(make_game_iso(folder + "/Zeltor - Vornhal (Europe) (En,Fr,De,Es,It) (Disco de juego).iso"));
    for (int i = 0; i < 40; ++i)
        write_file(path(folder + "/Imagen " + std::to_string(i) + " con un nombre que no cabe en una fila.iso"), "");
    write_file(path(folder + "/con \"comillas\".iso"), "");
    // Windows names hold no double quote: there, no path that cannot be kept.
#ifdef _WIN32
    const bool reasons[] = {false};
#else
    const bool reasons[] = {false, true};
#endif
    for (const Screen& screen : kScreens) {
        for (bool reason : reasons) {
            const std::string where = describe(screen) + (reason ? ", a path that cannot be kept" : "");
            SCOPED_TRACE(where);
            state = LauncherState{};
            state.settings = default_settings();
            copy_text(state.imagePath, sizeof state.imagePath, path(folder + "/x.iso").c_str());
            show(screen);
            open_browser(state, BrowserStart::Usual);
            ASSERT_TRUE(browser_listed() && worker_settled());
            if (reason) {
                ImGui::GetIO().AddKeyEvent(ImGuiKey_C, true);
                frame();
                ImGui::GetIO().AddKeyEvent(ImGuiKey_C, false);
                frame();
            }
            for (int i = 0; i < 4; ++i) frame();
            EXPECT_TRUE(has_item("browser row 0"));
            EXPECT_TRUE(has_item("browser hint"));
            EXPECT_EQ(has_item("browser reason"), reason);
            expect_all_in_view(where);
            const ItemRect hint = item("browser hint");
            for (const DrawnItem& d : drawn())
                if (d.name.rfind("browser row ", 0) == 0) {
                    EXPECT_LE(d.rect.max.y, hint.min.y) << where << ": " << d.name;
                }
            close();
        }
    }
    work_end_showing();
}

TEST_F(LauncherLayout, PlayAndExitAreAlwaysInFullView) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(describe(screen));
        state = LauncherState{};
        state.settings = default_settings();
        show(screen);
        show_tab(0);
        for (const char* button : {kPlay, kExit}) {
            const ItemRect r = item(button);
            EXPECT_TRUE(
                inside(r, ImVec2(0.0f, 0.0f),
                       ImVec2(static_cast<float>(state.width), static_cast<float>(state.height))))
                << button << " " << describe(r);
            for (const DrawnItem& d : drawn()) {
                if (d.name == button) {
                    EXPECT_FALSE(d.scrolled) << button << " scrolls away";
                }
            }
        }
        // Each of the four cards and every line of the tab is drawn.
        for (const char* name : {"Card0", "Card1", "Card2", "Card3", "##iso_path", "Examinar..."})
            EXPECT_TRUE(has_item(name)) << name;
        close();
    }
}

// The window follows every change of its size: the layout is made anew for
// it, and made back when the size returns.
TEST_F(LauncherLayout, ANewWindowSizeIsLaidOutAnew) {
    state.settings = default_settings();
    open(1920, 1080);
    show_tab(0);
    const ItemRect play = item(kPlay);
    const float scale = state.scale;
    resize(1280, 720);
    show_tab(0);
    EXPECT_FLOAT_EQ(state.scale, 0.8f);
    EXPECT_LE(item(kPlay).max.y, 720.0f);
    EXPECT_FLOAT_EQ(item(kPlay).max.x - item(kPlay).min.x, state.metrics.playButtonWidth);
    resize(1920, 1080);
    show_tab(0);
    EXPECT_FLOAT_EQ(state.scale, scale);
    EXPECT_FLOAT_EQ(item(kPlay).min.x, play.min.x);
    EXPECT_FLOAT_EQ(item(kPlay).min.y, play.min.y);
}

TEST(LauncherFitScale, FollowsTheNarrowerOfWidthAndHeight) {
    const struct {
        int width, height;
        float scale;
    } cases[] = {
        {1920, 1080, 1.0f}, {2560, 1080, 1.0f},
        {3840, 2160, 2.0f}, {2560, 1440, 4.0f / 3.0f},
        {1280, 720, 0.8f},  {1280, 1024, 0.8f},
        {800, 600, 0.8f},   {1920, 1200, 1.0f},
        {7680, 4320, 2.5f}, {1600, 1200, 1600.0f / 1920.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(launcher_fit_scale(c.width, c.height), c.scale)
            << c.width << "x" << c.height;
}

// The wheel scrolls a tab's region that has a bar, and nothing else: not the
// launcher as a whole, whatever it is over.
TEST_F(LauncherLayout, TheWheelNeverMovesTheLauncher) {
    for (const Screen& screen : {Screen{1920, 1080, false}, Screen{800, 600, false}}) {
        SCOPED_TRACE(describe(screen));
        state = LauncherState{};
        state.settings = default_settings();
        show(screen);
        show_tab(0);
        const ItemRect title = item("Zeltor: Vornhal");
        const ItemRect tab = item("Play");
        for (ImVec2 over : {ImVec2(20.0f, 20.0f), title.centre(), tab.centre(),
                            ImVec2(static_cast<float>(state.width) - 4.0f,
                                   static_cast<float>(state.height) - 4.0f)}) {
            move_to(over);
            for (int i = 0; i < 3; ++i) {
                ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
                frame();
            }
            EXPECT_FLOAT_EQ(item("Zeltor: Vornhal").min.y, title.min.y);
            EXPECT_FLOAT_EQ(item("Play").min.y, tab.min.y);
            EXPECT_FLOAT_EQ(ImGui::FindWindowByName("LauncherMain")->Scroll.y, 0.0f);
        }
        close();
    }
}

// Where the Play tab scrolls, its region scrolls with the wheel and its bar
// reaches the engine card; play and exit stay where they are.
TEST_F(LauncherLayout, ScrolledPlayTabReachesItsLastLine) {
    state.settings = default_settings();
    open(800, 600);
    show_tab(0);
    const ItemRect play = item(kPlay);
    const std::string last = "Idiomas: Textos en Español (Voces V.O. Ingles original)";
    const ItemRect before = item(last);
    ASSERT_GT(before.max.y, play.min.y) << "the tab fits: nothing to scroll";
    move_to(item("Card0").centre());
    for (int i = 0; i < 20; ++i) {
        ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
        frame();
    }
    const ItemRect after = item(last);
    EXPECT_LT(after.max.y, play.min.y);
    EXPECT_FLOAT_EQ(item(kPlay).min.y, play.min.y);
}

// Where the Play tab scrolls, the controller still reaches every item of it
// in turn, each scrolled into view as the focus lands on it.
TEST_F(LauncherLayout, ControllerReachesEveryItemOfAScrolledTab) {
    state.settings = default_settings();
    open(800, 600);
    show_tab(0);
    ASSERT_TRUE(state.tabScrolls[0]);
    attach_pad();
    std::vector<std::string> reached;
    for (int i = 0; i < 12 && (reached.empty() || reached.back() != kPlay); ++i) {
        pad_press(kPadDown);
        frame();
        std::string framed_now;
        for (const std::string& name : item_names())
            if (framed(name)) framed_now = name;
        ASSERT_FALSE(framed_now.empty()) << "nothing framed after " << i + 1 << " presses";
        reached.push_back(framed_now);
        for (const DrawnItem& d : drawn()) {
            if (d.name != framed_now || !d.scrolled) continue;
            EXPECT_TRUE(inside(d.rect, d.scrollClip)) << framed_now << " " << describe(d.rect)
                                                      << " out of view " << describe(d.scrollClip);
        }
    }
    std::string path;
    for (const std::string& name : reached) path += name + " > ";
    for (const char* name : {"Examinar...", "Card0", "Card2", kPlay})
        EXPECT_NE(std::find(reached.begin(), reached.end(), name), reached.end())
            << name << " never reached: " << path;
    pad_press(kPadRight);
    EXPECT_TRUE(framed(kExit));
    pad_press(kPadA);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.result, 1);
}

}  // namespace
