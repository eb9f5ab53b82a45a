// Where players' tools keep images on Linux: EmuDeck's roms folder (from its
// settings.sh, read as text), RetroDECK's and ES-DE's, the cards and drives
// mounted below the media folders, then a few home folders and our own.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "library/search_roots_internal.h"

namespace {

constexpr size_t kSettingsShMax = 256 * 1024;  // EmuDeck's file is a few KiB

bool starts_with(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// path equals folder or lies below it.
bool at_or_below(const char* path, const char* folder) {
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

// romsPath's value as the shell would give it for what EmuDeck writes there:
// quotes dropped, $HOME, ${HOME} and a leading ~ made the home folder.
std::string expand_roms_path(std::string value, const char* home) {
    std::string unquoted;
    for (char c : value)
        if (c != '"' && c != '\'') unquoted += c;
    std::string out;
    if (unquoted == "~" || starts_with(unquoted.c_str(), "~/")) {
        out = home;
        unquoted.erase(0, 1);
    }
    for (size_t i = 0; i < unquoted.size();) {
        if (unquoted.compare(i, 7, "${HOME}") == 0) {
            out += home;
            i += 7;
        } else if (unquoted.compare(i, 5, "$HOME") == 0 &&
                   (i + 5 == unquoted.size() || !(isalnum(static_cast<unsigned char>(unquoted[i + 5])) ||
                                                  unquoted[i + 5] == '_'))) {
            out += home;
            i += 5;
        } else {
            out += unquoted[i++];
        }
    }
    return out;
}

// The last romsPath= line of ~/.config/EmuDeck/settings.sh; the file is never
// run. ~/Emulation/roms, EmuDeck's own default, when there is none.
std::string emudeck_roms_path(const char* home) {
    std::string fallback = std::string(home) + "/Emulation/roms";
    const std::string settings = std::string(home) + "/.config/EmuDeck/settings.sh";
    FILE* file = host_fopen(settings.c_str(), "rb");
    if (!file) return fallback;
    std::string text(kSettingsShMax, '\0');
    text.resize(fread(&text[0], 1, text.size(), file));
    fclose(file);
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t p = 0;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (line.compare(p, 7, "export ") == 0) p += 7;
        if (line.compare(p, 9, "romsPath=") != 0) continue;
        std::string value = line.substr(p + 9);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        found = value;
    }
    if (found.empty()) return fallback;
    std::string expanded = expand_roms_path(found, home);
    return expanded.empty() || expanded[0] != '/' ? fallback : expanded;
}

void add_below(RootGathering* gathering, const std::string& folder, const char* below, SearchRootKind kind) {
    char path[kPathCapacity];
    if (join_search_path(path, sizeof path, folder.c_str(), below)) add_search_root(gathering, path, kind);
}

struct CardListing {
    const std::string* folder;
    const char* skip;  // the user's own folder in /run/media, a parent of cards, not one
    std::vector<std::string>* cards;
};

bool note_card(void* context, const HostFolderEntry& entry) {
    CardListing* listing = static_cast<CardListing*>(context);
    if (entry.kind == HostEntryKind::Folder && !entry.hidden && (!listing->skip || strcmp(entry.name, listing->skip) != 0))
        listing->cards->push_back(*listing->folder + "/" + entry.name);
    return true;
}

// Each folder below a media folder, by name, so the order does not hang on
// the listing's.
void list_cards(const std::string& folder, const char* skip, std::vector<std::string>* cards) {
    std::vector<std::string> found;
    CardListing listing{&folder, skip, &found};
    library_note_listing(folder.c_str());
    host_list_folder(folder.c_str(), note_card, &listing);
    std::sort(found.begin(), found.end());
    cards->insert(cards->end(), found.begin(), found.end());
}

}  // namespace

bool search_path_forbidden(const char* path) {
    if (at_or_below(path, "/proc") || at_or_below(path, "/sys") || at_or_below(path, "/dev")) return true;
    // /run/user/<uid>/gvfs: the desktop's mounts of phones, shares and clouds.
    if (!starts_with(path, "/run/user/")) return false;
    const char* uid = path + strlen("/run/user/");
    const char* slash = strchr(uid, '/');
    return slash && at_or_below(slash + 1, "gvfs");
}

void gather_platform_roots(RootGathering* gathering) {
    char home[kPathCapacity];
    const bool have_home = host_known_folder(HostKnownFolder::Home, home, sizeof home);
    if (have_home) {
        add_below(gathering, emudeck_roms_path(home), "ps2", SearchRootKind::Roms);
        add_below(gathering, home, "retrodeck/roms/ps2", SearchRootKind::Roms);
        add_below(gathering, home, "ROMs/ps2", SearchRootKind::Roms);
    }

    // Cards and drives: /run/media/<user>/<label> (udisks), /run/media/<label>
    // (SteamOS's mmcblk0p1, often a link to the first), /media/<user>/<label>.
    const std::string prefix = search_media_prefix();
    char user[128] = "";
    const bool have_user = host_user_name(user, sizeof user);
    std::vector<std::string> cards;
    if (have_user) list_cards(prefix + "/run/media/" + user, nullptr, &cards);
    list_cards(prefix + "/run/media", have_user ? user : nullptr, &cards);
    if (have_user) list_cards(prefix + "/media/" + user, nullptr, &cards);
    for (const std::string& card : cards) {
        // A card whose top is listed already (a link to one seen) adds nothing.
        if (!add_search_root(gathering, card.c_str(), SearchRootKind::Other)) continue;
        // Its deep folders go before its top, which is shallow; the top was
        // listed to tell a card seen twice, so it moves to the end.
        SearchRoots* roots = gathering->roots;
        const SearchRoot top = roots->roots[roots->count - 1];
        const HostFolderFacts top_facts = gathering->facts[roots->count - 1];
        --roots->count;
        add_below(gathering, card, "Emulation/roms/ps2", SearchRootKind::Roms);
        add_below(gathering, card, "roms/ps2", SearchRootKind::Roms);
        add_below(gathering, card, "retrodeck/roms/ps2", SearchRootKind::Roms);
        if (roots->count < kSearchRootMax) {
            roots->roots[roots->count] = top;
            gathering->facts[roots->count] = top_facts;
            ++roots->count;
        }
    }

    if (have_home) add_below(gathering, home, "Games", SearchRootKind::Other);
    char folder[kPathCapacity];
    if (host_known_folder(HostKnownFolder::Downloads, folder, sizeof folder))
        add_search_root(gathering, folder, SearchRootKind::Other);
    if (host_own_program_folder(folder, sizeof folder)) add_search_root(gathering, folder, SearchRootKind::Other);
}
