#pragma once
// The launcher's own browser for the disc image: a panel over the right
// panel that the pad, the keys, the mouse and a finger drive alike. It lists
// folders on the worker and inspects the images in view there, so no frame
// waits for a disk. While it is open it alone takes keys and pad; focus
// leaves it only by choosing an image, or by B (Escape) at its list of roots.

#include <cstdint>

#include "common/records.h"

struct LauncherState;
union SDL_Event;

enum class BrowserStart : uint8_t {
    // In the folder of the image in use; else at the search's images when it
    // found any; else in the home folder.
    Usual,
    // At the search's images (LauncherState::found).
    AtFound,
};

void open_browser(LauncherState& state, BrowserStart how);
// The search's roots (LauncherState::searchRoots) came or changed: an open
// browser lists its places anew.
void browser_roots_changed(LauncherState& state);
bool browser_is_open(const LauncherState& state);
// Closes it choosing nothing and frees what it holds; harmless when closed.
void close_browser(LauncherState& state);

// Before the launcher's own handling of an SDL event: true when the browser
// took it (every key while open, and a key still held from the press that
// closed it repeating), which the launcher must then leave alone.
bool browser_takes_event(LauncherState& state, const SDL_Event& event);

// The pad's controls of this frame (gamepad.cpp hands them over instead of
// to Dear ImGui's navigation while the browser is open).
void browser_take_pad(LauncherState& state, uint32_t controls);

// Once after it closed: true for the item that opened it to take the focus
// back (called right after that item).
bool browser_hands_focus_back(LauncherState& state);

// Draws it filling the right panel, and acts on this frame's input.
void draw_browser(LauncherState& state);

// What the browser shows, for tests and the log.
enum class BrowserShows : uint8_t { Closed, Places, Found, Folder };
struct BrowserProbe {
    BrowserShows shows;
    int focus;
    int rows;
    int top;           // first row in view
    int visibleRows;   // rows the list had room for in the last frame
    bool listingPending;
    bool showAll;
    char folder[kPathCapacity];
};
BrowserProbe browser_probe(const LauncherState& state);
