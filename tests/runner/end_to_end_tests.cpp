#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runner/runner_test_support.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kFake = FAKE_EMULATOR_PATH;
const std::string kZeltor = ZELTOR_PATH;

class EndToEndTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(x_.start(false)) << x_.error();
        fs::create_directories(path("config/PCSX2/inis"));
        fs::create_directories(path("home"));
        env_.set("DISPLAY", x_.display());
        env_.set("XDG_CONFIG_HOME", path("config"));
        env_.set("HOME", path("home"));
        // Values left over from the caller's shell would change how the emulator behaves, so each
        // test starts with none and sets what it needs.
        for (const char* name : kFakeEmulatorVariables) env_.unset(name);
    }
    // A positive zeltor_ means the test ended before clearing it. The child is dealt with first,
    // while the display it uses still exists.
    void TearDown() override {
        if (zeltor_ > 0) wait_program(zeltor_, 0);
        x_.stop();
        TempDirTest::TearDown();
    }

    ScopedEnv env_;
    XServer x_;
    pid_t zeltor_ = 0;
};

TEST_F(EndToEndTest, NoLauncherPlaysTheGameThroughTheEmulator) {
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    write_file("settings.toml", "engine_path = \"" + kFake + "\"\n");
    write_file(path("config/PCSX2/inis/PCSX2.ini"), "[EmuCore]\nEnableCheats = false\n[EmuCore/GS]\nfilter = 0\n");
    env_.set("FAKE_EMULATOR_RECORD", path("record.txt"));
    // The window appears 300 ms after the emulator starts, and the first rename moves its end to
    // 300 ms later: renamed at 400 ms, it exits at about 700 ms. Without a rename it would run the
    // full 20000 ms, still within the 60000 ms wait below.
    env_.set("FAKE_EMULATOR_WINDOW_MS", "300");
    env_.set("FAKE_EMULATOR_LINGER_MS", "300");
    env_.set("FAKE_EMULATOR_LIFETIME_MS", "20000");
    env_.set("FAKE_EMULATOR_EXIT_CODE", "3");
    // No launcher looked at the drivers: the game start has the look made,
    // and here it finds no Vulkan driver at all.
    env_.set("VK_ICD_FILENAMES", "/nonexistent");
    // Vulkan loaders differ in which of the two names they read, so both are set.
    env_.set("VK_DRIVER_FILES", "/nonexistent");

    zeltor_ = spawn_program({kZeltor, "--no-launcher", "--iso", "game.iso"});
    ASSERT_GT(zeltor_, 0);

    // After the game the loop shows the launcher, which waits for the player;
    // the test only needs the program up to there.
    const std::string back = "Regresando a la pantalla principal desde el juego...";
    // An early exit of the child also ends the wait, so a crash shows up in the log comparison at
    // once instead of after a minute.
    bool returned = wait_until(
        [&] {
            return log_holds("zeltor_debug.log", back) || waitpid(zeltor_, nullptr, WNOHANG) == zeltor_;
        },
        60000);
    kill(zeltor_, SIGTERM);
    wait_program(zeltor_, 10000);
    // Keeps TearDown from waiting for a process that is already gone.
    zeltor_ = 0;

    const std::string image = path("game.iso");
    std::vector<std::string> lines = log_messages();
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_TRUE(returned) << "the log holds:\n" << all;
    std::vector<std::string> expected = {
        "Iniciando Zeltor: Vornhal (Quillox Native Port)...",
        "Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1",
        "[GAME_RUNNER] Preparando ejecucion transparente de Zeltor...",
        "[GAME_RUNNER] Motor grafico localizado: " + kFake,
        // The look's child, started and waited for by the game start.
        "Comprobacion grafica: primer dispositivo Vulkan: ninguno | Direct3D 12: no",
        "[GAME_RUNNER] [!] Aviso: Vulkan no está disponible en este equipo (ningún controlador gráfico ofrece un "
        "dispositivo Vulkan): PCSX2 usará OpenGL.",
        "[GAME_RUNNER] Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini",
        "[GAME_RUNNER] PCSX2.ini se deja como esta: los ajustes de Zeltor van solo en su archivo por juego, y "
        "los demas juegos de PCSX2 conservan los suyos.",
        "[GAME_RUNNER] Lanzando ejecutable transparente: \"" + kFake + "\" -nogui -batch -nofullscreen -- \"" + image + "\"",
        "[GAME_RUNNER] Juego iniciado a pantalla completa con cero interfaces intermedias. Esperando sesion...",
        "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: 3",
        back,
    };
    // Must stop the test here, since the range below would run past the end of a shorter log. Only
    // the leading lines are compared, as the launcher may log more afterwards.
    ASSERT_GE(lines.size(), expected.size()) << all;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);

    // The first run under --no-launcher carries all-zero settings.
    const std::string game = read_file(path("config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini"));
    EXPECT_NE(game.find("StartFullscreen = false\n"), std::string::npos);
    EXPECT_NE(game.find("AspectRatio = 16:9\n"), std::string::npos);
    // The launch line logs a scale of 0x, yet the file holds 6: a zero scale is not written
    // through as it is.
    EXPECT_NE(game.find("upscale_multiplier = 6\n"), std::string::npos);
    EXPECT_NE(game.find("VsyncEnable = false\n"), std::string::npos);
    // All-zero settings ask for Vulkan, which this machine cannot run.
    EXPECT_NE(game.find("Renderer = -1\n"), std::string::npos);
    EXPECT_EQ(read_file(path("config/PCSX2/gamesettings/SLES-80417.ini")), game);
    EXPECT_TRUE(fs::exists(path("config/PCSX2/patches/5D0C3A7E.pnach")));
    EXPECT_TRUE(fs::exists(path("config/PCSX2/cheats/5D0C3A7E.pnach")));
    // The player's PCSX2.ini is only read.
    EXPECT_EQ(read_file(path("config/PCSX2/inis/PCSX2.ini")),
              "[EmuCore]\nEnableCheats = false\n[EmuCore/GS]\nfilter = 0\n");

    // The emulator appends its rename count just before exiting. The record is complete here
    // because the awaited message comes after the one reporting exit code 3.
    Record r = read_record(path("record.txt"));
    // The quotes in the logged command are not part of the arguments, and the relative --iso name
    // arrives as a full path.
    EXPECT_EQ(record_values(r, "arg"), (std::vector<std::string>{kFake, "-nogui", "-batch", "-nofullscreen", "--", image}));
    EXPECT_EQ(record_value(r, "cwd"), fs::current_path().string());
    EXPECT_EQ(record_value(r, "renamed_to"), "Zeltor: Vornhal (PC Standalone Edition)");
    // Counts title changes the emulator did not make itself, so setting the same title again while
    // it lingers would give 2.
    EXPECT_EQ(record_value(r, "renames"), "1");
}

}  // namespace
