// The real program on a private X server with a window manager: real window,
// real X input through xdotool, the stand-in emulator for game runs, and the
// screen read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/frame_counter.h"
#include "host/host.h"
#include "tests/launcher/bmp_files.h"
#include "tests/launcher/frame_harness.h"
#include "tests/launcher/x_session.h"
#include "tests/support/iso_writer.h"
#include "tests/support/posix_test.h"

namespace fs = std::filesystem;

namespace {

const char* const kTitle = "Zeltor: Vornhal - PS2 Native PC Recomp Launcher";
const char* const kPickerTitle = "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)";
const char* const kGameImage = "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso";
const char* const kQuitLine = "Lanzador cerrado por el usuario (Salir).";
const char* const kBackLine = "Regresando a la pantalla principal desde el juego...";
const char* const kBrowserLine = "Explorador de imágenes abierto en:";
const char* const kLookLine = "Comprobacion grafica: ";
const char* const kNoAnswerLine = "Comprobacion grafica sin respuesta: ";
constexpr int kLong = 30000;  // generous bound for anything that must happen

bool near(Rgb c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
           std::abs(c.b - b) <= tolerance;
}

std::string describe(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

int count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

class LauncherEndToEnd : public LauncherFrameTest {
protected:
    void SetUp() override {
        LauncherFrameTest::SetUp();
        link_launcher_fonts(LATO_DIR);
        // The locator's first candidate: the stand-in emulator.
        fs::create_directories("tools/pcsx2");
        fs::create_symlink(FAKE_EMULATOR_PATH, "tools/pcsx2/pcsx2-qt");
        // Set up as a player's PCSX2 is, with a BIOS: the Play tab has nothing
        // to warn of.
        fs::create_directories("config/PCSX2/inis");
        fs::create_directories("config/PCSX2/bios");
        write_file("config/PCSX2/inis/PCSX2.ini", "[UI]\nSettingsVersion = 1\n[Filenames]\nBIOS = scph39001.bin\n");
        write_file("config/PCSX2/bios/scph39001.bin", "BIOS");
    }

    void TearDown() override {
        program.kill_now();
        x.stop();
        if (counter != nullptr) munmap(counter, sizeof(FrameCounter));
        LauncherFrameTest::TearDown();
    }

    // The program's search, ended without an image, as the headless layout's
    // own: the Play tab's line that says where it looked, in the same words.
    void mirror_search() {
        const std::string looked = "Busqueda del disco en ";
        ASSERT_TRUE(wait_until([&] { return count_starting(log_messages(), "Busqueda del disco completa") > 0; },
                               kLong));
        state.searchRoots = SearchRoots{};
        state.found = SearchResult{};
        for (const std::string& line : log_messages()) {
            if (line.rfind(looked, 0) != 0) continue;
            std::string list = line.substr(line.find(": ") + 2);
            if (!list.empty() && list.back() == '.') list.pop_back();
            for (size_t start = 0; start <= list.size() && state.searchRoots.count < kSearchRootMax;) {
                size_t end = list.find(", ", start);
                if (end == std::string::npos) end = list.size();
                SearchRoot& root = state.searchRoots.roots[state.searchRoots.count];
                snprintf(root.path, sizeof root.path, "%s", list.substr(start, end - start).c_str());
                state.found.root_walked[state.searchRoots.count++] = true;
                start = end + 2;
            }
        }
        state.foundKnown = true;
        frame();
        frame();
    }

    // The X server, and the same layout headless so clicks can be aimed.
    void start_x(int width, int height) {
        ASSERT_TRUE(x.start(width, height)) << "Xvfb or openbox failed to start";
        state.settings.render_scale = 6;
        open(width, height);
        frame();
        frame();
    }

    // Every program started with launch() counts its presented frames (the
    // benchmarks' counter, preloaded), so that a test can wait for a frame
    // rather than for a while.
    void launch(const std::vector<std::pair<std::string, std::string>>& extra_env = {}) {
        std::vector<std::pair<std::string, std::string>> env = counting_frames();
        env.insert(env.end(),
                   {{"DISPLAY", x.display_name()},
                    {"XDG_CONFIG_HOME", path("config")},
                    {"FAKE_EMULATOR_RECORD", path("record.txt")},
                    {"FAKE_EMULATOR_WINDOW_MS", "100"},
                    {"FAKE_EMULATOR_LIFETIME_MS", "1500"},
                    // A graphics card, as a player has: Vulkan runs, nothing is warned of.
                    {"VK_ICD_FILENAMES", FAKE_VULKAN_ICD},
                    {"VK_DRIVER_FILES", FAKE_VULKAN_ICD}});
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        ASSERT_TRUE(program.start({program_path}, env, path("zeltor.out")));
        ASSERT_NO_FATAL_FAILURE(wait_for_launcher());
    }

    // The environment in which the program counts its presented frames into
    // a file of this test.
    std::vector<std::pair<std::string, std::string>> counting_frames() {
        if (counter != nullptr) munmap(counter, sizeof(FrameCounter));
        counter = nullptr;
        const std::string file = path("frames");
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0 && ftruncate(fd, sizeof(FrameCounter)) == 0) {
            void* map =
                mmap(nullptr, sizeof(FrameCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) counter = static_cast<FrameCounter*>(map);
        }
        if (fd >= 0) ::close(fd);
        EXPECT_NE(counter, nullptr) << "no frame counter in " << file;
        return {{"LD_PRELOAD", FRAME_COUNTER_PATH}, {"ZELTOR_FRAME_COUNTER", file}};
    }
    uint64_t frames() const { return counter != nullptr ? counter->frames.load() : 0; }
    // Frames presented over the next milliseconds.
    uint64_t frames_during(int milliseconds) {
        const uint64_t before = frames();
        pause_ms(milliseconds);
        return frames() - before;
    }
    // The program has drawn the input sent to it so far. Once the X server
    // answers us it has written that input out to the program; any input
    // event draws frames. Then either the second frame from here on is
    // drawn by a loop that read it (the first may have begun before), or the
    // program had drawn it already and rests.
    bool drawn_since_input() {
        x.sync();
        const uint64_t from = frames();
        return ::wait_for_rest([&] { return frames(); }, kLong, from + 2);
    }
    // The program rests, the settling of its last event over.
    bool wait_for_rest() {
        return ::wait_for_rest([&] { return frames(); }, kLong);
    }

    // The window is up, has the keyboard and shows its first frame.
    void wait_for_launcher() {
        ASSERT_TRUE(x.wait_for_focused_window(kTitle, &window, kLong)) << read_file("zeltor.out");
        ASSERT_TRUE(wait_until([&] { return near(x.grab().at(12, 12), 10, 20, 38, 4); }, kLong))
            << "banner gradient never drawn: " << describe(x.grab().at(12, 12));
        // The pointer rests over the banner, where it hovers nothing, so that
        // every click moves it (see click).
        ASSERT_TRUE(x.xdotool({"mousemove", "20", "20"}));
    }

    void key(const std::string& name) { ASSERT_TRUE(x.xdotool({"key", name})); }

    // Dear ImGui's tabs take a press only when the frame before had them, or
    // nothing, under the pointer: a frame is drawn with the pointer over the
    // item before the press.
    void click(ImVec2 point) {
        ASSERT_TRUE(x.xdotool({"mousemove", std::to_string(static_cast<int>(point.x)),
                               std::to_string(static_cast<int>(point.y))}));
        ASSERT_TRUE(drawn_since_input()) << "the pointer's move was not drawn";
        ASSERT_TRUE(x.xdotool({"click", "1"}));
        // Park the pointer over the banner, where it hovers nothing.
        ASSERT_TRUE(x.xdotool({"mousemove", "20", "20"}));
    }

    void expect_quit_with_zero() {
        int code = -1;
        ASSERT_TRUE(program.wait_exit(kLong, &code)) << "the program did not end by itself";
        EXPECT_EQ(code, 0);
        const std::vector<std::string> lines = log_messages();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), kQuitLine);
    }

    // A game run ended and the launcher is back.
    void wait_for_return(int runs) {
        ASSERT_TRUE(
            wait_until([&] { return count_starting(log_messages(), kBackLine) >= runs; }, kLong))
            << read_file("zeltor_debug.log");
        ASSERT_NO_FATAL_FAILURE(wait_for_launcher());
    }

    // The look's line in the log, "" before its answer.
    std::string look_line() {
        for (const std::string& l : log_messages())
            if (l.rfind(kLookLine, 0) == 0 || l.rfind(kNoAnswerLine, 0) == 0) return l;
        return "";
    }
    bool looked() { return !look_line().empty(); }

    // The line 2 pixels under the tab, at least one pixel row of it in full.
    bool underlined(const Screenshot& shot, const std::string& tab) {
        const ItemRect r = item(tab);
        for (int y = static_cast<int>(r.max.y); y <= static_cast<int>(r.max.y) + 5; ++y)
            if (near(shot.at(static_cast<int>(r.centre().x), y), 0, 230, 118)) return true;
        return false;
    }
    bool underlined(const std::string& tab) { return underlined(x.grab(), tab); }

    // Pixels of exactly the status line's colour in its row.
    int status_pixels(int r, int g, int b) {
        const ItemRect field = item("##iso_path");
        // The status line follows the path row, the browser's small button
        // under "Examinar..." included.
        float row_bottom = field.max.y;
        if (has_item("Explorar aquí") && item("Explorar aquí").max.y > row_bottom)
            row_bottom = item("Explorar aquí").max.y;
        const Screenshot shot = x.grab();
        int n = 0;
        for (int y = static_cast<int>(row_bottom) + 2; y < static_cast<int>(row_bottom) + 40; ++y)
            for (int px = static_cast<int>(field.min.x); px < static_cast<int>(field.max.x); ++px)
                if (near(shot.at(px, y), r, g, b, 2)) ++n;
        return n;
    }
    int ok_pixels() { return status_pixels(0, 235, 122); }
    int warning_pixels() { return status_pixels(255, 153, 51); }

    // Answers the picker by typing a path into it, as a player would.
    void answer_picker(const std::string& chosen) {
        Window picker = 0;
        ASSERT_TRUE(x.wait_for_window(kPickerTitle, &picker, kLong)) << "no file dialog";
        // The dialog is modal and owned by the launcher's X11 window.
        const std::vector<std::string> args = child_command_line(program.pid(), "zenity");
        const auto has = [&](const std::string& arg) {
            for (const std::string& a : args)
                if (a == arg) return true;
            return false;
        };
        EXPECT_TRUE(has("--modal"));
        EXPECT_TRUE(has("--attach=" + std::to_string(window)));
        EXPECT_TRUE(has(std::string("--title=") + kPickerTitle));
        x.xdotool({"windowactivate", "--sync", std::to_string(picker)});
        ASSERT_TRUE(wait_until([&] { return x.has_focus(picker); }, kLong));
        // Ctrl+L opens the chooser's location field with its text selected, so
        // typing replaces whatever an earlier attempt left there. A busy
        // machine may make the chooser miss keys while it builds its view;
        // then the dialog is still open and the player types again.
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            pause_ms(500);
            ASSERT_TRUE(x.xdotool({"key", "ctrl+l"}));
            ASSERT_TRUE(x.xdotool({"type", "--delay", "40", chosen}));
            pause_ms(300);
            ASSERT_TRUE(x.xdotool({"key", "Return"}));
            closed = wait_until([&] { return x.window_gone(kPickerTitle); }, 10000);
        }
        ASSERT_TRUE(closed) << "the file dialog did not take the typed path";
        // The launcher is in front again and takes input.
        ASSERT_TRUE(wait_until([&] { return x.has_focus(window); }, kLong));
    }

    XSession x;
    Program program;
    std::string program_path = ZELTOR_PATH;
    Window window = 0;
    FrameCounter* counter = nullptr;
};

// Replacements of one file in the working folder (a save writes a temporary
// file and renames it over the old one), seen through inotify.
class FileReplacements {
public:
    explicit FileReplacements(std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, ".", IN_MOVED_TO);
    }
    ~FileReplacements() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // Replacements seen since the watch began.
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && name_ == e->name) ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return count_;
    }

private:
    std::string name_;
    int fd_ = -1;
    int count_ = 0;
};

TEST_F(LauncherEndToEnd, EscapeQuits) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

TEST_F(LauncherEndToEnd, ClosingTheWindowQuits) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    x.request_close(window);
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

TEST_F(LauncherEndToEnd, EnterWithoutValidDiscDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    key("Return");
    key("KP_Enter");
    // Had either key ended the launcher, Escape would never reach it.
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    EXPECT_EQ(count_starting(log_messages(), "Lanzando ejecucion de juego:"), 0);
    EXPECT_EQ(count_starting(log_messages(), "Mostrando pantalla principal"), 1);
}

TEST_F(LauncherEndToEnd, EnterAndKeypadEnterPlayAndTheGameReturnsToThePlayTab) {
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    click(item("Audio").centre());
    ASSERT_TRUE(wait_until([&] { return underlined("Audio"); }, kLong));
    EXPECT_FALSE(underlined("Play"));

    key("Return");
    ASSERT_NO_FATAL_FAILURE(wait_for_return(1));
    EXPECT_TRUE(underlined("Play"));
    EXPECT_FALSE(underlined("Audio"));

    key("KP_Enter");
    ASSERT_NO_FATAL_FAILURE(wait_for_return(2));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());

    const std::vector<std::string> lines = log_messages();
    EXPECT_EQ(count_starting(lines, "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417]"),
              2);
    EXPECT_EQ(count_starting(lines, "Mostrando pantalla principal"), 3);
    const std::string record = read_file("record.txt");
    EXPECT_NE(record.find("arg=-nogui"), std::string::npos);
    EXPECT_NE(record.find(std::string("arg=") + path(kGameImage)), std::string::npos) << record;
}

TEST_F(LauncherEndToEnd, EscapeThenReturnInOneBatchPlays) {
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    // Stopped, the program cannot read its events one by one: both keys wait
    // in its queue and arrive in one batch.
    program.stop_process();
    ASSERT_TRUE(x.xdotool({"key", "--delay", "0", "Escape", "Return"}));
    // Once the X server answers us, it has written both keys out to the program.
    x.sync();
    program.continue_process();
    ASSERT_NO_FATAL_FAILURE(wait_for_return(1));
    EXPECT_EQ(count_starting(log_messages(), "Lanzando ejecucion de juego:"), 1);
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

TEST_F(LauncherEndToEnd, F11LeavesAndReentersDesktopFullScreen) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    WindowBox box = x.geometry(window);
    EXPECT_EQ(box.width, 1920);
    EXPECT_EQ(box.height, 1080);
    EXPECT_TRUE(x.fullscreen(window));

    key("F11");
    // Scale 1 at 1080 pixels: 1280 x 720, centred on the 1920 x 1080 screen.
    ASSERT_TRUE(wait_until(
        [&] {
            box = x.geometry(window);
            return !x.fullscreen(window) && box.width == 1280 && box.height == 720;
        },
        kLong))
        << box.x << "," << box.y << " " << box.width << "x" << box.height;
    ASSERT_TRUE(wait_until(
        [&] {
            box = x.geometry(window);
            return std::abs(box.x - 320) <= 8 && std::abs(box.y - 180) <= 40;
        },
        kLong))
        << "not centred: " << box.x << "," << box.y;

    key("F11");
    ASSERT_TRUE(wait_until(
        [&] {
            box = x.geometry(window);
            return x.fullscreen(window) && box.x == 0 && box.y == 0 && box.width == 1920 &&
                   box.height == 1080;
        },
        kLong))
        << box.x << "," << box.y << " " << box.width << "x" << box.height;
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

TEST_F(LauncherEndToEnd, BrowseButtonPicksAnImageByTypedPath) {
    ASSERT_TRUE(make_game_iso("picked.iso"));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(wait_until([&] { return warning_pixels() > 0; }, kLong));
    EXPECT_EQ(ok_pixels(), 0);

    click(item("Examinar...").centre());
    ASSERT_NO_FATAL_FAILURE(answer_picker(path("picked.iso")));

    ASSERT_TRUE(wait_until([&] { return ok_pixels() > 0; }, kLong));
    EXPECT_EQ(warning_pixels(), 0);
    EXPECT_NE(read_file("settings.toml").find("iso_path = \"" + path("picked.iso") + "\""),
              std::string::npos);
    EXPECT_EQ(read_file("disc.cfg"), path("picked.iso") + "\n");
    // The working directory stayed where it was: the settings are still here.
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    EXPECT_EQ(count_starting(log_messages(), "Lanzando ejecucion de juego:"), 0);
}

TEST_F(LauncherEndToEnd, PlayWithoutDiscOpensThePicker) {
    ASSERT_TRUE(make_game_iso("picked.iso"));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    // The search's line (nothing found) moves the button down: aimed where
    // the program draws it.
    ASSERT_NO_FATAL_FAILURE(mirror_search());
    click(item("     JUGAR ZELTOR").centre());
    ASSERT_NO_FATAL_FAILURE(answer_picker(path("picked.iso")));
    ASSERT_TRUE(wait_until([&] { return ok_pixels() > 0; }, kLong));
    EXPECT_EQ(read_file("disc.cfg"), path("picked.iso") + "\n");
    // Picking does not play; the next press does. With an image chosen, the
    // search's line is gone.
    EXPECT_EQ(count_starting(log_messages(), "Lanzando ejecucion de juego:"), 0);
    state.foundKnown = false;
    frame();
    frame();
    click(item("     JUGAR ZELTOR").centre());
    ASSERT_NO_FATAL_FAILURE(wait_for_return(1));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    EXPECT_EQ(count_starting(log_messages(), "Lanzando ejecucion de juego:"), 1);
}

// A stand-in zenity first on PATH answers as the real one does once the
// player has chosen: the path on standard output. It answers when the test
// writes the file "answer", so the test knows the launcher is waiting for it.
TEST_F(LauncherEndToEnd, APickedPathTooLongToHoldIsRefusedLikeACancel) {
    ASSERT_TRUE(make_game_iso("picked.iso"));
    fs::create_directories("bin");
    const auto answer_with = [&](const std::string& answer) {
        host_remove_file("asked");
        host_remove_file("answer");
        const std::string script =
            "#!/bin/sh\necho > asked\n"
            "while [ ! -e answer ]; do sleep 0.05; done\n"
            "printf '%s\\n' '" +
            answer + "'\n";
        write_file("bin/zenity", script);
        chmod("bin/zenity", 0755);
    };
    const char* system_path = getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(
        launch({{"PATH", path("bin") + ":" + (system_path ? system_path : "/usr/bin:/bin")}}));
    ASSERT_TRUE(wait_until([&] { return warning_pixels() > 0; }, kLong));

    // 300 bytes: more than the launcher holds (259 and the terminator).
    answer_with(path("") + std::string(300 - path("").size(), 'z'));
    click(item("Examinar...").centre());
    ASSERT_TRUE(wait_until([&] { return host_path_exists("asked"); }, kLong));
    // The launcher waits for the answer inside a frame, which it presents
    // once it has taken the answer.
    const uint64_t asked_in = frames();
    write_file("answer", "");
    ASSERT_TRUE(wait_until([&] { return frames() > asked_in; }, kLong))
        << "the launcher did not take the answer";
    EXPECT_GT(warning_pixels(), 0);
    EXPECT_FALSE(host_path_exists("settings.toml"));
    EXPECT_FALSE(host_path_exists("disc.cfg"));

    // The same stand-in with a path that fits is taken.
    answer_with(path("picked.iso"));
    click(item("Examinar...").centre());
    ASSERT_TRUE(wait_until([&] { return host_path_exists("asked"); }, kLong));
    write_file("answer", "");
    ASSERT_TRUE(wait_until([&] { return ok_pixels() > 0; }, kLong));
    EXPECT_EQ(read_file("disc.cfg"), path("picked.iso") + "\n");
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// ---- No PCSX2, no file chooser, a small screen --------------------------------------------

// The box with this title is up, lies wholly on the screen (SDL's X11 box does
// not wrap, so a long line would widen it past the edge), and is answered
// with Return, its default button.
void answer_box_on_screen(XSession& x, const std::string& title, int width, int height) {
    Window box = 0;
    ASSERT_TRUE(x.wait_for_window(title, &box, kLong)) << "no box " << title;
    const WindowBox g = x.geometry(box);
    EXPECT_GE(g.x, 0) << title;
    EXPECT_GE(g.y, 0) << title;
    EXPECT_LE(g.x + g.width, width) << title << ": " << g.width << " px wide";
    EXPECT_LE(g.y + g.height, height) << title << ": " << g.height << " px high";
    x.watch(box);
    x.xdotool({"windowactivate", "--sync", std::to_string(box)});
    ASSERT_TRUE(wait_until([&] { return x.has_focus(box); }, kLong));
    ASSERT_TRUE(x.xdotool({"key", "Return"}));
    ASSERT_TRUE(wait_until([&] { return x.destroyed(box); }, kLong)) << title;
}

// A player without PCSX2 and without zenity or kdialog, on a 1280x800 screen:
// each box fits it; Yes says why nothing can be picked; the launcher comes
// back after the game could not start; "Examinar..." says so in the Play tab.
TEST_F(LauncherEndToEnd, WithoutPcsx2OrAFileChooserEveryBoxFitsAndTheLauncherComesBack) {
    fs::remove("tools/pcsx2/pcsx2-qt");
    fs::create_directories("bin");  // PATH: no PCSX2, no zenity, no kdialog
    ASSERT_TRUE(make_game_iso("game.iso"));
    // The layout aimed at here as the program's: no system dialog, so no
    // second browse button.
    ScopedEnv here;
    here.set("SteamDeck", "1");
    ASSERT_NO_FATAL_FAILURE(start_x(1280, 800));
    std::vector<std::pair<std::string, std::string>> env = counting_frames();
    env.insert(env.end(), {{"DISPLAY", x.display_name()},
                           {"XDG_CONFIG_HOME", path("config")},
                           {"HOME", path("")},
                           {"PATH", path("bin")},
                           {"VK_ICD_FILENAMES", FAKE_VULKAN_ICD},
                           {"VK_DRIVER_FILES", FAKE_VULKAN_ICD}});
    ASSERT_TRUE(program.start({ZELTOR_PATH, "--no-launcher", "--iso", "game.iso"}, env,
                              path("zeltor.out")));
    ASSERT_NO_FATAL_FAILURE(answer_box_on_screen(x, "Zeltor: Localizar Motor Gráfico", 1280, 800));
    ASSERT_NO_FATAL_FAILURE(answer_box_on_screen(x, "Zeltor: Localizar Motor Gráfico", 1280, 800));
    ASSERT_NO_FATAL_FAILURE(answer_box_on_screen(x, "Zeltor: Vornhal — Error", 1280, 800));
    ASSERT_NO_FATAL_FAILURE(wait_for_launcher());
    EXPECT_EQ(count_starting(log_messages(), "No se pudo iniciar el juego"), 1);
    EXPECT_EQ(count_starting(log_messages(), "Sesion de juego finalizada"), 0);

    // Without a file chooser "Examinar..." opens the launcher's browser, in
    // the image's folder. A letter finds the image, Return chooses it and
    // plays nothing; Escape goes up, to the places, closes the browser, and
    // quits only once the browser is closed.
    click(item("Examinar...").centre());
    ASSERT_TRUE(wait_until([&] { return count_starting(log_messages(), kBrowserLine) == 1; }, kLong))
        << read_file("zeltor_debug.log");
    ASSERT_TRUE(wait_for_rest());
    key("g");
    ASSERT_TRUE(drawn_since_input());
    key("Return");
    ASSERT_TRUE(drawn_since_input());
    ASSERT_TRUE(wait_for_rest());
    EXPECT_FALSE(x.window_gone(kTitle)) << "Return chose, and played";
    EXPECT_NE(read_file("settings.toml").find(path("game.iso")), std::string::npos);
    click(item("Examinar...").centre());
    ASSERT_TRUE(wait_until([&] { return count_starting(log_messages(), kBrowserLine) == 2; }, kLong));
    ASSERT_TRUE(wait_for_rest());
    for (int i = 0; i < 2; ++i) {
        key("Escape");
        ASSERT_TRUE(drawn_since_input());
        ASSERT_TRUE(wait_for_rest());
        EXPECT_FALSE(x.window_gone(kTitle)) << "Escape " << i + 1 << " quit while the browser was open";
    }
    EXPECT_EQ(count_starting(log_messages(), "No se pudo iniciar el juego"), 1);
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// The warning of an unusable image names its path, however long, and still
// lies on the screen.
TEST_F(LauncherEndToEnd, TheWarningOfALongImagePathFitsTheScreen) {
    std::string long_path = path("");
    while (long_path.size() < 480) long_path += "carpeta-de-juegos-de-ps2/";
    long_path += "Zeltor.iso";
    ASSERT_NO_FATAL_FAILURE(start_x(1280, 800));
    ASSERT_TRUE(program.start({ZELTOR_PATH, "--no-launcher", "--iso", long_path},
                              {{"DISPLAY", x.display_name()},
                               {"XDG_CONFIG_HOME", path("config")},
                               {"VK_ICD_FILENAMES", FAKE_VULKAN_ICD},
                               {"VK_DRIVER_FILES", FAKE_VULKAN_ICD}},
                              path("zeltor.out")));
    ASSERT_NO_FATAL_FAILURE(answer_box_on_screen(x, "Zeltor Recomp — Disco Requerido", 1280, 800));
    ASSERT_NO_FATAL_FAILURE(wait_for_launcher());
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// ---- Drawing only when something changed -----------------------------------------------

TEST_F(LauncherEndToEnd, UntouchedItDrawsNothingAndAnInputIsDrawnAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    // The look's answer is drawn too: it comes first.
    ASSERT_TRUE(wait_until([&] { return looked(); }, kLong)) << read_file("zeltor_debug.log");
    ASSERT_TRUE(wait_for_rest()) << "the launcher draws on untouched";
    EXPECT_EQ(frames_during(1000), 0u);

    // Nothing follows the click, yet the new tab is drawn.
    const uint64_t before = frames();
    click(item("Audio").centre());
    ASSERT_TRUE(wait_until([&] { return underlined("Audio"); }, kLong));
    EXPECT_GT(frames(), before);
    ASSERT_TRUE(wait_for_rest()) << "the launcher draws on after the click";
    EXPECT_EQ(frames_during(1000), 0u);

    // A held key draws on, so that Dear ImGui can repeat navigation: more
    // frames than the few that settle one event. Let go, the launcher rests
    // again.
    const uint64_t held_from = frames();
    ASSERT_TRUE(x.xdotool({"keydown", "shift"}));
    EXPECT_TRUE(wait_until([&] { return frames() - held_from >= 10; }, kLong))
        << frames() - held_from << " frames while the key was held";
    ASSERT_TRUE(x.xdotool({"keyup", "shift"}));
    ASSERT_TRUE(wait_for_rest()) << "the launcher draws on after the key was let go";
    EXPECT_EQ(frames_during(1000), 0u);

    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// Each save flushes settings.toml to disk, which stalls a frame on an SD
// card: a dragged slider saves once, when it is let go.
TEST_F(LauncherEndToEnd, DraggedSliderIsSavedOnceWhenLetGo) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    state.currentTab = 3;
    frame();
    frame();
    const ItemRect slider = item("##vol_master");
    ASSERT_NO_FATAL_FAILURE(launch());
    click(item("Audio").centre());
    ASSERT_TRUE(wait_until([&] { return underlined("Audio"); }, kLong));

    FileReplacements saves("settings.toml");
    ASSERT_TRUE(saves.watching());
    const int y = static_cast<int>(slider.centre().y);
    ASSERT_TRUE(x.xdotool(
        {"mousemove", std::to_string(static_cast<int>(slider.max.x) - 4), std::to_string(y)}));
    ASSERT_TRUE(drawn_since_input());
    ASSERT_TRUE(x.xdotool({"mousedown", "1"}));
    // From 100 % at the right end to 0 % at the left, in steps the loop
    // draws. The moves are relative, as a mouse's are: Xvfb reports only
    // those to SDL's global pointer state, which Dear ImGui reads on X11.
    const int travel = static_cast<int>(slider.max.x - slider.min.x);
    for (int step = 0; step < 8; ++step) {
        ASSERT_TRUE(x.xdotool({"mousemove_relative", "--", std::to_string(-travel / 8), "0"}));
        ASSERT_TRUE(drawn_since_input()) << "step " << step;
    }
    ASSERT_TRUE(x.xdotool({"mousemove_relative", "--", "-20", "0"}));
    ASSERT_TRUE(drawn_since_input());
    EXPECT_EQ(saves.count(), 0);
    ASSERT_TRUE(x.xdotool({"mouseup", "1"}));
    ASSERT_TRUE(wait_until([&] { return saves.count() >= 1; }, kLong));
    // Whatever the release sets off is drawn before the launcher rests.
    ASSERT_TRUE(wait_for_rest());
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(saved_setting("volume_master"), 0);

    // The save at close finds the file already as it must be and leaves it.
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(saved_setting("volume_master"), 0);
}

// ---- Backdrop picture ----------------------------------------------------------------

// A BMP of one colour, 24 or 32 bits per pixel, rows bottom up.
void write_bmp(const std::string& name, int width, int height, int bits, Rgb colour) {
    const int bytes = bits / 8;
    const int row = (width * bytes + 3) & ~3;
    const uint32_t data_size = static_cast<uint32_t>(row * height);
    std::string file(54 + data_size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54 + data_size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<char>(bits);
    put32(34, data_size);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * bytes;
            file[at] = static_cast<char>(colour.b);
            file[at + 1] = static_cast<char>(colour.g);
            file[at + 2] = static_cast<char>(colour.r);
            if (bytes == 4) file[at + 3] = static_cast<char>(0xff);
        }
    }
    write_file(name, file);
}

TEST_F(LauncherEndToEnd, BackdropIsTheFirstLoadablePicture) {
    fs::create_directories("assets/img");
    write_file("assets/img/zeltor_poster.bmp", "not a picture");
    write_bmp("assets/img/zeltor_cover.bmp", 300, 500, 24, Rgb{200, 40, 90});
    write_bmp("assets/img/zeltor_backdrop.bmp", 500, 300, 32, Rgb{30, 160, 60});
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));

    struct Case {
        const char* remove;  // picture removed before this run
        Rgb expected;
    };
    const Case cases[] = {{nullptr, {200, 40, 90}}, {"assets/img/zeltor_cover.bmp", {30, 160, 60}}};
    for (const Case& c : cases) {
        if (c.remove) fs::remove(c.remove);
        ASSERT_TRUE(
            program.start({ZELTOR_PATH}, {{"DISPLAY", x.display_name()}}, path("zeltor.out")));
        ASSERT_TRUE(x.wait_for_window(kTitle, &window, kLong));
        Rgb seen{};
        EXPECT_TRUE(wait_until(
            [&] {
                seen = x.grab().at(40, 40);
                return near(seen, c.expected.r, c.expected.g, c.expected.b);
            },
            kLong))
            << describe(seen);
        // The fade still lies over the picture's lower part.
        const Rgb low = x.grab().at(40, 1076);
        EXPECT_TRUE(near(low, 10, 15, 27, 12)) << describe(low);
        x.request_close(window);
        ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    }
}

TEST_F(LauncherEndToEnd, BackdropOfEveryDepthShowsItsOwnPixels) {
    // Four quadrants of colours every depth holds; 1 bit holds two, set
    // crosswise. An odd width gives 24-bit rows padding in the file.
    const BmpColour a{198, 66, 132, 255}, b{66, 198, 0, 255}, c{132, 0, 255, 255},
        d{255, 198, 66, 255};
    const int width = 61;
    const int height = 107;
    fs::create_directories("assets/img");
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const bool two = bits == 1;
        const BmpColour quadrant[4] = {a, b, two ? b : c, two ? a : d};
        std::vector<BmpColour> pixels;
        for (int y = 0; y < height; ++y)
            for (int px = 0; px < width; ++px)
                pixels.push_back(quadrant[(px < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)]);
        ASSERT_TRUE(write_bmp_file("assets/img/zeltor_poster.bmp", bits, width, height, pixels));
        ASSERT_TRUE(
            program.start({ZELTOR_PATH}, {{"DISPLAY", x.display_name()}}, path("zeltor.out")));
        ASSERT_TRUE(x.wait_for_window(kTitle, &window, kLong));
        // The picture fills the banner (its ratio is the banner's, near
        // enough); the points lie well inside each quadrant, above the fade.
        const int left = 150, right = 470, top = 250, bottom = 750;
        const struct {
            int x, y;
            BmpColour colour;
        } points[] = {{left, top, quadrant[0]},
                      {right, top, quadrant[1]},
                      {left, bottom, quadrant[2]},
                      {right, bottom, quadrant[3]}};
        ASSERT_TRUE(wait_until([&] { return near(x.grab().at(left, top), a.r, a.g, a.b); }, kLong))
            << describe(x.grab().at(left, top));
        const Screenshot shot = x.grab();
        for (const auto& p : points) {
            const Rgb seen = shot.at(p.x, p.y);
            EXPECT_TRUE(near(seen, p.colour.r, p.colour.g, p.colour.b))
                << p.x << "," << p.y << ": " << describe(seen);
        }
        x.request_close(window);
        ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    }
}

// ---- Screenshots ----------------------------------------------------------------------

struct ShotCase {
    int width, height;
    const char* name;
};

void PrintTo(const ShotCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

class LauncherScreenshot : public LauncherEndToEnd,
                           public ::testing::WithParamInterface<ShotCase> {};

TEST_P(LauncherScreenshot, ColoursTheLayoutFixes) {
    const ShotCase c = GetParam();
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(c.width, c.height));
    ASSERT_NO_FATAL_FAILURE(launch());
    const ItemRect play = item("     JUGAR ZELTOR");
    const Rgb play_green{0, 191, 97};
    ASSERT_TRUE(wait_until(
        [&] {
            return ok_pixels() > 0 && near(x.grab().at(static_cast<int>(play.max.x) - 12,
                                                       static_cast<int>(play.min.y) + 8),
                                           play_green.r, play_green.g, play_green.b);
        },
        kLong));
    const Screenshot shot = x.grab();
    const int right = static_cast<int>(state.bannerWidth) - 1;
    // Gradient, upper corners of the banner (the child starts at 8, 8).
    EXPECT_TRUE(near(shot.at(9, 9), 10, 20, 38)) << describe(shot.at(9, 9));
    EXPECT_TRUE(near(shot.at(right, 9), 12, 32, 50)) << describe(shot.at(right, 9));
    // Lower corners, just inside the main window's border: the fade, nearly
    // opaque there, over the gradient.
    const int low = c.height - 10;
    EXPECT_TRUE(near(shot.at(9, low), 10, 15, 27, 4)) << describe(shot.at(9, low));
    EXPECT_TRUE(near(shot.at(right, low), 10, 15, 27, 4)) << describe(shot.at(right, low));
    // Tab underline and play button.
    EXPECT_TRUE(underlined(shot, "Play"));
    EXPECT_FALSE(underlined(shot, "Picture"));
    const Rgb button = shot.at(static_cast<int>(play.max.x) - 12, static_cast<int>(play.min.y) + 8);
    EXPECT_TRUE(near(button, play_green.r, play_green.g, play_green.b)) << describe(button);

    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.write_png(std::string(SCREENSHOT_DIR) + "/" + c.name));
    // The README's copies are refreshed on request only.
    if (const char* docs = getenv("ZELTOR_UPDATE_SCREENSHOTS"); docs != nullptr && docs[0] == '1') {
        EXPECT_TRUE(shot.write_png(std::string(DOCS_DIR) + "/" + c.name));
    }
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherScreenshot,
                         ::testing::Values(ShotCase{1920, 1080, "launcher-1920x1080.png"},
                                           ShotCase{1280, 720, "launcher-1280x720.png"}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             return "Screen" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The pictures of the read-me: every tab at 1920x1080 and at the Steam
// Deck's 1280x800, written to the build's screenshot folder
// (scripts/screenshots copies them into docs/). Each also shows the tab whole:
// its play button, or its last line, drawn where the layout puts it.

const char* const kTabNames[5][2] = {{"Play", "play"},
                                     {"Picture", "picture"},
                                     {"Controls", "controls"},
                                     {"Audio", "audio"},
                                     {"System / Recomp", "system"}};

class LauncherTabScreenshots : public LauncherEndToEnd,
                               public ::testing::WithParamInterface<ShotCase> {};

TEST_P(LauncherTabScreenshots, EveryTab) {
    const ShotCase c = GetParam();
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(c.width, c.height));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(wait_until([&] { return ok_pixels() > 0; }, kLong));
    fs::create_directories(SCREENSHOT_DIR);
    for (int tab = 0; tab < 5; ++tab) {
        SCOPED_TRACE(kTabNames[tab][0]);
        // A busy machine may lose a click between pointer move and press;
        // then the player clicks again.
        bool shown = tab == 0 && underlined(kTabNames[tab][0]);
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            click(item(kTabNames[tab][0]).centre());
            shown = wait_until([&] { return underlined(kTabNames[tab][0]); }, 10000);
        }
        ASSERT_TRUE(shown);
        ASSERT_TRUE(wait_for_rest()) << "the frames that settle the click did not end";
        const Screenshot shot = x.grab();
        if (tab == 0) {
            const ItemRect play = item("     JUGAR ZELTOR");
            EXPECT_TRUE(near(shot.at(static_cast<int>(play.max.x) - 12,
                                     static_cast<int>(play.min.y) + 8),
                             0, 191, 97));
        }
        const std::string name = std::string("launcher-") + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + "-" + kTabNames[tab][1] + ".png";
        EXPECT_TRUE(shot.write_png(std::string(SCREENSHOT_DIR) + "/" + name));
    }
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherTabScreenshots,
                         ::testing::Values(ShotCase{1920, 1080, ""}, ShotCase{1280, 800, ""}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             return "Screen" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The launcher's browser, as a Steam Deck shows it ("Examinar..." opens it
// under gamescope): a folder of the player's images, each inspected.
class LauncherBrowserScreenshots : public LauncherEndToEnd,
                                   public ::testing::WithParamInterface<ShotCase> {};

TEST_P(LauncherBrowserScreenshots, TheBrowserInAFolderOfImages) {
    const ShotCase c = GetParam();
    fs::create_directories("casa/Juegos PS2/Copias de seguridad");
    fs::create_directories("casa/Juegos PS2/Otros juegos");
    ASSERT_TRUE(make_game_iso(std::string("casa/Juegos PS2/") + kGameImage));
    ASSERT_TRUE(make_game_iso("casa/Juegos PS2/Zeltor - Vornhal (Europe) (Rev 1).iso", 0, 0x12345678u));
    ASSERT_TRUE(make_plain_iso("casa/Juegos PS2/Fotos de las vacaciones.iso", "FOTOS"));
    write_file("casa/Juegos PS2/Disco dañado.bin", std::string(4096, 'x'));
    write_file("disc.cfg", path(std::string("casa/Juegos PS2/") + kGameImage) + "\n");
    ScopedEnv here;  // the layout aimed at here as the program's
    here.set("SteamDeck", "1");
    ASSERT_NO_FATAL_FAILURE(start_x(c.width, c.height));
    ASSERT_NO_FATAL_FAILURE(launch({{"SteamDeck", "1"}, {"HOME", path("casa")}}));
    ASSERT_TRUE(wait_until([&] { return ok_pixels() > 0; }, kLong));
    click(item("Examinar...").centre());
    ASSERT_TRUE(wait_until([&] { return count_starting(log_messages(), kBrowserLine) == 1; }, kLong))
        << read_file("zeltor_debug.log");
    // Down twice: the focus on the first image.
    for (int i = 0; i < 3; ++i) {
        key("Down");
        ASSERT_TRUE(drawn_since_input());
    }
    ASSERT_TRUE(wait_for_rest());
    // The inspections end by themselves; a last rest after them.
    pause_ms(500);
    ASSERT_TRUE(wait_for_rest());
    EXPECT_FALSE(x.window_gone(kTitle));
    const Screenshot shot = x.grab();
    fs::create_directories(SCREENSHOT_DIR);
    const std::string name = std::string("launcher-") + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + "-browser.png";
    EXPECT_TRUE(shot.write_png(std::string(SCREENSHOT_DIR) + "/" + name));
    // Up to the home folder, to the places, closed: only then Escape quits.
    for (int i = 0; i < 3; ++i) {
        key("Escape");
        ASSERT_TRUE(drawn_since_input());
    }
    ASSERT_TRUE(wait_for_rest());
    EXPECT_FALSE(x.window_gone(kTitle));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherBrowserScreenshots,
                         ::testing::Values(ShotCase{1280, 800, ""}, ShotCase{1920, 1080, ""}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             return "Screen" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The part of a screenshot inside a window.
Screenshot crop(const Screenshot& shot, const WindowBox& box) {
    Screenshot part;
    part.width = box.width;
    part.height = box.height;
    part.rgb.assign(static_cast<size_t>(box.width) * box.height * 3, 0);
    for (int y = 0; y < box.height; ++y)
        for (int px = 0; px < box.width; ++px) {
            const Rgb c = shot.at(box.x + px, box.y + y);
            uint8_t* out = &part.rgb[(static_cast<size_t>(y) * box.width + px) * 3];
            out[0] = static_cast<uint8_t>(c.r < 0 ? 0 : c.r);
            out[1] = static_cast<uint8_t>(c.g < 0 ? 0 : c.g);
            out[2] = static_cast<uint8_t>(c.b < 0 ? 0 : c.b);
        }
    return part;
}

// F11 on a 1920x1080 screen makes a 1280x720 window, laid out for it: play
// and exit are drawn inside it, where the layout for 1280x720 puts them.
TEST_F(LauncherEndToEnd, TheF11WindowIsLaidOutForItsOwnSize) {
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch());
    resize(1280, 720);
    frame();
    frame();
    const ItemRect play = item("     JUGAR ZELTOR");
    const ItemRect exit = item("     Salir");
    ASSERT_LE(exit.max.y, 720.0f);
    key("F11");
    WindowBox box{};
    const Rgb play_green{0, 191, 97};
    const Rgb exit_blue{26, 36, 56};
    const auto drawn = [&] {
        box = x.geometry(window);
        if (x.fullscreen(window) || box.width != 1280 || box.height != 720) return false;
        const Screenshot shot = x.grab();
        const Rgb p = shot.at(box.x + static_cast<int>(play.max.x) - 12,
                              box.y + static_cast<int>(play.min.y) + 8);
        const Rgb e = shot.at(box.x + static_cast<int>(exit.max.x) - 12,
                              box.y + static_cast<int>(exit.max.y) - 8);
        return near(p, play_green.r, play_green.g, play_green.b) &&
               near(e, exit_blue.r, exit_blue.g, exit_blue.b, 6);
    };
    ASSERT_TRUE(wait_until(drawn, kLong))
        << box.x << "," << box.y << " " << box.width << "x" << box.height << " play "
        << describe(x.grab().at(box.x + static_cast<int>(play.max.x) - 12,
                                box.y + static_cast<int>(play.min.y) + 8))
        << " exit "
        << describe(x.grab().at(box.x + static_cast<int>(exit.max.x) - 12,
                                box.y + static_cast<int>(exit.max.y) - 8));
    ASSERT_TRUE(wait_for_rest());
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(crop(x.grab(), x.geometry(window))
                    .write_png(std::string(SCREENSHOT_DIR) + "/launcher-f11-window-1280x720.png"));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// ---- The look at the graphics, in its child process ------------------------

const char* const kChild = "zeltor-graphics-check";

int count_containing(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

// Processes whose program file is path, however they were started.
int processes_running(const std::string& path) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe == path) ++n;
    }
    return n;
}

class LauncherGraphicsLook : public LauncherEndToEnd {
protected:
    // The program and its child copied into a folder of their own, which is
    // not the working folder.
    void install(bool with_child = true) {
        fs::create_directories("bin");
        fs::copy_file(ZELTOR_PATH, "bin/zeltor");
        if (with_child) fs::copy_file(fs::path(ZELTOR_PATH).parent_path() / kChild, path(std::string("bin/") + kChild));
        program_path = path("bin/zeltor");
    }
    // A child of our own in place of the real one.
    void install_stand_in(const std::string& script) {
        install(false);
        write_file(std::string("bin/") + kChild, "#!/bin/sh\n" + script + "\n");
        fs::permissions(path(std::string("bin/") + kChild), fs::perms::owner_all);
    }
    // The launcher takes a click and draws it.
    void expect_answering() {
        click(item("Audio").centre());
        ASSERT_TRUE(wait_until([&] { return underlined("Audio"); }, kLong)) << "the click on Audio was not drawn";
        click(item("Play").centre());
        ASSERT_TRUE(wait_until([&] { return underlined("Play"); }, kLong));
    }
};

// Started from another folder, the launcher finds its child beside its own
// file, never in the working folder, and logs the device the child saw. The
// dynamic loader's trace shows the Vulkan loader and the driver loaded in
// the child alone.
TEST_F(LauncherGraphicsLook, TheChildBesideTheProgramLooksAndTheLauncherLoadsNoDriver) {
    ASSERT_NO_FATAL_FAILURE(install());
    // A look-alike in the working folder that would answer a wrong card.
    write_file(kChild, "#!/bin/sh\nprintf 'zeltor-graphics 1\\nvulkan device\\nvendor 1\\ntype 2\\ndriver 0\\nname Wrong Card\\nd3d12 0\\nend\\n'\n");
    fs::permissions(kChild, fs::perms::owner_all);
    fs::create_directories("trace");
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch({{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", path("trace/ld")}}));
    ASSERT_TRUE(wait_until([&] { return looked(); }, kLong)) << read_file("zeltor_debug.log");
    EXPECT_EQ(look_line(), "Comprobacion grafica: primer dispositivo Vulkan: Zeltor Test Graphics Card | Direct3D 12: no");
    ASSERT_NO_FATAL_FAILURE(expect_answering());
    const pid_t launcher = program.pid();
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());

    std::string own;
    std::string children;
    for (const auto& entry : fs::directory_iterator("trace")) {
        const std::string text = read_file(entry.path().string());
        if (entry.path().filename() == "ld." + std::to_string(launcher))
            own = text;
        else
            children += text;
    }
    ASSERT_FALSE(own.empty()) << "no trace of the launcher's own process";
    EXPECT_NE(own.find("libGL"), std::string::npos) << "the trace lacks what the launcher surely loads";
    EXPECT_EQ(own.find("libvulkan"), std::string::npos);
    EXPECT_EQ(own.find("fake_vulkan_icd"), std::string::npos);
    EXPECT_EQ(own.find("vulkan_lvp"), std::string::npos);
    EXPECT_NE(children.find("file=libvulkan.so.1"), std::string::npos) << "the child did not load the loader";
    EXPECT_NE(children.find("fake_vulkan_icd"), std::string::npos) << "the child did not load the driver";
}

// A look that takes seconds (the test's driver answers when the test opens
// its gate, at the latest after 4 s): the window draws and answers input
// meanwhile, then shows the answer.
TEST_F(LauncherGraphicsLook, TheWindowDrawsAndAnswersWhileTheLookRuns) {
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(launch({{"ZELTOR_FAKE_VULKAN", "slow"}, {"ZELTOR_FAKE_VULKAN_GATE", path("gate")}}));
    click(item("Audio").centre());
    ASSERT_TRUE(wait_until([&] { return underlined("Audio"); }, kLong)) << "the click on Audio was not drawn";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(looked()) << "answered after " << seconds << " s, before the input was drawn";
    write_file("gate", "");
    ASSERT_TRUE(wait_until([&] { return looked(); }, kLong));
    EXPECT_NE(look_line().find("Zeltor Test Graphics Card"), std::string::npos) << look_line();
    click(item("Play").centre());
    ASSERT_TRUE(wait_until([&] { return underlined("Play"); }, kLong));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

// Play during the look: the launcher closes, the game start waits for that
// same child, and starts the game with its answer (Vulkan on the card); no
// second child is started.
TEST_F(LauncherGraphicsLook, PlayDuringTheLookStartsTheGameWithItsAnswer) {
    ASSERT_TRUE(make_game_iso(kGameImage));
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch({{"ZELTOR_FAKE_VULKAN", "slow"}, {"ZELTOR_FAKE_VULKAN_GATE", path("gate")}}));
    key("Return");
    ASSERT_TRUE(wait_until([&] { return x.window_gone(kTitle); }, kLong)) << "Play did not close the launcher";
    const auto started = [&] {
        return count_containing(log_messages(), "Lanzando ejecutable transparente") > 0;
    };
    EXPECT_FALSE(looked());
    EXPECT_FALSE(started()) << "the game started before the look answered";
    write_file("gate", "");
    ASSERT_NO_FATAL_FAILURE(wait_for_return(1));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    const std::vector<std::string> lines = log_messages();
    EXPECT_EQ(count_starting(lines, kLookLine), 1);
    EXPECT_EQ(count_containing(lines, "Zeltor Test Graphics Card"), 1);
    EXPECT_EQ(count_containing(lines, "[!] Aviso"), 0);
    std::string look_then_game;
    for (const std::string& l : lines) {
        if (l.rfind(kLookLine, 0) == 0) look_then_game += "look ";
        if (l.find("Lanzando ejecutable transparente") != std::string::npos) look_then_game += "game ";
    }
    EXPECT_EQ(look_then_game, "look game ");
    const std::string game = read_file("config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini");
    EXPECT_NE(game.find("\nRenderer = 14\n"), std::string::npos) << game;
}

// Quitting while the look runs ends the child: none outlives the launcher.
TEST_F(LauncherGraphicsLook, QuittingDuringTheLookEndsTheChild) {
    ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    ASSERT_NO_FATAL_FAILURE(launch({{"ZELTOR_FAKE_VULKAN", "hang"}}));
    const std::string child = path(std::string("bin/") + kChild);
    ASSERT_TRUE(wait_until([&] { return processes_running(child) == 1; }, kLong));
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
    EXPECT_EQ(processes_running(child), 0);
}

struct FaultCase {
    const char* name;
    const char* driver;    // ZELTOR_FAKE_VULKAN, or null
    const char* stand_in;  // a child of our own, or null; "" for no child at all
    const char* why;       // in the log and the Play tab's line
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class LauncherGraphicsLookFault : public LauncherGraphicsLook, public ::testing::WithParamInterface<FaultCase> {};

// Whatever goes wrong in the look, the launcher stays up and drawing, PCSX2
// is left its automatic choice, and the log and the Play tab say why.
TEST_P(LauncherGraphicsLookFault, TheLauncherStaysUpAndSaysWhy) {
    const FaultCase& c = GetParam();
    if (c.stand_in && !c.stand_in[0])
        ASSERT_NO_FATAL_FAILURE(install(false));
    else if (c.stand_in)
        ASSERT_NO_FATAL_FAILURE(install_stand_in(c.stand_in));
    else
        ASSERT_NO_FATAL_FAILURE(install());
    ASSERT_NO_FATAL_FAILURE(start_x(1920, 1080));
    std::vector<std::pair<std::string, std::string>> env;
    if (c.driver) env.push_back({"ZELTOR_FAKE_VULKAN", c.driver});
    ASSERT_NO_FATAL_FAILURE(launch(env));
    ASSERT_TRUE(wait_until([&] { return looked(); }, kLong)) << read_file("zeltor_debug.log");
    EXPECT_EQ(look_line(), std::string(kNoAnswerLine) + c.why);
    const std::string warning = std::string("[!] Aviso: ") + c.why + ": PCSX2 usará su elección automática";
    EXPECT_EQ(count_starting(log_messages(), warning), 1) << read_file("zeltor_debug.log");
    ASSERT_NO_FATAL_FAILURE(expect_answering());
    key("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_quit_with_zero());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LauncherGraphicsLookFault,
    ::testing::Values(
        FaultCase{"DriverCrashes", "crash", nullptr,
                  "La comprobación de la tarjeta gráfica se cerró de golpe (un fallo del controlador gráfico)"},
        FaultCase{"DriverHangs", "hang", nullptr,
                  "La comprobación de la tarjeta gráfica no respondió a tiempo y se detuvo"},
        FaultCase{"DriverReportsGarbage", "garbage", nullptr,
                  "El controlador Vulkan de este equipo dio datos sin sentido sobre su dispositivo"},
        FaultCase{"ChildWritesGarbage", nullptr, "head -c 300 /proc/self/exe",
                  "La comprobación de la tarjeta gráfica dio una respuesta ilegible"},
        FaultCase{"NoChild", nullptr, "",
                  "No se pudo comprobar la tarjeta gráfica: falta zeltor-graphics-check junto al programa"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
