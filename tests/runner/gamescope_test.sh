#!/usr/bin/env bash
# The players' Linux package and Debian's real PCSX2 inside gamescope, the
# Steam Deck's compositor (Debian sid's, in the sid root of
# scripts/pcsx2_root.sh), headless at the Deck's 1280x800, as a player sees it
# in Game Mode. One round per run; each runs in plain gamescope (plain) and in
# Steam's mode, -e (steam), where a watcher of ours stands in for Steam
# (gamescope_tools watch: STEAM_GAME on each window of the launcher's
# processes as it appears, then the base layer's app id):
#   launcher   the launcher fills the output (its window at 0,0 and 1280x800,
#              focused by gamescope, its own corner pixels at the screenshot's
#              corners: no bars), and an arrow key moves its focus frame in
#              the next screenshot
#   game       Play (Return): PCSX2's window focused and filling the output,
#              PCSX2's log as a Play's; Escape back to the launcher, focused
#              again; Play again, F10 opens PCSX2's pause menu (seen in the
#              screenshots), whose Close Game brings the launcher back
#   pad        Play, then Back + Start on PCSX2's own pad (the kernel's,
#              through uinput, where /dev/uinput exists; else SDL's virtual
#              gamepad made in PCSX2's SDL3 by the test pad preloaded into
#              PCSX2 alone, through a stand-in in tools/pcsx2/): PCSX2's
#              pause menu over the whole output; the pad's D-pad up, A, A
#              close the game, and the launcher is focused again
#   not_found  no PCSX2 (its folder hidden): each box is focused, fits the
#              output, shows, and is answered by Return; then the launcher
#   first_start  no settings.toml at the Deck's 1280x800: the launcher takes
#              the Steam Deck card (its log line, render_scale = 2), and the
#              per-game file PCSX2 names as loaded has upscale_multiplier = 2
#   not_first_start  a settings.toml with the first card's values is kept;
#              at 1920x1080 (no SteamDeck=1) the first card, no first-start line
#   starting_frame  PCSX2 held (a stand-in in tools/pcsx2/ that waits on a
#              FIFO, then execs the real one) while the screenshot shows the
#              launcher's "Iniciando Zeltor: Vornhal..." frame with no Play
#              button; from the release each screenshot is that frame or
#              PCSX2's, never another nor a black gap
#   browser    two images in ~/Emulation/roms/ps2 and ~/ROMs/ps2: the
#              launcher's own browser opens on them by itself; Down, Down,
#              Return take the second, verified on the Play tab, and PCSX2
#              opens that path
# Proofs come from gamescope's screenshots (gamescopectl), its root
# properties (GAMESCOPE_FOCUSED_WINDOW), the X server (run as the player:
# gamescope's Xwayland takes no one else) and PCSX2's log.
# On a machine without a graphics card gamescope needs two shims of the
# tests' own, built here (tests/gamescope/): a Vulkan layer that gamescope
# alone loads, and a preload for its Xwayland alone (WLR_XWAYLAND); the
# launcher and PCSX2 get neither.
# PCSX2's folder and the unpacked package come from the real PCSX2 rounds'
# seed (real_pcsx2_test.sh, whose set-up and helpers this file takes). Each
# round has its own XDG_RUNTIME_DIR (so its own gamescope-0 socket) and X
# sockets, and gets the first X display no one holds.
# Not a round: bench (plain only; scripts/bench) prints figures, see below.
# Usage: gamescope_test.sh plain|steam ROUND TARBALL   (as root)
set -u
mode=$1
shift
[ "$mode" = plain ] || [ "$mode" = steam ] || { echo "FAIL: mode '$mode' is neither plain nor steam"; exit 1; }
gs_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=real_pcsx2_test.sh
source "$gs_here/real_pcsx2_test.sh" "$@"
shims_src=$gs_here/../gamescope
shims=${ZELTOR_GAMESCOPE_SHIMS:-$(dirname "$tarball")/gamescope-shims}
layer_name=VK_LAYER_ZELTOR_gamescope_on_cpu
app_id=7690
gs_display=""
# A failed round's screenshots are kept here (every round's with
# ZELTOR_GAMESCOPE_KEEP_SHOTS=1).
kept_shots=${ZELTOR_GAMESCOPE_SHOTS:-$(dirname "$tarball")/gamescope-shots}/$mode.$round
keep_shots() {
    ls "$work"/shot-*.png >/dev/null 2>&1 || return 0
    rm -rf "$kept_shots" && mkdir -p "$kept_shots" && cp "$work"/shot-*.png "$kept_shots/" &&
        echo "screenshots kept in $kept_shots"
}
eval "real_pcsx2_fail() $(declare -f fail | tail -n +2)"
fail() {
    keep_shots
    [ -s "$work/gamescope.log" ] && { echo "--- gamescope (last lines)"; grep -v '^>' "$work/gamescope.log" | tail -n 8; }
    real_pcsx2_fail "$@"
}

# ---- The machine and the shims -----------------------------------------------------

# What gamescope needs here that the shims cannot stand in for.
check_machine() {
    local lacks=()
    [ -x "$root/usr/games/gamescope" ] || lacks+=("gamescope in the sid root (scripts/pcsx2_root.sh installs it)")
    [ -x "$root/usr/bin/Xwayland" ] || lacks+=("Xwayland in the sid root")
    [ -x "$root/usr/bin/xdotool" ] && [ -x "$root/usr/bin/xwininfo" ] || lacks+=("xdotool and x11-utils in the sid root")
    [ -f "$root/usr/share/vulkan/icd.d/lvp_icd.json" ] ||
        lacks+=("Mesa's software Vulkan driver in the sid root (mesa-vulkan-drivers)")
    [ -d /dev/shm ] || lacks+=("/dev/shm (gamescope's keymap is shared memory)")
    command -v gcc >/dev/null || lacks+=("gcc, to build the Vulkan layer and the Xwayland preload")
    local header
    for header in vulkan/vk_layer.h:libvulkan-dev wayland-client-core.h:libwayland-dev X11/Xlib.h:libx11-dev \
        png.h:libpng-dev; do
        [ -f "/usr/include/${header%%:*}" ] || lacks+=("${header%%:*} (${header#*:}), to build the shims")
    done
    [ ${#lacks[@]} -eq 0 ] || fail "gamescope cannot run on this machine; it lacks: $(IFS=';'; echo "${lacks[*]}")"
}

# The layer and its manifest, the preload and its Xwayland wrapper, the tools:
# built once per source, beside the package.
build_shims() {
    local key
    key=$(cat "$shims_src"/*.c "${BASH_SOURCE[0]}" | sha1sum | cut -c1-16)
    exec 8>"$shims.lock"
    flock 8
    if [ "$(cat "$shims/key" 2>/dev/null)" != "$key" ]; then
        rm -rf "$shims" "$shims.tmp"
        mkdir -p "$shims.tmp"
        gcc -O1 -Wall -Wextra -shared -fPIC -o "$shims.tmp/gamescope_layer.so" "$shims_src/gamescope_layer.c" \
            >"$shims.tmp/build.log" 2>&1 &&
            gcc -O1 -Wall -Wextra -shared -fPIC -o "$shims.tmp/xwayland_fresh_buffers.so" \
                "$shims_src/xwayland_fresh_buffers.c" -lwayland-client >>"$shims.tmp/build.log" 2>&1 &&
            gcc -O1 -Wall -Wextra -o "$shims.tmp/gamescope_tools" "$shims_src/gamescope_tools.c" -lX11 -lpng -ldl \
                >>"$shims.tmp/build.log" 2>&1 &&
            gcc -O1 -Wall -Wextra -o "$shims.tmp/uinput_pad" "$shims_src/uinput_pad.c" >>"$shims.tmp/build.log" 2>&1 ||
            fail "the gamescope shims did not build: $(tail -n 5 "$shims.tmp/build.log")"
        # Manifest 1.0.0: every loader reads it, sid's too; the loader asks
        # the layer for interface version 2.
        cat >"$shims.tmp/gamescope_layer.json" <<EOF
{
    "file_format_version": "1.0.0",
    "layer": {
        "name": "$layer_name",
        "type": "GLOBAL",
        "library_path": "./gamescope_layer.so",
        "api_version": "1.3.0",
        "implementation_version": "1",
        "description": "gamescope on a software Vulkan device (the launcher's tests)"
    }
}
EOF
        printf '#!/bin/sh\nLD_PRELOAD=/tmp/gamescope/xwayland_fresh_buffers.so exec /usr/bin/Xwayland "$@"\n' \
            >"$shims.tmp/xwayland.sh"
        chmod 0755 "$shims.tmp/xwayland.sh" "$shims.tmp/gamescope_tools"
        echo "$key" >"$shims.tmp/key" && mv "$shims.tmp" "$shims" || fail "shims in $shims"
    fi
    exec 8>&-
}

# ---- Running in the root -------------------------------------------------------------

# Like in_root, with what gamescope needs: /dev/shm, this round's own X
# sockets (its /tmp/.X11-unix, not the host's), gamescope's display, and the
# root's /usr/games seen at /tmp/games as well (not_found hides /usr/games
# from the launcher, not gamescope from us).
gs_in_root() {
    ${IN_ROOT_LIMIT:+timeout -k 10 $IN_ROOT_LIMIT} unshare --mount --pid --fork --kill-child sh -c '
        root=$1 work=$2 hide=$3 extra=$4 display=$5
        shift 5
        mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
            mount --bind /dev/shm "$root/dev/shm" &&
            mount -t tmpfs tmpfs "$root/run" && mkdir -p "$root/run/user/1000" &&
            mount --bind "$work/run" "$root/run/user/1000" && mount --bind "$work" "$root/tmp" &&
            mount --bind "$root/usr/games" "$root/tmp/games" && mount --bind "$work/home" "$root/home/player" &&
            { [ -z "$hide" ] || mount --bind "$work/empty" "$root$hide"; } &&
            exec chroot --userspec=1000:1000 "$root" env -i HOME=/home/player XDG_RUNTIME_DIR=/run/user/1000 \
                PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games DISPLAY="$display" LANG=C.UTF-8 \
                GAMESCOPE_WAYLAND_DISPLAY=gamescope-0 $extra "$@"' sh "$root" "$work" "${ZELTOR_HIDE:-}" \
        "${IN_ROOT_ENV:-}" "$gs_display" "$@"
}

# The X tools of the shared helpers, on gamescope's display as the player
# once a session has one (before that, the seed's Xvfb on the host's).
gx() { IN_ROOT_LIMIT=30 gs_in_root "$@"; }
x_tool() { if [ -n "$gs_display" ]; then gx "$@"; else command "$@"; fi; }
xdotool() { x_tool xdotool "$@"; }
xprop() { x_tool xprop "$@"; }
xwininfo() { x_tool xwininfo "$@"; }
# shellcheck disable=SC2120  # the shared helpers call it bare
xdpyinfo() { x_tool xdpyinfo "$@"; }
tool() { gx /tmp/gamescope/gamescope_tools "$@"; }

find_window() { tool windows "$1" 2>/dev/null | head -n 1; }
has_window() { tool windows "$1" >/dev/null 2>&1; }
focused_window() { xprop -root GAMESCOPE_FOCUSED_WINDOW 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p'; }
# gamescope shows this window on top and the X server gives it the keyboard.
gamescope_focused() { [ "$(focused_window)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

new_gs_session() {
    new_session "$mode.$1" "$2"
    mkdir -p "$work/games" "$work/gamescope"
    # The round's X sockets: Xwayland, run as the player, makes them here.
    chmod 1777 "$work/.X11-unix"
    cp -a "$shims/." "$work/gamescope/"
    rm -f "$work"/shot-*.png
    shots=0
}

# Why gamescope did not come up, from its log.
gamescope_trouble() {
    local glog=$work/gamescope.log
    if grep -q "Missing required extension" "$glog"; then
        echo "the Vulkan layer was not used: $(grep -m 2 "Missing required extension" "$glog" | tr '\n' ' ')"
    elif grep -q "vkAllocateMemory failed" "$glog"; then
        echo "it could not allocate its output's memory (a DMA-BUF: no /dev/udmabuf, and the layer did not take the export)"
    elif grep -q "Failed to initialize Vulkan\|vkCreateInstance failed" "$glog"; then
        echo "no Vulkan device it can use"
    elif grep -q "No display available" "$glog"; then
        echo "Xwayland found no X display to take: $(grep -m 1 "Failed to bind socket" "$glog")"
    elif grep -q "Failed to allocate shm file" "$glog"; then
        echo "no shared memory for its keymap (/dev/shm)"
    else
        echo "its log ends: $(grep -v '^>' "$glog" | tail -n 6 | tr '\n' ' ')"
    fi
}

# This session's Xwayland (a process below it, seen from the host) has the preload mapped.
below_session() {
    local pid=$1 _
    for _ in $(seq 40); do
        [ "$pid" = "$session" ] && return 0
        pid=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || return 1
        [ -n "$pid" ] && [ "$pid" -gt 1 ] || return 1
    done
    return 1
}
xwayland_preloaded() {
    local pid
    for pid in $(pgrep -x Xwayland); do
        below_session "$pid" && grep -q xwayland_fresh_buffers.so "/proc/$pid/maps" 2>/dev/null && return 0
    done
    return 1
}
child_started_or_gone() { [ -s "$work/display" ] || ! kill -0 "$session" 2>/dev/null; }

# gamescope with the launcher as its child, under the session's hard limit.
# The child drops the shims' variables; in steam mode it starts the watcher
# (not in gamescope's tree above the launcher: a sibling, given the shell's
# pid as the tree to tag).
start_launcher() {
    rm -f "$work/code" "$work/display" "$work/watcher.out" "$work/gamescope.log"
    local steam=""
    [ "$mode" = steam ] && steam=-e
    gs_display=""
    IN_ROOT_LIMIT=$session_limit gs_in_root env PATH=/tmp/games:/usr/local/bin:/usr/bin:/bin \
        VK_ADD_LAYER_PATH=/tmp/gamescope VK_INSTANCE_LAYERS=$layer_name WLR_XWAYLAND=/tmp/gamescope/xwayland.sh \
        gamescope --backend headless -W $width -H $height -w $width -h $height $steam -- \
        env -u VK_ADD_LAYER_PATH -u VK_INSTANCE_LAYERS -u WLR_XWAYLAND \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games sh -c '
            env >/tmp/child.env
            echo "$DISPLAY" >/tmp/display
            [ "$1" != steam ] || /tmp/gamescope/gamescope_tools watch "$4" $$ >/tmp/watcher.out 2>&1 &
            cd "$2" && "$3" >/tmp/zeltor.out 2>&1
            echo $? >/tmp/code' sh "$mode" "$launcher_cwd" "$launcher_program" "$app_id" \
        >"$work/gamescope.log" 2>&1 &
    session=$!
    wait_for 60 child_started_or_gone
    if [ ! -s "$work/display" ]; then
        kill -0 "$session" 2>/dev/null || session=""  # gamescope ended by itself: no limit was hit
        fail "gamescope did not start its child: $(gamescope_trouble)"
    fi
    gs_display=$(cat "$work/display")
    wait_for 30 xwayland_preloaded ||
        fail "gamescope's Xwayland runs without the tests' preload (WLR_XWAYLAND=/tmp/gamescope/xwayland.sh)"
}

# ---- Screenshots ----------------------------------------------------------------------

# A PNG gamescope has finished: it decodes, and its size held since the last look.
shot_size=""
shot_done() {
    local size
    size=$(stat -c %s "$1" 2>/dev/null) || return 1
    [ "$size" = "$shot_size" ] && "$shims/gamescope_tools" png-corners "$1" >/dev/null 2>&1 && return 0
    shot_size=$size
    return 1
}
# What is on the output, into a new PNG: its path in $last_shot. (Results go
# to variables, not output: fail must end the script, not a subshell.)
last_shot=""
shot() {
    shots=$((shots + 1))
    local name=shot-$shots.png
    shot_size=""
    gx /tmp/games/gamescopectl screenshot "/tmp/$name" >/dev/null 2>&1 || fail "gamescopectl screenshot failed"
    wait_for 30 shot_done "$work/$name" || fail "gamescope wrote no screenshot $name"
    last_shot=$work/$name
}
changed_pixels() { "$shims/gamescope_tools" png-diff "$1" "$2" | cut -d' ' -f1; }
# Screenshots until two in a row differ by at most QUIET pixels (0 unless
# told): the output has settled. PCSX2's menu has a clock and a pulsing
# selection, about 1200 pixels a second.
settled_shot() {  # settled_shot [QUIET]
    local last deadline=$((SECONDS + 60))
    shot
    while :; do
        last=$last_shot
        shot
        [ "$(changed_pixels "$last" "$last_shot")" -le "${1:-0}" ] && return 0
        [ $SECONDS -lt $deadline ] || fail "the output did not settle in 60 s"
    done
}
# Screenshots until one differs from BEFORE by at least MIN pixels; fails
# after SECONDS (60), or returns 1 when told to.
unlike() {  # unlike BEFORE MIN SECONDS
    local deadline=$((SECONDS + $3))
    while :; do
        shot
        [ "$(changed_pixels "$1" "$last_shot")" -ge "$2" ] && return 0
        [ $SECONDS -lt $deadline ] || return 1
    done
}
shot_unlike() {  # shot_unlike BEFORE MIN WHAT
    unlike "$1" "$2" 60 || fail "$3: no screenshot changed in 60 s"
}

near() {  # near RRGGBB RRGGBB: each channel within a little
    local i a b
    for i in 0 2 4; do
        a=$((16#${1:i:2})) b=$((16#${2:i:2}))
        [ $((a > b ? a - b : b - a)) -le 12 ] || return 1
    done
}

expect_at_output() {  # expect_at_output WINDOW WHAT: at 0,0 at the output's size
    local geometry
    geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
        /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}')
    [ "$geometry" = "0 0 $width $height" ] || fail "$2: its window is at $geometry (x y w h), not 0 0 $width $height"
}

# The window is at 0,0 at the output's size, and the screenshot's corners are
# its own pixels, not black (gamescope draws bars black).
expect_fills_output() {  # expect_fills_output WINDOW SHOT WHAT
    local own seen i
    expect_at_output "$1" "$3"
    read -ra own <<<"$(tool corners "$1")"
    [ ${#own[@]} -eq 4 ] || fail "$3: its pixels could not be read"
    read -ra seen <<<"$("$shims/gamescope_tools" png-corners "$2")"
    [ "${seen[0]} ${seen[1]}" = "$width $height" ] || fail "$3: the screenshot is ${seen[0]}x${seen[1]}"
    for i in 0 1 2 3; do
        [ "${own[i]}" != 000000 ] || fail "$3: its own corner $i is black: no proof against a bar"
        near "${own[i]}" "${seen[i + 2]}" ||
            fail "$3: screenshot corner $i is ${seen[i + 2]}, the window's own is ${own[i]} (corners ${seen[*]:2})"
    done
    echo "$3 fills the output: ${width}x${height} at 0,0; corners ${own[*]} on screen"
}

# ---- The launcher and the game under gamescope -------------------------------------------

launcher_window() { find_window "^$launcher_title\$"; }

# The launcher is up, and gamescope has given it the output and the keyboard.
wait_launcher() {
    wait_for 60 has_window "^$launcher_title\$" ||
        fail "no launcher window (stdout: $(cat "$work/zeltor.out" 2>/dev/null)); $(gamescope_report)"
    local window
    window=$(launcher_window)
    wait_for 60 gamescope_focused "$window" || fail "gamescope did not focus the launcher; $(gamescope_report)"
}

gamescope_report() {
    echo "focused $(focused_window), X focus $(xdotool getwindowfocus 2>/dev/null);" \
        "windows: $(tool windows . 2>/dev/null | tr '\n' ' ')${mode/plain/}" \
        "$([ "$mode" = steam ] && tr '\n' ' ' <"$work/watcher.out")"
}

# A Play: Return on the launcher, then PCSX2 booted, its window focused.
play_in_gamescope() {
    play
    local window
    window=$(game_window)
    wait_for 60 gamescope_focused "$window" || fail "gamescope did not focus PCSX2's window; $(gamescope_report)"
}

# Since the game's last key: how long until the launcher is focused again.
wait_back() {  # wait_back RUNS STARTED_NS KEY
    wait_for 60 sh -c "[ \$(grep -cF '$back_line' '$zlog') -ge $1 ]" || fail "the launcher did not come back after $3"
    wait_launcher
    echo "launcher focused again $((($(date +%s%N) - $2) / 1000000)) ms after $3"
}

# In Steam's mode, the watcher's app id on the window and, once, on the base layer.
expect_steam_game() {  # expect_steam_game WINDOW WHAT
    [ "$mode" = steam ] || return 0
    local id base
    id=$(xprop -id "$1" STEAM_GAME 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
    base=$(xprop -root GAMESCOPECTRL_BASELAYER_APPID 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
    [ "$id" = $app_id ] && [ "$base" = $app_id ] ||
        fail "$2: STEAM_GAME '$id', base layer '$base', not $app_id"
    echo "$2 has STEAM_GAME = $app_id, as the base layer"
}

round_launcher() {
    new_gs_session launcher entry
    start_launcher
    wait_launcher
    local window before after box
    window=$(launcher_window)
    expect_steam_game "$window" "the launcher"
    settled_shot
    before=$last_shot
    expect_fills_output "$window" "$before" "the launcher"
    # A launcher just shown may not take the first key yet: pressed again
    # only while the output has not changed.
    local attempt
    for attempt in 1 2 3; do
        xdotool key Right
        unlike "$before" 1 15 && break
        [ $attempt -lt 3 ] || fail "Right arrow: no screenshot changed"
    done
    after=$last_shot
    box=$("$shims/gamescope_tools" png-diff "$before" "$after")
    echo "Right arrow (press $attempt): $box (pixels changed, their box)"
    quit_launcher
}

# Escape (PCSX2's ShutdownVM here) as in the real rounds: pressed again while
# the game still has the keyboard and the launcher is not back.
leave_game_with_escape() {  # leave_game_with_escape RUNS
    local attempt window started
    window=$(game_window)
    for attempt in 1 2 3 4 5 6; do
        started=$(date +%s%N)
        xdotool key Escape
        wait_for 10 sh -c "[ \$(grep -cF '$back_line' '$zlog') -ge $1 ]" && break
        gamescope_focused "$window" || break
    done
    wait_back "$1" "$started" Escape
}

# OPEN (F10, or Back + Start on the pad) opens PCSX2's pause menu; UP goes to
# Close Game, SELECT opens its list (Exit Without Saving focused), SELECT (or
# FINAL, a press that also times) closes the game, the launcher's RUNS-th
# return. Each press waits for the
# screenshot that shows the last one's effect: far more changed pixels than
# the menu's own clock and pulse.
menu_quiet=3000 menu_change=8000
close_game_with_menu() {  # close_game_with_menu RUNS OPEN UP SELECT [FINAL]: commands that press them
    local runs=$1 open=$2 up=$3 select=$4 final=${5:-$4} game menu changes started
    settled_shot $menu_quiet
    game=$last_shot
    $open
    wait_for 20 log_has "(VMManager) Pausing..." || fail "'$open' did not pause the game"
    shot_unlike "$game" $((width * height / 20)) "PCSX2's pause menu"
    # Drawn over the whole output: every pixel up to each edge has changed.
    changes=$("$shims/gamescope_tools" png-diff "$game" "$last_shot")
    [ "${changes#* }" = "0 0 $((width - 1)) $((height - 1))" ] ||
        fail "PCSX2's pause menu changed only $changes (pixels, their box) of the output"
    echo "pause menu: $changes (pixels changed, their box)"
    settled_shot $menu_quiet
    menu=$last_shot
    expect_fills_output "$(game_window)" "$menu" "PCSX2's pause menu"
    $up
    shot_unlike "$menu" $menu_change "'$up' in the pause menu"
    echo "$up: $("$shims/gamescope_tools" png-diff "$menu" "$last_shot")"
    settled_shot $menu_quiet
    menu=$last_shot
    $select
    shot_unlike "$menu" $menu_change "Close Game's list"
    echo "$select on Close Game: $("$shims/gamescope_tools" png-diff "$menu" "$last_shot")"
    settled_shot $menu_quiet
    started=$(date +%s%N)
    $final
    wait_back "$runs" "$started" "$select on Exit Without Saving"
}

round_game() {
    new_gs_session game entry
    start_launcher
    wait_launcher
    local launcher_shot window
    settled_shot
    launcher_shot=$last_shot
    play_in_gamescope
    window=$(game_window)
    expect_loaded_game_file
    expect_profile_loaded
    expect_controller_configured
    log_has "Not using Vulkan for software renderer." || fail "PCSX2 did not choose its renderer itself"
    shot_unlike "$launcher_shot" $((width * height / 2)) "PCSX2's first frame"
    expect_at_output "$window" "PCSX2's window"
    expect_steam_game "$window" "PCSX2's window"
    echo "PCSX2's window at 0,0, ${width}x${height}, focused; its frame on the output"
    leave_game_with_escape 1
    play_in_gamescope
    close_game_with_menu 2 "xdotool key F10" "xdotool key Up" "xdotool key Return"
    quit_launcher
}

# ---- PCSX2's own pad ------------------------------------------------------------------

# The pad PCSX2 sees: the kernel's (uinput) on a machine that has
# /dev/uinput, else SDL's virtual gamepad made inside PCSX2's own SDL3 by the
# preloaded test pad (real_pcsx2_pad.c). Either is pressed through the
# commands file of pad_press. PCSX2 is started through the stand-in, which
# gives the pad's variables to PCSX2 alone: the launcher's own SDL never has
# the preloaded pad.
pad_kind=shim
[ -c /dev/uinput ] && pad_kind=uinput
start_pad() {
    : >"$work/pad-commands"
    : >"$work/pad-seen"
    chmod 0644 "$work/pad-commands"
    chmod 0666 "$work/pad-seen"
    if [ $pad_kind = uinput ]; then
        "$shims/uinput_pad" "$work/pad-commands" "$work/pad-seen" >"$work/uinput.out" 2>&1 &
        busy="${busy:-} $!"
        wait_for 30 grep -q '^ready ' "$work/uinput.out" || fail "the uinput pad: $(tr '\n' ' ' <"$work/uinput.out")"
        # No udev in the root: SDL then watches /dev/input itself.
        pcsx2_stand_in 'export SDL_JOYSTICK_DISABLE_UDEV=1'
        echo "pad: the kernel's, through uinput ($(sed -n 's/^ready //p' "$work/uinput.out"))"
    else
        build_test_pad
        chmod 0644 "$work/pad.so"
        pcsx2_stand_in 'export LD_PRELOAD=/tmp/pad.so ZELTOR_PAD_COMMANDS=/tmp/pad-commands ZELTOR_PAD_SEEN=/tmp/pad-seen'
        echo "pad: SDL's virtual gamepad, made in PCSX2's own SDL3 by the test pad preloaded into PCSX2 (no /dev/uinput here)"
    fi
}
# The session's process of this name, seen from the host.
session_process() {
    local pid
    for pid in $(pgrep -x "$1"); do
        below_session "$pid" && echo "$pid" && return 0
    done
    return 1
}
# PCSX2 has the pad as SDL-0; the preloaded one is in PCSX2's process and
# not in the launcher's.
expect_pcsx2_pad() {
    wait_for 30 log_has "Controller SDL-0 connected." || fail "PCSX2 did not see the test pad as SDL-0"
    [ $pad_kind = shim ] || return 0
    local pcsx2 launcher
    pcsx2=$(session_process pcsx2-qt) && launcher=$(session_process zeltor) || fail "no PCSX2 or launcher process"
    grep -qF /tmp/pad.so "/proc/$pcsx2/maps" || fail "PCSX2 (pid $pcsx2) has not loaded the test pad"
    grep -qF /tmp/pad.so "/proc/$launcher/maps" && fail "the launcher (pid $launcher) has loaded the test pad"
    echo "PCSX2 has the test pad as SDL-0 (loaded in PCSX2, pid $pcsx2; not in the launcher, pid $launcher)"
}

# Play, then Back + Start on PCSX2's pad opens its pause menu; the pad's
# D-pad up and A, A close the game: the launcher is back and focused.
round_pad() {
    new_gs_session pad entry
    start_pad
    start_launcher
    wait_launcher
    play_in_gamescope
    expect_loaded_game_file
    expect_profile_loaded
    expect_pcsx2_pad
    close_game_with_menu 1 "pad_press 4 6" pad_up pad_a
    quit_launcher
}

# The first window whose name matches, into $work/box.
box_window() {
    find_window "$1" >"$work/box"
    [ -s "$work/box" ]
}

round_not_found() {
    new_gs_session not_found entry
    ZELTOR_HIDE=/usr/games
    start_launcher
    wait_launcher
    local before title window size attempt shown
    settled_shot
    before=$last_shot
    press_play
    for title in '^Zeltor: Localizar Motor Gr.*fico$' '^Zeltor: Localizar Motor Gr.*fico$' \
        '^Zeltor: Vornhal .* Error$'; do
        wait_for 30 box_window "$title" || fail "no box $title; $(gamescope_report)"
        window=$(cat "$work/box")
        wait_for 30 gamescope_focused "$window" || fail "gamescope did not focus box $title; $(gamescope_report)"
        expect_steam_game "$window" "box '$title'"
        size=$(window_size "$window")
        [ "${size% *}" -le $width ] && [ "${size#* }" -le $height ] || fail "box '$title' is $size"
        shot_unlike "$before" $((width * height / 50)) "box $title"
        shown=$last_shot
        echo "box '$title': $size, focused, on screen ($("$shims/gamescope_tools" png-diff "$before" "$shown" |
            cut -d' ' -f1) pixels unlike the last screen)"
        # As in the real rounds: only its destruction, followed from before
        # the key, says this box closed (the next one may get its id).
        tool watch-gone "$window" 60 >"$work/watch" 2>&1 &
        wait_for 30 grep -qx watching "$work/watch" || fail "box $title cannot be followed: $(cat "$work/watch")"
        for attempt in 1 2 3; do
            grep -qx gone "$work/watch" && break
            gamescope_focused "$window" && xdotool key Return
            wait_for 15 grep -qx gone "$work/watch" && break
        done
        grep -qx gone "$work/watch" || fail "box $title did not close"
        before=$shown
    done
    wait_launcher
    [ "$(zeltor_log_count "No se pudo iniciar el juego")" = 1 ] || fail "no log line of the failed start"
    quit_launcher
}

# ---- A first start on the Deck's screen --------------------------------------------------

deck_line="Primer inicio en gamescope con una pantalla de 1280x800: se elige el modo Steam Deck"
settings_file() { echo "$work/zeltor/settings.toml"; }
settings_has() { grep -qxF -- "$1" "$(settings_file)" 2>/dev/null; }
expect_fresh_folder() {
    local left
    left=$(cd "$work/zeltor" && ls -d settings.toml disc.cfg zeltor_debug.log 2>/dev/null)
    [ -z "$left" ] || fail "the launcher's folder is not a fresh one: $left"
}

# The per-game file PCSX2 says it loaded, as this side sees it.
loaded_game_file() {
    sed -n "s|.*Loading game settings from '/home/player/\(.*\)'.*|$work/home/\1|p" "$log" | tail -n 1
}

# No settings.toml, gamescope at the Deck's 1280x800: the launcher takes the
# Steam Deck card by itself and keeps it; PCSX2 then gets its 2x.
round_first_start() {
    new_gs_session first_start entry
    expect_fresh_folder
    start_launcher
    wait_launcher
    wait_for 30 zeltor_log_has "$deck_line" || fail "no log line '$deck_line...'"
    wait_for 30 settings_has "render_scale = 2" ||
        fail "settings.toml lacks render_scale = 2: $(tr '\n' ' ' <"$(settings_file)" 2>/dev/null)"
    echo "launcher: $(grep -F "$deck_line" "$zlog" | sed 's/^\[[0-9:]*\] //')"
    play_in_gamescope
    expect_loaded_game_file
    local file
    file=$(loaded_game_file)
    [ -f "$file" ] || fail "PCSX2 named '$file' as loaded, which is not there"
    grep -qx 'upscale_multiplier *= *2' "$file" ||
        fail "$file: $(grep -i upscale_multiplier "$file" || echo "no upscale_multiplier")"
    echo "settings.toml: render_scale = 2; $(basename "$file"), loaded by PCSX2: upscale_multiplier = 2"
    leave_game_with_escape 1
    quit_launcher
}

# Not a first start on the Deck's screen: a settings.toml with the first
# card's values is kept as it was; gamescope at 1920x1080 without SteamDeck=1
# keeps the first card.
round_not_first_start() {
    new_gs_session not_first_start.kept entry
    settings render_scale 6 aspect_ratio 0
    start_launcher
    wait_launcher
    settled_shot
    quit_launcher
    zeltor_log_has "Primer inicio" && fail "a Steam Deck first start with a settings.toml: $(grep -F "Primer inicio" "$zlog")"
    settings_has "render_scale = 6" && settings_has "aspect_ratio = 0" ||
        fail "settings.toml changed: $(tr '\n' ' ' <"$(settings_file)")"
    echo "settings.toml with render_scale = 6, aspect_ratio = 0 kept; no first-start line"

    new_gs_session not_first_start.big_screen entry
    expect_fresh_folder
    local deck_w=$width deck_h=$height
    width=1920 height=1080
    start_launcher
    wait_launcher
    settled_shot
    expect_fills_output "$(launcher_window)" "$last_shot" "the launcher at 1920x1080"
    quit_launcher
    width=$deck_w height=$deck_h
    zeltor_log_has "Primer inicio" && fail "a Steam Deck first start at 1920x1080: $(grep -F "Primer inicio" "$zlog")"
    settings_has "render_scale = 6" ||
        fail "settings.toml at 1920x1080: $(tr '\n' ' ' <"$(settings_file)" 2>/dev/null)"
    echo "gamescope at 1920x1080: render_scale = 6 in settings.toml; no first-start line"
}

# PCSX2 found first in tools/pcsx2/ beside the game, the first place the
# launcher looks: a stand-in that runs these shell lines, then execs the
# real /usr/games/pcsx2-qt with the same arguments.
pcsx2_stand_in() {  # pcsx2_stand_in LINE...
    mkdir -p "$work/zeltor/tools/pcsx2" &&
        printf '%s\n' '#!/bin/sh' "$@" 'exec /usr/games/pcsx2-qt "$@"' >"$work/zeltor/tools/pcsx2/pcsx2-qt" &&
        chmod 0755 "$work/zeltor/tools/pcsx2/pcsx2-qt" && chown -R 1000:1000 "$work/zeltor/tools" ||
        fail "the stand-in PCSX2 in tools/pcsx2/"
}

# ---- Play's feedback ------------------------------------------------------------------

# The launcher's starting frame: its green title in the band it is drawn in,
# and no trace of the JUGAR ZELTOR button in the right panel's lower half
# (the logo's stripes and the left panel's names have a little of its green).
title_green=00e675 button_green=00bf61
band_top=$((height * 33 / 100)) band_bottom=$((height * 47 / 100))
title_pixels() { "$shims/gamescope_tools" png-count "$1" $title_green 4 0 $band_top $((width - 1)) $band_bottom; }
button_pixels() {
    "$shims/gamescope_tools" png-count "$1" $button_green 4 $((width * 33 / 100)) $((height / 2)) $((width - 1)) \
        $((height * 90 / 100))
}
black_pixels() { "$shims/gamescope_tools" png-count "$1" 000000 4 0 0 $((width - 1)) $((height - 1)); }
starting_frame() { [ "$(title_pixels "$1")" -ge 600 ] && [ "$(button_pixels "$1")" = 0 ]; }

# PCSX2 started through a stand-in that waits, before it becomes the real
# one, until the test has seen the starting frame.
round_starting_frame() {
    new_gs_session starting_frame entry
    rm -f "$work/release" "$work/held"
    mkfifo -m 0666 "$work/release" || fail "the stand-in's FIFO"
    pcsx2_stand_in '# Held for a game start only, until the test lets it go.' \
        'case " $* " in *" -batch "*) : >/tmp/held && read -r _ </tmp/release ;; esac'
    start_launcher
    wait_launcher
    settled_shot
    local launcher_shot=$last_shot
    echo "the launcher's own frame: $(title_pixels "$launcher_shot") title-green pixels in rows" \
        "$band_top-$band_bottom, $(button_pixels "$launcher_shot") of the button's green below"
    [ "$(button_pixels "$launcher_shot")" -gt 1000 ] || fail "the launcher's frame shows no JUGAR ZELTOR button"
    starting_frame "$launcher_shot" && fail "the launcher's own frame passes for its starting frame"
    rm -f "$log"
    press_play
    wait_for 60 test -e "$work/held" || fail "the launcher did not start PCSX2 (tools/pcsx2/pcsx2-qt)"
    local deadline=$((SECONDS + 30))
    until shot && starting_frame "$last_shot"; do
        [ $SECONDS -lt $deadline ] ||
            fail "no starting frame on the output while PCSX2 waits: title $(title_pixels "$last_shot")," \
                "button $(button_pixels "$last_shot")"
    done
    echo "while PCSX2 waits: the starting frame ($(title_pixels "$last_shot") title-green pixels in rows" \
        "$band_top-$band_bottom, none of the button's green)"
    timeout 30 sh -c 'echo go >"$1"' sh "$work/release" || fail "the stand-in did not take the release"
    # From the release until PCSX2's window is focused and its frame (black:
    # the stand-in BIOS draws nothing) is on the output, each screenshot is
    # the starting frame or PCSX2's. A black one is PCSX2's when its window
    # was focused before the screenshot was asked for; black with PCSX2 not
    # focused before nor after is a gap; focused only after, it cannot tell.
    local before after starting=0 game window="" deadline=$((SECONDS + 120))
    while :; do
        [ -n "$window" ] || window=$(game_window)
        before=$(focused_window)
        shot
        after=$(focused_window)
        if starting_frame "$last_shot"; then
            starting=$((starting + 1))
        elif [ "$(black_pixels "$last_shot")" = $((width * height)) ]; then
            [ -n "$window" ] && [ "$before" = "$window" ] && break
            [ -z "$window" ] && window=$(game_window)
            [ -n "$window" ] && [ "$after" = "$window" ] ||
                fail "an all-black output with PCSX2's window not focused ($(basename "$last_shot"); focused $before, then $after)"
        else
            fail "between the starting frame and PCSX2's: $(basename "$last_shot"), title $(title_pixels "$last_shot")," \
                "button $(button_pixels "$last_shot"), $(changed_pixels "$launcher_shot" "$last_shot") pixels unlike the launcher"
        fi
        [ $SECONDS -lt $deadline ] || fail "PCSX2's frame was not on the output in 120 s"
    done
    game=$last_shot
    wait_for 120 log_has "is executing." || fail "PCSX2 did not boot"
    wait_for 60 gamescope_focused "$window" || fail "gamescope did not focus PCSX2's window; $(gamescope_report)"
    expect_at_output "$window" "PCSX2's window"
    echo "after the release: $starting more starting frame(s), then PCSX2's frame ($(basename "$game")), its window focused"
    leave_game_with_escape 1
    quit_launcher
}

# ---- The launcher's own browser ----------------------------------------------------------

browser_line="Explorador de imágenes abierto en: imágenes encontradas"
verified_pixels() { "$shims/gamescope_tools" png-count "$1" 00c86c 40 430 225 $((width - 40)) 300; }

# Two images of the game where a Deck player keeps them, none beside the
# launcher: it opens its browser on them; Down, Down, Return take the second,
# the Play tab has it verified, Return plays it.
round_browser() {
    new_gs_session browser entry
    expect_fresh_folder
    local first=/home/player/Emulation/roms/ps2/Zeltor.iso second
    mkdir -p "$work/home/Emulation/roms/ps2" "$work/home/ROMs/ps2" &&
        cp "$work/zeltor/Zeltor.iso" "$work/home/ROMs/ps2/Zeltor - Vornhal (Europe).iso" &&
        mv "$work/zeltor/Zeltor.iso" "$work/home/Emulation/roms/ps2/Zeltor.iso" || fail "the images into the player's folders"
    chown -R 1000:1000 "$work/home/Emulation" "$work/home/ROMs"
    start_launcher
    wait_launcher
    wait_for 60 zeltor_log_has "$browser_line" || fail "the browser did not open by itself on the images found"
    grep -F "] Imagen de SLES-80417 encontrada: " "$zlog" | sed 's/^\[[0-9:]*\] /launcher: /'
    second=$(grep -F "] Imagen de SLES-80417 encontrada: " "$zlog" | sed -n '2s/.*encontrada: \(.*\) (.*/\1/p')
    [ -n "$second" ] && zeltor_log_has "encontrada: $first (" || fail "the launcher did not find both images"
    settled_shot
    local before=$last_shot key
    [ "$(verified_pixels "$before")" -lt 100 ] || fail "the browser is not over the Play tab's status line"
    for key in Down Down Return; do
        xdotool key $key
        shot_unlike "$before" 1 "$key in the browser"
        settled_shot
        before=$last_shot
    done
    [ "$(verified_pixels "$before")" -ge 100 ] ||
        fail "the Play tab does not show the disc verified ($(verified_pixels "$before") green pixels on its status line)"
    echo "Down, Down, Return: the Play tab shows the disc verified ($(verified_pixels "$before") green pixels on its status line)"
    play_in_gamescope
    log_has "isoFile open ok: $second" || fail "PCSX2 did not open '$second': $(grep -F "isoFile open ok" "$log")"
    echo "PCSX2: isoFile open ok: $second"
    leave_game_with_escape 1
    quit_launcher
}

# ---- Figures (scripts/bench; not a test) -------------------------------------------------

# In plain gamescope, idle stand-in BIOS, as the real rounds' bench: times
# to game, what the starting frame adds, and the way back to the launcher.
# Clocks are CLOCK_REALTIME in ns throughout: the host's date +%s%N, the
# tools' clocks in the root and wait-line's all read the same one.

# What gamescope gives its children (for PCSX2 started directly beside the
# launcher, as the launcher's PCSX2 has it).
gamescope_child_env() {
    grep -E '^(XDG_CURRENT_DESKTOP|XDG_SESSION_TYPE|GAMESCOPE_[A-Z0-9_]*|STEAM_[A-Z0-9_]*|ENABLE_GAMESCOPE_WSI|SDL_[A-Z0-9_]*)=[^ ]*$' \
        "$work/child.env" | tr '\n' ' '
}
# The clock of the first line "WORD CLOCK" of a tool's output.
clock_of() { sed -n "s/^$1 \([0-9]*\)$/\1/p" "$2" | head -n 1; }
ms_between() { echo $((($2 - $1) / 1000000)); }
# ms with a tenth, for what lasts less than a frame or two.
ms1_between() { awk "BEGIN {printf \"%.1f\", ($2 - $1) / 1e6}"; }

# From just before COMMAND (or from the key the tool presses) until
# gamescope shows the launcher with the keyboard, from its X events, in
# $back_ms; empty when that did not come within 10 s.
back_ms=""
timed_back() {  # timed_back KEY | timed_back - COMMAND...
    local key=$1 pid started=""
    shift
    [ "$key" = - ] && key=""
    rm -f "$work/focus"
    IN_ROOT_LIMIT=30 gs_in_root /tmp/gamescope/gamescope_tools focus-wait "^$launcher_title\$" 10 ${key:+"$key"} \
        >"$work/focus" 2>&1 &
    pid=$!
    wait_for 30 grep -qsx watching "$work/focus" || fail "the focus tool: $(tr '\n' ' ' <"$work/focus")"
    [ -n "$key" ] || started=$(date +%s%N)
    "$@"
    back_ms=""
    wait "$pid" || return 1
    local line
    line=$(sed -n 2p "$work/focus")
    [ -n "$key" ] && started=${line% *}
    back_ms=$(ms_between "$started" "${line#* }")
}

# Escape in PCSX2 until the launcher is back and focused; pressed again only
# when the launcher did not come (a PCSX2 just started may miss it). Its
# time from the press that took, into $back_ms.
bench_escape() {  # bench_escape RUNS
    local attempt
    for attempt in 1 2 3; do
        timed_back Escape && break
        [ $attempt -lt 3 ] || fail "the launcher did not come back after Escape"
    done
    wait_for 60 sh -c "[ \$(grep -cF '$back_line' '$zlog') -ge $1 ]" || fail "no return logged after Escape"
}

row=()
# One Play: Return (pressed by the frames tool) to PCSX2's "VM subsystems
# initialized"; the launcher's presents after the key and its window's end;
# then Escape back. Into $row: "PLAY PRESS_FRAME STARTING_FRAME GONE BACK": ms
# from the key to the line, from the key to the present before the last,
# the last present (the starting frame) after that one, the window's end
# after the last present (tenths), and Escape to the launcher focused.
gs_bench_launcher_run() {
    local runs=$1 window t0 t1 presents gone count
    wait_launcher
    window=$(launcher_window)
    rm -f "$log" "$work/frames"
    sleep 1  # as in run_bench: the launcher just shown takes keys
    IN_ROOT_LIMIT=90 gs_in_root /tmp/gamescope/gamescope_tools frames "$window" 60 Return >"$work/frames" 2>&1 &
    local frames=$!
    t1=$($python "$tools" wait-line "$log" "VM subsystems initialized" 120) || fail "PCSX2 did not boot"
    wait "$frames" || fail "the launcher's window did not go after Return: $(tr '\n' ' ' <"$work/frames")"
    t0=$(clock_of key "$work/frames")
    gone=$(clock_of gone "$work/frames")
    mapfile -t presents < <(sed -n 's/^frame \([0-9]*\)$/\1/p' "$work/frames")
    count=${#presents[@]}
    [ "$count" -ge 2 ] || fail "fewer than two presents between Return and the window's end: $(tr '\n' ' ' <"$work/frames")"
    wait_for 60 gamescope_focused "$(game_window)" || fail "gamescope did not focus PCSX2's window"
    bench_escape "$runs"
    row=("$(ms_between "$t0" "$t1")" "$(ms1_between "$t0" "${presents[count - 2]}")"
        "$(ms1_between "${presents[count - 2]}" "${presents[count - 1]}")" "$(ms1_between "${presents[count - 1]}" "$gone")"
        "$back_ms")
}

# PCSX2 started directly in the same gamescope, beside the launcher, with
# gamescope's variables: from its exec to the same line, into $direct_ms.
direct_ms=""
gs_bench_direct_run() {
    local t0 t1 pid window attempt
    rm -f "$log" "$work/t0"
    IN_ROOT_LIMIT=120 IN_ROOT_ENV="$(gamescope_child_env)" gs_in_root sh -c \
        'date +%s%N >/tmp/t0; exec pcsx2-qt -nogui -batch -fullscreen -- /tmp/zeltor/Zeltor.iso' >/dev/null 2>&1 &
    pid=$!
    t1=$($python "$tools" wait-line "$log" "VM subsystems initialized" 120) || fail "PCSX2 did not boot"
    t0=$(cat "$work/t0")
    wait_for 30 has_window 'SLES-80417' || fail "no game window"
    window=$(find_window 'SLES-80417')
    wait_for 60 gamescope_focused "$window" || fail "gamescope did not focus PCSX2's window"
    for attempt in 1 2 3 4 5 6; do
        xdotool key Escape
        wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" && break
    done
    wait "$pid"
    sleep 1
    direct_ms=$(ms_between "$t0" "$t1")
}

median_of() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
met() {  # met VALUE LIMIT
    awk "BEGIN {exit !($1 < $2)}" && echo met || echo "not met"
}

run_gs_bench() {
    [ "$mode" = plain ] || fail "the figures are taken in plain gamescope"
    new_gs_session bench idle
    start_launcher
    wait_launcher
    local runs=0 i play=() press=() starting=() gone=() escape=() direct=()
    # Two unmeasured runs first, then the two alternated.
    runs=$((runs + 1))
    gs_bench_launcher_run $runs
    gs_bench_direct_run
    for i in 1 2 3 4 5; do
        runs=$((runs + 1))
        gs_bench_launcher_run $runs
        play+=("${row[0]}") press+=("${row[1]}") starting+=("${row[2]}") gone+=("${row[3]}") escape+=("${row[4]}")
        gs_bench_direct_run
        direct+=("$direct_ms")
    done
    quit_launcher
    local p d s
    p=$(median_of "${play[@]}") d=$(median_of "${direct[@]}") s=$(median_of "${starting[@]}")
    echo "gamescope: Play (Return) to 'VM subsystems initialized': ${play[*]} ms, median $p ms"
    echo "gamescope: PCSX2 started directly (exec) to the same line:  ${direct[*]} ms, median $d ms"
    # The launcher's window is destroyed as SDL does it here, not withdrawn
    # first as on a desktop: SDL's wait on gamescope (up to 100 ms) is what
    # keeps the starting frame up.
    echo "gamescope: ratio: $(awk "BEGIN {printf \"%.3f\", $p / $d}") (no goal of its own: the 1.05 is" \
        "the pair's without gamescope; the window's end below is in it)"
    echo "gamescope: the starting frame, its present after the present before it: ${starting[*]} ms, median $s ms" \
        "(goal: at most one frame, 16.7 ms at 60 Hz: $(met "$s" 16.7); the press's own frame, from the key:" \
        "${press[*]} ms, median $(median_of "${press[@]}") ms; the window's end after the starting frame:" \
        "${gone[*]} ms)"
    echo "gamescope: back to the launcher, focused, after Escape: ${escape[*]} ms, median $(median_of "${escape[@]}")" \
        "ms (goal: under 1 s: $(met "$(median_of "${escape[@]}")" 1000))"

    # The pad's way back: Back + Start, D-pad up, A, A, timed from the last A
    # written for the pad (the preloaded pad looks every 20 ms).
    new_gs_session bench_pad entry
    start_pad
    start_launcher
    wait_launcher
    local pad=()
    for i in 1 2 3 4 5; do
        # Each PCSX2's preloaded pad reads the commands from the start.
        [ $pad_kind = uinput ] || { : >"$work/pad-commands" && : >"$work/pad-seen"; }
        play_in_gamescope
        [ "$i" -gt 1 ] || expect_pcsx2_pad
        close_game_with_menu "$i" "pad_press 4 6" pad_up pad_a "timed_back - pad_a"
        [ -n "$back_ms" ] || fail "the launcher was not focused within 10 s of the pad's A"
        pad+=("$back_ms")
    done
    quit_launcher
    echo "gamescope: back to the launcher, focused, after the pad's Close Game (A on Exit Without Saving):" \
        "${pad[*]} ms, median $(median_of "${pad[@]}") ms (goal: under 1 s: $(met "$(median_of "${pad[@]}")" 1000))"
}

check_machine
# PCSX2's -testconfig, should the seed need making, runs on an Xvfb of the host.
start_x
make_seed
kill "$wm" "$xvfb" 2>/dev/null
wm="" xvfb=""
build_shims
case $round in
launcher) round_launcher ;;
game) round_game ;;
not_found) round_not_found ;;
first_start) round_first_start ;;
not_first_start) round_not_first_start ;;
starting_frame) round_starting_frame ;;
browser) round_browser ;;
pad) round_pad ;;
bench) run_gs_bench ;;
*) fail "unknown round $round" ;;
esac
[ "${ZELTOR_GAMESCOPE_KEEP_SHOTS:-0}" = 1 ] && keep_shots
echo "PASS"
