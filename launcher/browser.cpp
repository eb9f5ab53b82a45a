// The launcher's own image browser, in the manner of PCSX2's big-picture
// file selector: a list of places, then folders with a parent row first,
// folders before images, every file on request, and the focus back on the
// first row whenever the folder changes. It draws only the rows in view,
// whatever the folder holds, and asks the worker to inspect only those and
// the page after them.

#include "launcher/browser.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "disc/disc_reader.h"
#include "host/host.h"
#include "launcher/picker.h"
#include "launcher/widgets.h"
#include "library/folder_listing.h"
#include "settings/settings.h"

namespace {

enum class RootKind : uint8_t { Found, Home, GameList, Card, Drive, Documents, Filesystem };

// One row of the list of places. Found is the kind without a folder: its path is empty, so code
// that compares paths has to skip it. The label has 48 bytes more than a path, for the wording put
// in front of one.
struct BrowserRoot {
    char path[kPathCapacity];
    char label[kPathCapacity + 48];
    RootKind kind;
};
constexpr int kRootMax = 40;

// Which list is shown. The view decides what a row number means, so row_count and row_kind must
// agree on the layout of each one.
enum class View : uint8_t { Roots, Found, Folder };

// What is known of one listing entry. The array starts zeroed in take_listing and is replaced
// together with the listing, so asked goes back to false only when the folder is listed again.
struct RowFacts {
    ImageVerdict verdict;
    bool asked;
    char serial[sizeof(DiscIdentity::serial)];
};

// Inspection jobs of one folder in flight at once: the rows in view get
// theirs soon after a scroll, without a queue of rows scrolled past.
constexpr int kInspectionsInFlight = 4;

// The pad's controls that repeat while held, as Dear ImGui repeats keys.
const uint32_t kRepeating[] = {kPadUp, kPadDown, kPadL1, kPadR1};

const char* const kKeysHint = "Intro Elegir · Retroceso Subir · Esc Atrás · una letra salta a ese nombre";

}  // namespace

// Plain data without constructors: open_browser makes it with calloc and clears it with memset. It
// outlives the closing of the browser, because swallowRepeats and focusBack are read afterwards;
// close_browser frees it.
struct BrowserState {
    bool open;
    // After closing: a key held from the press that closed it repeats
    // without acting, until it is let go.
    bool swallowRepeats;
    // Good for one reading: browser_hands_focus_back clears it as it reports it.
    bool focusBack;  // the Play tab's browse button takes the focus again

    View view;
    BrowserRoot roots[kRootMax];
    int rootCount;
    // An index into roots, so it must be worked out again whenever gather_roots refills the array.
    int root;  // the place the folder shown lies in, -1 for none
    char folder[kPathCapacity];
    bool showAll;

    // Raised by drop_listing and carried over when the browser opens again, so an answer asked for
    // in an earlier showing does not match the present one.
    uint32_t ticket;  // this folder's showing; answers for another are dropped
    bool listingPending;
    FolderListing listing;  // opened false when it could not be listed
    // Owned here and freed with the listing. Row 0 is the parent row, so row 5 has its facts at
    // index 4.
    RowFacts* facts;        // one per entry of the listing
    // Counts batches, not images. Only answers bearing the present ticket lower it; drop_listing
    // sets it to 0 for the rest.
    int inspecting;

    // A row number of the present view, with the parent row counted, and not an index into the
    // listing.
    int focus;
    float top;  // first row in view; a fraction only while dragged
    int visibleRows;
    // A request to draw_list, which scrolls just far enough to show the focus and then clears it.
    // Code that moves the focus sets it.
    bool keepFocusInView;

    uint32_t pad;      // this frame's controls
    uint32_t padPrev;  // the last frame's
    // Runs parallel to kRepeating: index 0 is up, 1 down, 2 L1 and 3 R1.
    float padHeld[4];  // seconds each repeating control has been down

    // A mouse or finger on the list: a tap, or a drag that scrolls.
    bool pressing;
    bool dragging;
    int pressRow;
    float pressY;
    // The top row when the press began. A drag works from this and the whole distance moved, so
    // rounding does not add up from frame to frame.
    float pressTop;
    float fingerDy;  // finger motion since the last frame, in pixels

    char reason[384];  // why the focused row cannot be chosen; "" when it can
};

namespace {

// ---- Paths ------------------------------------------------------------------

bool is_separator(char c) { return c == '/' || c == host_path_separator(); }

// A folder with no parent: "/", "C:\".
bool is_top_folder(const char* folder) {
    const size_t n = strlen(folder);
    if (n == 1 && is_separator(folder[0])) return true;
    return n == 3 && folder[1] == ':' && is_separator(folder[2]);
}

// Adds a separator only where the folder lacks one: "/roms" and "a.iso" give "/roms/a.iso", while
// "/" and "a.iso" give "/a.iso". False means the result was cut, and out then holds the cut text.
bool join_path(const char* folder, const char* name, char* out, size_t cap) {
    const size_t n = strlen(folder);
    const bool ends = n > 0 && is_separator(folder[n - 1]);
    const int written = snprintf(out, cap, "%s%s%s", folder, ends ? "" : (host_path_separator() == '/' ? "/" : "\\"), name);
    return written >= 0 && static_cast<size_t>(written) < cap;
}

// "/roms/ps2/" loses its trailing separator, then "ps2", and ends as "/roms". False for a top
// folder and for a name with no separator in it, both of which go_up answers with the list of
// places.
bool parent_folder(const char* folder, char* out, size_t cap) {
    if (is_top_folder(folder)) return false;
    size_t n = strlen(folder);
    while (n > 1 && is_separator(folder[n - 1])) --n;  // a trailing separator
    while (n > 0 && !is_separator(folder[n - 1])) --n;
    if (n == 0) return false;
    // Keep the separator of a top folder ("/", "C:\").
    size_t keep = n - 1;
    // "/roms" stops at n = 1, so keep would be 0, and "C:\Juegos" stops at n = 3, so keep would be
    // 2. Both take n instead and give "/" and "C:\".
    if (keep == 0 || (keep == 2 && folder[1] == ':')) keep = n;
    copy_text_n(out, cap, folder, keep);
    return true;
}

// Compares text after leaving out trailing separators, so "/roms/" equals "/roms". Case counts,
// and links are not resolved.
bool same_folder(const char* a, const char* b) {
    size_t na = strlen(a), nb = strlen(b);
    while (na > 1 && is_separator(a[na - 1]) && !(na == 3 && a[1] == ':')) --na;
    while (nb > 1 && is_separator(b[nb - 1]) && !(nb == 3 && b[1] == ':')) --nb;
    return na == nb && strncmp(a, b, na) == 0;
}

// Whether folder is root or lies below it.
bool lies_in(const char* folder, const char* root) {
    // Trailing separators go first, so that "/roms/" also holds "/roms" itself. The root must not
    // be empty, because root[n - 1] is read below; root_of skips the Found place, whose path is
    // empty.
    size_t n = strlen(root);
    while (n > 1 && is_separator(root[n - 1])) --n;
    if (strncmp(folder, root, n) != 0) return false;
    // A matching prefix is not enough: "/roms" holds "/roms/a" but not "/roms2". The last test is
    // for the root "/", after which a name follows directly.
    return folder[n] == '\0' || is_separator(folder[n]) || is_separator(root[n - 1]);
}

// A separator at the very end starts no new name: "/roms/ps2/" gives "ps2/", not an empty text.
// The result points into path and lives as long as it does.
const char* last_name(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (is_separator(*p) && p[1] != '\0') name = p + 1;
    return name;
}

// The browser answers as the system dialog does (picker.cpp): a path that
// cannot be kept in the settings, or that would be cut, is never handed back.
bool choosable(const char* path, size_t length, char* reason, size_t cap) {
    // A listed name may be longer than any path buffer holds.
    const char* refusal = length >= kPathCapacity ? picked_path_refusal("x", 0) : picked_path_refusal(path, kPathCapacity);
    if (refusal) {
        snprintf(reason, cap, "[!] No se puede elegir esta imagen: %s.", refusal);
        return false;
    }
    // Success empties the text, so a refusal left from an earlier attempt disappears.
    reason[0] = '\0';
    return true;
}

// ---- Places -----------------------------------------------------------------

void add_root(BrowserState* b, RootKind kind, const char* path, const char* label) {
    // Places beyond the limit are dropped without a word, so the order in which gather_roots adds
    // them decides which ones stay.
    if (b->rootCount == kRootMax) return;
    if (kind != RootKind::Found) {
        if (path == nullptr || path[0] == '\0' || !host_path_exists(path)) return;
        // The first place with a given path keeps its row and label. A game list folder that is
        // also the home folder shows up only as the home folder.
        for (int i = 0; i < b->rootCount; ++i)
            if (b->roots[i].kind != RootKind::Found && same_folder(b->roots[i].path, path)) return;
    }
    BrowserRoot& root = b->roots[b->rootCount++];
    root.kind = kind;
    copy_text(root.path, sizeof root.path, path != nullptr ? path : "");
    copy_text(root.label, sizeof root.label, label);
}

// The order is relied on elsewhere: show_found takes the Found place to be index 0, and
// open_browser looks for the home folder at index 1. A new place must go after those two.
void gather_roots(LauncherState& state, BrowserState* b) {
    b->rootCount = 0;
    add_root(b, RootKind::Found, "", "Imágenes encontradas");
    char path[kPathCapacity];
    char label[kPathCapacity + 48];
    if (host_known_folder(HostKnownFolder::Home, path, sizeof path)) add_root(b, RootKind::Home, path, "Carpeta personal");
    if (host_known_folder(HostKnownFolder::Documents, path, sizeof path) && host_path_separator() == '\\')
        add_root(b, RootKind::Documents, path, "Documentos");
    // The folders the launcher's search looks in, gathered on the worker: a
    // card that is slow to wake never holds a frame. Until they come, the
    // places are those above and below.
    SearchRoots* search = nullptr;
    // While the search folders are unknown, they are only asked for and the list goes on without
    // them. browser_roots_changed gathers the places again.
    if (state.rootsKnown)
        search = &state.searchRoots;
    else
        gather_search_roots_later(state);
    if (search != nullptr) {
        // Two passes over the same folders: the game lists get their rows before the other
        // folders, whatever order the search gave them.
        for (int i = 0; i < search->count; ++i) {
            const SearchRoot& r = search->roots[i];
            if (r.kind == SearchRootKind::GameList || r.kind == SearchRootKind::GameListRecursive) {
                snprintf(label, sizeof label, "Juegos de PCSX2: %s", last_name(r.path));
                add_root(b, RootKind::GameList, r.path, label);
            }
        }
        for (int i = 0; i < search->count; ++i) {
            const SearchRoot& r = search->roots[i];
            if (r.kind == SearchRootKind::Roms || r.kind == SearchRootKind::Other) {
                snprintf(label, sizeof label, "Carpeta: %s", r.path);
                add_root(b, RootKind::Card, r.path, label);
            }
        }
    }
    char drives[26][4];
    const int count = host_fixed_drives(drives, 26);
    for (int i = 0; i < count; ++i) {
        snprintf(label, sizeof label, "Unidad %s", drives[i]);
        add_root(b, RootKind::Drive, drives[i], label);
    }
    // With no fixed drive reported, the whole file system is offered as one place. add_root still
    // leaves it out when "/" does not exist.
    if (count == 0) add_root(b, RootKind::Filesystem, "/", "Todo el sistema (/)");
}

// The place folder lies in: the deepest root holding it.
int root_of(const BrowserState* b, const char* folder) {
    // With "/roms" and "/roms/ps2" both listed, "/roms/ps2/a" belongs to the second, whose path is
    // longer. On equal length the earlier place stays; -1 means no place holds the folder.
    int best = -1;
    size_t best_length = 0;
    for (int i = 0; i < b->rootCount; ++i) {
        if (b->roots[i].kind == RootKind::Found || !lies_in(folder, b->roots[i].path)) continue;
        const size_t n = strlen(b->roots[i].path);
        if (best < 0 || n > best_length) {
            best = i;
            best_length = n;
        }
    }
    return best;
}

// ---- Rows -------------------------------------------------------------------

enum class RowKind : uint8_t { Root, Parent, Folder, Image, OtherFile, Found, SearchAgain };

int found_count(const LauncherState& state) { return state.foundKnown ? state.found.count : 0; }

int row_count(const LauncherState& state, const BrowserState* b) {
    switch (b->view) {
        case View::Roots:
            return b->rootCount;
        case View::Found:
            // The parent row, the images found and the row that searches again. With 3 images
            // there are 5 rows: 0 is the parent, 1 to 3 the images, 4 the search.
            return 2 + found_count(state);
        default:
            // The parent row is there even while the listing is on its way or has failed, so there
            // is a way out of the folder at any time.
            return 1 + (b->listingPending ? 0 : b->listing.count);
    }
}

// The row must be below row_count: the listing is read without a check of its own.
RowKind row_kind(const LauncherState& state, const BrowserState* b, int row) {
    if (b->view == View::Roots) return RowKind::Root;
    if (row == 0) return RowKind::Parent;
    if (b->view == View::Found) return row <= found_count(state) ? RowKind::Found : RowKind::SearchAgain;
    const FolderListingEntry& entry = b->listing.entries[row - 1];
    if (entry.folder) return RowKind::Folder;
    // The name alone decides here, without opening the file. What the image really holds comes
    // later from the inspection.
    return is_disc_image_name(b->listing.names + entry.name) ? RowKind::Image : RowKind::OtherFile;
}

// The text is borrowed from the places, the search results or the listing. Read it before any of
// them is replaced, as entering another folder does.
const char* row_name(const LauncherState& state, const BrowserState* b, int row) {
    switch (row_kind(state, b, row)) {
        case RowKind::Root:
            return b->roots[row].label;
        case RowKind::Parent:
            // The wording follows go_up: where going up would leave the present place or a top
            // folder, the row promises the list of places and not a parent folder.
            return b->view == View::Found || (b->root >= 0 && same_folder(b->folder, b->roots[b->root].path)) ||
                           is_top_folder(b->folder)
                       ? "Volver a los lugares"
                       : "Carpeta superior";
        case RowKind::Found:
            return last_name(state.found.found[row - 1].path);
        case RowKind::SearchAgain:
            return "Buscar de nuevo";
        default:
            return folder_entry_name(b->listing, row - 1);
    }
}

// The full path a row names; false when it names none or it would be cut.
bool row_path(const LauncherState& state, const BrowserState* b, int row, char* out, size_t cap, size_t* length) {
    // Emptied first, so a caller that ignores the result still finds a terminated text for rows
    // without a path.
    out[0] = '\0';
    *length = 0;
    switch (row_kind(state, b, row)) {
        case RowKind::Found:
            copy_text(out, cap, state.found.found[row - 1].path);
            *length = strlen(out);
            return true;
        case RowKind::Folder:
        case RowKind::Image:
        case RowKind::OtherFile: {
            const char* name = folder_entry_name(b->listing, row - 1);
            // Must match the separator rule of join_path. The length is that of the uncut path, so
            // choosable can tell a cut one: "/roms" and "a.iso" give 5 + 1 + 5 = 11.
            const size_t sep = strlen(b->folder) > 0 && is_separator(b->folder[strlen(b->folder) - 1]) ? 0 : 1;
            *length = strlen(b->folder) + sep + strlen(name);
            return join_path(b->folder, name, out, cap);
        }
        default:
            return false;
    }
}

// ---- Moving about -----------------------------------------------------------

void reset_focus(BrowserState* b) {
    b->focus = 0;
    b->top = 0.0f;
    b->keepFocusInView = true;
    b->reason[0] = '\0';
}

// Every change of view goes through here first. It frees the listing and its facts, and the new
// ticket makes answers still under way miss.
void drop_listing(BrowserState* b) {
    free_folder_listing(&b->listing);
    memset(&b->listing, 0, sizeof b->listing);
    free(b->facts);
    b->facts = nullptr;
    // Batches still under way are not waited for: take_inspections returns on their old ticket
    // before it would lower this counter.
    b->inspecting = 0;
    b->listingPending = false;
    ++b->ticket;
}

void take_listing(FolderListingJob* job, void* context) {
    LauncherState& state = *static_cast<LauncherState*>(context);
    BrowserState* b = state.browser;
    // A late answer finds the browser closed, another view or a newer ticket. The listing then
    // stays with the job and nothing here changes.
    if (b == nullptr || !b->open || b->view != View::Folder || job->ticket != b->ticket) return;
    b->listing = job->listing;
    // The listing's memory now belongs to the browser. Clearing the job's copy leaves it no
    // pointer to the same memory.
    memset(&job->listing, 0, sizeof job->listing);
    // At least one element is asked for, because calloc may answer null for a size of zero and an
    // empty folder would look like a lack of memory.
    b->facts = static_cast<RowFacts*>(calloc(b->listing.count > 0 ? static_cast<size_t>(b->listing.count) : 1,
                                             sizeof(RowFacts)));
    if (b->facts == nullptr) {
        free_folder_listing(&b->listing);
        b->listing.opened = false;
    }
    b->listingPending = false;
    reset_focus(b);
}

// The folder text must not point into b->folder, which is overwritten here. The listing itself
// arrives later through take_listing; until then only the parent row exists.
void enter_folder(BrowserState* b, const char* folder) {
    drop_listing(b);
    b->view = View::Folder;
    copy_text(b->folder, sizeof b->folder, folder);
    b->root = root_of(b, b->folder);
    b->listingPending = true;
    copy_text(b->listing.folder, sizeof b->listing.folder, folder);
    reset_focus(b);
    // Posted after drop_listing has raised the ticket, so the answer carries the new one. If the
    // job cannot be posted, the folder shows at once as one that cannot be opened and does not
    // wait forever.
    if (!post_folder_listing(b->folder, b->showAll, b->ticket, take_listing)) {
        b->listingPending = false;
        b->listing.opened = false;
    }
}

void show_roots(BrowserState* b) {
    drop_listing(b);
    b->view = View::Roots;
    b->folder[0] = '\0';
    b->root = -1;
    reset_focus(b);
}

void show_found(BrowserState* b) {
    drop_listing(b);
    b->view = View::Found;
    b->folder[0] = '\0';
    // The Found place, which gather_roots puts first.
    b->root = 0;
    reset_focus(b);
}

// Ends the showing but keeps the state's memory. Callers must not go on drawing rows after this,
// since the listing is gone; draw_browser checks open after each step that may end here.
void finish_closing(LauncherState& state) {
    BrowserState* b = state.browser;
    drop_listing(b);
    b->open = false;
    b->swallowRepeats = true;
    b->focusBack = true;
    b->pressing = b->dragging = false;
    // What closed it presses nothing under it.
    hold_pad_controls_over(&state.pad);
    ImGuiIO& io = ImGui::GetIO();
    // Gives Dear ImGui back the keyboard and gamepad navigation that open_browser took away.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
}

void go_up(LauncherState& state) {
    BrowserState* b = state.browser;
    switch (b->view) {
        case View::Roots:
            finish_closing(state);
            return;
        case View::Found:
            show_roots(b);
            return;
        default:
            break;
    }
    char parent[kPathCapacity];
    // Going up stops at the place the folder was reached through: from "/roms", when that is a
    // listed place, the next step is the list of places and not "/".
    const bool root_top = b->root >= 0 && same_folder(b->folder, b->roots[b->root].path);
    if (root_top || !parent_folder(b->folder, parent, sizeof parent))
        show_roots(b);
    else
        enter_folder(b, parent);
}

void choose(LauncherState& state, const char* path, size_t length) {
    BrowserState* b = state.browser;
    if (!choosable(path, length, b->reason, sizeof b->reason)) return;
    char chosen[kPathCapacity];
    // Copied before closing, because closing frees the listing and the path has to outlive it. A
    // refused path never gets this far: the browser stays open with the reason filled in.
    copy_text(chosen, sizeof chosen, path);
    finish_closing(state);
    take_picked_image(state, chosen);
}

void act_on_row(LauncherState& state, int row) {
    BrowserState* b = state.browser;
    // The focus or a tapped row may no longer exist when it is acted on, so the row is checked
    // before row_kind reads the listing.
    if (row < 0 || row >= row_count(state, b)) return;
    char path[kPathCapacity];
    size_t length = 0;
    switch (row_kind(state, b, row)) {
        case RowKind::Root:
            if (b->roots[row].kind == RootKind::Found)
                show_found(b);
            else
                enter_folder(b, b->roots[row].path);
            return;
        case RowKind::Parent:
            go_up(state);
            return;
        case RowKind::SearchAgain:
            start_disc_search(state);
            return;
        case RowKind::Folder:
            // A folder whose full path would be cut is not entered. choosable is called only for
            // the text it leaves in reason.
            if (!row_path(state, b, row, path, sizeof path, &length)) {
                choosable(path, length, b->reason, sizeof b->reason);
                return;
            }
            enter_folder(b, path);
            return;
        default:
            // Images, search results and other files all end here, so with every file shown any of
            // them may be chosen. The result of row_path can be ignored: choose refuses a cut path
            // by its length.
            row_path(state, b, row, path, sizeof path, &length);
            choose(state, path, length);
            return;
    }
}

void toggle_show_all(BrowserState* b) {
    b->showAll = !b->showAll;
    // The places and the search results do not depend on the setting, so there it is only
    // remembered for the next folder.
    if (b->view != View::Folder) return;
    char folder[kPathCapacity];
    // enter_folder overwrites b->folder, so it gets a copy to read from.
    copy_text(folder, sizeof folder, b->folder);
    enter_folder(b, folder);
}

void move_focus(LauncherState& state, int by) {
    BrowserState* b = state.browser;
    const int count = row_count(state, b);
    int focus = b->focus + by;
    // The upper bound comes first and the lower one second, so an empty list gives 0 and not -1.
    // Home and End lean on this clamping: from row 7 of 10, a move by 10 gives 17 and then 9.
    if (focus >= count) focus = count - 1;
    if (focus < 0) focus = 0;
    b->focus = focus;
    b->keepFocusInView = true;
}

void jump_to_letter(LauncherState& state, uint32_t letter) {
    BrowserState* b = state.browser;
    if (letter >= 'A' && letter <= 'Z') letter = letter - 'A' + 'a';
    const int count = row_count(state, b);
    // Starts after the focus and wraps round, with the focused row itself last: from row 4 of 6
    // the order is 5, 0, 1, 2, 3, 4. Pressing the same letter again thus walks through its names.
    // With no rows the loop does not run, and nothing is divided by 0.
    for (int step = 1; step <= count; ++step) {
        const int row = (b->focus + step) % count;
        const RowKind kind = row_kind(state, b, row);
        if (kind == RowKind::Parent || kind == RowKind::SearchAgain) continue;
        if (name_initial(row_name(state, b, row)) == letter) {
            b->focus = row;
            b->keepFocusInView = true;
            return;
        }
    }
}

// ---- Inspections ------------------------------------------------------------

void take_inspections(InspectionJob* job, void* context) {
    LauncherState& state = *static_cast<LauncherState*>(context);
    BrowserState* b = state.browser;
    if (b == nullptr || !b->open || b->view != View::Folder || job->ticket != b->ticket) return;
    // Lowered only after the ticket check, since drop_listing has already taken the older batches
    // out of the count.
    --b->inspecting;
    if (b->facts == nullptr) return;
    const FolderListing& l = b->listing;
    // Files follow the folders, sorted: each answer's row found by its name.
    int first_file = 0;
    while (first_file < l.count && l.entries[first_file].folder) ++first_file;
    for (int i = 0; i < job->count; ++i) {
        const FoundImage& image = job->images[i];
        const char* name = last_name(image.path);
        int lo = first_file, hi = l.count;
        // Finds the first file whose name does not sort before the answer's. This works only while
        // the listing is sorted by the same compare_names_naturally.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compare_names_naturally(l.names + l.entries[mid].name, name) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // The search gives only the place where the name would stand, so the exact text is
        // compared before the row is touched.
        if (lo == l.count || strcmp(l.names + l.entries[lo].name, name) != 0) continue;
        RowFacts& facts = b->facts[lo];
        // Unknown is shown as still being checked. An answer that leaves it unknown is stored as
        // NotPs2, so the row does not seem to wait for another one.
        facts.verdict = image.verdict == ImageVerdict::Unknown ? ImageVerdict::NotPs2 : image.verdict;
        copy_text(facts.serial, sizeof facts.serial, image.identity.serial);
    }
}

// The rows in view and a page after them, each image asked once.
void ask_for_inspections(LauncherState& state) {
    BrowserState* b = state.browser;
    if (b->view != View::Folder || b->listingPending || b->facts == nullptr) return;
    const int page = b->visibleRows > 0 ? b->visibleRows : 1;
    const int first = static_cast<int>(b->top);
    // With 10 rows in view and row 5 on top, rows 5 to 24 are asked for: the page shown and the
    // next one.
    int last = first + 2 * page;
    // Rows run from 1 to the number of entries, since row 0 is the parent, so the end of the range
    // is one more than the count.
    if (last > b->listing.count + 1) last = b->listing.count + 1;
    // Row goes on from batch to batch and is not reset, so each pass takes up where the last one
    // stopped. Rows left over when the limit is reached are taken in a later frame.
    for (int row = first < 1 ? 1 : first; row < last && b->inspecting < kInspectionsInFlight;) {
        char paths[kInspectionBatchMax][kPathCapacity];
        const char* batch[kInspectionBatchMax];
        int count = 0;
        for (; row < last && count < kInspectionBatchMax; ++row) {
            RowFacts& facts = b->facts[row - 1];
            if (facts.asked || row_kind(state, b, row) != RowKind::Image) continue;
            // Marked before the path is built, so the row is passed over in later frames. A path
            // that would be cut cannot be inspected and gets its verdict right here.
            facts.asked = true;
            size_t length = 0;
            if (!row_path(state, b, row, paths[count], sizeof paths[count], &length)) {
                facts.verdict = ImageVerdict::NotPs2;
                continue;
            }
            batch[count] = paths[count];
            ++count;
        }
        if (count == 0) break;
        if (post_inspections(batch, count, b->ticket, take_inspections)) ++b->inspecting;
    }
}

// ---- Input ------------------------------------------------------------------

// Fresh presses, and held directions and shoulders repeating.
uint32_t pad_presses(BrowserState* b) {
    const ImGuiIO& io = ImGui::GetIO();
    // Down now and not down in the last frame. This needs exactly one call per frame, because
    // padPrev is replaced at the end.
    uint32_t presses = b->pad & ~b->padPrev;
    for (int i = 0; i < 4; ++i) {
        const uint32_t control = kRepeating[i];
        if ((b->pad & control) == 0) {
            b->padHeld[i] = 0.0f;
            continue;
        }
        // Counted from the frame of the press: the time before it, which may
        // be a long rest, is no holding.
        if ((b->padPrev & control) == 0) {
            b->padHeld[i] = 0.0f;
            continue;
        }
        const float before = b->padHeld[i];
        b->padHeld[i] += io.DeltaTime;
        const float delay = io.KeyRepeatDelay;
        const float rate = io.KeyRepeatRate;
        if (b->padHeld[i] < delay) continue;
        // The -1 makes the moment the delay runs out count as the first repeat. With a delay of
        // 0.3 s and a rate of 0.1 s, going from 0.25 to 0.32 gives -1 and 0, a press; 0.32 to 0.38
        // gives 0 and 0, none; 0.38 to 0.42 gives 0 and 1, a press.
        const int had = before < delay ? -1 : static_cast<int>((before - delay) / rate);
        const int has = static_cast<int>((b->padHeld[i] - delay) / rate);
        // A slow frame that spans several repeats still gives a single press, so the focus does
        // not leap after a stall.
        if (has > had) presses |= control;
    }
    b->padPrev = b->pad;
    return presses;
}

void take_input(LauncherState& state) {
    BrowserState* b = state.browser;
    // One row less than the view holds, so a row of the old page stays visible on the new one.
    // Before the list has been drawn for the first time the number is 0 and a page is one row.
    const int page = b->visibleRows > 1 ? b->visibleRows - 1 : 1;
    const uint32_t pad = pad_presses(b);
    // One act per frame at most: each may change the rows themselves.
    if ((pad & kPadStart) != 0 || (pad & kPadA) != 0 || ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
        ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) {
        act_on_row(state, b->focus);
        return;
    }
    // Backspace repeats while held and climbs folder after folder; Escape and the pad's B need a
    // new press for each step.
    if ((pad & kPadB) != 0 || ImGui::IsKeyPressed(ImGuiKey_Escape, false) ||
        ImGui::IsKeyPressed(ImGuiKey_Backspace, true)) {
        go_up(state);
        return;
    }
    if ((pad & kPadY) != 0) {
        toggle_show_all(b);
        return;
    }
    // Moves do not end the input as the acts above do. Several may add up in one frame, each held
    // within the rows by move_focus.
    if ((pad & kPadUp) != 0 || ImGui::IsKeyPressed(ImGuiKey_UpArrow, true)) move_focus(state, -1);
    if ((pad & kPadDown) != 0 || ImGui::IsKeyPressed(ImGuiKey_DownArrow, true)) move_focus(state, 1);
    if ((pad & kPadL1) != 0 || ImGui::IsKeyPressed(ImGuiKey_PageUp, true)) move_focus(state, -page);
    if ((pad & kPadR1) != 0 || ImGui::IsKeyPressed(ImGuiKey_PageDown, true)) move_focus(state, page);
    if (ImGui::IsKeyPressed(ImGuiKey_Home, false)) move_focus(state, -row_count(state, b));
    if (ImGui::IsKeyPressed(ImGuiKey_End, false)) move_focus(state, row_count(state, b));
    // A letter or digit key (as the keyboard's layout names it) jumps to the
    // next name starting with it; keys rather than typed text, which SDL
    // need not be delivering.
    for (int key = ImGuiKey_A; key <= ImGuiKey_Z; ++key)
        if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), true)) {
            jump_to_letter(state, static_cast<uint32_t>('a' + (key - ImGuiKey_A)));
            return;
        }
    for (int key = ImGuiKey_0; key <= ImGuiKey_9; ++key)
        if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), true)) {
            jump_to_letter(state, static_cast<uint32_t>('0' + (key - ImGuiKey_0)));
            return;
        }
}

// ---- Drawing ----------------------------------------------------------------

struct Mark {
    // Null when the row gets no badge, as for an image whose verdict is not in yet. draw_row tests
    // this before it uses the colour.
    const char* text;
    ImVec4 colour;
};

Mark mark_of(ImageVerdict verdict) {
    switch (verdict) {
        case ImageVerdict::ThisRelease:
            return {"Esta versión", ImVec4(0.0f, 0.92f, 0.48f, 1.0f)};
        case ImageVerdict::OtherRelease:
            return {"Otra versión", launcher_warning_colour()};
        case ImageVerdict::OtherGame:
            return {"Otro juego", ImVec4(0.55f, 0.65f, 0.95f, 1.0f)};
        case ImageVerdict::NotPs2:
            return {"No es de PS2", ImVec4(0.9f, 0.35f, 0.35f, 1.0f)};
        default:
            return {nullptr, ImVec4()};
    }
}

// Fills the row's second line. For the game itself an empty serial is replaced by kGameSerial,
// while for another game the serial is shown as it was read.
void describe_image(ImageVerdict verdict, const char* serial, char* out, size_t cap) {
    switch (verdict) {
        case ImageVerdict::ThisRelease:
            snprintf(out, cap, "Zeltor: Vornhal (%s)", serial[0] != '\0' ? serial : kGameSerial);
            break;
        case ImageVerdict::OtherRelease:
            snprintf(out, cap, "Zeltor: Vornhal (%s), otro ejecutable: sin los parches de Zeltor",
                     serial[0] != '\0' ? serial : kGameSerial);
            break;
        case ImageVerdict::OtherGame:
            snprintf(out, cap, "Otro juego de PS2 (%s)", serial);
            break;
        case ImageVerdict::NotPs2:
            copy_text(out, cap, "No es una imagen de PS2 que se pueda leer");
            break;
        default:
            copy_text(out, cap, "Comprobando la imagen...");
            break;
    }
}

// The shapes are fractions of a square of the given size with its corner at min, so the icons
// scale with the font.
void draw_icon(ImDrawList* draw, RowKind kind, ImVec2 min, float size, ImU32 colour) {
    const float s = size;
    switch (kind) {
        case RowKind::Folder:
        case RowKind::Root:
            draw->AddRectFilled(ImVec2(min.x, min.y + s * 0.1f), ImVec2(min.x + s * 0.45f, min.y + s * 0.3f), colour,
                                s * 0.08f);
            draw->AddRectFilled(ImVec2(min.x, min.y + s * 0.22f), ImVec2(min.x + s, min.y + s * 0.9f), colour,
                                s * 0.1f);
            break;
        case RowKind::Parent:
            draw->AddTriangleFilled(ImVec2(min.x + s * 0.5f, min.y + s * 0.1f), ImVec2(min.x + s * 0.1f, min.y + s * 0.6f),
                                    ImVec2(min.x + s * 0.9f, min.y + s * 0.6f), colour);
            draw->AddRectFilled(ImVec2(min.x + s * 0.38f, min.y + s * 0.55f), ImVec2(min.x + s * 0.62f, min.y + s * 0.9f),
                                colour);
            break;
        case RowKind::SearchAgain:
            draw->AddCircle(ImVec2(min.x + s * 0.42f, min.y + s * 0.42f), s * 0.3f, colour, 0, s * 0.12f);
            draw->AddLine(ImVec2(min.x + s * 0.62f, min.y + s * 0.62f), ImVec2(min.x + s * 0.92f, min.y + s * 0.92f),
                          colour, s * 0.14f);
            break;
        default:
            draw->AddCircleFilled(ImVec2(min.x + s * 0.5f, min.y + s * 0.5f), s * 0.45f, colour);
            // The hole of the disc is a smaller circle in the list's background colour, painted
            // over the first, so it has to come second.
            draw->AddCircleFilled(ImVec2(min.x + s * 0.5f, min.y + s * 0.5f), s * 0.12f,
                                  ImGui::GetColorU32(ImGuiCol_ChildBg));
            break;
    }
}

// Draws straight into the draw list and shortens the text with an ellipsis at max.x. It adds no
// layout item, so the cursor does not move. A null font means the current one.
void text_in(ImDrawList* draw, ImFont* font, ImVec2 min, ImVec2 max, const ImVec4& colour, const char* text) {
    if (font != nullptr) ImGui::PushFont(font, font->LegacySize);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::RenderTextEllipsis(draw, min, max, max.x, text, nullptr, nullptr);
    ImGui::PopStyleColor(1);
    if (font != nullptr) ImGui::PopFont();
}

// Must name the size text_in draws with, since rows and line positions are computed from it.
float font_height(ImFont* font) { return font != nullptr ? font->LegacySize : ImGui::GetFontSize(); }

// Draws one row without changing the browser's state. The caller sets whole when the row is
// entirely in view, and only then are its rectangles noted.
void draw_row(LauncherState& state, int row, ImVec2 min, ImVec2 max, bool whole) {
    BrowserState* b = state.browser;
    const LauncherMetrics& m = state.metrics;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const RowKind kind = row_kind(state, b, row);
    const bool focused = row == b->focus;
    const bool hovered = !b->dragging && ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(min, max, true);
    if (focused || hovered)
        draw->AddRectFilled(min, max, ImGui::GetColorU32(focused ? ImGuiCol_Header : ImGuiCol_HeaderHovered),
                            m.frameRounding);
    if (focused) {
        const float t = m.focusFrameThickness;
        // A line is drawn centred on its rectangle. Moving it in by half its thickness keeps the
        // frame inside the row.
        draw->AddRect(ImVec2(min.x + t * 0.5f, min.y + t * 0.5f), ImVec2(max.x - t * 0.5f, max.y - t * 0.5f),
                      ImGui::GetColorU32(ImGuiCol_NavCursor), m.frameRounding, 0, t);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float pad_x = style.FramePadding.x;
    const float body = font_height(state.fontBody);
    const float small = font_height(state.fontSmall);
    const float icon = body;
    // Centres the two lines as one block: a row 60 high with lines of 24 and 16 leaves 20, so the
    // first starts 10 below the top.
    const float line1 = min.y + (max.y - min.y - body - small) * 0.5f;
    const float line2 = line1 + body;

    ImVec4 icon_colour(0.0f, 0.9f, 0.46f, 1.0f);
    char detail[kPathCapacity + 96];
    detail[0] = '\0';
    Mark mark{nullptr, ImVec4()};
    switch (kind) {
        case RowKind::Root: {
            const BrowserRoot& root = b->roots[row];
            if (root.kind == RootKind::Found) {
                if (!state.foundKnown)
                    copy_text(detail, sizeof detail, "La búsqueda aún no ha terminado");
                else
                    snprintf(detail, sizeof detail, "%d %s del juego", state.found.count,
                             state.found.count == 1 ? "imagen" : "imágenes");
            } else {
                copy_text(detail, sizeof detail, root.path);
            }
            break;
        }
        case RowKind::Parent:
            icon_colour = ImVec4(0.65f, 0.74f, 0.85f, 1.0f);
            copy_text(detail, sizeof detail, b->view == View::Found ? "Todos los lugares" : "Subir una carpeta");
            break;
        case RowKind::Folder:
            copy_text(detail, sizeof detail, "Carpeta");
            break;
        case RowKind::SearchAgain:
            copy_text(detail, sizeof detail, "Vuelve a buscar la imagen del juego en este equipo");
            break;
        case RowKind::Found: {
            const FoundImage& image = state.found.found[row - 1];
            describe_image(image.verdict, image.identity.serial, detail, sizeof detail);
            mark = mark_of(image.verdict);
            icon_colour = mark.text != nullptr ? mark.colour : icon_colour;
            break;
        }
        case RowKind::Image: {
            const RowFacts& facts = b->facts[row - 1];
            describe_image(facts.verdict, facts.serial, detail, sizeof detail);
            mark = mark_of(facts.verdict);
            icon_colour = mark.text != nullptr ? mark.colour : ImVec4(0.48f, 0.56f, 0.67f, 1.0f);
            break;
        }
        default:
            icon_colour = ImVec4(0.48f, 0.56f, 0.67f, 1.0f);
            copy_text(detail, sizeof detail, "Archivo");
            break;
    }
    draw_icon(draw, kind, ImVec2(min.x + pad_x, line1 + (body + small - icon) * 0.5f), icon,
              ImGui::GetColorU32(icon_colour));
    const float text_x = min.x + pad_x * 2.0f + icon;
    float text_right = max.x - pad_x;
    if (mark.text != nullptr) {
        ImVec2 size;
        {
            // Only the measuring needs the small font, so the scope ends before the lines below
            // are drawn.
            FontScope font(state.fontSmall);
            size = ImGui::CalcTextSize(mark.text);
        }
        const float badge_w = size.x + style.FramePadding.x;
        // The badge only where the name keeps at least as much room.
        if (badge_w * 2.0f < text_right - text_x) {
            // With 300 pixels for the text, a badge of 120 is drawn because twice its width still
            // fits, while one of 160 is left out. Its height is the small font's plus the frame
            // padding, centred in the row.
            const ImVec2 bmin(text_right - badge_w, min.y + (max.y - min.y - small) * 0.5f - style.FramePadding.y * 0.5f);
            const ImVec2 bmax(text_right, bmin.y + small + style.FramePadding.y);
            draw->AddRect(bmin, bmax, ImGui::GetColorU32(mark.colour), m.badgeRounding, 0, state.scale);
            text_in(draw, state.fontSmall, ImVec2(bmin.x + style.FramePadding.x * 0.5f, bmin.y + style.FramePadding.y * 0.5f),
                    ImVec2(bmax.x, bmax.y), mark.colour, mark.text);
            if (whole) {
                char name[64];
                snprintf(name, sizeof name, "browser mark %d", row);
                note_rect(state, name, bmin, bmax);
            }
            // The name and the detail now end before the badge. This has to happen before both are
            // drawn.
            text_right = bmin.x - pad_x;
        }
    }
    const char* name = row_name(state, b, row);
    text_in(draw, state.fontBody, ImVec2(text_x, line1), ImVec2(text_right, line1 + body),
            ImVec4(0.94f, 0.96f, 0.98f, 1.0f), name);
    text_in(draw, state.fontSmall, ImVec2(text_x, line2), ImVec2(text_right, line2 + small),
            ImVec4(0.6f, 0.68f, 0.8f, 1.0f), detail);
    if (whole) {
        char probe[64];
        snprintf(probe, sizeof probe, "browser row %d", row);
        note_rect(state, probe, min, max);
    }
}

// The list: only the rows in view are drawn, whatever the number of rows.
void draw_list(LauncherState& state, float height) {
    BrowserState* b = state.browser;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Rounded down to whole pixels, so that rows at a whole top position keep an even distance.
    const float row_height =
        std::floor(font_height(state.fontBody) + font_height(state.fontSmall) + style.FramePadding.y * 2.0f);
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.05f, 0.08f, 0.15f, 0.9f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.12f, 0.18f, 0.28f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, state.metrics.cardRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, state.scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.ItemSpacing.x * 0.5f, style.ItemSpacing.y * 0.5f));
    // Dear ImGui's own scrolling and navigation are off for this child: b->top is the scroll
    // position and take_input moves the focus.
    ImGui::BeginChild("BrowserList", ImVec2(width, height), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    // Only the window padding goes here, as BeginChild has already read it. The other two style
    // variables are taken off after EndChild, which makes up the three pushed.
    ImGui::PopStyleVar(1);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const int count = row_count(state, b);
    // Counts whole rows only: 500 pixels with rows of 60 give 8. A list lower than one row still
    // counts as 1, so paging and scrolling have something to work with.
    int visible = static_cast<int>(avail.y / row_height);
    if (visible < 1) visible = 1;
    b->visibleRows = visible;
    const float max_top = count > visible ? static_cast<float>(count - visible) : 0.0f;

    // Pointer and finger: the wheel and a drag scroll, a tap focuses, a tap
    // on the focused row (or a double click) acts on it.
    const ImGuiIO& io = ImGui::GetIO();
    const bool over = ImGui::IsWindowHovered() &&
                      ImGui::IsMouseHoveringRect(origin, ImVec2(origin.x + avail.x, origin.y + avail.y), true);
    float scroll = 0.0f;
    if (over && io.MouseWheel != 0.0f) scroll -= io.MouseWheel * 3.0f;
    // Finger motion scrolls only while the left button is up. With the button down, the drag below
    // already follows the pointer, and the same motion would count twice.
    if (!io.MouseDown[0] && b->fingerDy != 0.0f) scroll -= b->fingerDy / row_height;
    b->fingerDy = 0.0f;
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        b->pressing = true;
        b->dragging = false;
        b->pressY = io.MousePos.y;
        b->pressTop = b->top;
        // With row 2 on top and rows of 50 pixels, a press 120 pixels below the start gives 2 +
        // 2.4, so row 4. A press below the last row gives a number past the end, which is sorted
        // out when the tap is handled.
        b->pressRow = static_cast<int>(b->top + (io.MousePos.y - origin.y) / row_height);
    }
    int tapped = -1;
    bool double_tap = false;
    if (b->pressing) {
        const float dy = io.MousePos.y - b->pressY;
        // A quarter of a row of movement turns the press into a drag. It stays one until release,
        // even if the pointer comes back, so a drag never ends as a tap.
        if (!b->dragging && std::fabs(dy) > row_height * 0.25f) b->dragging = true;
        if (b->dragging) {
            float top = b->pressTop - dy / row_height;
            b->top = top < 0.0f ? 0.0f : top > max_top ? max_top : top;
        }
        if (!io.MouseDown[0]) {
            if (!b->dragging) {
                tapped = b->pressRow;
                double_tap = io.MouseClickedCount[0] >= 2 || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            }
            b->pressing = false;
            b->dragging = false;
            // Settles on the nearest whole row: 3.4 becomes 3 and 3.6 becomes 4.
            b->top = std::floor(b->top + 0.5f);
        }
    }
    if (scroll != 0.0f) {
        float top = std::floor(b->top + scroll + (scroll > 0 ? 0.5f : -0.5f));
        b->top = top < 0.0f ? 0.0f : top > max_top ? max_top : top;
    }
    if (scroll != 0.0f || b->dragging) {
        // The focus follows the rows in view, as it stays in view itself.
        const int first = static_cast<int>(std::ceil(b->top));
        const int last = static_cast<int>(b->top) + visible - 1;
        // Here the focus gives way to the scroll position, the reverse of keepFocusInView, where
        // the scroll position gives way to the focus.
        if (b->focus < first) b->focus = first;
        if (b->focus > last) b->focus = last;
        if (b->focus >= count) b->focus = count - 1;
    }
    if (b->keepFocusInView) {
        if (b->focus < b->top) b->top = static_cast<float>(b->focus);
        // Scrolls by the least that shows the row: with 8 visible rows, focus 10 puts row 3 on top
        // and itself last.
        if (b->focus >= b->top + visible) b->top = static_cast<float>(b->focus - visible + 1);
        b->keepFocusInView = false;
    }
    // The list may have become shorter, or the window taller, since the position was set, so it is
    // brought back into range before any row is drawn.
    if (b->top > max_top) b->top = max_top;
    if (b->top < 0.0f) b->top = 0.0f;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int first = static_cast<int>(b->top);
    // A fraction of a row is hidden above the list while dragging: a top of 2.25 with rows of 60
    // pixels moves everything up by 15.
    const float offset = (b->top - static_cast<float>(first)) * row_height;
    // One row more than fits is tried, since a fractional top or a leftover strip shows part of
    // another one.
    for (int row = first; row < count && row <= first + visible; ++row) {
        const float y = origin.y - offset + static_cast<float>(row - first) * row_height;
        if (y >= origin.y + avail.y) break;
        const ImVec2 min(origin.x, y);
        const ImVec2 max(origin.x + avail.x, y + row_height - state.scale * 2.0f);
        // Half a pixel of tolerance, so that rounding does not make a row that fits exactly count
        // as cut.
        const bool whole = min.y >= origin.y - 0.5f && max.y <= origin.y + avail.y + 0.5f;
        draw_row(state, row, min, max, whole);
    }
    // What the folder is doing while it has no rows to show.
    const char* status = nullptr;
    if (b->view == View::Folder && b->listingPending)
        status = "Leyendo la carpeta...";
    else if (b->view == View::Folder && !b->listing.opened)
        status = "[!] No se puede abrir esta carpeta.";
    else if (b->view == View::Folder && b->listing.count == 0)
        status = b->showAll ? "Esta carpeta está vacía." : "Aquí no hay carpetas ni imágenes de disco (Y: todos los archivos).";
    else if (b->view == View::Found && state.foundKnown && state.found.count == 0)
        status = "La búsqueda no encontró ninguna imagen del juego.";
    if (status != nullptr) {
        // Right under the last row, which in a folder is the parent row. Where no full line is
        // left, the status is not drawn.
        const float y = origin.y + static_cast<float>(count - first) * row_height;
        if (y + font_height(state.fontBody) <= origin.y + avail.y) {
            const ImVec2 min(origin.x + style.FramePadding.x, y);
            const ImVec2 max(origin.x + avail.x - style.FramePadding.x, y + font_height(state.fontBody));
            text_in(draw, state.fontBody, min, max, ImVec4(0.65f, 0.74f, 0.85f, 1.0f), status);
            note_rect(state, "browser status", min, max);
        }
    }
    // The rows were painted without layout items, so this claims their area in the child.
    ImGui::Dummy(avail);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);

    // Handled only after the child is closed and the styles are taken off, because acting on a row
    // may drop the listing or close the browser. A tap past the last row is ignored here.
    if (tapped >= 0 && tapped < count) {
        if (tapped == b->focus || double_tap) {
            act_on_row(state, tapped);
        } else {
            b->focus = tapped;
            b->keepFocusInView = true;
        }
    }
}

void browser_button(LauncherState& state, const char* label, bool* pressed) {
    *pressed = ImGui::Button(label);
    note_item(state, label);
}

}  // namespace

void open_browser(LauncherState& state, BrowserStart how) {
    if (state.browser == nullptr) {
        state.browser = static_cast<BrowserState*>(calloc(1, sizeof(BrowserState)));
        if (state.browser == nullptr) return;
    }
    BrowserState* b = state.browser;
    // A browser already open stays as it is: folder, focus and the answers it waits for are not
    // disturbed.
    if (b->open) return;
    const bool show_all = b->showAll;
    const uint32_t ticket = b->ticket;
    // Everything but showAll and the ticket starts afresh. No memory is lost, as finish_closing
    // has freed the listing and the facts before open can be false again.
    memset(b, 0, sizeof *b);
    b->showAll = show_all;
    b->ticket = ticket + 1;
    b->open = true;
    // A control or key still down counts once it is let go and pressed again.
    hold_pad_controls_over(&state.pad);
    // Controls already down count as down in the last frame too, so pad_presses does not take the
    // press that opened the browser for a new one.
    b->padPrev = state.pad.fed;
    // Otherwise Dear ImGui would move its own focus with the same keys that take_input reads.
    ImGui::GetIO().ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    // Has to come before a folder is entered, since enter_folder looks up the place among these.
    gather_roots(state, b);

    char full[kPathCapacity];
    char folder[kPathCapacity];
    const bool has_found = state.foundKnown && state.found.count > 0;
    // The start is tried in this order: the search results if asked for, the folder of the present
    // image if it still exists, the results if there are any, the home folder, and at last the
    // list of places.
    if (how == BrowserStart::AtFound) {
        show_found(b);
    } else if (state.imagePath[0] != '\0' && host_full_path(state.imagePath, full, sizeof full) &&
               parent_folder(full, folder, sizeof folder) && host_path_exists(folder)) {
        enter_folder(b, folder);
    } else if (has_found) {
        show_found(b);
    } else if (b->rootCount > 1 && b->roots[1].kind == RootKind::Home) {
        enter_folder(b, b->roots[1].path);
    } else {
        show_roots(b);
    }
    char line[kLogMessageCapacity];
    snprintf(line, sizeof line, "Explorador de imágenes abierto en: %s",
             b->view == View::Folder ? b->folder : b->view == View::Found ? "imágenes encontradas" : "lugares");
    log_line(line);
}

// The places may have moved within the array, so the index of the present one is looked up again.
// The Found view needs nothing, since its place stays first.
void browser_roots_changed(LauncherState& state) {
    BrowserState* b = state.browser;
    if (b == nullptr || !b->open) return;
    gather_roots(state, b);
    if (b->view == View::Folder) b->root = root_of(b, b->folder);
    if (b->view == View::Roots && b->focus >= b->rootCount) b->focus = b->rootCount - 1;
}

// A copy of what is shown, with nothing pointing into the browser. While the browser is closed or
// was never opened, the probe stays at its default values.
BrowserProbe browser_probe(const LauncherState& state) {
    BrowserProbe probe{};
    const BrowserState* b = state.browser;
    if (b == nullptr || !b->open) return probe;
    probe.shows = b->view == View::Roots ? BrowserShows::Places : b->view == View::Found ? BrowserShows::Found
                                                                                        : BrowserShows::Folder;
    probe.focus = b->focus;
    probe.rows = row_count(state, b);
    probe.top = static_cast<int>(b->top);
    probe.visibleRows = b->visibleRows;
    probe.listingPending = b->listingPending;
    probe.showAll = b->showAll;
    copy_text(probe.folder, sizeof probe.folder, b->folder);
    return probe;
}

bool browser_is_open(const LauncherState& state) {
    return state.browser != nullptr && state.browser->open;
}

// The full end: frees the state after finish_closing has released what hangs on it. What was
// remembered for later, such as showAll and the wish to take the focus back, goes with it.
void close_browser(LauncherState& state) {
    if (state.browser == nullptr) return;
    if (state.browser->open) finish_closing(state);
    free(state.browser);
    state.browser = nullptr;
}

bool browser_takes_event(LauncherState& state, const SDL_Event& event) {
    BrowserState* b = state.browser;
    if (b == nullptr) return false;
    if (!b->open) {
        // After closing, repeats of the key that closed the browser are taken until a fresh key
        // press comes. That press ends the swallowing and is itself let through.
        if (!b->swallowRepeats) return false;
        if (event.type == SDL_KEYDOWN) {
            if (event.key.repeat != 0) return true;
            b->swallowRepeats = false;
        }
        return false;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            // F11 still changes the window, whatever is shown in it.
            return event.key.keysym.scancode != SDL_SCANCODE_F11;
        case SDL_KEYUP:
            return true;
        case SDL_FINGERMOTION:
            // SDL gives finger motion as a fraction of the window, so the height makes pixels of
            // it: 0.1 in a window 720 high is 72. The motions of a frame add up until draw_list
            // uses them.
            b->fingerDy += event.tfinger.dy * static_cast<float>(state.height);
            return true;
        default:
            return false;
    }
}

bool browser_hands_focus_back(LauncherState& state) {
    BrowserState* b = state.browser;
    if (b == nullptr || b->open || !b->focusBack) return false;
    b->focusBack = false;
    return true;
}

// Takes the controls that are down, not the presses; pad_presses works those out by comparing two
// frames.
void browser_take_pad(LauncherState& state, uint32_t controls) {
    if (state.browser != nullptr) state.browser->pad = controls;
}

void draw_browser(LauncherState& state) {
    BrowserState* b = state.browser;
    if (b == nullptr || !b->open) return;
    const LauncherMetrics& m = state.metrics;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The list's rows of the search follow it when it ends again.
    if (b->view == View::Found && b->focus >= row_count(state, b)) b->focus = row_count(state, b) - 1;
    // Input comes before drawing, so the frame already shows its effect. It may also close the
    // browser, which is why open is checked right after.
    take_input(state);
    if (!b->open) return;

    ImGui::Dummy(ImVec2(0.0f, m.blockGap));
    {
        FontScope font(state.fontLarge);
        text_line(state, "browser title", ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "Elige la imagen del juego");
    }
    {
        FontScope font(state.fontBody);
        const char* where = b->view == View::Roots  ? "Lugares de este equipo"
                            : b->view == View::Found ? "Imágenes que encontró la búsqueda"
                                                     : b->folder;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.9f, 0.46f, 1.0f));
        ImGui::TextWrapped("%s", where);
        ImGui::PopStyleColor(1);
        note_item(state, "browser path");
    }

    // The focused row's reason, the hints and the buttons under the list.
    char reason[sizeof b->reason];
    reason[0] = '\0';
    if (b->reason[0] != '\0') {
        copy_text(reason, sizeof reason, b->reason);
    } else {
        const int count = row_count(state, b);
        if (b->focus >= 0 && b->focus < count) {
            const RowKind kind = row_kind(state, b, b->focus);
            if (kind == RowKind::Image || kind == RowKind::OtherFile || kind == RowKind::Found ||
                kind == RowKind::Folder) {
                char path[kPathCapacity];
                size_t length = 0;
                // The result is not needed: for a path that would be cut, the length is what makes
                // choosable give its reason. Thus the warning shows while the row has the focus,
                // before an attempt to choose it.
                row_path(state, b, b->focus, path, sizeof path, &length);
                choosable(path, length, reason, sizeof reason);
            }
        }
    }
    const float wrap = ImGui::GetContentRegionAvail().x;
    // The height of what is drawn under the list, measured in advance with the same fonts and
    // wrapping width. A line added below the list must be added here as well, or it ends up
    // outside the window.
    float below = 0.0f;
    {
        FontScope font(state.fontSmall);
        below += ImGui::CalcTextSize(pad_browser_hint(pad_kind(state.pad)), nullptr, false, wrap).y +
                 style.ItemSpacing.y;
        below += ImGui::CalcTextSize(kKeysHint, nullptr, false, wrap).y + style.ItemSpacing.y;
    }
    if (reason[0] != '\0') {
        FontScope font(state.fontBody);
        below += ImGui::CalcTextSize(reason, nullptr, false, wrap).y + style.ItemSpacing.y;
    }
    {
        FontScope font(state.fontBody);
        below += ImGui::GetFrameHeight() + style.ItemSpacing.y;
    }
    const float bottom = static_cast<float>(state.height) - style.WindowPadding.y * 2.0f;
    float list_height = bottom - ImGui::GetCursorPosY() - below - style.ItemSpacing.y;
    const float least = font_height(state.fontBody) * 3.0f;
    // In a very low window the list keeps the height of three text lines, and what is below it
    // gives way.
    if (list_height < least) list_height = least;
    draw_list(state, list_height);
    // A tap may have chosen an image and closed the browser, and its rows are gone then.
    if (!b->open) return;
    // Comes after draw_list, which has just settled the top row and the number of visible rows
    // that the range is built from.
    ask_for_inspections(state);

    if (reason[0] != '\0') {
        FontScope font(state.fontBody);
        ImGui::PushStyleColor(ImGuiCol_Text, launcher_warning_colour());
        ImGui::TextWrapped("%s", reason);
        ImGui::PopStyleColor(1);
        note_item(state, "browser reason");
    }
    {
        FontScope font(state.fontBody);
        bool all = false, cancel = false;
        browser_button(state, b->showAll ? "Solo carpetas e imágenes" : "Todos los archivos", &all);
        // Beside it where there is room, else under it.
        const char* cancel_label = "Cancelar";
        const float cancel_width = ImGui::CalcTextSize(cancel_label).x + style.FramePadding.x * 2.0f;
        if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + cancel_width <=
            ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x)
            ImGui::SameLine();
        browser_button(state, cancel_label, &cancel);
        // Both buttons are drawn before either is acted on, because changing the setting drops the
        // listing and cancelling ends the drawing here.
        if (all) toggle_show_all(b);
        if (cancel) {
            finish_closing(state);
            return;
        }
    }
    {
        FontScope font(state.fontSmall);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.65f, 0.74f, 0.85f, 1.0f));
        ImGui::TextWrapped("%s", pad_browser_hint(pad_kind(state.pad)));
        note_item(state, "browser hint");
        ImGui::TextWrapped("%s", kKeysHint);
        note_item(state, "browser keys hint");
        ImGui::PopStyleColor(1);
    }
}
