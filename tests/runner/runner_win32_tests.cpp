// The game run on Windows, for real: CreateProcessW on a stand-in emulator
// with real Win32 windows, the retitle thread, exit codes and start failures.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "common/log.h"
#include "host/win32.h"
#include "tests/runner/renderer_machines.h"
#include "tests/support/win32_text.h"
#include "runner/runner.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char kNewTitle[] = "Zeltor: Vornhal (PC Standalone Edition)";

// The build tree is a Linux path; Wine shows it on drive Z:.
std::string windows_path(const std::string& path) {
    // rfind with position 0 is a prefix test, so "/build/fake" becomes "Z:\build\fake", while a
    // path that has a drive already only gets its slashes turned.
    std::string out = path.rfind("/", 0) == 0 ? "Z:" + path : path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

struct Boxes {
    std::vector<std::string> titles;
};
// The dialog doubles are plain functions with no context argument, so they reach the running
// test's list through this pointer. It is set only between SetUp and TearDown.
Boxes* g_boxes = nullptr;

bool record_box(HostBoxKind, const char* title, const char*) {
    g_boxes->titles.push_back(title);
    return false;
}
bool cancel_dialog(const HostFileDialog&, char*, size_t) { return false; }
const HostDialogDouble kDoubles = {record_box, cancel_dialog};

class RunnerWin32Test : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        g_boxes = &boxes;
        host_set_dialog_double(&kDoubles);
        // A null value deletes the variable. The environment belongs to the whole test process, so
        // a delay left by one test would otherwise change the next. This must come before the
        // record path is set, as that name is in the list too.
        for (const char* name : kEnvNames) SetEnvironmentVariableW(wide(name).c_str(), nullptr);
        set_env("FAKE_EMULATOR_RECORD", path("record.txt"));
    }
    void TearDown() override {
        for (const char* name : kEnvNames) SetEnvironmentVariableW(wide(name).c_str(), nullptr);
        // The double goes before the pointer is cleared, so that no box can reach record_box with
        // a null g_boxes.
        host_set_dialog_double(nullptr);
        g_boxes = nullptr;
        TempDirTest::TearDown();
    }

    static void set_env(const char* name, const std::string& value) {
        SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
    }

    // The path is written unescaped, backslashes included, and the tests expect the same text in
    // the log and the command line.
    void use_engine(const std::string& engine) {
        write_file("settings.toml", "engine_path = \"" + engine + "\"\n");
    }

    // The tests expect 1 after a session, whatever the emulator's exit code, and 2 when the
    // process could not be started.
    int run(int fullscreen, const char* image = "game.iso") {
        LaunchRequest request;
        memset(&request, 0, sizeof request);
        request.settings.fullscreen = fullscreen;
        snprintf(request.iso_path, sizeof request.iso_path, "%s", image);
        // A machine whose drivers run every backend: nothing falls back.
        request.renderers = graphics_card_machine();
        return run_game(&request);
    }

    // Values come in file order, and an absent key gives an empty list. The match is anchored at
    // the line's start and includes the "=", so "title" does not pick up "own_title=" lines.
    std::vector<std::string> record_values(const std::string& key) {
        std::vector<std::string> values;
        std::istringstream in(read_file("record.txt"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
        return values;
    }

    // Cuts the first 11 characters so that messages compare from "[GAME_RUNNER]" on; a line of 11
    // or fewer is kept whole.
    std::vector<std::string> log_messages() {
        std::vector<std::string> lines;
        std::istringstream in(read_text_file("zeltor_debug.log"));
        std::string line;
        while (std::getline(in, line)) lines.push_back(line.size() > 11 ? line.substr(11) : line);
        return lines;
    }

    // A variable that a test sets must be listed here, or neither SetUp nor TearDown clears it.
    static constexpr const char* kEnvNames[] = {
        "FAKE_EMULATOR_RECORD",      "FAKE_EMULATOR_WINDOW_MS", "FAKE_EMULATOR_TITLE",    "FAKE_EMULATOR_DECOY",
        "FAKE_EMULATOR_LIFETIME_MS", "FAKE_EMULATOR_LINGER_MS", "FAKE_EMULATOR_EXIT_CODE",
        "FAKE_EMULATOR_RETITLE_MS"};
    const std::string fake = windows_path(FAKE_EMULATOR_PATH);
    Boxes boxes;
};

TEST_F(RunnerWin32Test, StartsTheEmulatorWithTheExactCommandLineAndLogsItsExitCode) {
    // The -3 shows that any nonzero value, not just 1, means full screen.
    struct Case {
        int fullscreen;
        int exit_code;
        const char* flag;
    } cases[] = {{1, 0, " -fullscreen"}, {0, 5, " -nofullscreen"}, {-3, 255, " -fullscreen"}};
    use_engine(fake);
    for (const Case& c : cases) {
        fs::remove("record.txt");
        fs::remove("zeltor_debug.log");
        set_env("FAKE_EMULATOR_EXIT_CODE", std::to_string(c.exit_code));
        EXPECT_EQ(run(c.fullscreen), 1);
        const std::string image = fs::current_path().string() + "\\game.iso";
        const std::string command = "\"" + fake + "\" -nogui -batch" + c.flag + " -- \"" + image + "\"";
        EXPECT_EQ(record_values("cmdline"), std::vector<std::string>{command});
        std::vector<std::string> args = {"-nogui", "-batch"};
        // Skips the leading space that the flag carries for the command line.
        args.push_back(c.flag + 1);
        args.push_back("--");
        args.push_back(image);
        EXPECT_EQ(record_values("arg"), args);
        EXPECT_EQ(record_values("cwd"), std::vector<std::string>{fs::current_path().string()});
        std::vector<std::string> log = log_messages();
        // Stops here if lines are missing, since the indexes below would run out of bounds. The
        // last three are counted from the end, which leaves room for other lines in the middle.
        ASSERT_GE(log.size(), 5u);
        EXPECT_EQ(log[0], "[GAME_RUNNER] Preparando ejecucion transparente de Zeltor...");
        EXPECT_EQ(log[1], "[GAME_RUNNER] Motor grafico localizado: " + fake);
        EXPECT_EQ(log[log.size() - 3], "[GAME_RUNNER] Lanzando ejecutable transparente: " + command);
        EXPECT_EQ(log[log.size() - 2],
                  "[GAME_RUNNER] Juego iniciado a pantalla completa con cero interfaces intermedias. Esperando sesion...");
        EXPECT_EQ(log.back(), "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: " + std::to_string(c.exit_code));
    }
    EXPECT_TRUE(boxes.titles.empty());
}

TEST_F(RunnerWin32Test, TheFirstVisibleTitledWindowOfTheProcessIsRenamedOnce) {
    use_engine(fake);
    for (const char* decoy : {"", "unmapped", "untitled"}) {
        fs::remove("record.txt");
        set_env("FAKE_EMULATOR_DECOY", decoy);
        set_env("FAKE_EMULATOR_WINDOW_MS", "300");
        set_env("FAKE_EMULATOR_LINGER_MS", "300");
        set_env("FAKE_EMULATOR_LIFETIME_MS", "30000");  // a cap: it ends soon after its rename
        EXPECT_EQ(run(1), 1);
        // Comparing the whole list checks the count as well: a second renamed_to line would fail.
        EXPECT_EQ(record_values("renamed_to"), std::vector<std::string>{kNewTitle}) << decoy;
        EXPECT_EQ(record_values("title"), std::vector<std::string>{kNewTitle}) << decoy;
    }
}

TEST_F(RunnerWin32Test, AWindowThatShowsAfterSeveralSecondsIsRenamed) {
    use_engine(fake);
    // The runner must still be watching for a window 5.5 seconds after the start.
    set_env("FAKE_EMULATOR_WINDOW_MS", "5500");
    set_env("FAKE_EMULATOR_LINGER_MS", "300");
    set_env("FAKE_EMULATOR_LIFETIME_MS", "30000");
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(record_values("mapped"), std::vector<std::string>{"1"});
    EXPECT_EQ(record_values("renamed_to"), std::vector<std::string>{kNewTitle});
    EXPECT_EQ(record_values("title"), std::vector<std::string>{kNewTitle});
}

// PCSX2 names its window again on start, pause, resume and game change.
TEST_F(RunnerWin32Test, OurTitleComesBackEachTimeTheEmulatorNamesItsWindow) {
    use_engine(fake);
    set_env("FAKE_EMULATOR_WINDOW_MS", "300");
    // Twice, each a second and a half after its last title was undone.
    set_env("FAKE_EMULATOR_RETITLE_MS", "1500,1500");
    set_env("FAKE_EMULATOR_LINGER_MS", "300");
    set_env("FAKE_EMULATOR_LIFETIME_MS", "30000");
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(record_values("renamed_to"), std::vector<std::string>{kNewTitle});
    EXPECT_EQ(record_values("own_title").size(), 2u);
    // Each own title undone exactly once: our own change set off no other.
    std::vector<std::string> restored = record_values("restored_ms");
    EXPECT_EQ(restored.size(), 2u);
    // Three is the first rename plus one for each of the two own titles.
    EXPECT_EQ(record_values("renames"), std::vector<std::string>{"3"}) << read_file("record.txt");
    EXPECT_EQ(record_values("title"), std::vector<std::string>{kNewTitle});
    std::string delays;
    for (const std::string& ms : restored) delays += ms + " ms ";
    // Puts the delays in the test report without setting a limit on them.
    RecordProperty("restored_after", delays);
}

TEST_F(RunnerWin32Test, AnEngineThatCannotBeStartedIsReportedWithItsErrorNumber) {
    fs::create_directory("pcsx2-qt.exe");  // a folder by the executable's name
    write_file("not-a-program.exe", "plain text");
    for (const std::string& engine : {path("pcsx2-qt.exe"), path("not-a-program.exe")}) {
        fs::remove("zeltor_debug.log");
        // Boxes pile up over the loop, and each engine is expected to show exactly one.
        boxes.titles.clear();
        use_engine(engine);
        EXPECT_EQ(run(1), 2) << engine;
        std::vector<std::string> log = log_messages();
        ASSERT_FALSE(log.empty());
        const std::string prefix = "[GAME_RUNNER] Fallo al iniciar el proceso del juego. Error code: ";
        ASSERT_EQ(log.back().rfind(prefix, 0), 0u) << log.back();
        // The exact number is left open, but 0 would mean the error was lost before it was logged.
        EXPECT_NE(log.back(), prefix + "0");
        EXPECT_EQ(boxes.titles, std::vector<std::string>{"Error de Ejecución"});
    }
}

// The emulator gets at most 259 characters: a relative path that fits is
// passed as given (the emulator starts in our folder); a longer one would have
// to be cut to another file's name, so that run is refused.
TEST_F(RunnerWin32Test, AnImagePathTooLongForTheEmulatorIsPassedAsGivenOrRefused) {
    use_engine(fake);
    const std::string fits = std::string(250, 'g') + ".iso";
    // The name has 254 characters, so it fits alone but not behind a folder of five or more (5 + 1
    // + 254 = 260). Without this the absolute path might fit, and the check below would prove
    // nothing.
    ASSERT_GT(fs::current_path().string().size() + 1 + fits.size(), 259u);
    EXPECT_EQ(run(0, fits.c_str()), 1);
    EXPECT_EQ(record_values("arg"), (std::vector<std::string>{"-nogui", "-batch", "-nofullscreen", "--", fits}));
    EXPECT_TRUE(boxes.titles.empty());

    fs::remove("record.txt");
    fs::remove("zeltor_debug.log");
    // 304 characters, over the limit even as a relative path.
    const std::string too_long = std::string(300, 'g') + ".iso";
    EXPECT_EQ(run(0, too_long.c_str()), 2);
    // No record means the emulator never ran, which holds only because the first run's file was
    // removed.
    EXPECT_FALSE(fs::exists("record.txt"));
    std::vector<std::string> log = log_messages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "[GAME_RUNNER] Fallo al iniciar el proceso del juego. Error code: " +
                              std::to_string(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(boxes.titles, std::vector<std::string>{"Error de Ejecución"});
}

}  // namespace
