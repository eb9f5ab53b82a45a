#include "runner/locator.h"

#include <cstdio>

#include "host/host.h"
#include "common/records.h"
#include "common/text.h"
#include "runner/emulator_paths.h"

namespace {

constexpr const char* kAskTitle = "Zeltor: Localizar Motor Gráfico";

using PathTest = bool (*)(const char* path);

// A name the locator would take but the host cannot start: a folder, a file
// without execute permission, a link to nothing.
bool there_but_not_startable(const char* path) {
    return (host_path_exists(path) || host_link_exists(path)) && !host_executable_file(path);
}

// Step 1: the first engine_path line that names an existing path.
bool from_settings_file(char* buffer, size_t capacity, PathTest there = host_path_exists) {
    FILE* file = host_fopen(kSettingsFile, "r");
    if (!file) return false;
    char line[kSettingsLineCapacity];
    char value[kPathCapacity];
    bool found = false;
    while (!found && fgets(line, sizeof line, file)) {
        value[0] = '\0';
        if (read_engine_path(line, value, sizeof value) && there(value)) {
            copy_text(buffer, capacity, value);
            found = true;
        }
    }
    fclose(file);
    return found;
}

bool from_candidates(char* buffer, size_t capacity, PathTest there = host_path_exists) {
    char candidate[kPathCapacity];
    for (int i = 0; i < emulator_candidate_count(); ++i) {
        if (emulator_candidate(i, candidate, sizeof candidate) && there(candidate)) {
            copy_text(buffer, capacity, candidate);
            return true;
        }
    }
    return false;
}

bool from_search_path(char* buffer, size_t capacity) {
    char found[kPathCapacity];
    for (int i = 0; i < emulator_executable_name_count(); ++i) {
        found[0] = '\0';
        if (host_find_executable(emulator_executable_name(i), found, sizeof found) && found[0]) {
            copy_text(buffer, capacity, found);
            return true;
        }
    }
    return false;
}

// Remembered for the next game runs; the launcher's saves of its settings keep
// the line.
void remember_pick(const char* path) {
    char line[kPathCapacity + sizeof kEnginePathKey + 8];
    format_text(line, sizeof line, "%s = \"%s\"\n", kEnginePathKey, path);
    FILE* file = host_fopen(kSettingsFile, "a");
    if (!file) return;
    // Unbuffered, so that a failed write shows here and is not retried at
    // close; a line that did not go in whole is taken out again, since a half
    // line would swallow the start of the next one appended.
    setvbuf(file, nullptr, _IONBF, 0);
    int64_t size = host_seek64(file, 0, SEEK_END) ? host_tell64(file) : -1;
    if (fputs(line, file) < 0 && size >= 0) host_truncate_file(file, size);
    fclose(file);
}

bool from_player(char* buffer, size_t capacity) {
    if (!host_message_box(HostBoxKind::Question, kAskTitle, emulator_ask_text())) return false;
    if (!host_file_dialog_available()) {
        // Otherwise the Yes would open nothing, and the box that follows would
        // not say why.
        if (emulator_no_chooser_text()) host_message_box(HostBoxKind::Error, kAskTitle, emulator_no_chooser_text());
        return false;
    }

    HostFileDialog dialog = {};
    dialog.owner = 0;
    dialog.title = emulator_pick_title();
    dialog.filter_count = emulator_dialog_filters(&dialog.filters);
    dialog.initial_name = "";
    dialog.options = kFileDialogFileMustExist | kFileDialogPathMustExist;
    char picked[kPathCapacity] = "";
    if (!host_open_file_dialog(dialog, picked, sizeof picked) || !picked[0]) return false;
    // A name the quoted line cannot hold could never be found again, and
    // written it would end the line early: taken as no pick at all.
    if (!path_fits_settings_line(picked)) return false;

    copy_text(buffer, capacity, picked);
    remember_pick(picked);
    return true;
}

}  // namespace

bool locate_emulator(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return false;
    return locate_emulator_silently(buffer, capacity) || from_player(buffer, capacity);
}

bool locate_emulator_silently(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    return from_settings_file(buffer, capacity) || from_candidates(buffer, capacity) ||
           from_search_path(buffer, capacity);
}

bool locate_unstartable_emulator(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    return from_settings_file(buffer, capacity, there_but_not_startable) ||
           from_candidates(buffer, capacity, there_but_not_startable);
}
