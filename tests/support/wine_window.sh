# Shared steps of the shell tests that drive the program through its X windows
# (zeltor.exe under Wine, the Linux package, the real PCSX2), and of the
# scripts that start an X server of their own. Sourced, not run.

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, for at most
# SECONDS by the clock; returns 1 when the time is up. The bound is time, not a
# count of tries: on a loaded machine each try may itself take seconds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# The X server of $DISPLAY answers requests (its socket shows up before it does).
wait_display() { wait_for 30 xdpyinfo >/dev/null 2>&1; }

# A window manager has taken the display: openbox sets this once it holds the
# WM_S0 selection, and then manages every window mapped from there on.
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_window_manager() { wait_for 30 window_manager_running; }

# Prints the id of the first window whose name matches TITLE.
window_named() {
    local id
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && echo "$id"
}

# Prints the id of the first window whose name matches TITLE, waiting up to
# 30 s; returns 1 when none shows.
wait_window() { wait_for 30 window_named "$1"; }

# Prints "W H" of a window, and of the screen.
window_size() {
    xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'
}
screen_size() { xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p'; }

# Whether a window is mapped and covers the whole screen.
window_fills_screen() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && [ "$(window_size "$1")" = "$(screen_size)" ]
}

# Whether the screen shows the launcher as its theme draws it: the root
# window dumped to DUMP (xwd) and checked by screenshot_check.py, which keeps
# it as SHOT (PNG).
launcher_drawn() {
    xwd -root -silent >"$1" && python3 "$(dirname "${BASH_SOURCE[0]}")/../app/screenshot_check.py" "$1" "$2" >/dev/null
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Presses Escape in WINDOW and waits up to 30 s for process PID to end.
# Returns its exit code, or 124 when it is still running.
quit_with_escape() {
    local window=$1 pid=$2
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" Escape
    wait_for 30 process_ended "$pid" || return 124
    wait "$pid"
}
