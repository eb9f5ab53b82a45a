/*
 * Works out which folders a PCSX2 executable reads its files from, and builds the paths below
 * them. find_pcsx2_data_folder picks the root: a portable marker beside the executable wins, then
 * the Flatpak folder below the home folder, then the documents folder. find_pcsx2_folders starts
 * from that root, loads the PCSX2.ini below it and passes each folder key through pcsx2_folder.
 * join_pcsx2_path reports a path that does not fit, and that false travels up to the caller. The
 * lookups only read; create_folder_path makes folders, and nothing else here calls it.
 */
#include "runner/pcsx2_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "host/host.h"
#include "runner/flatpak.h"
#include "runner/input_profile.h"
#include "runner/pcsx2_ini.h"

namespace {

// Inside the sandbox XDG_CONFIG_HOME is this folder below the home folder.
constexpr const char kFlatpakDataFolder[] = ".var/app/net.pcsx2.PCSX2/config/PCSX2";
// Must stay in lower case: ends_with_ignore_case lowers the text it tests but not the suffix.
constexpr const char kAppImageSuffix[] = ".appimage";
constexpr size_t kPortableTextCapacity = 1024;

// A slash counts even where the host's own separator is another character, so a path mixing both
// still splits.
bool is_separator(char c) { return c == '/' || c == host_path_separator(); }

// The result points into path, so folder_of can take its distance from the start as the folder's
// length. A path without a separator is all name; one that ends in a separator gives "".
const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) name = p + 1;
    return name;
}

// Compares the last m characters, lowering ASCII capitals only. For "PCSX2.AppImage" n is 14 and m
// is 9, so the comparison starts at index 5, the dot.
bool ends_with_ignore_case(const char* text, const char* suffix) {
    size_t n = strlen(text);
    size_t m = strlen(suffix);
    if (m > n) return false;
    for (size_t i = 0; i < m; ++i) {
        char c = text[n - m + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

bool join_pcsx2_path(char* out, size_t cap, const char* folder, const char* name) {
    size_t length = strlen(folder);
    int n = 0;
    if (!name[0])
        n = snprintf(out, cap, "%s", folder);
    else if (length > 0 && is_separator(folder[length - 1]))
        n = snprintf(out, cap, "%s%s", folder, name);
    else
        n = snprintf(out, cap, "%s%c%s", folder, host_path_separator(), name);
    // snprintf returns the length the whole path needs, without its terminator. "/a" and "inis"
    // need 7, which fits a cap of 8 but not one of 7. After false, out may hold a cut path and
    // must not be used.
    return n >= 0 && static_cast<size_t>(n) < cap;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// portable.txt holds the data folder below the executable's, blanks around it ignored.
void read_portable_text(const char* path, char* out, size_t cap) {
    // Set before the open, so a file that cannot be opened reads as an empty one, which means the
    // executable's own folder.
    out[0] = '\0';
    FILE* file = host_fopen(path, "rb");
    if (!file) return;
    char text[kPortableTextCapacity];
    size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = '\0';
    size_t start = 0;
    // Measured with strlen rather than got, so a NUL inside the file ends the text there.
    size_t end = strlen(text);
    while (start < end && is_blank(text[start])) ++start;
    while (end > start && is_blank(text[end - 1])) --end;
    copy_text_n(out, cap, text + start, end - start);
}

bool folder_of(const char* executable, char* out, size_t cap) {
    char resolved[kPathCapacity];
    if (!host_resolved_path(executable, resolved, sizeof resolved)) return false;
    const char* name = file_name_of(resolved);
    // The length still includes the separator before the name: for "/usr/bin/pcsx2" it is 9, cut
    // to 8 below. For "/pcsx2" it is 1 and stays, giving "/".
    size_t length = static_cast<size_t>(name - resolved);
    // Keep the root's own separator; drop the one before the name otherwise.
    if (length > 1 && is_separator(resolved[length - 1])) --length;
    if (length == 0 || length >= cap) return false;
    memcpy(out, resolved, length);
    out[length] = '\0';
    return true;
}

}  // namespace

bool pcsx2_folder(const Pcsx2Ini& ini, const char* data, const char* key, const char* fallback, char* out,
                  size_t cap) {
    char value[kPathCapacity];
    // The section is fixed to "Folders"; an ini that failed to load is empty, so each key then
    // takes its fallback.
    if (!pcsx2_ini_value(ini, "Folders", key, value, sizeof value)) copy_text(value, sizeof value, fallback);
    if (host_path_is_absolute(value)) {
        // Checked before the copy because copying a longer path would have to cut it.
        if (strlen(value) >= cap) return false;
        copy_text(out, cap, value);
        return true;
    }
    return join_pcsx2_path(out, cap, data, value);
}

bool find_pcsx2_data_folder(const char* executable, char* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = '\0';
    char folder[kPathCapacity];
    char marker[kPathCapacity];
    // An AppImage looks for its portable files inside the mounted image, never
    // beside the AppImage file.
    bool appimage = executable && ends_with_ignore_case(executable, kAppImageSuffix);
    // If the folder cannot be named, the portable check is skipped and the search goes on with the
    // places below.
    if (executable && executable[0] && !appimage && folder_of(executable, folder, sizeof folder)) {
        bool portable_ini =
            join_pcsx2_path(marker, sizeof marker, folder, "portable.ini") && host_path_exists(marker);
        // This must stay the second test: marker is shared, and read_portable_text below opens
        // whatever path it holds last.
        bool portable_txt =
            join_pcsx2_path(marker, sizeof marker, folder, "portable.txt") && host_path_exists(marker);
        if (portable_ini || portable_txt) {
            char below[kPathCapacity] = "";
            if (portable_txt) read_portable_text(marker, below, sizeof below);
            // With portable.ini alone, or a blank portable.txt, below is "" and the join gives the
            // executable's folder itself. With "data" in portable.txt it gives the "data" folder
            // inside it.
            return join_pcsx2_path(out, cap, folder, below);
        }
    }
    if (is_flatpak_export(executable)) {
        // An unset or empty HOME ends the search with false instead of giving a path that starts
        // at the root.
        const char* home = getenv("HOME");
        return home && home[0] && join_pcsx2_path(out, cap, home, kFlatpakDataFolder);
    }
    char documents[kPathCapacity];
    return host_documents_folder(documents, sizeof documents) && documents[0] &&
           join_pcsx2_path(out, cap, documents, "PCSX2");
}

bool find_pcsx2_folders(const char* executable, Pcsx2Folders* folders) {
    if (!folders) return false;
    memset(folders, 0, sizeof *folders);
    if (!find_pcsx2_data_folder(executable, folders->data, sizeof folders->data) ||
        !join_pcsx2_path(folders->inis, sizeof folders->inis, folders->data, "inis"))
        return false;
    char global[kPathCapacity];
    Pcsx2Ini ini;
    const char* const sections[] = {"Folders", "Pad1", nullptr};
    // The result is not checked on purpose: without a readable PCSX2.ini the ini stays empty and
    // the default folder names below apply. Keys from sections missing in this list would read as
    // absent, so a new lookup needs its section added.
    if (join_pcsx2_path(global, sizeof global, folders->inis, "PCSX2.ini")) load_pcsx2_ini(&ini, global, sections);
    folders->pcsx2_maps_a_pad = pad_section_maps_a_pad(ini);
    // The chain stops at the first folder that does not fit, leaving the later ones empty from the
    // memset.
    return pcsx2_folder(ini, folders->data, "GameSettings", "gamesettings", folders->game_settings,
                        sizeof folders->game_settings) &&
           pcsx2_folder(ini, folders->data, "Patches", "patches", folders->patches, sizeof folders->patches) &&
           pcsx2_folder(ini, folders->data, "Cheats", "cheats", folders->cheats, sizeof folders->cheats) &&
           pcsx2_folder(ini, folders->data, "InputProfiles", "inputprofiles", folders->input_profiles,
                        sizeof folders->input_profiles);
}

bool create_folder_path(const char* path) {
    if (!path || !path[0]) return false;
    // Every Play after the first finds the folders there: one call, not one
    // per level.
    if (host_create_folder(path)) return true;
    char partial[kPathCapacity];
    size_t length = strlen(path);
    if (length >= sizeof partial) return false;
    memcpy(partial, path, length + 1);
    // Each level from the top down; the first separator after a root or a
    // drive ("C:\") starts no level of its own.
    for (size_t i = 1; i < length; ++i) {
        // For "/a/b/c" this creates "/a" and "/a/b", and the call after the loop creates the last
        // level. The second of two separators in a row is passed over, since its level was just
        // handled.
        if (!is_separator(partial[i]) || is_separator(partial[i - 1]) || partial[i - 1] == ':') continue;
        partial[i] = '\0';
        // A failure here is ignored, as an upper level may refuse creation and still be usable;
        // the final call decides the result.
        host_create_folder(partial);
        // Puts back the separator the path really had, which may be either kind.
        partial[i] = path[i];
    }
    return host_create_folder(partial);
}

bool game_settings_file_name(const DiscIdentity& identity, char* out, size_t cap) {
    if (!identity.known) return false;
    // The CRC is padded to eight capital hex digits: 0xAB12 with serial "ABCD-123" gives
    // "ABCD-123_0000AB12.ini", and without a serial "0000AB12.ini".
    int n = identity.serial[0] ? snprintf(out, cap, "%s_%08X.ini", identity.serial, static_cast<unsigned>(identity.crc))
                               : snprintf(out, cap, "%08X.ini", static_cast<unsigned>(identity.crc));
    return n > 0 && static_cast<size_t>(n) < cap;
}
