/*
 * Judges whether the PCSX2 that can be found without asking the player is set up to boot a game,
 * and puts what is lacking into words. check_pcsx2_readiness picks the executable and hands it to
 * read_pcsx2_readiness, which fills a Pcsx2Readiness from the disk. pcsx2_readiness_warnings then
 * turns that record into lines without touching the disk. The reading stops at the first step that
 * makes later ones meaningless, and the warnings test the fields in the same order, so fields left
 * false by an early stop are not reported as faults of their own.
 */
#include "runner/pcsx2_ready.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "host/host.h"
#include "runner/input_profile.h"
#include "runner/locator.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"

namespace {

// The settings version this PCSX2 generation writes and insists on.
constexpr unsigned long kSettingsVersion = 1;

// A whole unsigned number, as PCSX2 reads one; false for anything else.
bool unsigned_value(const char* text, unsigned long* value) {
    // strtoul itself would skip leading blanks and accept a sign, turning "-1" into a huge number;
    // requiring a digit first rules both out.
    if (!text[0] || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    *value = strtoul(text, &end, 10);
    // Anything after the digits fails, so "1" passes and "1x" does not. A number too large becomes
    // ULONG_MAX, which cannot match the settings version.
    return *end == '\0';
}

// PCSX2's words for true.
bool true_value(const char* text) {
    const char* const words[] = {"true", "yes", "on", "1", "enabled"};
    for (const char* word : words)
        if (text_equals_ignore_case(text, word)) return true;
    // Any other text, the empty one included, counts as not true.
    return false;
}

}  // namespace

void read_pcsx2_readiness(const char* executable, Pcsx2Readiness* ready) {
    // Clearing first lets every early return below leave the remaining flags false and the texts
    // empty.
    memset(ready, 0, sizeof *ready);
    if (!executable || !executable[0]) return;
    ready->found = true;
    // A file that cannot be started does not end the reading: its settings are still looked at,
    // though the warnings mention only the start problem.
    ready->startable = host_executable_file(executable);
    copy_text(ready->executable, sizeof ready->executable, executable);

    char data[kPathCapacity];
    char inis[kPathCapacity];
    char path[kPathCapacity];
    if (!find_pcsx2_data_folder(executable, data, sizeof data) ||
        !join_pcsx2_path(inis, sizeof inis, data, "inis") || !join_pcsx2_path(path, sizeof path, inis, "PCSX2.ini"))
        return;
    // A file that cannot be read tells nothing of the set-up: its one line,
    // rather than three guesses.
    Pcsx2Ini ini;
    // Loaded without a section list, because the lookups below span several sections.
    ready->settings_file = host_path_exists(path) && load_pcsx2_ini(&ini, path);
    if (!ready->settings_file) return;

    char value[kPathCapacity];
    unsigned long version = 0;
    // The version must be present, a whole number and equal to 1; a missing key counts as a wrong
    // version.
    ready->settings_version = pcsx2_ini_value(ini, "UI", "SettingsVersion", value, sizeof value) &&
                              unsigned_value(value, &version) && version == kSettingsVersion;
    // Here a missing key counts as finished: only a value that means true marks the wizard as
    // incomplete.
    ready->setup_finished =
        !(pcsx2_ini_value(ini, "UI", "SetupWizardIncomplete", value, sizeof value) && true_value(value));

    // A failed join may leave a cut path behind, so the field is emptied; bios_present then stays
    // false.
    if (!pcsx2_folder(ini, data, "Bios", "bios", ready->bios_folder, sizeof ready->bios_folder))
        ready->bios_folder[0] = '\0';
    ready->pcsx2_maps_a_pad = pad_section_maps_a_pad(ini);
    // A BIOS key with an empty value names nothing, hence the test of the first character.
    ready->bios_named = pcsx2_ini_value(ini, "Filenames", "BIOS", ready->bios, sizeof ready->bios) && ready->bios[0];
    char bios[kPathCapacity];
    // Needs both a name and a folder: joining an empty folder would test a path at the root
    // instead.
    ready->bios_present = ready->bios_named && ready->bios_folder[0] &&
                          join_pcsx2_path(bios, sizeof bios, ready->bios_folder, ready->bios) && host_path_exists(bios);
}

void check_pcsx2_readiness(Pcsx2Readiness* ready) {
    char executable[kPathCapacity];
    // A link to nothing is no PCSX2 to the locator, but it is one the player
    // put there: it is told as one that cannot start.
    if (!locate_emulator_silently(executable, sizeof executable) &&
        !locate_unstartable_emulator(executable, sizeof executable))
        executable[0] = '\0';
    // An empty path is how "nothing found" is passed on: the reading clears the record and returns
    // with found false.
    read_pcsx2_readiness(executable, ready);
}

void pcsx2_readiness_warnings(const Pcsx2Readiness& ready, ReadinessWarnings* warnings) {
    memset(warnings, 0, sizeof *warnings);
    auto add = [warnings](const char* text) {
        // Lines past the limit are dropped. The paths below add at most three: version, wizard,
        // and one of the two BIOS lines.
        if (warnings->count < kReadinessWarningMax)
            copy_text(warnings->lines[warnings->count++], kReadinessWarningCapacity, text);
    };
    if (!ready.found) {
        add("[!] Aviso: No se ha encontrado PCSX2 en este equipo: instálalo, o pulsa JUGAR ZELTOR y elige su "
            "ejecutable a mano.");
        return;
    }
    // Has room for two full paths and 192 bytes of wording, which the BIOS line needs as it prints
    // both a name and a folder.
    char line[kReadinessWarningCapacity];
    if (!ready.startable) {
        format_text(line, sizeof line,
                    "[!] Aviso: PCSX2 está en %s, pero no se puede iniciar: no es un archivo ejecutable (es una "
                    "carpeta, le falta el permiso de ejecución o es un enlace roto). Reinstálalo o elige su "
                    "ejecutable a mano.",
                    ready.executable);
        add(line);
        return;
    }
    if (!ready.settings_file) {
        add("[!] Aviso: PCSX2 aún no está configurado (falta su PCSX2.ini): ábrelo una vez y termina su "
            "asistente de configuración inicial.");
        return;
    }
    // From here the problems are independent, so the version, the wizard and the BIOS can each add
    // a line.
    if (!ready.settings_version)
        add("[!] Aviso: El PCSX2.ini de PCSX2 es de otra versión: ábrelo una vez y termina su "
            "configuración para que lo rehaga.");
    if (!ready.setup_finished)
        add("[!] Aviso: La configuración inicial de PCSX2 no está terminada: ábrelo una vez y completa su "
            "asistente.");
    if (!ready.bios_named) {
        add("[!] Aviso: PCSX2 no tiene ninguna BIOS elegida: ábrelo y elige una BIOS de PS2 en su "
            "configuración (BIOS).");
    } else if (!ready.bios_present) {
        format_text(line, sizeof line,
                    "[!] Aviso: La BIOS elegida en PCSX2 (%s) no está en su carpeta de BIOS (%s): ábrelo y "
                    "elige una BIOS en su configuración (BIOS).",
                    ready.bios, ready.bios_folder);
        add(line);
    }
}
