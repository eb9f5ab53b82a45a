// Linux: the Flatpak export, the distribution packages, an AppImage in the
// home folder, and the folders a player may unpack PCSX2 into next to us.

#include "runner/emulator_paths.h"

namespace {

const char* const kCandidates[] = {
    "tools/pcsx2/pcsx2-qt",
    "tools/pcsx2/pcsx2",
    "pcsx2/pcsx2-qt",
    "pcsx2/pcsx2",
    "external/pcsx2/pcsx2-qt",
    "/usr/bin/pcsx2-qt",
    "/usr/games/pcsx2-qt",
    "/usr/local/bin/pcsx2-qt",
    "/usr/bin/pcsx2",
    "/usr/local/bin/pcsx2",
    "/opt/pcsx2/pcsx2-qt",
    "/var/lib/flatpak/exports/bin/net.pcsx2.PCSX2",
    "$HOME/.local/share/flatpak/exports/bin/net.pcsx2.PCSX2",
    "$HOME/Applications/pcsx2-Qt.AppImage",
};

const char* const kExecutableNames[] = {"pcsx2-qt", "pcsx2"};

// Linux builds carry no ".exe"; the AppImage and the Flatpak export have names
// of their own, and the texts name them.
const HostFileFilter kDialogFilters[] = {
    {"Ejecutable del Motor (pcsx2-qt, AppImage de PCSX2, net.pcsx2.PCSX2)", "pcsx2*;*.AppImage;net.pcsx2.PCSX2"},
    {"Todos los archivos (*.*)", "*"},
};

// The Windows folders mean nothing to a Linux player: the places looked in
// here, and the usual ways to install PCSX2 on Linux.
constexpr const char* kNotFoundText =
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
    "paquetes de tu distribución, o guarda la AppImage de PCSX2 como '~/Applications/pcsx2-Qt.AppImage'.";

constexpr const char* kAskText =
    "No se ha encontrado el ejecutable del motor (pcsx2-qt) en las rutas estándar.\n"
    "\n"
    "El juego utiliza este motor gráfico en segundo plano para renderizar a 4K UHD, 60 FPS y 16:9.\n"
    "\n"
    "¿Deseas buscar manualmente el ejecutable 'pcsx2-qt', la AppImage de PCSX2 o 'net.pcsx2.PCSX2' (Flatpak) "
    "en tu equipo?";
constexpr const char* kPickTitle = "Selecciona el ejecutable 'pcsx2-qt', la AppImage de PCSX2 o 'net.pcsx2.PCSX2'";

// Without a file chooser the pick cannot happen: the player is told which
// one to install, and where PCSX2 is found without picking it.
constexpr const char* kNoChooserText =
    "No hay ningún selector de archivos instalado en tu equipo (zenity o kdialog), así que no se puede "
    "elegir PCSX2 a mano.\n"
    "\n"
    "Instala zenity o kdialog con el gestor de paquetes de tu distribución, o instala PCSX2 en uno de estos "
    "lugares, donde se encuentra sin elegirlo:\n"
    "- tools/pcsx2/pcsx2-qt, pcsx2/pcsx2-qt o external/pcsx2/pcsx2-qt, junto al juego\n"
    "- /usr/bin, /usr/games, /usr/local/bin o /opt/pcsx2\n"
    "- Flatpak: net.pcsx2.PCSX2 (del sistema o del usuario)\n"
    "- ~/Applications/pcsx2-Qt.AppImage\n"
    "- pcsx2-qt o pcsx2 en el PATH";

}  // namespace

const EmulatorPathTables kEmulatorPathTables = {
    kCandidates,      static_cast<int>(sizeof kCandidates / sizeof kCandidates[0]),
    kExecutableNames, static_cast<int>(sizeof kExecutableNames / sizeof kExecutableNames[0]),
    kDialogFilters,   static_cast<int>(sizeof kDialogFilters / sizeof kDialogFilters[0]),
    kNotFoundText,
    kAskText,
    kPickTitle,
    kNoChooserText,
};
