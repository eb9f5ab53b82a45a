// The real program, started as a player would start it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built program through a shell with no display and judges it from outside, by its exit
// code, its standard error and its debug log. With no screen to show them on, message boxes come
// out as text on standard error, title first, then a blank line and the message. Output is
// redirected into files in the working directory, which the tests read back once the command has
// ended.
class ProgramTest : public TempDirTest {};

TEST_F(ProgramTest, WithNoDisplayTheLauncherCannotStartAndTheBoxGoesToStandardError) {
    // Removing both display variables hides any X11 or Wayland session of the build machine. A run
    // that hangs is stopped after 60 seconds, and timeout then returns 124 instead of the expected
    // 1.
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 60 '") +
                          ZELTOR_BINARY + "' --iso missing.iso </dev/null >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    // The exit code can be read from the status only if the command ended normally, so this is
    // checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = read_file("stderr.txt");
    EXPECT_NE(err.find("Zeltor Recomp — Error\n\n"
                       "No se pudo inicializar la interfaz grafica de Zeltor Recomp.\n"
                       "Asegurate de tener instalados los controladores de tu tarjeta grafica y SDL2.dll.\n"),
              std::string::npos)
        << err;
    std::string log = read_file("zeltor_debug.log");
    // The search text starts at the closing bracket, so whatever the log puts before it does not
    // matter.
    EXPECT_NE(log.find("] Iniciando Zeltor: Vornhal (Quillox Native Port)...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Mostrando pantalla principal de configuracion y launcher...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Fallo al inicializar lanzador grafico.\n"), std::string::npos) << log;
}

TEST_F(ProgramTest, NoLauncherWithAnUnusableImageWarnsOnStandardErrorThenTriesTheLauncher) {
    // No --iso is given, which is why the warning expected below shows "(ninguna)" as the path.
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 '") + ZELTOR_BINARY +
                          "' --no-launcher </dev/null >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = read_file("stderr.txt");
    size_t warning = err.find("Zeltor Recomp — Disco Requerido\n\n"
                              "No se ha encontrado una imagen de disco valida de Zeltor.\n\nRuta actual: (ninguna)\n");
    size_t error = err.find("Zeltor Recomp — Error\n\n");
    EXPECT_NE(warning, std::string::npos) << err;
    EXPECT_NE(error, std::string::npos) << err;
    // Both texts must have been found for this order to mean anything: a missing one gives npos,
    // the largest value, which would pass as the later position.
    EXPECT_LT(warning, error);
}

// No PCSX2 anywhere and no display: the question is taken as No, the not-found
// box goes to standard error, and the launcher that should come back cannot
// start either, so the program ends with 1, never with a success line.
TEST_F(ProgramTest, NoLauncherWithNoPcsx2AndNoDisplayEndsWithOne) {
    // A valid game image gets the run past the disc check and on to the search for PCSX2.
    ASSERT_TRUE(make_game_iso(path("game.iso")));
    // Here env comes after timeout, so the useless PATH reaches the program while the shell and
    // timeout still find their commands. HOME and the configuration folder point into the test's
    // folder, keeping the real user's settings out of the run.
    std::string command = std::string("timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY PATH=/nonexistent HOME=") +
                          dir().string() + " XDG_CONFIG_HOME=" + dir().string() + "/config '" + ZELTOR_BINARY +
                          "' --no-launcher --iso game.iso </dev/null >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = read_file("stderr.txt");
    size_t not_found = err.find("No se ha encontrado el motor gráfico de ejecución en tu equipo.");
    size_t error = err.find("Zeltor Recomp — Error\n\n");
    EXPECT_NE(not_found, std::string::npos) << err;
    EXPECT_NE(error, std::string::npos) << err;
    EXPECT_LT(not_found, error);
    std::string log = read_file("zeltor_debug.log");
    EXPECT_NE(log.find("] No se pudo iniciar el juego (motor no encontrado o no arrancado). Volviendo a la pantalla "
                       "principal...\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Sesion de juego finalizada correctamente."), std::string::npos) << log;
}

}  // namespace
