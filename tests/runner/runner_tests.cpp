#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/emulator_paths.h"
#include "runner/runner.h"
#include "tests/runner/renderer_machines.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kFake = FAKE_EMULATOR_PATH;

const std::string kPreparing = "[GAME_RUNNER] Preparando ejecucion transparente de Zeltor...";
const std::string kLocated = "[GAME_RUNNER] Motor grafico localizado: ";
const std::string kApplied = "[GAME_RUNNER] Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini";
const std::string kGlobal =
    "[GAME_RUNNER] PCSX2.ini se deja como esta: los ajustes de Zeltor van solo en su archivo por juego, y los "
    "demas juegos de PCSX2 conservan los suyos.";
const std::string kLaunching = "[GAME_RUNNER] Lanzando ejecutable transparente: ";
const std::string kStarted =
    "[GAME_RUNNER] Juego iniciado a pantalla completa con cero interfaces intermedias. Esperando sesion...";
const std::string kEnded = "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: ";
const std::string kStartFailed = "[GAME_RUNNER] Fallo al iniciar el proceso del juego. Error code: ";
const std::string kNotFound = "[GAME_RUNNER] Error: No se encontro el motor de renderizado en el equipo.";

bool candidates_absent() {
    char candidate[kPathCapacity];
    for (int i = 0; i < emulator_candidate_count(); ++i)
        if (emulator_candidate(i, candidate, sizeof candidate) && fs::exists(candidate)) return false;
    return true;
}

class RunnerTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(path("config"));
        fs::create_directories(path("home"));
        fs::create_directories(path("bin"));
        env_.set("XDG_CONFIG_HOME", path("config"));
        env_.set("HOME", path("home"));
        env_.set("PATH", path("bin"));
        env_.unset("DISPLAY");  // windows only where a test brings its own X server
        for (const char* name : kFakeEmulatorVariables) env_.unset(name);
        env_.set("FAKE_EMULATOR_RECORD", path("record.txt"));
        use_engine(kFake);
        install_dialog_stand_in(&dialogs_);
    }
    void TearDown() override {
        install_dialog_stand_in(nullptr);
        TempDirTest::TearDown();
    }

    void use_engine(const std::string& engine) { write_file("settings.toml", "engine_path = \"" + engine + "\"\n"); }

    int run(int fullscreen, const std::string& iso, void (*emulator_started)() = nullptr) {
        LaunchRequest request;
        memset(&request, 0, sizeof request);
        request.emulator_started = emulator_started;
        request.settings.fullscreen = fullscreen;
        snprintf(request.iso_path, sizeof request.iso_path, "%s", iso.c_str());
        // A machine whose drivers run every backend: nothing falls back.
        request.renderers = graphics_card_machine();
        return run_game(&request);
    }

    static std::string command_line(const std::string& engine, bool fullscreen, const std::string& image) {
        return "\"" + engine + "\" -nogui -batch" + (fullscreen ? " -fullscreen" : " -nofullscreen") + " -- \"" + image + "\"";
    }

    Record record() const { return read_record(path("record.txt")); }

    ScopedEnv env_;
    DialogStandIn dialogs_;
};

// ---- Command line and working directory ---------------------------------------------

struct TokenCase {
    const char* name;
    int fullscreen;
    const char* iso;       // as the request gives it
    const char* absolute;  // what the emulator gets, relative to the test folder; nullptr: iso itself
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class RunnerTokenTest : public RunnerTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(RunnerTokenTest, TheEmulatorGetsTheExactTokens) {
    const TokenCase& c = GetParam();
    const std::string image = c.absolute ? path(c.absolute) : std::string(c.iso);
    const bool fullscreen = c.fullscreen != 0;

    EXPECT_EQ(run(c.fullscreen, c.iso), 1);

    Record r = record();
    std::vector<std::string> expected = {kFake, "-nogui", "-batch"};
    expected.push_back(fullscreen ? "-fullscreen" : "-nofullscreen");
    expected.push_back("--");
    expected.push_back(image);
    EXPECT_EQ(record_values(r, "arg"), expected);
    EXPECT_EQ(record_value(r, "cwd"), fs::current_path().string());

    EXPECT_EQ(log_messages(), (std::vector<std::string>{kPreparing, kLocated + kFake, kApplied, kGlobal,
                                                        kLaunching + command_line(kFake, fullscreen, image),
                                                        kStarted, kEnded + "0"}));
}

const TokenCase kTokenCases[] = {
    {"Window", 0, "/srv/games/zeltor.iso", nullptr},
    {"Fullscreen", 1, "/srv/games/zeltor.iso", nullptr},
    {"Borderless", 2, "/srv/games/zeltor.iso", nullptr},
    {"AnyNonZeroValue", -1, "/srv/games/zeltor.iso", nullptr},
    {"RelativeImageMadeAbsolute", 1, "discs/zeltor.iso", "discs/zeltor.iso"},
    {"DotsFolded", 0, "./discs/../discs/zeltor.iso", "discs/zeltor.iso"},
    {"BlanksAndQuotesStayOneArgument", 1, "Mis juegos/Zeltor \"PAL\" -- -batch.iso",
     "Mis juegos/Zeltor \"PAL\" -- -batch.iso"},
    {"AccentedName", 0, "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It) — copia ñ.iso",
     "Zeltor - Vornhal (Europe) (En,Fr,De,Es,It) — copia ñ.iso"},
};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerTokenTest, ::testing::ValuesIn(kTokenCases),
                         [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// PCSX2 opens no cue sheets: a picked sheet gives it the data track's file.
TEST_F(RunnerTest, ACueSheetGivesTheEmulatorItsDataTrack) {
    fs::create_directories(path("discs"));
    write_file(path("discs/juego.cue"),
               "FILE \"Pista 1.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    EXPECT_EQ(run(0, "discs/juego.cue"), 1);
    std::vector<std::string> args = record_values(record(), "arg");
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), path("discs/Pista 1.bin"));
}

TEST_F(RunnerTest, TheConfigurationIsWrittenBeforeTheEmulatorStarts) {
    EXPECT_EQ(run(1, "zeltor.iso"), 1);
    EXPECT_TRUE(fs::exists(path("config/PCSX2/gamesettings/SLES-80417.ini")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/patches/5D0C3A7E.pnach")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/cheats/5D0C3A7E.pnach")));
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// What the launcher leaves for once the game runs is done then, once, and
// never by a start that did not happen.
int g_started_calls = 0;
std::string g_emulator_log_when_started;
void note_started() {
    ++g_started_calls;
    g_emulator_log_when_started = read_text_file("zeltor_debug.log");
}

TEST_F(RunnerTest, WhatTheLauncherLeftIsDoneOnceTheEmulatorRunsAndOnlyThen) {
    g_started_calls = 0;
    EXPECT_EQ(run(1, "zeltor.iso", note_started), 1);
    EXPECT_EQ(g_started_calls, 1);
    // After the start's own lines: the player's wait is over by then.
    EXPECT_NE(g_emulator_log_when_started.find("Juego iniciado a pantalla completa"), std::string::npos);

    if (!candidates_absent()) GTEST_SKIP() << "PCSX2 is installed on this machine";
    fs::remove("settings.toml");
    g_started_calls = 0;
    EXPECT_EQ(run(1, "zeltor.iso", note_started), 2);
    EXPECT_EQ(g_started_calls, 0);
}

// ---- Exit codes ------------------------------------------------------------------------------

struct ExitCase {
    const char* name;
    const char* exit_code;  // nullptr: not told
    const char* signal;     // nullptr: exits normally
    const char* logged;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class RunnerExitTest : public RunnerTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RunnerExitTest, AnyEndGivesOneAndTheCodeIsLogged) {
    const ExitCase& c = GetParam();
    if (c.exit_code) env_.set("FAKE_EMULATOR_EXIT_CODE", c.exit_code);
    if (c.signal) env_.set("FAKE_EMULATOR_SIGNAL", c.signal);
    env_.set("FAKE_EMULATOR_LIFETIME_MS", "200");
    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);
    std::vector<std::string> lines = log_messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kEnded + c.logged);
    EXPECT_TRUE(dialogs_.boxes.empty());
}

const ExitCase kExitCases[] = {
    {"Zero", "0", nullptr, "0"},
    {"NonZero", "3", nullptr, "3"},
    {"Highest", "255", nullptr, "255"},
    {"Terminated", nullptr, "15", "143"},
    {"Killed", nullptr, "9", "137"},
};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// ---- Start failures -----------------------------------------------------------------------

struct StartFailureCase {
    const char* name;
    bool folder;  // else a regular file without execute permission
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }

class RunnerStartFailureTest : public RunnerTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(RunnerStartFailureTest, TheErrorIsLoggedAndShownAndTheRunEnds) {
    const std::string engine = path("engine/pcsx2-qt");
    if (GetParam().folder) {
        fs::create_directories(engine);
    } else {
        fs::create_directories(path("engine"));
        fs::copy_file(kFake, engine);
        chmod(engine.c_str(), 0644);
    }
    use_engine(engine);

    EXPECT_EQ(run(0, "/srv/zeltor.iso"), 2);

    EXPECT_EQ(log_messages(),
              (std::vector<std::string>{kPreparing, kLocated + engine, kApplied, kGlobal,
                                        kLaunching + command_line(engine, false, "/srv/zeltor.iso"),
                                        kStartFailed + "13"}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].kind, HostBoxKind::Error);
    EXPECT_EQ(dialogs_.boxes[0].title, "Error de Ejecución");
    EXPECT_EQ(dialogs_.boxes[0].text, "Fallo al iniciar el juego Zeltor.");
    EXPECT_FALSE(fs::exists(path("record.txt")));
}

const StartFailureCase kStartFailureCases[] = {{"Folder", true}, {"NotExecutable", false}};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerStartFailureTest, ::testing::ValuesIn(kStartFailureCases),
                         [](const ::testing::TestParamInfo<StartFailureCase>& info) { return info.param.name; });

TEST_F(RunnerTest, NoEmulatorAnywhereShowsTheErrorBox) {
    if (!candidates_absent()) GTEST_SKIP() << "PCSX2 is installed on this machine";
    fs::remove("settings.toml");
    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 2);
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kPreparing, kNotFound}));
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[0].kind, HostBoxKind::Question);  // the player said No
    EXPECT_EQ(dialogs_.boxes[1].kind, HostBoxKind::Error);
    EXPECT_EQ(dialogs_.boxes[1].title, "Zeltor: Vornhal — Error");
    // The Linux places and how to install PCSX2 there; Windows folders would
    // mean nothing to a Linux player.
    EXPECT_EQ(dialogs_.boxes[1].text,
              "No se ha encontrado el motor gráfico de ejecución en tu equipo.\n"
              "\n"
              "Rutas examinadas:\n"
              "- tools/pcsx2/pcsx2-qt, pcsx2/pcsx2-qt y external/pcsx2/pcsx2-qt\n"
              "- /usr/bin, /usr/games, /usr/local/bin y /opt/pcsx2\n"
              "- Flatpak: net.pcsx2.PCSX2 (del sistema o del usuario)\n"
              "- ~/Applications/pcsx2-Qt.AppImage\n"
              "- pcsx2-qt y pcsx2 en el PATH\n"
              "\n"
              "Por favor, instala PCSX2 con Flatpak (flatpak install net.pcsx2.PCSX2) o con el gestor de "
              "paquetes de tu distribución, o guarda la AppImage de PCSX2 como '~/Applications/pcsx2-Qt.AppImage'.");
    EXPECT_EQ(dialogs_.boxes[1].text.find('\\'), std::string::npos);
    EXPECT_FALSE(fs::exists(path("config/PCSX2")));
}

// A picked name the settings line cannot hold is no pick: the game run ends
// as when the player cancels, with nothing started and nothing remembered.
TEST_F(RunnerTest, APickTheSettingsLineCannotHoldEndsAsNotFound) {
    if (!candidates_absent()) GTEST_SKIP() << "PCSX2 is installed on this machine";
    fs::remove("settings.toml");
    const std::string picked = path("PCSX2 \"Nightly\"");
    fs::copy_file(kFake, picked);
    dialogs_.answer_yes = true;
    dialogs_.pick = true;
    dialogs_.picked_path = picked;
    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 2);
    EXPECT_EQ(log_messages(), (std::vector<std::string>{kPreparing, kNotFound}));
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[0].kind, HostBoxKind::Question);
    EXPECT_EQ(dialogs_.boxes[1].kind, HostBoxKind::Error);
    EXPECT_EQ(dialogs_.dialogs.size(), 1u);
    EXPECT_FALSE(fs::exists("settings.toml"));
    EXPECT_FALSE(fs::exists(path("record.txt")));
    EXPECT_FALSE(fs::exists(path("config/PCSX2")));
}

// ---- Long messages ------------------------------------------------------------------------

TEST_F(RunnerTest, ALogMessageLongerThan511BytesIsCutWhileTheEmulatorGetsEverything) {
    // An engine path and an image path each close to the 259 characters a
    // path buffer holds.
    std::string folder = path("long");
    folder += "/" + std::string(250 - folder.size() - 10, 'e');
    fs::create_directories(folder);
    const std::string engine = folder + "/pcsx2-qt";
    ASSERT_LT(engine.size(), kPathCapacity);
    fs::create_symlink(kFake, engine);
    use_engine(engine);
    const std::string iso_name = std::string(250 - path("").size(), 'i') + ".iso";
    const std::string image = path(iso_name);
    ASSERT_LT(image.size(), kPathCapacity);

    EXPECT_EQ(run(1, iso_name), 1);

    const std::string command = command_line(engine, true, image);
    const std::string message = kLaunching + command;
    ASSERT_GT(message.size() - strlen("[GAME_RUNNER] "), 511u);
    std::vector<std::string> lines = log_messages();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], kLocated + engine);
    EXPECT_EQ(lines[4], message.substr(0, strlen("[GAME_RUNNER] ") + 511));
    EXPECT_EQ(record_values(record(), "arg"),
              (std::vector<std::string>{engine, "-nogui", "-batch", "-fullscreen", "--", image}));
}

TEST_F(RunnerTest, AnImageWhoseAbsoluteFormDoesNotFitIsPassedAsGiven) {
    // Relative, it still names the file: the emulator starts in our folder.
    const std::string iso = std::string(kPathCapacity - 1 - 4, 'g') + ".iso";
    ASSERT_GT(path(iso).size(), kPathCapacity - 1);

    EXPECT_EQ(run(0, iso), 1);

    EXPECT_EQ(record_values(record(), "arg"), (std::vector<std::string>{kFake, "-nogui", "-batch", "-nofullscreen", "--", iso}));
    EXPECT_EQ(log_messages()[4], kLaunching + command_line(kFake, false, iso));
}

// A cut path would name another file (or none), so such a run is refused the
// way a failed start is, before anything is started.
struct OverlongCase {
    const char* name;
    bool absolute;
    size_t length;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const OverlongCase& c, std::ostream* os) { *os << c.name; }

class RunnerOverlongImageTest : public RunnerTest, public ::testing::WithParamInterface<OverlongCase> {};

TEST_P(RunnerOverlongImageTest, IsRefusedWithTheStartFailedBox) {
    const OverlongCase& c = GetParam();
    std::string iso = std::string(c.length - 4, 'g') + ".iso";
    if (c.absolute) iso = "/srv/" + iso.substr(5);
    ASSERT_EQ(iso.size(), c.length);

    EXPECT_EQ(run(0, iso), 2);

    EXPECT_EQ(log_messages(), (std::vector<std::string>{kPreparing, kLocated + kFake, kApplied, kGlobal,
                                                        kStartFailed + std::to_string(ENAMETOOLONG)}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].kind, HostBoxKind::Error);
    EXPECT_EQ(dialogs_.boxes[0].title, "Error de Ejecución");
    EXPECT_EQ(dialogs_.boxes[0].text, "Fallo al iniciar el juego Zeltor.");
    EXPECT_FALSE(fs::exists(path("record.txt")));
}

const OverlongCase kOverlongCases[] = {
    {"Relative260", false, kPathCapacity},
    {"Relative511", false, 511},
    {"Absolute260", true, kPathCapacity},
    {"Absolute511", true, 511},
};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerOverlongImageTest, ::testing::ValuesIn(kOverlongCases),
                         [](const ::testing::TestParamInfo<OverlongCase>& info) { return info.param.name; });

// ---- The emulator's window, under a private X server -------------------------------------

class RunnerWindowTest : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        ASSERT_TRUE(x_.start(window_manager())) << x_.error();
        env_.set("DISPLAY", x_.display());
        // Nothing in these tests waits on time: each fake lives until it has
        // been renamed (then a little longer) or until this cap.
        env_.set("FAKE_EMULATOR_LIFETIME_MS", "20000");
        env_.set("FAKE_EMULATOR_LINGER_MS", "400");
    }
    virtual bool window_manager() const { return false; }
    // Another program with a visible window titled "Otra ventana" (of the
    // given class, when one is given), shown before the emulator's.
    bool start_bystander(const std::string& window_class) {
        {
            ScopedEnv bystander_env;
            bystander_env.set("FAKE_EMULATOR_RECORD", path("bystander.txt"));
            bystander_env.set("FAKE_EMULATOR_WINDOW_MS", "0");
            bystander_env.set("FAKE_EMULATOR_TITLE", "Otra ventana");
            if (!window_class.empty()) bystander_env.set("FAKE_EMULATOR_CLASS", window_class);
            bystander_env.set("FAKE_EMULATOR_LIFETIME_MS", "3000");
            bystander_env.unset("FAKE_EMULATOR_LINGER_MS");
            bystander_ = spawn_program({kFake});
        }
        return bystander_ != 0 &&
               wait_until([&] { return !record_value(read_record(path("bystander.txt")), "mapped").empty(); }, 10000);
    }
    void TearDown() override {
        if (bystander_ > 0) wait_program(bystander_, 0);
        x_.stop();
        RunnerTest::TearDown();
    }
    XServer x_;
    pid_t bystander_ = 0;
};

struct ManagerCase {
    const char* name;
    bool window_manager;
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

class RunnerRetitleTest : public RunnerWindowTest, public ::testing::WithParamInterface<ManagerCase> {
protected:
    bool window_manager() const override { return GetParam().window_manager; }
};

// PCSX2 names its window again on start, pause, resume and game change.
TEST_P(RunnerRetitleTest, OurTitleComesBackEachTimeTheEmulatorNamesItsWindow) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");
    // Once right after our rename, then twice, each a second and a half
    // after its last title was undone.
    env_.set("FAKE_EMULATOR_TITLE_AFTER_RENAME", "PCSX2 Nightly | Zeltor");
    env_.set("FAKE_EMULATOR_RETITLE_MS", "1500,1500");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_FALSE(record_value(r, "mapped").empty());
    EXPECT_EQ(record_value(r, "renamed_to"), kGameWindowTitle);
    EXPECT_EQ(record_values(r, "own_title").size(), 2u);
    // Each of its three own titles was undone exactly once: no more renames
    // than that, so our own change never set off another.
    std::vector<std::string> restored = record_values(r, "restored_ms");
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(record_value(r, "renames"), "4");
    EXPECT_EQ(record_value(r, "title"), kGameWindowTitle);
    std::string delays;
    for (const std::string& ms : restored) delays += ms + " ms ";
    RecordProperty("restored_after", delays);
}
const ManagerCase kManagerCases[] = {{"BareServer", false}, {"WithWindowManager", true}};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerRetitleTest, ::testing::ValuesIn(kManagerCases),
                         [](const ::testing::TestParamInfo<ManagerCase>& info) { return info.param.name; });

struct DecoyCase {
    const char* name;
    const char* decoy;
    const char* decoy_title;  // what the decoy keeps
};

// Tests are listed by case name rather than by raw bytes.
void PrintTo(const DecoyCase& c, std::ostream* os) { *os << c.name; }

class RunnerDecoyTest : public RunnerWindowTest, public ::testing::WithParamInterface<DecoyCase> {};

TEST_P(RunnerDecoyTest, AnInvisibleOrUntitledWindowIsPassedOver) {
    env_.set("FAKE_EMULATOR_DECOY", GetParam().decoy);
    env_.set("FAKE_EMULATOR_WINDOW_MS", "700");  // the decoy alone for several attempts

    EXPECT_EQ(run(0, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_EQ(record_value(r, "decoy_title"), GetParam().decoy_title);
    EXPECT_EQ(record_value(r, "renamed_to"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "title"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "renames"), "1");
}

const DecoyCase kDecoyCases[] = {{"Unmapped", "unmapped", "PCSX2 hidden"}, {"Untitled", "untitled", ""}};

INSTANTIATE_TEST_SUITE_P(Runner, RunnerDecoyTest, ::testing::ValuesIn(kDecoyCases),
                         [](const ::testing::TestParamInfo<DecoyCase>& info) { return info.param.name; });

TEST_F(RunnerWindowTest, AWindowThatShowsAfterSeveralSecondsIsRenamed) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "5000");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_FALSE(record_value(r, "mapped").empty());
    EXPECT_EQ(record_value(r, "renamed_to"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "title"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "renames"), "1");
    EXPECT_EQ(log_messages().back(), kEnded + "0");
}

// PCSX2 recreates its display window when the renderer or full screen changes.
TEST_F(RunnerWindowTest, AWindowTheEmulatorShowsInPlaceOfTheOldOneIsRenamed) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");
    env_.set("FAKE_EMULATOR_RECREATE_MS", "1200");  // after its window was renamed

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_NE(record_value(r, "recreated"), record_value(r, "mapped"));
    EXPECT_EQ(record_values(r, "restored_ms").size(), 1u);
    EXPECT_EQ(record_value(r, "renames"), "2");
    EXPECT_EQ(record_value(r, "title"), kGameWindowTitle);
}

// Once the wait is over nothing renames windows any more, not even one that
// carries the ended process's id, as a later process that got that id would.
TEST_F(RunnerWindowTest, AWindowShownAfterTheRunKeepsItsTitle) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");
    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);
    Record first = record();
    ASSERT_EQ(record_value(first, "renamed_to"), kGameWindowTitle);

    ScopedEnv later;
    later.set("FAKE_EMULATOR_RECORD", path("later.txt"));
    later.set("FAKE_EMULATOR_PID", record_value(first, "pid"));
    later.set("FAKE_EMULATOR_WINDOW_MS", "0");
    later.set("FAKE_EMULATOR_LIFETIME_MS", "1500");
    later.unset("FAKE_EMULATOR_LINGER_MS");
    pid_t next = spawn_program({kFake});
    ASSERT_NE(next, 0);
    ASSERT_NE(wait_program(next, 30000), -1);
    Record r = read_record(path("later.txt"));
    EXPECT_FALSE(record_value(r, "mapped").empty());
    EXPECT_EQ(record_value(r, "renames"), "0");
    EXPECT_EQ(record_value(r, "title"), "PCSX2 Nightly");
}

// A Flatpak's windows carry the sandbox's process ids: its window is the one
// with PCSX2's class, whatever id it carries, while a window of another class
// keeps its title, even with the id the sandbox gave the emulator.
TEST_F(RunnerWindowTest, TheFlatpakWindowIsKnownByItsClass) {
    const std::string engine = path("flatpak/exports/bin/net.pcsx2.PCSX2");
    fs::create_directories(path("flatpak/exports/bin"));
    fs::copy_file(kFake, engine);
    use_engine(engine);
    env_.set("FAKE_EMULATOR_PID", "2");
    ASSERT_TRUE(start_bystander("Otra"));
    env_.set("FAKE_EMULATOR_CLASS", "pcsx2-qt");
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_EQ(record_value(r, "arg"), "/srv/zeltor.iso");
    EXPECT_EQ(record_value(r, "renamed_to"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "title"), kGameWindowTitle);
    int status = wait_program(bystander_, 30000);
    bystander_ = 0;
    ASSERT_NE(status, -1);
    Record other = read_record(path("bystander.txt"));
    EXPECT_EQ(record_value(other, "renames"), "0");
    EXPECT_EQ(record_value(other, "title"), "Otra ventana");
}

// Not a timed check: the figures go to the test's output. The process's CPU
// time while run_game waits is the watch's, since the waiting thread sleeps;
// the run without a display (the watch only waits for its stop) is the
// baseline: writing the configuration and starting the emulator.
TEST_F(RunnerWindowTest, TheWatchsCpuTimeIsReported) {
    struct Phase {
        const char* name;
        bool display;
        const char* window_ms;  // nullptr: no window to rename (the watch keeps looking)
    } phases[] = {{"baseline_no_display", false, nullptr},
                  {"window_shown", true, "200"},
                  {"no_window", true, nullptr}};
    env_.set("FAKE_EMULATOR_LIFETIME_MS", "4000");
    env_.unset("FAKE_EMULATOR_LINGER_MS");
    for (const Phase& phase : phases) {
        if (phase.display) {
            env_.set("DISPLAY", x_.display());
        } else {
            env_.unset("DISPLAY");
        }
        if (phase.window_ms) {
            env_.set("FAKE_EMULATOR_WINDOW_MS", phase.window_ms);
        } else {
            env_.unset("FAKE_EMULATOR_WINDOW_MS");
        }
        // Without a window of its own the stand-in still shows an untitled one.
        env_.set("FAKE_EMULATOR_DECOY", phase.display && !phase.window_ms ? "untitled" : "");
        struct rusage before, after;
        struct timespec start, end;
        getrusage(RUSAGE_SELF, &before);
        clock_gettime(CLOCK_MONOTONIC, &start);
        EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);
        clock_gettime(CLOCK_MONOTONIC, &end);
        getrusage(RUSAGE_SELF, &after);
        auto ms = [](const struct timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        double cpu = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
        double wall = (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6;
        char figure[160];
        snprintf(figure, sizeof figure, "%.1f ms CPU in %.0f ms (%.2f%% of a core)", cpu, wall, 100.0 * cpu / wall);
        RecordProperty(phase.name, figure);
        printf("watch CPU, %s: %s\n", phase.name, figure);
    }
}
TEST_F(RunnerWindowTest, AWindowOfAnotherProcessKeepsItsTitle) {
    // Another program with a visible, titled window that is older than the
    // emulator's, so the enumeration meets it first.
    ASSERT_TRUE(start_bystander(""));
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);
    EXPECT_EQ(record_value(record(), "renamed_to"), kGameWindowTitle);

    int status = wait_program(bystander_, 30000);
    bystander_ = 0;
    ASSERT_NE(status, -1);
    Record other = read_record(path("bystander.txt"));
    EXPECT_EQ(record_value(other, "title"), "Otra ventana");
    EXPECT_EQ(record_value(other, "renames"), "0");
}

}  // namespace
