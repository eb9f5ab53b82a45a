#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/records.h"
#include "runner/emulator_paths.h"
#include "runner/runner.h"
#include "tests/runner/runner_test_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kFake = FAKE_EMULATOR_PATH;

const std::string kPreparing = "[GAME_RUNNER] Preparando ejecucion transparente de Zeltor...";
const std::string kLocated = "[GAME_RUNNER] Motor grafico localizado: ";
const std::string kApplied = "[GAME_RUNNER] Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini";
const std::string kGlobal = "[GAME_RUNNER] Ajustes globales de PCSX2.ini sincronizados a 16:9 y mejoras ultra.";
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

    int run(int fullscreen, const std::string& iso) {
        LaunchRequest request;
        memset(&request, 0, sizeof request);
        request.settings.fullscreen = fullscreen;
        snprintf(request.iso_path, sizeof request.iso_path, "%s", iso.c_str());
        return run_game(&request);
    }

    static std::string command_line(const std::string& engine, bool fullscreen, const std::string& image) {
        return "\"" + engine + "\" -nogui -batch" + (fullscreen ? " -fullscreen" : "") + " -- \"" + image + "\"";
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
    if (fullscreen) expected.push_back("-fullscreen");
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

TEST_F(RunnerTest, TheConfigurationIsWrittenBeforeTheEmulatorStarts) {
    EXPECT_EQ(run(1, "zeltor.iso"), 1);
    EXPECT_TRUE(fs::exists(path("config/PCSX2/gamesettings/SLES-80417.ini")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/patches/5D0C3A7E.pnach")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/cheats/5D0C3A7E.pnach")));
    EXPECT_TRUE(dialogs_.boxes.empty());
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
    EXPECT_EQ(dialogs_.boxes[1].text,
              "No se ha encontrado el motor gráfico de ejecución en tu equipo.\n"
              "\n"
              "Rutas examinadas:\n"
              "- C:\\Program Files\\PCSX2\\pcsx2-qt.exe\n"
              "- tools\\pcsx2\\pcsx2-qt.exe\n"
              "\n"
              "Por favor, asegúrate de tener el motor instalado en 'Program Files\\PCSX2'.");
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

    EXPECT_EQ(record_values(record(), "arg"), (std::vector<std::string>{kFake, "-nogui", "-batch", "--", iso}));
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

TEST_P(RunnerRetitleTest, TheProcessWindowIsRenamedOnce) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");
    // The emulator names its window again after ours: the thread has ended and
    // does not fight it.
    env_.set("FAKE_EMULATOR_TITLE_AFTER_RENAME", "PCSX2 Nightly | Zeltor");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_FALSE(record_value(r, "mapped").empty());
    EXPECT_EQ(record_value(r, "renamed_to"), kGameWindowTitle);
    EXPECT_EQ(record_value(r, "renames"), "1");
    EXPECT_EQ(record_value(r, "title"), "PCSX2 Nightly | Zeltor");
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

TEST_F(RunnerWindowTest, AWindowAfterAboutFourSecondsKeepsItsTitle) {
    env_.set("FAKE_EMULATOR_WINDOW_MS", "5000");
    env_.set("FAKE_EMULATOR_LIFETIME_MS", "5800");

    EXPECT_EQ(run(1, "/srv/zeltor.iso"), 1);

    Record r = record();
    EXPECT_FALSE(record_value(r, "mapped").empty());
    EXPECT_EQ(record_value(r, "title"), "PCSX2 Nightly");
    EXPECT_EQ(record_value(r, "renames"), "0");
    EXPECT_EQ(log_messages().back(), kEnded + "0");
}

TEST_F(RunnerWindowTest, AWindowOfAnotherProcessKeepsItsTitle) {
    // Another program with a visible, titled window that is older than the
    // emulator's, so the enumeration meets it first.
    {
        ScopedEnv bystander_env;
        bystander_env.set("FAKE_EMULATOR_RECORD", path("bystander.txt"));
        bystander_env.set("FAKE_EMULATOR_WINDOW_MS", "0");
        bystander_env.set("FAKE_EMULATOR_TITLE", "Otra ventana");
        bystander_env.set("FAKE_EMULATOR_LIFETIME_MS", "3000");
        bystander_env.unset("FAKE_EMULATOR_LINGER_MS");
        bystander_ = spawn_program({kFake});
    }
    ASSERT_NE(bystander_, 0);
    ASSERT_TRUE(wait_until([&] { return !record_value(read_record(path("bystander.txt")), "mapped").empty(); },
                           10000));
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
