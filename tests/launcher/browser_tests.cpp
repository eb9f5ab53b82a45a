// The launcher's own image browser, drawn in frames without a window: the
// sort, the listing on the worker, and the browser driven by keys, mouse and
// a controller of SDL's own making. Real folders and images in the test's
// own temporary folder, HOME pointed at it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/text.h"
#include "launcher/browser.h"
#include "launcher/gamepad.h"
#include "launcher/session.h"
#include "library/disc_search.h"
#include "library/folder_listing.h"
#include "library/worker.h"
#include "settings/settings.h"
#include "tests/launcher/frame_harness.h"
#include "tests/support/iso_writer.h"
#include "tests/support/posix_test.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// ---- The sort ---------------------------------------------------------------------

TEST(BrowserSort, NamesSortAsPeopleExpect) {
    // Each list in the order it must sort to.
    const std::vector<std::vector<std::string>> orders = {
        {"Disc 1", "Disc 2", "Disc 10", "Disc 11", "Disc 100"},
        {"Abeto", "árbol", "Zeta"},
        {"Abeto", "Árbol", "Boca", "Éxito", "Zeta"},
        {"arbol", "Árbol", "árbol"},  // equal but for accents, then case (capital first)
        {"Abc", "abc"},
        {"año", "ano 2", "anos"},  // ñ sorts as n: then by what follows
        {"game.iso", "Game2.iso", "game10.iso"},
        {"x", "x1", "x01", "x2"},  // 1 and 01 equal by value: fewer zeros first
        {"1 Uno", "Alfa", "alfa", "Zulu", "zz"},
        {"Über", "Ulises", "ur"},
    };
    for (const std::vector<std::string>& order : orders) {
        for (size_t i = 0; i < order.size(); ++i)
            for (size_t j = 0; j < order.size(); ++j) {
                const int c = compare_names_naturally(order[i].c_str(), order[j].c_str());
                const int expected = i < j ? -1 : i > j ? 1 : 0;
                EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, expected) << order[i] << " vs " << order[j];
            }
    }
    EXPECT_EQ(name_initial("Árbol"), static_cast<uint32_t>('a'));
    EXPECT_EQ(name_initial("ñu"), static_cast<uint32_t>('n'));
    EXPECT_EQ(name_initial("Zeta"), static_cast<uint32_t>('z'));
    EXPECT_EQ(name_initial(""), 0u);
}

// ---- Folder listings --------------------------------------------------------------

std::vector<std::string> names_of(const FolderListing& listing) {
    std::vector<std::string> names;
    for (int i = 0; i < listing.count; ++i)
        names.push_back(std::string(listing.entries[i].folder ? "d:" : "f:") + folder_entry_name(listing, i));
    return names;
}

class BrowserListing : public TempDirTest {};

TEST_F(BrowserListing, FoldersFirstImagesThenHiddenNeverAndEveryFileOnRequest) {
    fs::create_directories("box/Zeta");
    fs::create_directories("box/árbol");
    fs::create_directories("box/.oculta");
    for (const char* name : {"Disc 10.iso", "Disc 2.iso", "notas.txt", ".escondida.iso", "juego.CHD", "b.cue"})
        write_file(std::string("box/") + name, "x");
    fs::create_symlink("Zeta", "box/enlace");
    fs::create_symlink("no-existe", "box/roto.iso");  // a broken link is neither file nor folder

    FolderListing listing;
    list_folder(path("box").c_str(), false, &listing);
    EXPECT_TRUE(listing.opened);
    EXPECT_EQ(names_of(listing), (std::vector<std::string>{"d:árbol", "d:enlace", "d:Zeta", "f:b.cue",
                                                           "f:Disc 2.iso", "f:Disc 10.iso", "f:juego.CHD"}));
    free_folder_listing(&listing);

    list_folder(path("box").c_str(), true, &listing);
    EXPECT_EQ(names_of(listing), (std::vector<std::string>{"d:árbol", "d:enlace", "d:Zeta", "f:b.cue", "f:Disc 2.iso",
                                                           "f:Disc 10.iso", "f:juego.CHD", "f:notas.txt"}));
    free_folder_listing(&listing);

    list_folder(path("no-such-folder").c_str(), false, &listing);
    EXPECT_FALSE(listing.opened);
    EXPECT_EQ(listing.count, 0);
    free_folder_listing(&listing);
}

// ---- The browser in frames --------------------------------------------------------

// Holds every listing the worker makes until the test lets go, and counts
// the listings and inspections the browser asks for.
struct LibraryWatch {
    std::mutex lock;
    std::condition_variable changed;
    bool hold = false;
    int held = 0;  // listings waiting at the hook now
    std::vector<std::string> listings;
    std::vector<std::string> inspections;

    static void before_listing(void* context, const char* folder) {
        LibraryWatch* w = static_cast<LibraryWatch*>(context);
        std::unique_lock<std::mutex> hold(w->lock);
        w->listings.push_back(folder);
        ++w->held;
        w->changed.notify_all();
        w->changed.wait(hold, [&] { return !w->hold; });
        --w->held;
    }
    static void before_inspection(void* context, const char* path) {
        LibraryWatch* w = static_cast<LibraryWatch*>(context);
        std::lock_guard<std::mutex> hold(w->lock);
        w->inspections.push_back(path);
    }
    void let_go() {
        std::lock_guard<std::mutex> hold_lock(lock);
        hold = false;
        changed.notify_all();
    }
    int listing_count() {
        std::lock_guard<std::mutex> hold_lock(lock);
        return static_cast<int>(listings.size());
    }
    int inspection_count() {
        std::lock_guard<std::mutex> hold_lock(lock);
        return static_cast<int>(inspections.size());
    }
    int held_now() {
        std::lock_guard<std::mutex> hold_lock(lock);
        return held;
    }
};

class LauncherBrowser : public LauncherFrameTest {
protected:
    void SetUp() override {
        LauncherFrameTest::SetUp();
        env.set("HOME", dir().string());
        env.set("SteamDeck", "0");
        env.unset("GAMESCOPE_WAYLAND_DISPLAY");
        env.set("XDG_CURRENT_DESKTOP", "test");
        state.settings = default_settings();
        hooks.before_listing = LibraryWatch::before_listing;
        hooks.before_inspection = LibraryWatch::before_inspection;
        hooks.context = &watch;
        set_library_test_hooks(&hooks);
    }
    void TearDown() override {
        watch.let_go();
        close();
        // Nothing of this test's showing may reach the next one.
        work_end_showing();
        wait_until([] { return work_in_flight() == 0; }, 30000);
        set_library_test_hooks(nullptr);
        LauncherFrameTest::TearDown();
    }

    void start(int width = 1280, int height = 800) {
        open(width, height);
        frame();
        frame();
    }

    BrowserProbe probe() const { return browser_probe(state); }

    void key(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        frame();
        ImGui::GetIO().AddKeyEvent(key, false);
        frame();
    }

    // The letter's key, as the keyboard's layout names it.
    void type(char c) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        key(static_cast<ImGuiKey>(ImGuiKey_A + (lower - 'a')));
    }

    bool focused_row_in_view() const {
        const BrowserProbe p = probe();
        return has_item("browser row " + std::to_string(p.focus)) && p.focus >= p.top &&
               p.focus < p.top + p.visibleRows;
    }

    ScopedEnv env;
    LibraryWatch watch;
    LibraryTestHooks hooks{};
};

// Keys alone: into a folder and out, a letter jumps, Enter on an image
// chooses it; the image is in use and saved, and nothing plays.
TEST_F(LauncherBrowser, KeysOpenFoldersGoUpJumpAndChoose) {
    fs::create_directories("juegos/Zeltor");
    fs::create_directories("juegos/Otros");
    ASSERT_TRUE(make_game_iso("juegos/Zeltor/Zeltor Vornhal.iso"));
    write_file("juegos/Zeltor/leeme.txt", "x");
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    // No image in use and no search: the home folder, the parent row first.
    EXPECT_EQ(probe().shows, BrowserShows::Folder);
    EXPECT_EQ(std::string(probe().folder), dir().string());
    EXPECT_EQ(probe().focus, 0);
    EXPECT_NE(texts().find("juegos"), std::string::npos);
    EXPECT_NE(texts().find("A Elegir · B Atrás · Y Todos los archivos"), std::string::npos);

    key(ImGuiKey_DownArrow);  // "juegos"
    key(ImGuiKey_Enter);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("juegos"));
    EXPECT_EQ(probe().focus, 0) << "each folder starts at its first row";
    EXPECT_EQ(probe().rows, 3);  // parent, Otros, Zeltor
    type('z');
    EXPECT_EQ(probe().focus, 2);
    key(ImGuiKey_Enter);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(probe().rows, 2) << "leeme.txt is not an image";
    key(ImGuiKey_Backspace);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("juegos"));
    type('Z');
    key(ImGuiKey_Enter);
    ASSERT_TRUE(browser_listed());
    key(ImGuiKey_End);
    EXPECT_EQ(probe().focus, 1);
    // Its inspection comes back while the frames go on.
    ASSERT_TRUE(wait_until(
        [&] {
            frame();
            return texts().find("Zeltor: Vornhal (SLES-80417)") != std::string::npos;
        },
        30000));
    EXPECT_NE(texts().find("Esta versión"), std::string::npos);
    key(ImGuiKey_Enter);
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_EQ(std::string(state.imagePath), path("juegos/Zeltor/Zeltor Vornhal.iso"));
    EXPECT_TRUE(state.disc.valid);
    EXPECT_TRUE(state.running) << "choosing never plays";
    EXPECT_NE(read_file("settings.toml").find("Zeltor Vornhal.iso"), std::string::npos);
    // The Play tab is back; reopened, the browser starts in the image's folder.
    frame();
    EXPECT_TRUE(has_item("Examinar..."));
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("juegos/Zeltor"));
}

// Escape and Backspace go up, past the place's top to the places, and
// Escape there closes the browser; choosing nothing leaves the image alone.
TEST_F(LauncherBrowser, EscapeGoesUpToThePlacesAndClosesFromThere) {
    fs::create_directories("a/b");
    copy_text(state.imagePath, sizeof state.imagePath, path("a/b/nada.iso").c_str());
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("a/b"));
    key(ImGuiKey_Escape);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("a"));
    key(ImGuiKey_Escape);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), dir().string());
    key(ImGuiKey_Escape);  // the top of the home folder: the places
    EXPECT_EQ(probe().shows, BrowserShows::Places);
    EXPECT_NE(texts().find("Carpeta personal"), std::string::npos);
    EXPECT_NE(texts().find("Imágenes encontradas"), std::string::npos);
    key(ImGuiKey_Escape);
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_TRUE(state.running);
    EXPECT_EQ(std::string(state.imagePath), path("a/b/nada.iso"));
}

// The mouse: a click focuses a row, a click on the focused row or a double
// click acts on it, the wheel and a drag scroll the list.
TEST_F(LauncherBrowser, MouseClicksDoubleClicksWheelAndDrag) {
    fs::create_directories("muchas");
    for (int i = 1; i <= 60; ++i) write_file("muchas/Imagen " + std::to_string(i) + ".iso", "");
    fs::create_directories("carpeta");
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    // Rows: parent, carpeta, muchas.
    click("browser row 1");
    EXPECT_EQ(probe().focus, 1);
    EXPECT_EQ(std::string(probe().folder), dir().string());
    click("browser row 2");
    EXPECT_EQ(probe().focus, 2);
    click("browser row 2");
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("muchas"));
    const int visible = probe().visibleRows;
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, 61);

    move_to("browser row 2");
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -2.0f);
    frame();
    frame();
    EXPECT_EQ(probe().top, 6);
    EXPECT_TRUE(focused_row_in_view());

    // A drag up by three rows scrolls three rows on, and acts on nothing.
    const ItemRect row = item("browser row 8");
    const float height = row.max.y - row.min.y;
    move_to(row.centre());
    press();
    for (int step = 1; step <= 6; ++step) move_to(ImVec2(row.centre().x, row.centre().y - height * 0.5f * step));
    release();
    frame();
    EXPECT_NEAR(probe().top, 9, 1);
    EXPECT_TRUE(browser_is_open(state));
    EXPECT_EQ(std::string(probe().folder), path("muchas"));
    EXPECT_TRUE(focused_row_in_view());

    // A double click on another row chooses its image.
    const int target = probe().top + 1;
    const std::string name = "browser row " + std::to_string(target);
    move_to(name);
    press();
    release();
    press();
    release();
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_EQ(std::string(state.imagePath), path("muchas/Imagen " + std::to_string(target) + ".iso"));
    EXPECT_TRUE(state.running);
}

// A folder of ten thousand entries: listed on the worker while frames go on
// (here the listing is held back until the test lets go), then Page Down
// from the first row reaches the last, the focused row always in view.
TEST_F(LauncherBrowser, TenThousandEntriesHoldNoFrameAndPageDownReachesTheLast) {
    fs::create_directories("grande");
    for (int i = 0; i < 10000; ++i) write_file("grande/Juego " + std::to_string(i) + ".iso", "");
    copy_text(state.imagePath, sizeof state.imagePath, path("grande/Juego 0.iso").c_str());
    start();
    watch.hold = true;
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(wait_until([&] { return watch.held_now() == 1; }, 30000));
    for (int i = 0; i < 5; ++i) frame();  // each returns while the listing waits
    EXPECT_TRUE(probe().listingPending);
    EXPECT_TRUE(has_item("browser status"));
    watch.let_go();
    ASSERT_TRUE(browser_listed());
    ASSERT_EQ(probe().rows, 10001);
    EXPECT_EQ(probe().focus, 0);
    int presses = 0;
    while (probe().focus < 10000 && presses < 20000) {
        key(ImGuiKey_PageDown);
        ++presses;
        ASSERT_TRUE(focused_row_in_view()) << "focus " << probe().focus << " top " << probe().top;
    }
    EXPECT_EQ(probe().focus, 10000);
    EXPECT_NE(texts().find("Juego 9999.iso"), std::string::npos);
    key(ImGuiKey_PageUp);
    EXPECT_TRUE(focused_row_in_view());
    EXPECT_LT(probe().focus, 10000);
}

// In a folder of a thousand images, only the rows in view and one page more
// are inspected before any scroll; a scroll asks for the rows it shows.
TEST_F(LauncherBrowser, OnlyTheRowsInViewAndAPageMoreAreInspected) {
    fs::create_directories("mil");
    for (int i = 0; i < 1000; ++i) write_file("mil/Imagen " + std::to_string(i) + ".iso", "");
    copy_text(state.imagePath, sizeof state.imagePath, path("mil/Imagen 0.iso").c_str());
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    ASSERT_TRUE(worker_settled());
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(worker_settled());
    const int visible = probe().visibleRows;
    ASSERT_GT(visible, 0);
    EXPECT_LE(watch.inspection_count(), 2 * visible);
    EXPECT_GE(watch.inspection_count(), visible - 1);
    EXPECT_NE(texts().find("No es una imagen de PS2"), std::string::npos);
    EXPECT_NE(texts().find("No es de PS2"), std::string::npos);
    const int before = watch.inspection_count();
    key(ImGuiKey_End);
    ASSERT_TRUE(worker_settled());
    frame();
    ASSERT_TRUE(worker_settled());
    EXPECT_GT(watch.inspection_count(), before);
    EXPECT_LE(watch.inspection_count(), before + 2 * visible);
}

// Y (here the button under the list) shows every file, and hides them again.
TEST_F(LauncherBrowser, EveryFileOnRequest) {
    fs::create_directories("varios");
    write_file("varios/notas.txt", "x");
    write_file("varios/juego.iso", "");
    write_file("varios/.oculto.iso", "");
    copy_text(state.imagePath, sizeof state.imagePath, path("varios/juego.iso").c_str());
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(probe().rows, 2);
    click("Todos los archivos");
    ASSERT_TRUE(browser_listed());
    EXPECT_TRUE(probe().showAll);
    EXPECT_EQ(probe().rows, 3);
    EXPECT_NE(texts().find("notas.txt"), std::string::npos);
    EXPECT_EQ(texts().find(".oculto.iso"), std::string::npos);
    click("Solo carpetas e imágenes");
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(probe().rows, 2);
}

// A path the settings could not keep is never handed back: the reason shows
// and the image in use stays.
TEST_F(LauncherBrowser, APathThatCannotBeKeptSaysWhyAndIsNotChosen) {
    write_file("con \"comillas\".iso", "");
    std::string deep = "largo";
    while (path(deep + "/carpeta-larga").size() < 245) deep += "/carpeta-larga";
    fs::create_directories(deep);
    write_file(deep + "/imagen-con-un-nombre-largo.iso", "");
    ASSERT_GE(path(deep + "/imagen-con-un-nombre-largo.iso").size(), kPathCapacity);
    copy_text(state.imagePath, sizeof state.imagePath, "antes.iso");
    start();
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    type('c');
    key(ImGuiKey_Enter);
    EXPECT_TRUE(browser_is_open(state));
    EXPECT_NE(texts().find("comillas dobles o saltos de línea"), std::string::npos);
    EXPECT_STREQ(state.imagePath, "antes.iso");

    // Beside the deep folder (the image in use named as that folder), into
    // it, and onto the image there, whose path is too long to keep.
    close_browser(state);
    copy_text(state.imagePath, sizeof state.imagePath, path(deep).c_str());
    open_browser(state, BrowserStart::Usual);
    ASSERT_TRUE(browser_listed());
    key(ImGuiKey_DownArrow);
    key(ImGuiKey_Enter);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path(deep));
    key(ImGuiKey_DownArrow);
    EXPECT_NE(texts().find("demasiado larga"), std::string::npos);
    key(ImGuiKey_Enter);
    EXPECT_TRUE(browser_is_open(state));
    EXPECT_EQ(std::string(state.imagePath), path(deep));
}

// The search's images as a place of their own, and "Buscar de nuevo".
TEST_F(LauncherBrowser, TheFoundImagesAndASearchAgain) {
    ASSERT_TRUE(make_game_iso("uno.iso"));
    state.foundKnown = true;
    state.found.count = 1;
    copy_text(state.found.found[0].path, sizeof state.found.found[0].path, path("uno.iso").c_str());
    copy_text(state.found.found[0].identity.serial, sizeof state.found.found[0].identity.serial, "SLES-80417");
    state.found.found[0].verdict = ImageVerdict::ThisRelease;
    start();
    open_browser(state, BrowserStart::Usual);  // no image in use: the search's match
    frame();
    EXPECT_EQ(probe().shows, BrowserShows::Found);
    EXPECT_EQ(probe().rows, 3);  // parent, the image, search again
    EXPECT_NE(texts().find("Zeltor: Vornhal (SLES-80417)"), std::string::npos);
    key(ImGuiKey_End);
    key(ImGuiKey_Enter);
    EXPECT_TRUE(state.searching);
    EXPECT_TRUE(browser_is_open(state));
    key(ImGuiKey_UpArrow);
    key(ImGuiKey_Enter);
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_EQ(std::string(state.imagePath), path("uno.iso"));
}

// ---- The controller ---------------------------------------------------------------

class LauncherBrowserPad : public LauncherBrowser {
protected:
    // To "Examinar..." as the player would, and A down on it.
    void a_on_browse() {
        pad_press(kPadDown);
        pad_press(kPadDown);
        pad_press(kPadRight);
        ASSERT_TRUE(framed("Examinar..."));
        pad_set(kPadA, true);
        frame();
    }
};

// Pressed with the pad's A, "Examinar..." opens the browser (no system
// dialog); the A still down counts once let go and pressed again.
TEST_F(LauncherBrowserPad, TheBrowserOpensOnThePadsAAndTheHeldAWaitsForItsRelease) {
    fs::create_directories("juegos");
    ASSERT_TRUE(make_game_iso("juegos/z.iso"));
    start();
    attach_pad();
    ASSERT_NO_FATAL_FAILURE(a_on_browse());
    ASSERT_TRUE(browser_is_open(state));
    ASSERT_TRUE(browser_listed());
    for (int i = 0; i < 40; ++i) frame();  // held past Dear ImGui's repeat delay
    pad_press(kPadDown);
    EXPECT_EQ(probe().focus, 1) << "held, the A opened nothing";
    EXPECT_EQ(std::string(probe().folder), dir().string());
    pad_set(kPadA, false);
    frame();
    EXPECT_EQ(std::string(probe().folder), dir().string()) << "its release opened nothing";
    pad_press(kPadA);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(std::string(probe().folder), path("juegos"));
    // L1 and R1 page, and leave the tab alone.
    pad_press(kPadR1);
    EXPECT_EQ(probe().focus, 1);
    EXPECT_EQ(state.currentTab, 0);
    pad_press(kPadL1);
    EXPECT_EQ(probe().focus, 0);
    pad_press(kPadDown);
    // Start chooses, and does not play.
    pad_press(kPadStart);
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_EQ(std::string(state.imagePath), path("juegos/z.iso"));
    EXPECT_TRUE(state.disc.valid);
    EXPECT_TRUE(state.running);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(state.running);
    // A fresh Start plays, as it always has.
    pad_press(kPadStart);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.result, 0);
}

// B goes up and, at the places, closes; Y shows every file; the stick moves.
TEST_F(LauncherBrowserPad, BGoesUpAndClosesAndYShowsEveryFile) {
    write_file("leeme.txt", "x");
    start();
    attach_pad();
    ASSERT_NO_FATAL_FAILURE(a_on_browse());
    pad_set(kPadA, false);
    ASSERT_TRUE(browser_listed());
    EXPECT_EQ(probe().rows, 1);
    pad_press(kPadY);
    ASSERT_TRUE(browser_listed());
    EXPECT_GE(probe().rows, 2);
    EXPECT_NE(texts().find("leeme.txt"), std::string::npos);
    pad_stick(0, 30000);
    pad_stick(0, 0);
    EXPECT_EQ(probe().focus, 1);
    pad_press(kPadB);
    EXPECT_EQ(probe().shows, BrowserShows::Places);
    pad_press(kPadB);
    EXPECT_FALSE(browser_is_open(state));
    EXPECT_TRUE(state.running);
    // Focus is back on "Examinar...", and the pad drives the tab again.
    frame();
    EXPECT_TRUE(framed("Examinar..."));
    pad_press(kPadLeft);
    EXPECT_TRUE(framed("##iso_path"));
}

// ---- Where the browser stands in for the system's dialog ----------------------------

// The hints name the buttons as the player's pad prints them.
TEST(LauncherBrowserHints, TheHintsNameThePadsOwnButtons) {
    const struct {
        int kind;
        const char* hint;
    } cases[] = {
        {0, "A Elegir · B Atrás · Y Todos los archivos · L1/R1 Página"},
        {SDL_CONTROLLER_TYPE_VIRTUAL, "A Elegir · B Atrás · Y Todos los archivos · L1/R1 Página"},
        {SDL_CONTROLLER_TYPE_PS4, "Cruz Elegir · Círculo Atrás · Triángulo Todos los archivos · L1/R1 Página"},
        {SDL_CONTROLLER_TYPE_PS5, "Cruz Elegir · Círculo Atrás · Triángulo Todos los archivos · L1/R1 Página"},
        {SDL_CONTROLLER_TYPE_XBOXONE, "A Elegir · B Atrás · Y Todos los archivos · LB/RB Página"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "A Elegir · B Atrás · Y Todos los archivos · L/R Página"},
    };
    for (const auto& c : cases) EXPECT_STREQ(pad_browser_hint(c.kind), c.hint) << c.kind;
}

TEST(LauncherSession, GamescopeIsToldByItsVariables) {
    const struct {
        const char* desktop;
        const char* wayland;
        const char* deck;
        bool gamescope;
    } cases[] = {
        {"KDE", nullptr, nullptr, false},
        {"gamescope", nullptr, nullptr, true},
        {"KDE:gamescope", nullptr, nullptr, true},
        {"gamescope-session", nullptr, nullptr, false},
        {nullptr, "gamescope-0", nullptr, true},
        {nullptr, "", nullptr, false},
        // A Deck's Steam says so; that is no gamescope, but the browser's.
        {nullptr, nullptr, "1", false},
        {nullptr, nullptr, "0", false},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        const char* const names[3] = {"XDG_CURRENT_DESKTOP", "GAMESCOPE_WAYLAND_DISPLAY", "SteamDeck"};
        const char* const values[3] = {c.desktop, c.wayland, c.deck};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr)
                env.set(names[i], values[i]);
            else
                env.unset(names[i]);
        }
        EXPECT_EQ(under_gamescope(), c.gamescope)
            << (c.desktop ? c.desktop : "-") << " " << (c.wayland ? c.wayland : "-") << " " << (c.deck ? c.deck : "-");
        if (c.gamescope || (c.deck && std::string(c.deck) == "1")) {
            EXPECT_TRUE(prefers_launcher_browser());
        }
    }
}

// Under gamescope a click on "Examinar..." opens the browser too, and the
// small button beside it is left out; on a desktop it is one click away.
TEST_F(LauncherBrowser, UnderGamescopeEveryPickIsTheBrowsers) {
    start();
    ASSERT_TRUE(has_item("Explorar aquí"));
    click("Explorar aquí");
    EXPECT_TRUE(browser_is_open(state));
    close_browser(state);
    env.set("SteamDeck", "1");
    frame();
    frame();
    EXPECT_FALSE(has_item("Explorar aquí"));
    click("Examinar...");
    EXPECT_TRUE(browser_is_open(state));
}

}  // namespace
