// The search's walk: each root within its depth, on its own file system, every
// folder once however many links lead to it, under one bound of entries and
// one of time over the whole search; each candidate inspected as Play does.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "disc/disc_reader.h"
#include "library/search_roots_internal.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using FileKey = std::pair<uint64_t, uint64_t>;  // volume, id

// Guards g_hooks alone; the search itself keeps its state in a Walk on the caller's stack.
std::mutex g_hooks_lock;
LibraryTestHooks g_hooks = {nullptr, nullptr, nullptr};

// Returns a copy so that the lock is released before a hook runs; a hook may then call
// set_library_test_hooks itself without deadlocking on this non-recursive mutex.
LibraryTestHooks current_hooks() {
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    return g_hooks;
}

bool ends_with_ignore_case(const char* text, const char* suffix) {
    const size_t n = strlen(text);
    const size_t m = strlen(suffix);
    // The length test comes first because n - m is unsigned and would wrap for a text shorter than
    // the suffix. For "a.cue" and ".cue" it compares from index 5 - 4 = 1.
    return m <= n && text_equals_ignore_case(text + n - m, suffix);
}

bool is_cue(const char* path) { return ends_with_ignore_case(path, ".cue"); }

// A key of (0, 0) stands for "no id given"; such files are told apart by path instead, and such
// folders are asked for their facts.
bool known_key(const FileKey& key) { return key.first != 0 || key.second != 0; }

// Sorts an image in two stages: the cheaper disc check settles whether it is a PS2 disc with the
// game's serial, and only then is the identity computed. The caller must have cleared image and
// checked that path is a regular file, as inspect_candidate does.
ImageVerdict inspect_regular(const char* path, FoundImage* image) {
    DiscInfo info;
    if (!validate_disc_image(path, &info) || !info.valid) return ImageVerdict::NotPs2;
    if (strcmp(info.serial, kGameSerial) != 0)
        return info.boot2[0] ? ImageVerdict::OtherGame : ImageVerdict::NotPs2;
    // Only the game's own images have their executable read.
    DiscIdentity& identity = image->identity;
    compute_disc_identity(path, &identity);
    // The identity's own serial, when it has one, overrules the first check; when it is empty, the
    // serial already matched is filled in, so a kept image carries one either way.
    if (identity.serial[0] && strcmp(identity.serial, kGameSerial) != 0) return ImageVerdict::OtherGame;
    if (!identity.serial[0]) copy_text(identity.serial, sizeof identity.serial, info.serial);
    // An executable whose CRC could not be had counts as OtherRelease, not as a failure: the image
    // is still kept and offered, and verdict_text tells the two cases apart by identity.known.
    return identity.known && identity.crc == kGameBootCrc ? ImageVerdict::ThisRelease : ImageVerdict::OtherRelease;
}

// One entry kept from a listing. The name is an owned string because the entries are sorted and
// visited only after the listing has ended.
struct Child {
    std::string name;
    HostEntryKind kind;
    FileKey key;
};

struct Walk;

// What visit needs, passed through the listing's single context pointer. Both pointers refer to
// locals of walk_folder or to the walk, so a Listing must not outlive that call.
struct Listing {
    Walk* walk;
    std::vector<Child>* children;
};

// State of one search, shared by all its roots: the bounds, the seen sets and the stop flag carry
// over from root to root. It holds references to the roots and bounds, which must outlive it.
// sectors and sectors_path run parallel to result->found, and only their first result->count slots
// are meaningful.
struct Walk {
    const SearchRoots& roots;
    const SearchBounds& bounds;
    SearchResult* result;
    Clock::time_point start;
    Clock::time_point deadline;
    bool stopped = false;
    int clock_countdown = 0;
    std::set<FileKey> folders_walked;
    std::set<FileKey> files_seen;
    std::set<std::string> paths_seen;  // files whose listing gave no id (Windows)
    // Beside each image kept: the file that holds its sectors, to tell a
    // .bin named by a kept .cue.
    FileKey sectors[kFoundImageMax];
    char sectors_path[kFoundImageMax][kPathCapacity];

    Walk(const SearchRoots& r, const SearchBounds& b, SearchResult* out) : roots(r), bounds(b), result(out) {
        start = Clock::now();
        // A limit of zero or less makes the deadline the start itself, so the first out_of_time
        // call ends the search with SearchEnd::Time.
        deadline = start + std::chrono::milliseconds(b.max_ms > 0 ? b.max_ms : 0);
    }

    // The first reason wins: once stopped, a later limit cannot overwrite result->end. The flag is
    // never cleared, and every loop of the walk checks it to unwind.
    void stop(SearchEnd end) {
        if (stopped) return;
        stopped = true;
        result->end = end;
    }

    bool out_of_time() {
        if (!stopped && Clock::now() >= deadline) stop(SearchEnd::Time);
        return stopped;
    }

    // False once the walk is to end.
    bool count_entry() {
        if (stopped) return false;
        // Tested before counting, so entries never exceeds the limit. With a limit of 20000, a
        // tree of exactly 20000 entries ends as Done; only a 20001st entry stops the walk.
        if (result->entries >= bounds.max_entries) {
            stop(SearchEnd::Entries);
            return false;
        }
        ++result->entries;
        // The clock is cheap but not free: looked at every few entries, and
        // before each listing and inspection.
        if (--clock_countdown <= 0) {
            // The countdown starts at 0, so the clock is read on the 1st entry, then on the 33rd,
            // the 65th and so on.
            clock_countdown = 32;
            return !out_of_time();
        }
        return true;
    }

    // A file reached before (through a link, or as a kept .cue's track).
    bool seen_before(const char* path, const FileKey& key) {
        // Asking also marks: insert reports whether the key was new, so a second call for the same
        // file returns true. Call it once per file reached, before any work on it.
        if (known_key(key)) return !files_seen.insert(key).second;
        return !paths_seen.insert(path).second;
    }

    // Slot of the kept image whose sectors lie in this file, or -1. Compares by id when there is
    // one and by exact path otherwise, the same rule as seen_before.
    int kept_holding(const char* path, const FileKey& key) const {
        for (int i = 0; i < result->count; ++i) {
            if (known_key(key) ? sectors[i] == key : strcmp(sectors_path[i], path) == 0) return i;
        }
        return -1;
    }

    // Takes one file from listing to result: skip it if seen, mark a sheet's track as seen,
    // inspect it, then store it. The file stays marked even when it is rejected, so another link
    // to it costs no second inspection.
    void consider_file(const char* path, FileKey key) {
        if (seen_before(path, key)) return;
        char track[kPathCapacity] = "";
        FileKey track_key{0, 0};
        const bool cue = is_cue(path);
        if (cue && cue_data_track_path(path, track, sizeof track)) {
            HostFolderFacts facts;
            // When the track's facts cannot be had, track_key stays (0, 0) and the track is
            // remembered by its path.
            if (host_folder_facts(track, &facts)) track_key = FileKey(facts.volume, facts.id);
            // Its track counts once, as the sheet: never inspected again on its own.
            seen_before(track, track_key);
        }
        // Checked here because an inspection reads the image and may be slow; the limit is not
        // enforced inside one, so a search can overrun it by the inspection under way.
        if (out_of_time()) return;
        ++result->candidates;
        FoundImage image;
        const ImageVerdict verdict = inspect_candidate(path, &image);
        if (verdict != ImageVerdict::ThisRelease && verdict != ImageVerdict::OtherRelease) return;
        // A sheet whose track was kept before the sheet was reached takes its place.
        int slot = cue && track[0] ? kept_holding(track, track_key) : -1;
        // Replacing reuses the slot and leaves count alone, so a sheet can take its track's place
        // even when the list is full. A new image beyond kFoundImageMax is dropped, but the walk
        // goes on and still counts candidates.
        if (slot < 0) {
            if (result->count >= kFoundImageMax) return;
            slot = result->count++;
        }
        result->found[slot] = image;
        // For a sheet the track's key and path are stored, not its own. Two sheets naming one
        // track therefore share a slot, and the one reached later stays.
        sectors[slot] = cue ? track_key : key;
        copy_text(sectors_path[slot], kPathCapacity, cue ? track : path);
    }

    // Listing callback: returning true goes on to the next entry, false asks for the listing to
    // end. It only gathers; files are inspected after the listing is done.
    static bool visit(void* context, const HostFolderEntry& entry) {
        Listing* listing = static_cast<Listing*>(context);
        // Counted before any filter, so hidden and unrelated entries use up the limit too. That
        // bounds the work in a folder full of files that are not images.
        if (!listing->walk->count_entry()) return false;
        // Dot names and hidden files are the system's or a tool's own.
        if (entry.hidden || entry.placeholder || entry.kind == HostEntryKind::Other) return true;
        if (entry.kind == HostEntryKind::File && !is_disc_image_name(entry.name)) return true;
        listing->children->push_back(Child{entry.name, entry.kind, FileKey(entry.volume, entry.id)});
        return true;
    }

    // Lists one folder, considers its files, then descends. Files go first so that images near the
    // root are found before a limit is spent deeper down. volume is the root's and is passed down
    // unchanged; depth is 0 at the root.
    void walk_folder(const char* folder, int depth, int max_depth, uint64_t volume, bool game_list) {
        if (out_of_time()) return;
        std::vector<Child> children;
        Listing listing{this, &children};
        library_note_listing(folder);
        if (!host_list_folder(folder, visit, &listing)) return;  // unreadable: passed over
        // By name, so that what is found first does not hang on the listing's
        // order; sheets before the rest, so a sheet's track is never inspected.
        std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
            const bool a_cue = is_cue(a.name.c_str());
            const bool b_cue = is_cue(b.name.c_str());
            return a_cue != b_cue ? a_cue : a.name < b.name;
        });
        // Each level of recursion has its own buffer, so stack use grows with max_depth. The
        // buffer is reused from child to child and must be joined anew for each one.
        char path[kPathCapacity];
        for (const Child& child : children) {
            if (stopped) return;
            if (child.kind != HostEntryKind::File) continue;
            // A path the settings cannot hold could never be chosen again.
            if (!join_search_path(path, sizeof path, folder, child.name.c_str()) || !path_fits_settings_line(path) ||
                search_path_excluded(roots, path))
                continue;
            consider_file(path, child.key);
        }
        // A max_depth of 0 considers the root's own files only; 2 reaches the folders two levels
        // below it.
        if (depth >= max_depth) return;
        for (const Child& child : children) {
            if (stopped) return;
            if (child.kind != HostEntryKind::Folder) continue;
            if (!join_search_path(path, sizeof path, folder, child.name.c_str()) ||
                search_folder_excluded(roots, path) || (!game_list && search_path_forbidden(path)))
                continue;
            FileKey key = child.key;
            if (!known_key(key)) {
                HostFolderFacts facts;
                if (!host_folder_facts(path, &facts)) continue;
                key = FileKey(facts.volume, facts.id);
            }
            // Another file system mounted below (a card, a share, the kernel's) is not this root's.
            if (key.first != volume) continue;
            // Marked before descending, so a link back to a parent finds its key present and
            // cannot loop. The set spans the roots: a folder two roots share is walked under the
            // first to reach it, with that root's depth.
            if (!folders_walked.insert(key).second) continue;  // a link to a folder seen
            walk_folder(path, depth + 1, max_depth, volume, game_list);
        }
    }

    // Walks one root if it can be reached and is allowed. Roots from a game list skip the pseudo,
    // remote and forbidden checks, but exclusions and the one-file-system rule hold for them as
    // well.
    void walk_root(int index) {
        const SearchRoot& root = roots.roots[index];
        const bool game_list =
            root.kind == SearchRootKind::GameList || root.kind == SearchRootKind::GameListRecursive;
        HostFolderFacts facts;
        if (!host_folder_facts(root.path, &facts)) return;
        if (!game_list && (facts.pseudo || facts.remote || search_path_forbidden(root.path))) return;
        if (search_folder_excluded(roots, root.path)) return;
        if (!folders_walked.insert(FileKey(facts.volume, facts.id)).second) return;
        const int max_depth = root.kind == SearchRootKind::GameList ? 0
                              : root.kind == SearchRootKind::Other  ? bounds.shallow_depth
                                                                    : bounds.deep_depth;
        // Set only once every check has passed, and together with roots_looked: roots_line
        // subtracts the roots it lists from that count, so the two must stay in step.
        result->root_walked[index] = true;
        ++result->roots_looked;
        walk_folder(root.path, 0, max_depth, facts.volume, game_list);
    }
};

// Returns either a literal or buffer, which is filled only for another release with a known CRC.
// The result must be used while buffer is alive.
const char* verdict_text(const FoundImage& image, char* buffer, size_t cap) {
    switch (image.verdict) {
        case ImageVerdict::ThisRelease:
            return "la version del juego para la que son los parches de Zeltor";
        case ImageVerdict::OtherRelease:
            if (!image.identity.known) return "otra version del juego: su ejecutable no se pudo leer";
            format_text(buffer, cap, "otra version del juego (CRC %08X, se esperaba %08X): sin parches de Zeltor",
                        static_cast<unsigned>(image.identity.crc), static_cast<unsigned>(kGameBootCrc));
            return buffer;
        case ImageVerdict::OtherGame:
            return "otro juego";
        case ImageVerdict::NotPs2:
            return "no es un disco de PS2";
        case ImageVerdict::Unknown:
            break;
    }
    return "sin examinar";
}

// The roots walked, cut at the last one that fits with the count of the rest.
void roots_line(const SearchRoots& roots, const SearchResult& result, char* out, size_t cap) {
    size_t used = 0;
    out[0] = '\0';
    if (result.roots_looked == 0) {
        format_text(out, cap, "Busqueda del disco: no hay ninguna carpeta donde buscar en este equipo.");
        return;
    }
    if (!append_format(out, cap, &used, "Busqueda del disco en %d carpeta%s:", result.roots_looked,
                       result.roots_looked == 1 ? "" : "s"))
        return;
    constexpr size_t kRestRoom = 24;  // " (y 64 mas)."
    int listed = 0;
    for (int i = 0; i < roots.count && i < kSearchRootMax; ++i) {
        if (!result.root_walked[i]) continue;
        // The length before each path is kept so that a path that does not fit is taken back
        // whole. With cap 200 and 150 used, a further path of 30 characters brings it to 182; 182
        // + 24 passes 200, so the line returns to 150 and the path joins the count of the rest.
        const size_t before = used;
        if (used + kRestRoom >= cap ||
            !append_format(out, cap, &used, "%s %s", listed ? "," : "", roots.roots[i].path) ||
            used + kRestRoom >= cap) {
            out[before] = '\0';
            used = before;
            break;
        }
        ++listed;
    }
    const int rest = result.roots_looked - listed;
    if (rest > 0)
        append_format(out, cap, &used, " (y %d mas).", rest);
    else
        append_format(out, cap, &used, ".");
}

}  // namespace

// Given by position: reordering the fields of SearchBounds would silently change what these
// numbers limit.
SearchBounds default_search_bounds() { return SearchBounds{4, 2, 20000, 5000}; }

// Null clears the hooks. The struct is copied, but its context pointer is not followed, so what it
// points to must live as long as the hooks are set.
void set_library_test_hooks(const LibraryTestHooks* hooks) {
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_hooks = hooks ? *hooks : LibraryTestHooks{nullptr, nullptr, nullptr};
}

void library_note_listing(const char* folder) {
    const LibraryTestHooks hooks = current_hooks();
    if (hooks.before_listing) hooks.before_listing(hooks.context, folder);
}

void library_note_inspection(const char* path) {
    const LibraryTestHooks hooks = current_hooks();
    if (hooks.before_inspection) hooks.before_inspection(hooks.context, path);
}

// Clears and fills image, which may be null when only the verdict is wanted. The same verdict is
// returned and stored, and it stays NotPs2 on each early return.
ImageVerdict inspect_candidate(const char* path, FoundImage* image) {
    FoundImage local;
    FoundImage* out = image ? image : &local;
    // Clearing by memset requires FoundImage to stay plain data; a member such as std::string
    // would be corrupted here. The same holds for SearchResult in search_for_disc.
    memset(out, 0, sizeof *out);
    copy_text(out->path, sizeof out->path, path);
    out->verdict = ImageVerdict::NotPs2;
    if (!path || !path[0]) return out->verdict;
    // A FIFO would hold the open forever, a placeholder start a download.
    if (!host_regular_file(path)) return out->verdict;
    if (is_cue(path)) {
        char track[kPathCapacity];
        // The sheet passed the regular-file test above, but the sectors come from its track, so
        // the track has to pass it too.
        if (!cue_data_track_path(path, track, sizeof track) || !host_regular_file(track)) return out->verdict;
    }
    // Reported after the checks, so the hook hears only of files about to be opened as images.
    library_note_inspection(path);
    out->verdict = inspect_regular(path, out);
    return out->verdict;
}

void search_for_disc(const SearchRoots& roots, const SearchBounds& bounds, SearchResult* result) {
    if (!result) return;
    memset(result, 0, sizeof *result);
    result->bounds = bounds;
    // Done is the starting value and only Walk::stop changes it, so a search that runs through all
    // its roots needs no further step.
    result->end = SearchEnd::Done;
    Walk walk(roots, bounds, result);
    for (int i = 0; i < roots.count && i < kSearchRootMax && !walk.stopped; ++i) walk.walk_root(i);
    result->elapsed_ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - walk.start).count());
}

// Picks an image only when there is no choice to make: one ThisRelease gives UseOne even beside
// three OtherRelease images, two give Browse, and OtherRelease images alone also give Browse.
// index is written only for UseOne.
SearchOutcome search_outcome(const SearchResult& result, int* index) {
    int this_release = 0;
    int other_release = 0;
    int first = -1;
    for (int i = 0; i < result.count && i < kFoundImageMax; ++i) {
        if (result.found[i].verdict == ImageVerdict::ThisRelease) {
            if (first < 0) first = i;
            ++this_release;
        } else if (result.found[i].verdict == ImageVerdict::OtherRelease) {
            ++other_release;
        }
    }
    if (this_release == 1) {
        if (index) *index = first;
        return SearchOutcome::UseOne;
    }
    return this_release > 1 || other_release > 0 ? SearchOutcome::Browse : SearchOutcome::None;
}

bool search_log_line(const SearchRoots& roots, const SearchResult& result, int line, char* out, size_t cap) {
    if (!out || cap == 0 || line < 0) return false;
    out[0] = '\0';
    if (line == 0) {
        roots_line(roots, result, out, cap);
        return true;
    }
    const int images = result.count < kFoundImageMax ? result.count : kFoundImageMax;
    if (line <= images) {
        const FoundImage& image = result.found[line - 1];
        char why[160];
        format_text(out, cap, "Imagen de %s encontrada: %s (%s)", kGameSerial, image.path,
                    verdict_text(image, why, sizeof why));
        return true;
    }
    if (line > images + 1) return false;
    char found[64];
    if (result.count == 0)
        format_text(found, sizeof found, "ninguna imagen de %s", kGameSerial);
    else
        format_text(found, sizeof found, "%d imagen%s de %s", result.count, result.count == 1 ? "" : "es",
                    kGameSerial);
    // Each ending names the limit that was hit, taken from the bounds stored in the result, so the
    // report needs no other source for them.
    switch (result.end) {
        case SearchEnd::Done:
            format_text(out, cap, "Busqueda del disco completa: %s; %d entradas y %d archivos examinados en %d ms.",
                        found, result.entries, result.candidates, result.elapsed_ms);
            break;
        case SearchEnd::Entries:
            format_text(out, cap,
                        "Busqueda del disco detenida en el limite de %d entradas: %s; %d archivos examinados en %d ms.",
                        result.bounds.max_entries, found, result.candidates, result.elapsed_ms);
            break;
        case SearchEnd::Time:
            format_text(out, cap,
                        "Busqueda del disco detenida en el limite de tiempo (%d ms): %s; %d entradas y %d archivos "
                        "examinados.",
                        result.bounds.max_ms, found, result.entries, result.candidates);
            break;
    }
    return true;
}
