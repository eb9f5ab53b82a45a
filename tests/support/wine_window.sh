# Shared steps of the shell tests that drive the program through its X windows
# (zeltor.exe under Wine, the Linux package). Sourced, not run.

# Prints the id of the first window whose name matches TITLE, waiting up to
# 30 s; returns 1 when none shows.
wait_window() {
    local id=""
    for _ in $(seq 300); do
        id=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}

# Presses Escape in WINDOW and waits up to 20 s for process PID to end.
# Returns its exit code, or 124 when it is still running.
quit_with_escape() {
    local window=$1 pid=$2
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" Escape
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 124
    wait "$pid"
}
