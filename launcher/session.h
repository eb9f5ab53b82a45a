#pragma once
// What the desktop session the launcher runs in asks of it.

// Under gamescope (a Steam Deck's game mode, a Steam Machine's session): no
// desktop around the window, so no system file chooser the pad can reach.
// XDG_CURRENT_DESKTOP naming "gamescope" among its colon-separated names, or
// GAMESCOPE_WAYLAND_DISPLAY set.
bool under_gamescope();

// SteamDeck=1, as Steam sets it on a Deck.
bool steam_deck_says_so();

// Every choice of image goes through the launcher's own browser here, the
// system's dialog never: under gamescope, on a Deck, and where there is no
// dialog to open (host_file_dialog_available).
bool prefers_launcher_browser();

// A machine with a Deck's screen: SteamDeck=1, or under gamescope with an
// output no larger than 1280x800 (gamescope also runs living-room PCs with 4K
// screens, which are not). Output size 0 when not known.
bool deck_like(int output_width, int output_height);
