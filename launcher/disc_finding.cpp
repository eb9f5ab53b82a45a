// The search for the player's disc when the launcher opens without a usable
// image: posted to the worker, never waited for, and applied between frames.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/log.h"
#include "common/text.h"
#include "launcher/launcher_state.h"
#include "library/worker.h"
#include "runner/locator.h"

namespace {

struct SearchJob {
    WorkJob base;  // first: the worker hands this back
    char pcsx2[kPathCapacity];
    SearchBounds bounds;
    SearchRoots roots;
    SearchResult result;
};

void run_search(WorkJob* job) {
    SearchJob* search = reinterpret_cast<SearchJob*>(job);
    gather_search_roots(search->pcsx2, &search->roots);
    search_for_disc(search->roots, search->bounds, &search->result);
}

void release_search(WorkJob* job) { delete reinterpret_cast<SearchJob*>(job); }

void finish_search(WorkJob* job, void* context) {
    const SearchJob* search = reinterpret_cast<const SearchJob*>(job);
    LauncherState& state = *static_cast<LauncherState*>(context);
    state.searching = false;
    state.searchRoots = search->roots;
    state.found = search->result;
    state.foundKnown = true;
    char line[kLogMessageCapacity];
    for (int i = 0; search_log_line(search->roots, search->result, i, line, sizeof line); ++i) log_line(line);

    // The player chose an image meanwhile: that choice stands.
    if (state.disc.valid && !state.foundInUse) return;
    int index = -1;
    switch (search_outcome(search->result, &index)) {
        case SearchOutcome::UseOne:
            use_found_image(state, search->result.found[index].path);
            break;
        case SearchOutcome::Browse:
            state.foundAsksBrowser = true;
            break;
        case SearchOutcome::None:
            break;
    }
}

}  // namespace

void start_disc_search(LauncherState& state) {
    if (state.searching) return;
    SearchJob* job = new (std::nothrow) SearchJob{};
    if (!job) return;
    job->base.run = run_search;
    job->base.finish = finish_search;
    job->base.release = release_search;
    job->bounds = default_search_bounds();
    // The PCSX2 a game start would use, found here: its engine_path lines are
    // in settings.toml, which only the main thread reads.
    if (!locate_emulator_silently(job->pcsx2, sizeof job->pcsx2)) job->pcsx2[0] = '\0';
    state.searching = work_post(&job->base);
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
    for (; named < state.searchRoots.count && named < kNamed; ++named)
        append_format(places, sizeof places, &used, "%s%s", named > 0 ? ", " : "",
                      state.searchRoots.roots[named].path);
    if (state.searchRoots.count > kNamed)
        append_format(places, sizeof places, &used, " y %d carpetas más", state.searchRoots.count - kNamed);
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
