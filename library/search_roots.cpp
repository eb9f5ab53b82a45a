// Where the search looks: PCSX2's game list first, read from the PCSX2.ini of
// the PCSX2 a game start would use, then the platform's table.

#include <cstdio>
#include <cstring>
#include <list>

#include "common/text.h"
#include "library/search_roots_internal.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"
#include "settings/settings.h"

namespace {

char g_media_prefix[kPathCapacity] = "";

bool is_separator(char c) { return c == '/' || c == host_path_separator(); }

// The folder's path without trailing separators, a root's own kept ("/", "C:\").
void without_trailing_separator(char* path) {
    size_t length = strlen(path);
    while (length > 1 && is_separator(path[length - 1]) && path[length - 2] != ':') path[--length] = '\0';
}

bool is_game_list(SearchRootKind kind) {
    return kind == SearchRootKind::GameList || kind == SearchRootKind::GameListRecursive;
}

// Every value of a repeated key, in the file's order, as PCSX2's
// GetBaseStringListSetting gives them.
template <typename Fn>
void each_value(const Pcsx2Ini& ini, const char* key, Fn fn) {
    std::list<CSimpleIniA::Entry> values;
    if (!ini.ini.GetAllValues("GameList", key, values)) return;
    for (const CSimpleIniA::Entry& value : values)
        if (value.pItem && value.pItem[0]) fn(value.pItem);
}

// PCSX2 scans its Paths first, each folder's own files, then its
// RecursivePaths with their subfolders, leaving out every file below an
// ExcludedPaths entry. A relative folder would be taken against PCSX2's own
// working folder, which is not ours to know: left out.
void gather_game_list_roots(RootGathering* gathering, const char* executable) {
    if (!executable || !executable[0]) return;
    Pcsx2Folders folders;
    find_pcsx2_folders(executable, &folders);  // inis is named first; what fails after does not matter here
    char ini_path[kPathCapacity];
    if (!folders.inis[0] || !join_pcsx2_path(ini_path, sizeof ini_path, folders.inis, "PCSX2.ini")) return;
    Pcsx2Ini ini;
    const char* const sections[] = {"GameList", nullptr};
    if (!load_pcsx2_ini(&ini, ini_path, sections)) return;
    SearchRoots* roots = gathering->roots;
    each_value(ini, "ExcludedPaths", [&](const char* path) {
        if (roots->excluded_count < kExcludedPathMax && strlen(path) < kPathCapacity)
            copy_text(roots->excluded[roots->excluded_count++], kPathCapacity, path);
    });
    each_value(ini, "Paths", [&](const char* path) {
        if (host_path_is_absolute(path)) add_search_root(gathering, path, SearchRootKind::GameList);
    });
    each_value(ini, "RecursivePaths", [&](const char* path) {
        if (host_path_is_absolute(path)) add_search_root(gathering, path, SearchRootKind::GameListRecursive);
    });
}

}  // namespace

bool join_search_path(char* out, size_t cap, const char* folder, const char* name) {
    const size_t length = strlen(folder);
    const int n = length > 0 && is_separator(folder[length - 1])
                      ? snprintf(out, cap, "%s%s", folder, name)
                      : snprintf(out, cap, "%s%c%s", folder, host_path_separator(), name);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

bool search_path_excluded(const SearchRoots& roots, const char* path) {
    for (int i = 0; i < roots.excluded_count; ++i) {
        const size_t length = strlen(roots.excluded[i]);
        if (length > 0 && strncmp(path, roots.excluded[i], length) == 0) return true;
    }
    return false;
}

bool search_folder_excluded(const SearchRoots& roots, const char* folder) {
    // Every file below starts with the folder and a separator.
    char prefix[kPathCapacity + 1];
    const size_t length = strlen(folder);
    if (length + 1 >= sizeof prefix) return search_path_excluded(roots, folder);
    memcpy(prefix, folder, length);
    prefix[length] = host_path_separator();
    prefix[length + 1] = '\0';
    return search_path_excluded(roots, prefix);
}

bool add_search_root(RootGathering* gathering, const char* path, SearchRootKind kind) {
    SearchRoots* roots = gathering->roots;
    if (!path || !path[0] || roots->count >= kSearchRootMax || strlen(path) >= kPathCapacity) return false;
    char folder[kPathCapacity];
    copy_text(folder, sizeof folder, path);
    without_trailing_separator(folder);
    if (!path_fits_settings_line(folder)) return false;
    HostFolderFacts facts;
    if (!host_folder_facts(folder, &facts)) return false;
    // The game list names folders PCSX2 itself scans, so they are walked
    // wherever they are; nothing else is looked for on a slow or a kernel's
    // file system.
    if (!is_game_list(kind) && (facts.pseudo || facts.remote || search_path_forbidden(folder))) return false;
    if (search_folder_excluded(*roots, folder)) return false;
    for (int i = 0; i < roots->count; ++i) {
        const HostFolderFacts& seen = gathering->facts[i];
        const bool same = (seen.volume != 0 || seen.id != 0) ? seen.volume == facts.volume && seen.id == facts.id
                                                             : strcmp(roots->roots[i].path, folder) == 0;
        if (!same) continue;
        // A folder in both of PCSX2's lists is scanned with its subfolders.
        if (roots->roots[i].kind == SearchRootKind::GameList && kind == SearchRootKind::GameListRecursive)
            roots->roots[i].kind = kind;
        return false;
    }
    SearchRoot& root = roots->roots[roots->count];
    copy_text(root.path, sizeof root.path, folder);
    root.kind = kind;
    gathering->facts[roots->count] = facts;
    ++roots->count;
    return true;
}

void gather_search_roots(const char* pcsx2_executable, SearchRoots* roots) {
    if (!roots) return;
    memset(roots, 0, sizeof *roots);
    RootGathering gathering;
    memset(&gathering, 0, sizeof gathering);
    gathering.roots = roots;
    gather_game_list_roots(&gathering, pcsx2_executable);
    gather_platform_roots(&gathering);
}

void set_media_root_for_tests(const char* root) { copy_text(g_media_prefix, sizeof g_media_prefix, root); }

const char* search_media_prefix() { return g_media_prefix; }
