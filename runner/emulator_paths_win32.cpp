// Windows: folders next to us first, then the usual install folders.

#include "runner/emulator_paths.h"

namespace {

// Tried from the top, so a copy in a folder under the working directory wins over an installed
// one. No entry starts with "$HOME/", so emulator_candidate copies each unchanged.
const char* const kCandidates[] = {
    "tools\\pcsx2\\pcsx2-qt.exe",
    "tools\\pcsx2\\pcsx2.exe",
    "pcsx2\\pcsx2-qt.exe",
    "pcsx2\\pcsx2.exe",
    "external\\pcsx2\\pcsx2-qt.exe",
    "C:\\Program Files\\PCSX2\\pcsx2-qt.exe",
    "C:\\Program Files (x86)\\PCSX2\\pcsx2-qt.exe",
    "C:\\Program Files\\PCSX2\\pcsx2.exe",
    "C:\\Program Files (x86)\\PCSX2\\pcsx2.exe",
    "D:\\PCSX2\\pcsx2-qt.exe",
    "D:\\Program Files\\PCSX2\\pcsx2-qt.exe",
    "E:\\PCSX2\\pcsx2-qt.exe",
};

const char* const kExecutableNames[] = {"pcsx2-qt.exe", "pcsx2.exe"};

// The second pattern of the first filter lets a renamed .exe show too.
const HostFileFilter kDialogFilters[] = {
    {"Ejecutable del Motor (pcsx2*.exe)", "pcsx2*.exe;*.exe"},
    {"Todos los archivos (*.*)", "*.*"},
};

// Written by hand, not built from kCandidates: a change to that table does not reach this text.
constexpr const char* kNotFoundText =
    "No se ha encontrado el motor gráfico de ejecución en tu equipo.\n"
    "\n"
    "Rutas examinadas:\n"
    "- C:\\Program Files\\PCSX2\\pcsx2-qt.exe\n"
    "- tools\\pcsx2\\pcsx2-qt.exe\n"
    "\n"
    "Por favor, asegúrate de tener el motor instalado en 'Program Files\\PCSX2'.";

constexpr const char* kAskText =
    "No se ha encontrado el ejecutable del motor (pcsx2-qt.exe) en las rutas estándar.\n"
    "\n"
    "El juego utiliza este motor gráfico en segundo plano para renderizar a 4K UHD, 60 FPS y 16:9.\n"
    "\n"
    "¿Deseas buscar manualmente el archivo 'pcsx2-qt.exe' en tu equipo?";
constexpr const char* kPickTitle = "Selecciona el ejecutable 'pcsx2-qt.exe'";

}  // namespace

// Values go by position, in the field order of EmulatorPathTables. The counts come from the
// arrays, so a new entry needs no other edit here. The header's extern declaration gives this
// const object external linkage; without it the name would stay local to this source.
const EmulatorPathTables kEmulatorPathTables = {
    kCandidates,      static_cast<int>(sizeof kCandidates / sizeof kCandidates[0]),
    kExecutableNames, static_cast<int>(sizeof kExecutableNames / sizeof kExecutableNames[0]),
    kDialogFilters,   static_cast<int>(sizeof kDialogFilters / sizeof kDialogFilters[0]),
    kNotFoundText,
    kAskText,
    kPickTitle,
    nullptr,
};
