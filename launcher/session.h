#pragma once
// What the desktop session the launcher runs in asks of it.

// Under gamescope (a Steam Deck's game mode, a Steam Machine's session): no
// desktop around the window, so no system file chooser the pad can reach.
// XDG_CURRENT_DESKTOP naming "gamescope" among its colon-separated names,
// GAMESCOPE_WAYLAND_DISPLAY set, or SteamDeck=1.
bool under_gamescope();

// Every choice of image goes through the launcher's own browser here, the
// system's dialog never: under gamescope, and where there is no dialog to
// open (host_file_dialog_available).
bool prefers_launcher_browser();
