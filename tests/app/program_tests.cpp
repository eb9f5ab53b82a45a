// The real program, started as a player would start it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class ProgramTest : public TempDirTest {};

TEST_F(ProgramTest, WithNoDisplayTheLauncherCannotStartAndTheBoxGoesToStandardError) {
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 60 '") +
                          ZELTOR_BINARY + "' --iso missing.iso </dev/null >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = read_file("stderr.txt");
    EXPECT_NE(err.find("Zeltor Recomp — Error\n\n"
                       "No se pudo inicializar la interfaz grafica de Zeltor Recomp.\n"
                       "Asegurate de tener instalados los controladores de tu tarjeta grafica y SDL2.dll.\n"),
              std::string::npos)
        << err;
    std::string log = read_file("zeltor_debug.log");
    EXPECT_NE(log.find("] Iniciando Zeltor: Vornhal (Quillox Native Port)...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Mostrando pantalla principal de configuracion y launcher...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Fallo al inicializar lanzador grafico.\n"), std::string::npos) << log;
}

TEST_F(ProgramTest, NoLauncherWithAnUnusableImageWarnsOnStandardErrorThenTriesTheLauncher) {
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
    EXPECT_LT(warning, error);
}

}  // namespace
