// The search for the player's disc when the launcher opens without a usable
// image: posted to the worker, never waited for, and applied between frames.

#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "launcher/browser.h"
#include "launcher/launcher_state.h"
#include "library/search_job.h"
#include "runner/locator.h"

namespace {

// On the main thread, between two frames.
void search_done(const SearchRoots& roots, const SearchResult& result, void* context) {
    LauncherState& state = *static_cast<LauncherState*>(context);
    state.searching = false;
    state.searchRoots = roots;
    state.rootsKnown = true;
    state.found = result;
    state.foundKnown = true;
    browser_roots_changed(state);
    char line[kLogMessageCapacity];
    for (int i = 0; search_log_line(roots, result, i, line, sizeof line); ++i) log_line(line);

    // The player chose an image meanwhile: that choice stands.
    if (state.disc.valid && !state.foundInUse) return;
    int index = -1;
    switch (search_outcome(result, &index)) {
        case SearchOutcome::UseOne:
            use_found_image(state, result.found[index].path);
            break;
        case SearchOutcome::Browse:
            // Several images of this release, or only others: the player chooses.
            if (!browser_is_open(state)) open_browser(state, BrowserStart::AtFound);
            break;
        case SearchOutcome::None:
            break;
    }
}

void roots_done(const SearchRoots& roots, void* context) {
    LauncherState& state = *static_cast<LauncherState*>(context);
    state.gatheringRoots = false;
    // A search that ended meanwhile gave them already.
    if (state.rootsKnown) return;
    state.searchRoots = roots;
    state.rootsKnown = true;
    browser_roots_changed(state);
}

// The PCSX2 a game start would use, whose game list the search reads: the
// one the readiness check found once that has run, else found here (its
// engine_path lines are in settings.toml, which only the main thread reads).
void pcsx2_for_search(const LauncherState& state, char* out, size_t cap) {
    if (state.readyChecked)
        copy_text(out, cap, state.ready.executable);
    else if (!locate_emulator_silently(out, cap))
        out[0] = '\0';
}

}  // namespace

void gather_search_roots_later(LauncherState& state) {
    if (state.rootsKnown || state.gatheringRoots || state.searching) return;
    char pcsx2[kPathCapacity];
    pcsx2_for_search(state, pcsx2, sizeof pcsx2);
    state.gatheringRoots = post_root_gathering(pcsx2, roots_done);
}

void start_disc_search(LauncherState& state) {
    if (state.searching) return;
    char pcsx2[kPathCapacity];
    pcsx2_for_search(state, pcsx2, sizeof pcsx2);
    state.searching = post_disc_search(pcsx2, default_search_bounds(), search_done);
    if (state.searching) log_line("Buscando la imagen del disco de Zeltor...");
}

void use_found_image(LauncherState& state, const char* path) {
    // The player's own choice (perhaps an image on a card not mounted yet)
    // is what the settings keep until this one is played or picked.
    if (!state.foundInUse) copy_text(state.chosenPath, sizeof state.chosenPath, state.imagePath);
    copy_text(state.imagePath, sizeof state.imagePath, path);
    state.foundInUse = true;
    inspect_chosen_image(state);
}

bool search_miss_text(const LauncherState& state, char* out, size_t cap) {
    if (!state.foundKnown || state.searching || state.disc.valid) return false;
    int index = -1;
    if (search_outcome(state.found, &index) != SearchOutcome::None) return false;
    // The first few folders looked in, then how many more.
    char places[kReadinessWarningCapacity] = "";
    size_t used = 0;
    constexpr int kNamed = 3;
    int named = 0;
    int looked = 0;
    for (int i = 0; i < state.searchRoots.count && i < kSearchRootMax; ++i) {
        if (!state.found.root_walked[i]) continue;
        ++looked;
        if (named == kNamed) continue;
        append_format(places, sizeof places, &used, "%s%s", named > 0 ? ", " : "", state.searchRoots.roots[i].path);
        ++named;
    }
    if (looked > named) append_format(places, sizeof places, &used, " y %d carpetas más", looked - named);
    if (named == 0)
        snprintf(out, cap,
                 "[!] Aviso: No se ha encontrado la imagen de Zeltor: no hay ninguna carpeta de juegos en este "
                 "equipo. Pulsa Examinar... para elegirla.");
    else
        snprintf(out, cap,
                 "[!] Aviso: No se ha encontrado la imagen de Zeltor en %s. Pulsa Examinar... para elegirla, o "
                 "ponla en una de esas carpetas.",
                 places);
    return true;
}
