/*
 * Answers questions about the desktop session from environment variables read afresh on each call,
 * with the gamescope and SteamDeck checks as the base that both the browser choice and the
 * screen-size test build on.
 */
#include "launcher/session.h"

#include <cstring>

#include "common/text.h"
#include "host/host.h"

namespace {

// name among the colon-separated names of list, whatever their case.
bool names_hold(const char* list, const char* name) {
    const size_t length = strlen(name);
    for (const char* p = list; *p != '\0';) {
        const char* end = strchr(p, ':');
        const size_t part = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        // Whole names are compared, not substrings: in "KDE:gamescope" the first part has 3
        // characters against 9 and is skipped unread, then p moves past the colon and the second
        // part matches.
        if (part == length) {
            char piece[64];
            copy_text_n(piece, sizeof piece, p, part);
            if (text_equals_ignore_case(piece, name)) return true;
        }
        if (end == nullptr) break;
        p = end + 1;
    }
    return false;
}

}  // namespace

bool under_gamescope() {
    char value[512];
    if (host_environment("XDG_CURRENT_DESKTOP", value, sizeof value) && names_hold(value, "gamescope"))
        return true;
    return host_environment("GAMESCOPE_WAYLAND_DISPLAY", value, sizeof value) && value[0] != '\0';
}

bool steam_deck_says_so() {
    char value[8];
    return host_environment("SteamDeck", value, sizeof value) && strcmp(value, "1") == 0;
}

bool prefers_launcher_browser() {
    return under_gamescope() || steam_deck_says_so() || !host_file_dialog_available();
}

bool deck_like(int output_width, int output_height) {
    if (steam_deck_says_so()) return true;
    return under_gamescope() && output_width > 0 && output_height > 0 && output_width <= 1280 &&
           output_height <= 800;
}
