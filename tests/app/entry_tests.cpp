/*
 * Runs run_entry in-process with scripted doubles for the launcher, the game run and the message
 * box, and compares the order of their calls, the log and the exit code with what is expected. A
 * test fills a Script with answers and calls run(), the doubles take their answers from it and
 * append what they saw, and the test then reads the events, requests and box texts back. The
 * doubles are plain functions, so they reach the Script through one global pointer that the
 * fixture sets before a test and clears after it. Images and configuration files are made in the
 * fixture's temporary directory and named relative to it, as is the log that is read back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/host.h"
#include "common/log.h"
#include "tests/support/iso_writer.h"
#include "tests/support/describe.h"
#include "tests/support/temp_dir.h"

namespace {

// What the doubles saw, in order, and what they are told to answer.
struct Script {
    // One sequence for all the doubles, so that comparing it proves the order between launcher,
    // game and box calls, and also that no further call was made.
    std::vector<std::string> events;
    // 0 plays, 1 quits, 2 means the launcher could not start. Once the list is used up each call
    // answers 1, which ends the entry's loop.
    std::vector<int> launcher_results;
    // Return values as run_game defines them: 1 when the emulator ran and ended, 2 when it did not
    // start. An empty list answers 2.
    std::vector<int> game_results;
    std::vector<std::string> launcher_paths;  // path each launcher call hands back ("" keeps)
    LauncherSettings launcher_settings;        // written into the request by every launcher call
    std::vector<LaunchRequest> games;          // requests seen by the game run
    std::vector<std::string> box_texts;
    std::function<void()> in_launcher;         // runs inside every launcher call
};
// EntryOps and HostDialogDouble are filled with bare function names that carry no context, hence a
// global. The doubles use it without a null test, so they may run only between SetUp and TearDown.
Script* g_script = nullptr;

// Takes the answer out of the list, so the lists also carry over to a second run() in the same
// test. With {0, 1} the calls get 0, then 1, then the fallback.
int next(std::vector<int>& results, int fallback) {
    if (results.empty()) return fallback;
    int r = results.front();
    results.erase(results.begin());
    return r;
}

// Notes the path before changing it, so the event shows what the entry passed in and not what the
// launcher hands back.
int fake_launcher(char* path, size_t capacity, LaunchRequest* request) {
    g_script->events.push_back(std::string("launcher(") + path + ")");
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function returning int.
    EXPECT_EQ(capacity, kIsoPathCapacity);
    // Runs after startup and before the request is filled, which lets a test change files while
    // the launcher is showing.
    if (g_script->in_launcher) g_script->in_launcher();
    if (!g_script->launcher_paths.empty()) {
        std::string p = g_script->launcher_paths.front();
        g_script->launcher_paths.erase(g_script->launcher_paths.begin());
        // Writes into the entry's own buffer. That is how a picked image reaches the next launcher
        // call, as in "launcher(broken.iso)" followed later by "launcher(good.iso)".
        if (!p.empty()) snprintf(path, capacity, "%s", p.c_str());
    }
    // The request is filled whatever the result is, so a test cannot tell from its contents
    // whether the player pressed Play; only the return value says so.
    request->settings = g_script->launcher_settings;
    snprintf(request->iso_path, sizeof request->iso_path, "%s", path);
    return next(g_script->launcher_results, 1);
}

// Keeps a copy of the whole request, since the pointer belongs to the caller and the tests look at
// settings and identity after run_entry has returned.
int fake_game(const LaunchRequest* request) {
    g_script->events.push_back(std::string("game(") + request->iso_path + ")");
    g_script->games.push_back(*request);
    return next(g_script->game_results, 2);
}

// The event holds only kind and title to keep the expected sequences short; the long text goes to
// box_texts, at the same index as the box's turn among the boxes.
bool fake_box(HostBoxKind kind, const char* title, const char* text) {
    const char* k = kind == HostBoxKind::Warning ? "warning" : kind == HostBoxKind::Error ? "error" : "question";
    g_script->events.push_back(std::string("box(") + k + ", " + title + ")");
    g_script->box_texts.push_back(text);
    return false;
}

// Installed so that an unexpected file dialog fails the test at once instead of opening a window
// and waiting for a player.
bool no_dialog(const HostFileDialog&, char*, size_t) {
    ADD_FAILURE() << "the entry opens no file dialog";
    return false;
}

const HostDialogDouble kDoubles = {fake_box, no_dialog};

// A fixed clock makes each stamp exactly "[12:00:00] ", which log_lines() checks and cuts off.
HostTime noon() { return {12, 0, 0}; }

class EntryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Zero settings are what kLaunchGame spells out: scale 0x, 60FPS 0, and Widescreen 1
        // because aspect_ratio 0 counts as wide. Tests that need other values set them after this.
        memset(&script.launcher_settings, 0, sizeof script.launcher_settings);
        g_script = &script;
        host_set_dialog_double(&kDoubles);
        log_use_clock(noon);
    }
    // The clock and the doubles are taken out before g_script is cleared, so no installed double
    // is left that would follow a null pointer. The base class, set up first, goes last.
    void TearDown() override {
        log_use_clock(nullptr);
        host_set_dialog_double(nullptr);
        g_script = nullptr;
        TempDirTest::TearDown();
    }

    // Builds a real argc and argv: {"--iso", "a.iso"} becomes argc 3 and four pointers, the last
    // one null and not counted. The arguments are taken by value because argv needs writable
    // characters.
    int run(std::vector<std::string> args) {
        // Must come before the pointers are collected: inserting moves the strings, and pointers
        // taken earlier would dangle.
        args.insert(args.begin(), "zeltor");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const EntryOps ops = {fake_launcher, fake_game};
        return run_entry(static_cast<int>(args.size()), argv.data(), ops);
    }

    // Log messages without their stamps.
    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        std::istringstream in(read_text_file("zeltor_debug.log"));
        std::string line;
        while (std::getline(in, line)) {
            // rfind with position 0 tests for a prefix only. The stamp is 11 characters long with
            // its blank, hence the substr(11) below.
            EXPECT_EQ(line.rfind("[12:00:00] ", 0), 0u) << line;
            lines.push_back(line.substr(11));
        }
        return lines;
    }

    Script script;
};

// The expected texts are written out here and not shared with the entry, so a change of wording
// there fails these tests until it is repeated here.
const char kStart[] = "Iniciando Zeltor: Vornhal (Quillox Native Port)...";
const char kShow[] = "Mostrando pantalla principal de configuracion y launcher...";
const char kQuit[] = "Lanzador cerrado por el usuario (Salir).";
const char kFail[] = "Fallo al inicializar lanzador grafico.";
const char kBack[] = "Regresando a la pantalla principal desde el juego...";
const char kNotStarted[] =
    "No se pudo iniciar el juego (motor no encontrado o no arrancado). Volviendo a la pantalla principal...";
const char kWarningTitle[] = "Zeltor Recomp — Disco Requerido";
// The line for the made game image with all settings zero; runs with other settings or another
// disc spell out their own.
const char kLaunchGame[] =
    "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1";

// Only the path varies. An empty one is passed here as "(ninguna)", the word the box shows in its
// place.
std::string warning_text(const std::string& path) {
    return "No se ha encontrado una imagen de disco valida de Zeltor.\n\nRuta actual: " + path +
           "\n\nPor favor, selecciona el archivo 'Zeltor - Vornhal (Europe) (En,Fr,De,Es,It).iso'\n"
           "en el lanzador o colócalo en el directorio raíz del proyecto.";
}

// With no arguments the path is empty, yet no warning box comes first: that check waits until Play
// or --no-launcher.
TEST_F(EntryTest, QuittingTheLauncherEndsWithZero) {
    script.launcher_results = {1};
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(script.events, (std::vector<std::string>{"launcher()"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kShow, kQuit}));
}

// Result 2 ends the loop after one box; the launcher is not tried a second time.
TEST_F(EntryTest, ALauncherThatCannotStartShowsTheErrorBoxAndEndsWithOne) {
    script.launcher_results = {2};
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(script.events, (std::vector<std::string>{"launcher()", "box(error, Zeltor Recomp — Error)"}));
    EXPECT_EQ(script.box_texts.at(0),
              "No se pudo inicializar la interfaz grafica de Zeltor Recomp.\n"
              "Asegurate de tener instalados los controladores de tu tarjeta grafica y SDL2.dll.");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kShow, kFail}));
}

// No launcher has run before this game, so its settings can come from nowhere but the entry, which
// leaves them zero.
TEST_F(EntryTest, NoLauncherWithAUsableImagePlaysAtOnceWithZeroSettings) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "game.iso"}), 0);
    // The game could not start: the launcher comes back (here its player quits).
    EXPECT_EQ(script.events, (std::vector<std::string>{"game(game.iso)", "launcher(game.iso)"}));
    // Both sides are compared as raw bytes, so a settings field added later is covered too. The
    // memset clears any padding as well, which the comparison would otherwise see.
    LaunchRequest zero;
    memset(&zero, 0, sizeof zero);
    ASSERT_EQ(script.games.size(), 1u);
    EXPECT_EQ(memcmp(&script.games[0].settings, &zero.settings, sizeof zero.settings), 0);
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{
                  kStart,
                  "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1",
                  kNotStarted, kShow, kQuit}));
}

// The loop runs game 1, launcher 0, game 1, launcher 1. The first game gets zero settings and the
// second those of the launcher: 3x, 60FPS 1, and Widescreen 0 because aspect_ratio is now 1.
TEST_F(EntryTest, AGameThatAsksForTheLauncherComesBackWithTheLauncherSettings) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    script.launcher_settings.render_scale = 3;
    script.launcher_settings.fps_patch_60 = 1;
    script.launcher_settings.aspect_ratio = 1;
    script.launcher_results = {0, 1};
    script.game_results = {1, 1};
    EXPECT_EQ(run({"--no-launcher", "--iso", "game.iso"}), 0);
    EXPECT_EQ(script.events, (std::vector<std::string>{"game(game.iso)", "launcher(game.iso)", "game(game.iso)",
                                                       "launcher(game.iso)"}));
    ASSERT_EQ(script.games.size(), 2u);
    EXPECT_EQ(script.games[1].settings.render_scale, 3);
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{
                  kStart,
                  "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1",
                  kBack, kShow,
                  "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 3x | 60FPS: 1 | Widescreen: 0",
                  kBack, kShow, kQuit}));
}

// No PCSX2, or one that would not start: the runner's box has said why; the
// player gets the launcher back (with its warning) and can try again.
TEST_F(EntryTest, AGameThatCannotStartShowsTheLauncherAgainAndIsNoSuccess) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    // Play, failed start, Play again, finished game, quit. The exit code 0 comes from the final
    // quit, not from either game.
    script.launcher_results = {0, 0, 1};
    script.game_results = {2, 1};
    EXPECT_EQ(run({"--iso", "game.iso"}), 0);
    EXPECT_EQ(script.events, (std::vector<std::string>{"launcher(game.iso)", "game(game.iso)", "launcher(game.iso)",
                                                       "game(game.iso)", "launcher(game.iso)"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kShow, kLaunchGame, kNotStarted, kShow, kLaunchGame, kBack,
                                                     kShow, kQuit}));
    const std::string log = read_text_file("zeltor_debug.log");
    EXPECT_EQ(log.find("Sesion de juego finalizada correctamente."), std::string::npos);
}

// With --no-launcher and no display, the launcher that should come back
// cannot start: its error box (on standard error) and exit code 1, not 0.
TEST_F(EntryTest, NoLauncherWithoutADisplayEndsWithOneAfterAFailedStart) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    // The same arguments with a launcher that answers 1 end with 0, so it is the launcher's 2, not
    // the failed game, that sets the exit code.
    script.launcher_results = {2};
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "game.iso"}), 1);
    EXPECT_EQ(script.events, (std::vector<std::string>{"game(game.iso)", "launcher(game.iso)",
                                                       "box(error, Zeltor Recomp — Error)"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kLaunchGame, kNotStarted, kShow, kFail}));
}

TEST_F(EntryTest, AnUnusableImageWarnsThenShowsTheLauncherAndInspectsAgain) {
    // Long enough to reach past byte 32768, where an ISO 9660 volume descriptor starts, so the
    // image is turned down for its contents and not for its length.
    write_file("broken.iso", std::string(40000, 'x'));
    ASSERT_TRUE(make_game_iso(path("good.iso")));
    // The picked image is inspected before it is played: the game follows with no second warning,
    // though the first image had one.
    script.launcher_paths = {"good.iso"};
    script.launcher_results = {0};
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "broken.iso"}), 0);
    EXPECT_EQ(script.events, (std::vector<std::string>{"box(warning, " + std::string(kWarningTitle) + ")",
                                                       "launcher(broken.iso)", "game(good.iso)", "launcher(good.iso)"}));
    EXPECT_EQ(script.box_texts.at(0), warning_text("broken.iso"));
}

TEST_F(EntryTest, AnEmptyPathIsNamedNinguna) {
    // Pressing Play with no image leads back to the warning and the launcher without a game. The
    // warnings leave no log line, so only the two kShow lines tell of the two rounds.
    script.launcher_results = {0, 1};
    EXPECT_EQ(run({"--no-launcher"}), 0);
    EXPECT_EQ(script.events, (std::vector<std::string>{"box(warning, " + std::string(kWarningTitle) + ")",
                                                       "launcher()", "box(warning, " + std::string(kWarningTitle) + ")",
                                                       "launcher()"}));
    EXPECT_EQ(script.box_texts.at(0), warning_text("(ninguna)"));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kShow, kShow, kQuit}));
}

// The volume name stands in for the game's title and the brackets for the serial stay empty. Index
// 1 is the line right after kStart.
TEST_F(EntryTest, AnyVolumeThatIsNoPlayStationDiscIsStillPlayable) {
    ASSERT_TRUE(make_plain_iso(path("other.iso"), "DATA_DISC"));
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "other.iso"}), 0);
    EXPECT_EQ(log_lines().at(1),
              "Lanzando ejecucion de juego: DATA_DISC [] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1");
}

// ---- The disc's identity at Play ----------------------------------------------------------


TEST_F(EntryTest, PlayCarriesTheIdentityOfTheGamesExecutable) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "game.iso"}), 0);
    ASSERT_EQ(script.games.size(), 1u);
    EXPECT_EQ(script.games[0].identity.known, 1);
    EXPECT_EQ(script.games[0].identity.crc, kGameBootCrc);
    EXPECT_STREQ(script.games[0].identity.serial, "SLES-80417");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{kStart, kLaunchGame, kNotStarted, kShow, kQuit}));
}

TEST_F(EntryTest, AnotherReleaseIsPlayedWithItsIdentityAndOneLogLine) {
    // Only the CRC differs from the usual image; the serial stays the same. This shows that the
    // release is told apart by the CRC, and that the launch line itself does not change.
    ASSERT_TRUE(make_game_iso(path("other.iso"), 0, 0x12345678));
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "other.iso"}), 0);
    ASSERT_EQ(script.games.size(), 1u);
    EXPECT_EQ(script.games[0].identity.known, 1);
    EXPECT_EQ(script.games[0].identity.crc, 0x12345678u);
    EXPECT_STREQ(script.games[0].identity.serial, "SLES-80417");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               kStart,
                               "Ejecutable de otra version del juego: SLES-80417 con CRC 12345678 (se "
                               "esperaba 5D0C3A7E); no se ofrecen los parches de Zeltor.",
                               kLaunchGame, kNotStarted, kShow, kQuit}));
}

TEST_F(EntryTest, AnImageWithoutAReadableExecutableIsPlayedWithoutIdentity) {
    ASSERT_TRUE(make_plain_iso(path("plain.iso"), "DATA_DISC"));
    script.game_results = {2};
    EXPECT_EQ(run({"--no-launcher", "--iso", "plain.iso"}), 0);
    ASSERT_EQ(script.games.size(), 1u);
    EXPECT_EQ(script.games[0].identity.known, 0);
    EXPECT_EQ(script.games[0].identity.crc, 0u);
    EXPECT_STREQ(script.games[0].identity.serial, "");
    // Start, launch, not started, launcher shown, quit: a missing identity adds no line of its
    // own, unlike the CRC of another release.
    EXPECT_EQ(log_lines().size(), 5u);
}

// The identity is read once, when the image is chosen; Play reads it again
// only for a file that changed since.
TEST_F(EntryTest, PlayUsesTheIdentityKeptSinceStartUpUntilTheFileChanges) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    // Set to what the library reads back (whole seconds on some hosts), so
    // that setting it again later restores the file's time exactly.
    const std::filesystem::file_time_type written = std::filesystem::last_write_time("game.iso");
    std::filesystem::last_write_time("game.iso", written);
    // Another release's bytes while the launcher shows, with size and time as before.
    script.in_launcher = [&] {
        // A fatal assertion is allowed here because the lambda returns nothing, but it leaves only
        // the lambda and the run goes on.
        ASSERT_TRUE(make_game_iso(path("game.iso"), 0, 0x12345678));
        std::filesystem::last_write_time("game.iso", written);
    };
    // Both runs draw on these lists: each takes 0 and 1 for its two launcher calls and 2 for its
    // game.
    script.launcher_results = {0, 1, 0, 1};
    script.game_results = {2, 2};
    EXPECT_EQ(run({"--iso", "game.iso"}), 0);
    // The file already holds the other release at Play, but size and time match those seen at
    // startup, so the kept CRC is expected.
    ASSERT_EQ(script.games.size(), 1u);
    EXPECT_EQ(script.games[0].identity.crc, kGameBootCrc);

    // Touched while the launcher shows: read again at Play.
    script.in_launcher = [&] {
        std::filesystem::last_write_time("game.iso", written + std::chrono::seconds(2));
    };
    EXPECT_EQ(run({"--iso", "game.iso"}), 0);
    // Requests pile up over both runs, so the second run's game is at index 1.
    ASSERT_EQ(script.games.size(), 2u);
    EXPECT_EQ(script.games[1].identity.crc, 0x12345678u);
}

struct ArgsCase {
    // Without the program name, which run() puts in front.
    std::vector<std::string> args;
    // No value means that the file does not exist, which is not the same as an empty file.
    std::optional<std::string> disc_cfg;
    bool default_image;         // the default image name exists
    std::string launcher_path;  // path the first launcher call gets; "-" when no launcher is shown first
};

// CTest names each case after its print; the default one, the record's raw
// bytes, holds heap addresses that can make two names equal on some runs.
void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << "args [";
    for (size_t i = 0; i < c.args.size(); ++i) *os << (i ? " " : "") << describe_text(c.args[i]);
    *os << "] disc.cfg " << describe_text_or_none(c.disc_cfg ? c.disc_cfg->c_str() : nullptr)
        << (c.default_image ? " with" : " without") << " default image";
}

// Derives from EntryTest so that each row gets its own temporary directory, doubles and Script; a
// disc.cfg from one row cannot reach the next.
class EntryArgsTest : public EntryTest, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(EntryArgsTest, CommandLineAndFirstImagePath) {
    const ArgsCase& c = GetParam();
    if (c.disc_cfg) write_file("disc.cfg", *c.disc_cfg);
    // Contents that are no image are enough: the name is chosen because the file exists, and
    // nothing is played in these rows.
    if (c.default_image) write_file(kDefaultImageName, "not an image");
    script.launcher_results = {1};
    EXPECT_EQ(run(c.args), 0);
    ASSERT_FALSE(script.events.empty());
    if (c.launcher_path == "-") {
        // "-" rows have --no-launcher and no path, so the warning is the first event. The launcher
        // still follows and quits, which is why the exit code is 0 here too.
        EXPECT_EQ(script.events[0].rfind("box(warning", 0), 0u) << script.events[0];
    } else {
        EXPECT_EQ(script.events[0], "launcher(" + c.launcher_path + ")");
    }
}

// The command line beats disc.cfg, which beats the default name. The last --iso wins, takes the
// next argument even if it looks like an option, and is ignored with none after it; options match
// in exact case only. Of disc.cfg the first line counts: leading blanks stay and trailing ones go
// only back to the tab, where load_settings would strip them all. A line with nothing but its end
// counts as no path. Paths of 700 and 600 characters are cut to 511.
INSTANTIATE_TEST_SUITE_P(
    Args, EntryArgsTest,
    ::testing::Values(
        ArgsCase{{}, std::nullopt, false, ""},
        ArgsCase{{"--iso", "a.iso"}, std::nullopt, false, "a.iso"},
        ArgsCase{{"--iso"}, "/from/disc.cfg\n", false, "/from/disc.cfg"},
        ArgsCase{{"--iso", "a.iso", "--iso", "b.iso"}, std::nullopt, false, "b.iso"},
        ArgsCase{{"--iso=a.iso"}, std::nullopt, false, ""},
        ArgsCase{{"--ISO", "a.iso"}, std::nullopt, false, ""},
        ArgsCase{{"--No-Launcher"}, std::nullopt, false, ""},
        ArgsCase{{"--NO-LAUNCHER", "--iso", "x"}, std::nullopt, false, "x"},
        ArgsCase{{"--iso", "--no-launcher"}, std::nullopt, false, "--no-launcher"},
        ArgsCase{{"extra", "--verbose", "--iso", "c.iso", "more"}, std::nullopt, false, "c.iso"},
        ArgsCase{{"--no-launcher"}, std::nullopt, false, "-"},
        ArgsCase{{}, "  /lead/blanks.iso\t \r\n", false, "  /lead/blanks.iso\t"},
        ArgsCase{{}, "/first.iso\n/second.iso\n", false, "/first.iso"},
        ArgsCase{{}, "\r\n", true, kDefaultImageName},
        ArgsCase{{}, std::nullopt, true, kDefaultImageName},
        ArgsCase{{}, "/from/disc.cfg", true, "/from/disc.cfg"},
        ArgsCase{{"--iso", "cli.iso"}, "/from/disc.cfg", true, "cli.iso"},
        ArgsCase{{"--iso", std::string(700, 'p')}, std::nullopt, false, std::string(511, 'p')},
        ArgsCase{{}, std::string(600, 'd') + "\n", false, std::string(511, 'd')}));

// The name is taken as soon as something exists under it, whatever its kind; whether it can be
// played is not asked before Play.
TEST_F(EntryTest, TheDefaultImageNameMayBeAFolder) {
    std::filesystem::create_directory(kDefaultImageName);
    script.launcher_results = {1};
    run({});
    EXPECT_EQ(script.events.at(0), std::string("launcher(") + kDefaultImageName + ")");
}

}  // namespace
