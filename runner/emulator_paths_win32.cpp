// Windows: folders next to us first, then the usual install folders.

#include <cstring>

#include "runner/emulator_paths.h"

namespace {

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

const HostFileFilter kDialogFilters[] = {
    {"Ejecutable del Motor (pcsx2*.exe)", "pcsx2*.exe;*.exe"},
    {"Todos los archivos (*.*)", "*.*"},
};

}  // namespace

int emulator_candidate_count() { return static_cast<int>(sizeof kCandidates / sizeof kCandidates[0]); }

bool emulator_candidate(int index, char* out, size_t cap) {
    if (index < 0 || index >= emulator_candidate_count() || !out || cap == 0) return false;
    size_t needed = strlen(kCandidates[index]);
    if (needed >= cap) return false;
    memcpy(out, kCandidates[index], needed + 1);
    return true;
}

int emulator_executable_name_count() {
    return static_cast<int>(sizeof kExecutableNames / sizeof kExecutableNames[0]);
}

const char* emulator_executable_name(int index) {
    if (index < 0 || index >= emulator_executable_name_count()) return nullptr;
    return kExecutableNames[index];
}

int emulator_dialog_filters(const HostFileFilter** filters) {
    if (filters) *filters = kDialogFilters;
    return static_cast<int>(sizeof kDialogFilters / sizeof kDialogFilters[0]);
}
