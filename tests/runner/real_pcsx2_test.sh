#!/usr/bin/env bash
# The players' Linux package against Debian's real PCSX2 (2.8.2, in the sid
# root of scripts/pcsx2_root.sh), one round per run. A round runs one or more
# sessions on its own X server; each session starts from the player's PCSX2
# folder and the unpacked package as they are before any Play, changes one
# thing from the defaults, and is proven from PCSX2's own log
# (logs/emulog.txt, verbose), its memory over PINE, or the X server:
#   defaults        per-game file and ZeltorVornhal profile loaded, CRC 5D0C3A7E,
#                   PCSX2's own renderer choice (no Vulkan on a software device),
#                   the three groups enabled and their words in memory, cheats
#                   active with PCSX2.ini's EnableCheats = false, no
#                   ControllerNotConfigured, the title held, the game at the
#                   screen's size, Escape back to the launcher, which has the
#                   keyboard again
#   presets         the second to fourth preset cards (the first is the
#                   defaults), then 60 FPS and widescreen off: the groups and
#                   the AspectRatio each chooses; the words of groups turned
#                   off read 0
#   backends        Direct3D 12 (Linux has none: no renderer written, PCSX2
#                   chooses, the launcher's log says why) and OpenGL (PCSX2's
#                   OpenGL lines and its "Graphics API is not set to Automatic")
#   window          a window smaller than the screen, not full screen
#   controls        PlayStation, Xbox and keyboard: the profile loaded, its
#                   pad bindings; and a player whose PCSX2.ini maps a pad: no
#                   profile loaded; never ControllerNotConfigured
#   pause_menu      F10 opens PCSX2's pause menu, whose Close Game (then Exit
#                   Without Saving) returns to the launcher
#   pad_chord       the same with a pad PCSX2 sees (SDL's virtual gamepad,
#                   preloaded into it): Back + Start, D-pad up, A, A
#   pad_journey     a fresh player, the image only in a folder of PCSX2's game
#                   list (RecursivePaths), the launcher started from the home
#                   folder: found by itself, one key plays it, PCSX2 opens
#                   that path; then pad_chord's way back, and the settings
#                   name the image played
#   fullscreen_load 10 Plays with two busy loops running, each at the screen's
#                   size, DisableWindowResize = false in the file PCSX2 loaded
#   pcsx2_ini       PCSX2.ini read as PCSX2 reads it before the first Play and
#                   after the last exit: every key it had holds its value
#   not_found       no PCSX2 (its folder hidden): the question, the box that no
#                   file chooser is installed, the not-found box, each on the
#                   screen, then the launcher again
# PCSX2's folder is what a player has after its first-run set-up: its own full
# defaults (pcsx2-qt -testconfig), the set-up answers and a stand-in BIOS; the
# test adds the Null sound back end (no sound server here), verbose logging and
# PINE. It is made once per package (beside it, real-pcsx2-seed/, or
# $ZELTOR_REAL_PCSX2_SEED) and copied for each session. Everything runs as
# uid 1000 with Debian's user PATH, under openbox on a private Xvfb (1280x800)
# with -noreset, each launcher session under a hard time limit.
# Usage: real_pcsx2_test.sh ROUND TARBALL   (as root; ZELTOR_SID_PCSX2_ROOT or
# the root of this checkout's recipe)
set -u
round=$1
tarball=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
tools="$here/real_pcsx2_tools.py"
# Debian's own Python: a python3 earlier on PATH may be a version manager's
# shell shim, which costs seconds a call on a loaded machine.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
source "$here/../support/wine_window.sh"
launcher_title="Zeltor: Vornhal - PS2 Native PC Recomp Launcher"
game_title="Zeltor: Vornhal (PC Standalone Edition)"
game_title_re="^Zeltor: Vornhal \\(PC Standalone Edition\\)\$"
back_line="Regresando a la pantalla principal desde el juego..."
quit_line="Lanzador cerrado por el usuario (Salir)."
width=1280 height=800
session_limit=${ZELTOR_REAL_PCSX2_LIMIT:-240}
seed=${ZELTOR_REAL_PCSX2_SEED:-$(dirname "$tarball")/real-pcsx2-seed}

work=$(mktemp -d)
session="" session_name=""
# Where the launcher is started (in the root) and so where its log and
# settings files are: its own folder unless a round says otherwise.
launcher_cwd=/tmp/zeltor launcher_program=./zeltor zlog=$work/zeltor/zeltor_debug.log
# The session's shell runs timeout, which passes the TERM to unshare, whose
# namespace ends with it; the shell ends once all of it has. A KILL of the
# shell alone would leave the launcher and PCSX2 running.
end_session() {
    [ -n "$session" ] || return 0
    pkill -TERM -P "$session" 2>/dev/null
    wait "$session" 2>/dev/null
    session=""
}
cleanup() {
    end_session
    for pid in ${busy:-}; do kill "$pid" 2>/dev/null; done
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL${session_name:+ ($session_name)}: $*"
    if [ -n "$session" ] && ! kill -0 "$session" 2>/dev/null; then
        echo "The launcher's session had ended: $([ -s "$work/code" ] && echo "exit code $(cat "$work/code")" ||
            echo "killed at its time limit of $session_limit s")"
    fi
    [ -f "$log" ] && { echo "--- emulog (last lines)"; grep -v 'Program binary\|^\[ *[0-9.]*\] *$' "$log" | tail -n 25; }
    [ -f "$zlog" ] && { echo "--- zeltor_debug.log"; tail -n 15 "$zlog"; }
    [ -s "$work/zeltor.out" ] && { echo "--- the launcher's output"; tail -n 15 "$work/zeltor.out"; }
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (chroot and mounts)"
if [ -z "${ZELTOR_SID_PCSX2_ROOT:-}" ]; then
    source "$here/../../scripts/setup.sh" && source "$here/../../scripts/linux.sh" &&
        source "$here/../../scripts/pcsx2_root.sh" &&
        ZELTOR_SID_PCSX2_ROOT=$(zeltor_cache_dir sid-pcsx2-root zeltor_build_sid_pcsx2_root zeltor_in_sid_root \
            "$ZELTOR_SID_PCSX2_VERSION" "${ZELTOR_SID_PACKAGES[@]}" "$ZELTOR_SID_HEADER_PACKAGE")
fi
root=${ZELTOR_SID_PCSX2_ROOT:-}
[ -f "$root/.built" ] || fail "no sid root with PCSX2 in '$root' (scripts/pcsx2_root.sh makes it)"
[ -x "$root/usr/games/pcsx2-qt" ] || fail "no /usr/games/pcsx2-qt in $root"

data=$work/home/.config/PCSX2
ini=$data/inis/PCSX2.ini
log=$data/logs/emulog.txt

# Runs a command inside the root as the player: uid 1000, Debian's user PATH,
# $work as /tmp, its own /run/user/1000 (PINE's socket), the host's X socket;
# in a PID namespace, so everything started in it ends with it. Extra mounts:
# ZELTOR_HIDE (a folder of the root hidden under an empty one). IN_ROOT_LIMIT:
# a hard limit in seconds, SIGKILL 10 s after it (a Startup Error box ignores
# SIGTERM). IN_ROOT_ENV: more VAR=VALUE words for the environment.
in_root() {
    ${IN_ROOT_LIMIT:+timeout -k 10 $IN_ROOT_LIMIT} unshare --mount --pid --fork --kill-child sh -c '
        root=$1 work=$2 hide=$3 extra=$4
        shift 4
        mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
            mount -t tmpfs tmpfs "$root/run" && mkdir -p "$root/run/user/1000" &&
            mount --bind "$work/run" "$root/run/user/1000" && mount --bind "$work" "$root/tmp" &&
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mount --bind "$work/home" "$root/home/player" &&
            { [ -z "$hide" ] || mount --bind "$work/empty" "$root$hide"; } &&
            exec chroot --userspec=1000:1000 "$root" env -i HOME=/home/player XDG_RUNTIME_DIR=/run/user/1000 \
                PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games DISPLAY="$DISPLAY" LANG=C.UTF-8 \
                $extra "$@"' sh "$root" "$work" "${ZELTOR_HIDE:-}" "${IN_ROOT_ENV:-}" "$@"
}

log_has() { grep -qF -- "$1" "$log" 2>/dev/null; }
zeltor_log_count() { grep -cF -- "$1" "$zlog" 2>/dev/null; }
zeltor_log_has() { grep -qF -- "$1" "$zlog" 2>/dev/null; }

# ---- The machine: X server, window manager, the player's PCSX2, the package -----

start_x() {
    local n
    for n in $(seq 200 249); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 "${width}x${height}x24" -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    wait_display || fail "Xvfb did not start"
    openbox </dev/null >/dev/null 2>&1 &
    wm=$!
    wait_window_manager || fail "openbox did not start"
}

# PCSX2's own defaults, then what its first-run set-up writes; the stand-in
# BIOS in its two forms beside them. Into $work/home, for the seed.
setup_pcsx2() {
    mkdir -p "$work/home/.config" "$work/run" "$work/empty" "$work/.X11-unix"
    chown -R 1000:1000 "$work/home" "$work/run"
    chmod 0700 "$work/run"
    in_root pcsx2-qt -testconfig >"$work/testconfig.out" 2>&1 || fail "pcsx2-qt -testconfig: $(tail -n 3 "$work/testconfig.out")"
    [ -s "$ini" ] || fail "pcsx2-qt -testconfig wrote no PCSX2.ini"
    mkdir -p "$data/bios"
    $python "$tools" ini-set "$ini" UI SetupWizardIncomplete false Filenames BIOS standin.bin \
        SPU2/Output Backend Null Logging EnableVerbose true EmuCore EnablePINE true || fail "set-up answers"
    chown -R 1000:1000 "$work/home"
}

unpack_package() {
    tar xzf "$tarball" -C "$work" || fail "unpack $tarball"
    mkdir "$work/disc"
    $python "$tools" boot "$work/disc" || fail "boot files"
    genisoimage -quiet -o "$work/zeltor/Zeltor.iso" -V ZELTOR -iso-level 2 "$work/disc" || fail "genisoimage"
    chown -R 1000:1000 "$work/zeltor"
}

# The player's PCSX2 folder (with each BIOS form) and the unpacked package
# with its disc, made once for this package, this root and these scripts.
make_seed() {
    local key form
    key=$(cat "$tarball" "$tools" "${BASH_SOURCE[0]}" | sha1sum | cut -c1-16)-$(basename "$root")
    exec 9>"$seed.lock"
    flock 9
    if [ "$(cat "$seed/key" 2>/dev/null)" != "$key" ]; then
        rm -rf "$seed" "$seed.tmp"
        mkdir -p "$seed.tmp"
        chmod 1777 "$work"
        setup_pcsx2
        for form in entry idle; do
            cp -a "$data" "$seed.tmp/pcsx2-$form" &&
                $python "$tools" bios "$seed.tmp/pcsx2-$form/bios/standin.bin" "$form" || fail "stand-in BIOS"
        done
        unpack_package
        mv "$work/zeltor" "$seed.tmp/zeltor" && echo "$key" >"$seed.tmp/key" && mv "$seed.tmp" "$seed" ||
            fail "seed in $seed"
        rm -rf "$work/home" "$work/disc"
    fi
    exec 9>&-
}

# A session's start: the player's PCSX2 folder with this BIOS form (entry or
# idle) and the package as unpacked, nothing of an earlier session left.
new_session() {
    session_name=$1
    local form=$2
    rm -rf "$work/home" "$work/run" "$work/zeltor" "$work/code" "$work/zeltor.out" "$work/pad-commands" \
        "$work/pad-seen"
    mkdir -p "$work/home/.config" "$work/run" "$work/empty" "$work/.X11-unix"
    cp -a "$seed/pcsx2-$form" "$data" && cp -a "$seed/zeltor" "$work/zeltor" || fail "copy of $seed"
    launcher_cwd=/tmp/zeltor launcher_program=./zeltor zlog=$work/zeltor/zeltor_debug.log
    chown -R 1000:1000 "$work/home" "$work/run"
    chmod 0700 "$work/run"
    chmod 1777 "$work"
    echo "-- $session_name"
}

settings() {  # settings KEY VALUE...: the launcher's settings.toml, defaults but these
    local file=$work/zeltor/settings.toml
    : >"$file"
    while [ $# -gt 0 ]; do
        echo "$1 = $2" >>"$file"
        shift 2
    done
    chown 1000:1000 "$file"
}

# ---- The launcher and the game -----------------------------------------------------

# Starts the package's launcher from $launcher_cwd (its folder unless a round
# moves it), under the session's hard limit.
start_launcher() {
    rm -f "$work/code"
    IN_ROOT_LIMIT=$session_limit in_root sh -c 'cd "$1" && "$2" >/tmp/zeltor.out 2>&1; echo $? >/tmp/code' sh \
        "$launcher_cwd" "$launcher_program" &
    session=$!
}

# Windows by name (a regular expression). Not xdotool's search or xwininfo's
# tree: each ends at the first window that vanishes while it looks, and
# windows come and go as a game starts and ends and as SDL's boxes close.
find_window() { $python "$tools" windows "$1" 2>/dev/null | head -n 1; }
has_window() { $python "$tools" windows "$1" >/dev/null 2>&1; }
launcher_window() { find_window "^$launcher_title\$"; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The launcher is up and has the keyboard (openbox gives it; we ask once more).
wait_launcher() {
    local window
    wait_for 60 has_window "^$launcher_title\$" ||
        fail "no launcher window (stdout: $(cat "$work/zeltor.out" 2>/dev/null))"
    window=$(launcher_window)
    wait_for 5 has_focus "$window" || xdotool windowactivate --sync "$window" >/dev/null 2>&1
    wait_for 30 has_focus "$window" || fail "the launcher does not have the keyboard"
}

game_window() { find_window "$game_title_re"; }

# Return on the launcher's Play, until the launcher logs the Play: a launcher
# just shown may not take the first key yet; pressed again only while it still
# has the keyboard, so never into the game.
played_since() { [ "$(zeltor_log_count "Lanzando ejecucion de juego")" -gt "$1" ]; }
press_play() {
    local plays attempt window
    plays=$(zeltor_log_count "Lanzando ejecucion de juego")
    window=$(launcher_window)
    for attempt in 1 2 3; do
        xdotool key Return
        wait_for 5 played_since "$plays" && return 0
        has_focus "$window" || break
    done
    wait_for 30 played_since "$plays" || fail "Return did not press Play"
}

# Play from the launcher; waits until PCSX2's VM runs (and the ELF, for the
# entry BIOS), its window titled as ours.
play() {
    local booted=${1:-is executing.}
    rm -f "$log"
    press_play
    wait_for 120 log_has "$booted" || fail "PCSX2 did not boot (no '$booted')"
    wait_for 60 has_window "$game_title_re" ||
        fail "no game window titled '$game_title'; windows: $(windows_report)"
}

# Leaves the game with Escape (ShutdownVM) and waits for the launcher.
leave_with_escape() {
    local runs=$1 window attempt
    # A PCSX2 still settling under load may miss the key: pressed again.
    for attempt in 1 2 3 4 5 6; do
        window=$(game_window)
        [ -n "$window" ] && xdotool windowactivate --sync "$window" >/dev/null 2>&1 && xdotool key Escape
        wait_for 10 sh -c "[ \$(grep -cF '$back_line' '$zlog') -ge $runs ]" && break
    done
    [ "$(grep -cF "$back_line" "$zlog")" -ge "$runs" ] ||
        fail "the launcher did not come back after Escape"
    wait_launcher
}

quit_launcher() {
    xdotool key Escape
    wait_for 30 test -s "$work/code" || fail "the launcher did not end after Escape"
    [ "$(cat "$work/code")" = 0 ] || fail "exit code $(cat "$work/code")"
    [ "$(tail -n 1 "$zlog" | sed 's/^\[[0-9:]*\] //')" = "$quit_line" ] ||
        fail "last log line: $(tail -n 1 "$zlog")"
    wait "$session" 2>/dev/null
    session=""
}

# Every client window the window manager lists: id, pid, map state and names.
windows_report() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        echo "$w $(xwininfo -id "$w" 2>/dev/null | sed -n 's/^  Map State: //p')" \
            "$(xprop -id "$w" _NET_WM_PID WM_NAME _NET_WM_NAME 2>/dev/null | tr '\n' ' ')"
    done
}

# ---- Proofs ------------------------------------------------------------------------

declare -A words=(
    [widescreen]="0011A40C=3C013F4D 0011A410=3421B6E0 0011940C=3C013F4D 00119410=3421B6E0"
    [fps60]="00268658=00000001 001637AC=3C013F30"
    [progressive]="001BEED4=24110000 001BEED8=24120050 001BEEE4=24130001"
)
declare -A group_name=(
    [widescreen]="Native 16:9 Widescreen Ultra" [fps60]="Fluid 60 FPS Unlock" [progressive]="Progressive 480p Mode"
)

# expect_groups ON...: exactly these groups enabled; their words in EE memory
# hold the patch's values, the words of the others read 0.
expect_groups() {
    local group on address expected addresses=() values
    for group in widescreen fps60 progressive; do
        on=no
        for g in "$@"; do [ "$g" = "$group" ] && on=yes; done
        if [ $on = yes ]; then
            log_has "Enabled patch: ${group_name[$group]}" || fail "group ${group_name[$group]} not enabled"
        else
            log_has "Enabled patch: ${group_name[$group]}" && fail "group ${group_name[$group]} enabled"
        fi
        for pair in ${words[$group]}; do addresses+=("${pair%=*}"); done
    done
    values=$($python "$tools" pine "$work/run/pcsx2.sock" "${addresses[@]}") || fail "PINE: $values"
    for group in widescreen fps60 progressive; do
        on=no
        for g in "$@"; do [ "$g" = "$group" ] && on=yes; done
        for pair in ${words[$group]}; do
            address=${pair%=*}
            expected=${pair#*=}
            [ $on = yes ] || expected=00000000
            grep -qxF "$address=$expected" <<<"$values" ||
                fail "word $address: $(grep "^$address=" <<<"$values"), expected $expected"
        done
    done
    echo "groups enabled: ${*:-none}; words read over PINE as expected"
}

expect_game_file() {
    log_has "Loading game settings from '/home/player/.config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini'" ||
        fail "PCSX2 did not load our per-game file"
}
# With the entry BIOS: the ELF ran, with its CRC.
expect_loaded_game_file() {
    expect_game_file
    log_has "Game CRC = 5D0C3A7E" || fail "the ELF's CRC is not 5D0C3A7E"
}

expect_fullscreen() {
    local window
    window=$(game_window)
    wait_for 30 window_fills_screen "$window" ||
        fail "the game window is $(window_size "$window"), not the screen's $width $height"
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "not flagged full screen"
}

# The key of the per-game file PCSX2 loaded.
game_file_value() {
    $python "$tools" ini-dump "$data/gamesettings/SLES-80417_5D0C3A7E.ini" | sed -n "s|^$1=||p"
}

# ---- Rounds --------------------------------------------------------------------------

expect_profile_loaded() {
    log_has "Loading input profile from '/home/player/.config/PCSX2/inputprofiles/ZeltorVornhal.ini'" ||
        fail "PCSX2 did not load the ZeltorVornhal profile"
}
expect_controller_configured() {
    log_has "ControllerNotConfigured" && fail "PCSX2 says the controller is not configured"
    return 0
}

round_defaults() {
    new_session defaults entry
    grep -qx 'EnableCheats = false' "$ini" || fail "PCSX2's defaults should have EnableCheats = false"
    start_launcher
    wait_launcher
    play
    expect_loaded_game_file
    expect_profile_loaded
    expect_controller_configured
    # The default backend, Vulkan, is not written on a software device: PCSX2 chooses.
    log_has "Graphics API is not set to Automatic" && fail "a renderer was written for lavapipe"
    log_has "Not using Vulkan for software renderer." || fail "PCSX2 did not choose its renderer itself"
    expect_groups widescreen fps60 progressive
    log_has "cheat patches are active" || fail "cheats not active"
    grep -qx 'EnableCheats = false' "$ini" || fail "PCSX2.ini's EnableCheats changed"
    expect_fullscreen
    # PCSX2 names its window again as the game runs: two seconds on, the
    # title is still ours, or ours again within moments (the watch puts it back).
    sleep 2
    wait_for 5 has_window "$game_title_re" || fail "the title did not hold"
    leave_with_escape 1
    quit_launcher
}

# One Play with these settings; its proofs follow, then leave_and_quit.
play_with() {  # play_with NAME BIOS_FORM BOOTED_LINE [KEY VALUE]...
    new_session "$1" "$2"
    local booted=$3
    shift 3
    settings "$@"
    start_launcher
    wait_launcher
    play "$booted"
}
leave_and_quit() {
    leave_with_escape 1
    quit_launcher
}

# The preset cards' settings (the launcher's apply_preset; the first card's
# are the defaults), then both patch switches off.
round_presets() {
    local card aspect
    for card in 1 2 3 off; do
        case $card in
        1) play_with preset_1 entry "is executing." render_scale 2 aspect_ratio 0 fps_patch_60 1
           set -- widescreen fps60 progressive; aspect="16:9" ;;
        2) play_with preset_2 entry "is executing." render_scale 1 aspect_ratio 1 texture_filtering 0 fps_patch_60 0
           set -- progressive; aspect="4:3" ;;
        3) play_with preset_3 entry "is executing." aspect_ratio 2
           set -- widescreen fps60 progressive; aspect="16:9" ;;
        off) play_with no_60fps_no_widescreen entry "is executing." fps_patch_60 0 aspect_ratio 1
           set -- progressive; aspect="4:3" ;;
        esac
        expect_loaded_game_file
        expect_groups "$@"
        [ "$(game_file_value emucore/gs/aspectratio)" = "$aspect" ] ||
            fail "AspectRatio in the loaded file: $(game_file_value emucore/gs/aspectratio)"
        echo "AspectRatio = $aspect in the per-game file PCSX2 loaded"
        leave_and_quit
    done
}

# The renderer is read when the VM starts: the idle BIOS is enough.
round_backends() {
    # Direct3D 12 exists only on Windows: Automatic (-1) is written and PCSX2 chooses.
    play_with backend_direct3d12 idle "VM subsystems initialized" recomp_backend 1
    expect_game_file
    [ "$(game_file_value emucore/gs/renderer)" = -1 ] ||
        fail "Renderer in the loaded file: $(game_file_value emucore/gs/renderer), not Automatic (-1)"
    log_has "Graphics API is not set to Automatic" && fail "PCSX2 says a renderer was set"
    log_has "Not using Vulkan for software renderer." || fail "PCSX2 did not choose its renderer itself"
    grep -qF "[GAME_RUNNER] [!] Aviso: Direct3D 12 solo existe en Windows: PCSX2 usará OpenGL." \
        "$zlog" || fail "the launcher's log does not say why Direct3D 12 was not written"
    leave_and_quit

    play_with backend_opengl idle "VM subsystems initialized" recomp_backend 2
    expect_game_file
    log_has "Graphics API is not set to Automatic" || fail "no 'Graphics API is not set to Automatic'"
    log_has "OpenGL Graphics Driver Info:" || fail "PCSX2 did not start OpenGL"
    log_has "GL_RENDERER: llvmpipe" || fail "no GL_RENDERER line"
    leave_and_quit
}

# Mapped, and the same size a second later: the window manager has placed
# it. Prints "W H".
size_settled() {
    local size
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
    size=$(window_size "$1")
    sleep 1
    [ "$(window_size "$1")" = "$size" ] && echo "$size"
}

round_window() {
    play_with window idle "VM subsystems initialized" fullscreen 0
    local window size
    window=$(game_window)
    size=$(wait_for 30 size_settled "$window") || fail "the game window did not settle: $(window_size "$window")"
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && fail "a window was asked for, full screen given"
    [ "$size" != "$width $height" ] || fail "the window fills the screen"
    echo "game window: $size on a ${width}x${height} screen"
    leave_and_quit
}

# Whether the profile PCSX2 loaded holds this line. PCSX2 logs nothing of
# its bindings, so they are read from the file it names.
profile_has() { grep -qxF -- "$1" "$data/inputprofiles/ZeltorVornhal.ini"; }

# Each controls device the player can pick (automatic is the defaults' round),
# then a player whose PCSX2.ini maps a pad (automatic keeps that map).
round_controls() {
    local device name
    for device in 1 2 3; do
        case $device in 1) name=playstation ;; 2) name=xbox ;; 3) name=keyboard ;; esac
        play_with "controls_$name" entry "is executing." controller_type $device
        expect_loaded_game_file
        expect_profile_loaded
        expect_controller_configured
        profile_has "Cross = Keyboard/K" || fail "the loaded profile does not bind Cross to K"
        case $name in
        keyboard)
            grep -qF "SDL-0/" "$data/inputprofiles/ZeltorVornhal.ini" && fail "the keyboard's profile binds a pad"
            ;;
        *)
            profile_has "Cross = SDL-0/FaceSouth" || fail "the loaded profile does not bind Cross to the pad's south button"
            # DualShock 4 and DualSense rumble and lights need SDL's enhanced mode.
            if [ $name = playstation ]; then
                profile_has "SDLControllerEnhancedMode = true" || fail "no SDL enhanced mode for a PlayStation pad"
            else
                profile_has "SDLControllerEnhancedMode = true" && fail "SDL enhanced mode for an Xbox pad"
            fi
            ;;
        esac
        echo "profile loaded; its bindings for a $name device"
        leave_and_quit
    done

    new_session own_pad_map entry
    $python "$tools" ini-set "$ini" Pad1 Cross SDL-0/FaceSouth Pad1 Circle SDL-0/FaceEast Pad1 Start SDL-0/Start ||
        fail "pad map"
    start_launcher
    wait_launcher
    play
    expect_loaded_game_file
    log_has "Loading input profile" && fail "a profile was loaded over the player's own pad map"
    expect_controller_configured
    leave_and_quit
}

# Close Game is the pause menu's last entry (up from the first); it opens a
# list whose focused entry is Exit Without Saving. PCSX2 tells nothing of its
# menu until the game has closed: the keys are paced as a player's are.
close_game_from_menu() {  # close_game_from_menu UP SELECT: how to press them
    wait_for 20 log_has "(VMManager) Pausing..." || fail "the pause menu did not pause the game"
    sleep 1
    $1
    sleep 0.5
    $2
    sleep 1
    $2
    wait_for 60 sh -c "grep -qF '$back_line' '$zlog'" ||
        fail "Close Game did not return to the launcher"
    wait_launcher
}

round_pause_menu() {
    new_session pause_menu entry
    start_launcher
    wait_launcher
    play
    local window
    window=$(game_window)
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    wait_for 30 has_focus "$window" || fail "the game window does not have the keyboard"
    xdotool key F10
    close_game_from_menu "xdotool key Up" "xdotool key Return"
    quit_launcher
}

# Every command written so far has reached PCSX2's SDL: the test pad writes
# each to pad-seen once SDL's state of the pad shows it.
pad_caught_up() { [ "$(wc -l <"$work/pad-seen")" -eq "$(wc -l <"$work/pad-commands")" ]; }
pad_press() {  # pad_press BUTTON...: held together, then let go (SDL_GamepadButton numbers)
    local b
    for b in "$@"; do echo "down $b" >>"$work/pad-commands"; done
    wait_for 30 pad_caught_up || fail "PCSX2's SDL did not see the pad's buttons $* go down"
    for b in "$@"; do echo "up $b" >>"$work/pad-commands"; done
    wait_for 30 pad_caught_up || fail "PCSX2's SDL did not see the pad's buttons $* go up"
}
pad_up() { pad_press 11; }
pad_a() { pad_press 0; }

build_test_pad() {
    gcc -O1 -shared -fPIC -I"$root/opt/sdl3-dev/usr/include" -o "$work/pad.so" "$here/real_pcsx2_pad.c" ||
        fail "the test pad library did not build"
}
# The launcher started with the test pad preloaded (after new_session): the
# package's SDL is built in, so only PCSX2's SDL3 takes it.
start_launcher_with_pad() {
    : >"$work/pad-commands"
    : >"$work/pad-seen"
    chmod 0644 "$work/pad.so" "$work/pad-commands"
    chmod 0666 "$work/pad-seen"
    IN_ROOT_ENV="LD_PRELOAD=/tmp/pad.so ZELTOR_PAD_COMMANDS=/tmp/pad-commands ZELTOR_PAD_SEEN=/tmp/pad-seen" \
        start_launcher
}
# In the game: Back + Start on PCSX2's pad, then Close Game, back to the launcher.
close_game_with_pad() {
    wait_for 20 log_has "Controller SDL-0 connected." || fail "PCSX2 did not see the test pad as SDL-0"
    pad_press 4 6  # Back + Start
    close_game_from_menu pad_up pad_a
}

round_pad_chord() {
    build_test_pad
    new_session pad_chord entry
    start_launcher_with_pad
    wait_launcher
    play
    close_game_with_pad
    quit_launcher
}

search_ended() { grep -qE "\] Busqueda del disco (completa|detenida)" "$zlog" 2>/dev/null; }

# A player's first start: the disc image only in a folder of PCSX2's game list
# (RecursivePaths), two folders below it, nothing in the launcher's folder,
# the launcher started from the home folder. The launcher finds the image by
# itself and one press plays it; the pad, the pause menu and Close Game bring
# the player back, and the settings keep the image played.
# The Play press is a key: a uinput pad would be PCSX2's SDL-0 too, in place
# of the preloaded pad its chord is bound to.
round_pad_journey() {
    build_test_pad
    new_session pad_journey entry
    # The same folders as the root sees them (/home/player) and here.
    local folder=/home/player/Games/PS2 below="Zeltor/Europe" name="Zeltor - Vornhal (Europe).iso" image left
    image="$folder/$below/$name"
    mkdir -p "$work/home/Games/PS2/$below" && mv "$work/zeltor/Zeltor.iso" "$work/home/Games/PS2/$below/$name" ||
        fail "the image into $folder"
    chown -R 1000:1000 "$work/home/Games"
    $python "$tools" ini-set "$ini" GameList RecursivePaths "$folder" || fail "RecursivePaths"
    left=$(cd "$work/zeltor" && ls -d settings.toml disc.cfg zeltor_debug.log ./*.iso ./*.chd ./*.cso ./*.bin 2>/dev/null)
    [ -z "$left" ] || fail "the launcher's folder is not a fresh one: $left"
    left=$(cd "$work/home" && ls -d settings.toml disc.cfg zeltor_debug.log 2>/dev/null)
    [ -z "$left" ] || fail "the home folder is not a fresh one: $left"
    launcher_cwd=/home/player launcher_program=/tmp/zeltor/zeltor zlog=$work/home/zeltor_debug.log
    start_launcher_with_pad
    wait_launcher
    # No key yet: the search ends by itself. Its lines: the game list's
    # folder among those looked in, this image found, and it alone.
    wait_for 60 search_ended || fail "the launcher's disc search did not end"
    local roots
    roots=$(grep -F "] Busqueda del disco en " "$zlog" | tail -n 1)
    [[ $roots == *" $folder,"* || $roots == *" $folder."* ]] || fail "the search did not look in $folder: $roots"
    zeltor_log_has "] Imagen de SLES-80417 encontrada: $image (" || fail "the launcher did not find '$image' by itself"
    grep -E "\] Busqueda del disco (completa|detenida)" "$zlog" | tail -n 1 | grep -qF ": 1 imagen de SLES-80417;" ||
        fail "not one image found: $(grep -E "\] Busqueda del disco (completa|detenida)" "$zlog" | tail -n 1)"
    grep -E "\] (Busqueda del disco|Imagen de SLES-80417)" "$zlog" | sed 's/^\[[0-9:]*\] /launcher: /'
    # Return on Play, the first key of the session: with no usable image it
    # would have given the box asking for the disc, not the game.
    play
    log_has "isoFile open ok: $image" || fail "PCSX2 did not open '$image'"
    expect_loaded_game_file
    close_game_with_pad
    quit_launcher
    grep -qxF "iso_path = \"$image\"" "$work/home/settings.toml" ||
        fail "settings.toml does not name the image played: $(grep iso_path "$work/home/settings.toml")"
    [ "$(head -n 1 "$work/home/disc.cfg")" = "$image" ] || fail "disc.cfg: $(head -n 1 "$work/home/disc.cfg")"
    echo "settings.toml and disc.cfg name the image played"
}

round_fullscreen_load() {
    sh -c 'while :; do :; done' &
    busy="$!"
    sh -c 'while :; do :; done' &
    busy="$busy $!"
    new_session fullscreen_load idle
    # Ten Plays, each slowed by the busy loops, in one launcher session.
    session_limit=${ZELTOR_REAL_PCSX2_LIMIT:-540}
    start_launcher
    wait_launcher
    local i started
    for i in $(seq 10); do
        started=$SECONDS
        play "VM subsystems initialized"
        [ "$(game_file_value ui/disablewindowresize)" = false ] || fail "DisableWindowResize is not false"
        expect_fullscreen
        echo "Play $i: $(window_size "$(game_window)") after $((SECONDS - started)) s"
        leave_with_escape "$i"
    done
    quit_launcher
}

round_pcsx2_ini() {
    new_session pcsx2_ini idle
    $python "$tools" ini-dump "$ini" >"$work/before.txt"
    start_launcher
    wait_launcher
    play "VM subsystems initialized"
    leave_with_escape 1
    play "VM subsystems initialized"
    leave_with_escape 2
    quit_launcher
    $python "$tools" ini-dump "$ini" >"$work/after.txt"
    local changed
    changed=$(comm -23 <(sort "$work/before.txt") <(sort "$work/after.txt"))
    [ -z "$changed" ] || fail "PCSX2.ini keys changed or gone: $(tr '\n' ' ' <<<"$changed")"
    echo "$(wc -l <"$work/before.txt") keys held; added by PCSX2 itself: $(comm -13 <(sort "$work/before.txt") \
        <(sort "$work/after.txt") | cut -d= -f1 | tr '\n' ' ')"
}

# The first window whose name matches, into $work/box.
box_window() {
    find_window "$1" >"$work/box"
    [ -s "$work/box" ]
}

round_not_found() {
    new_session not_found entry
    ZELTOR_HIDE=/usr/games
    start_launcher
    wait_launcher
    press_play
    local title window size attempt
    # Matched by their ASCII letters, whatever encoding SDL gives the name. The first two boxes
    # share a title.
    for title in '^Zeltor: Localizar Motor Gr.*fico$' '^Zeltor: Localizar Motor Gr.*fico$' \
        '^Zeltor: Vornhal .* Error$'; do
        wait_for 30 box_window "$title" || fail "no box $title"
        window=$(cat "$work/box")
        size=$(window_size "$window")
        [ "${size% *}" -le $width ] && [ "${size#* }" -le $height ] || fail "box '$title' is $size"
        echo "box '$title': $size"
        # Each box is an X client of its own, and the server gives the next
        # box the id the last one freed: only its destruction, followed from
        # before the key, says this box closed.
        $python "$tools" watch-gone "$window" 60 >"$work/watch" 2>&1 &
        wait_for 30 grep -qx watching "$work/watch" || fail "box $title cannot be followed: $(cat "$work/watch")"
        # A box that is not yet taking keys misses the first Return; pressed
        # again only while this box is still there, never into the next one.
        for attempt in 1 2 3; do
            grep -qx gone "$work/watch" && break
            xdotool windowactivate --sync "$window" >/dev/null 2>&1 && xdotool key Return
            wait_for 15 grep -qx gone "$work/watch" && break
        done
        grep -qx gone "$work/watch" || fail "box $title did not close"
    done
    wait_launcher
    [ "$(zeltor_log_count "No se pudo iniciar el juego")" = 1 ] || fail "no log line of the failed start"
    [ "$(zeltor_log_count "Sesion de juego finalizada correctamente.")" = 0 ] || fail "a failed start logged as success"
    quit_launcher
}

# Not a test (scripts/bench): Play to "VM subsystems initialized" against
# PCSX2 started directly on the same image with the same files, from the
# Return key and from the exec; two unmeasured runs first, then three runs of
# five alternated pairs, each run's ratio of medians and the pooled one. The
# launcher's own time stamps (ZELTOR_TIMING_FILE) go into a table of where
# the time between the key and the exec goes, medians over the 15 Plays.
bench_launcher_run() {
    local runs=$1 t0 t1
    rm -f "$log"
    sleep 1  # the launcher just shown takes keys: the measure starts at the one press
    t0=$(date +%s%N)
    echo "key_sent $((t0 / 1000))" >>"$work/timing"
    xdotool key Return
    t1=$($python "$tools" wait-line "$log" "VM subsystems initialized" 120) || fail "PCSX2 did not boot"
    echo "vm_initialized $((t1 / 1000))" >>"$work/timing"
    wait_for 30 has_window "$game_title_re" || fail "no game window"
    leave_with_escape "$runs"
    echo $(((t1 - t0) / 1000000))
}
bench_direct_run() {
    local t0 t1 pid
    rm -f "$log" "$work/t0"
    IN_ROOT_LIMIT=120 in_root sh -c 'date +%s%N >/tmp/t0; exec pcsx2-qt -nogui -batch -fullscreen -- /tmp/zeltor/Zeltor.iso' \
        >/dev/null 2>&1 &
    pid=$!
    t1=$($python "$tools" wait-line "$log" "VM subsystems initialized" 120) || fail "PCSX2 did not boot"
    t0=$(cat "$work/t0")
    wait_for 30 has_window 'SLES-80417' || fail "no game window"
    xdotool windowactivate --sync "$(find_window 'SLES-80417')" >/dev/null 2>&1
    xdotool key Escape
    wait "$pid"
    sleep 1
    echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Each step's time (from the mark before it), medians over the Plays; the
# marks are in the order the file has them, one Play's from its key_sent on.
timing_table() {
    awk '
        $1 == "key_sent" { play++; last = $2; next }
        play > 0 {
            if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
            step[$1, play] = ($2 - last) / 1000; last = $2
        }
        END {
            for (i = 1; i <= n; i++) {
                m = 0
                for (p = 1; p <= play; p++) if ((order[i], p) in step) v[++m] = step[order[i], p]
                for (a = 1; a <= m; a++) for (b = a + 1; b <= m; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
                med = (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
                total += med
                printf "  %-22s %8.1f ms  (to here %7.1f ms, %d Plays)\n", order[i], med, total, m
            }
        }' "$1"
}
run_bench() {
    new_session bench idle
    # The player's to write; this script only appends its own marks.
    : >"$work/timing" && chown 1000:1000 "$work/timing"
    IN_ROOT_ENV="ZELTOR_TIMING_FILE=/tmp/timing" start_launcher
    wait_launcher
    local runs=0 run i launcher=() direct=() all_l=() all_d=() l d
    runs=$((runs + 1)); bench_launcher_run $runs >/dev/null
    bench_direct_run >/dev/null
    # The launcher keeps the file open for appending: emptied, not replaced.
    : >"$work/timing"
    for run in 1 2 3; do
        launcher=() direct=()
        for i in 1 2 3 4 5; do
            runs=$((runs + 1))
            launcher+=("$(bench_launcher_run $runs)")
            direct+=("$(bench_direct_run)")
        done
        l=$(printf '%s\n' "${launcher[@]}" | median)
        d=$(printf '%s\n' "${direct[@]}" | median)
        echo "run $run: Play (Return) to 'VM subsystems initialized' ${launcher[*]} ms, median $l;" \
            "PCSX2 started directly ${direct[*]} ms, median $d; ratio $(awk "BEGIN {printf \"%.3f\", $l / $d}")" \
            "(goal: at most 1.10)"
        all_l+=("${launcher[@]}") all_d+=("${direct[@]}")
    done
    quit_launcher
    l=$(printf '%s\n' "${all_l[@]}" | median)
    d=$(printf '%s\n' "${all_d[@]}" | median)
    echo "Play (Return) to 'VM subsystems initialized', 15 Plays: median $l ms"
    echo "PCSX2 started directly (exec) to the same line, 15 starts: median $d ms"
    echo "ratio, pooled: $(awk "BEGIN {printf \"%.3f\", $l / $d}") (goal: at most 1.05)"
    echo "Where the time goes, from the key sent (xdotool) to PCSX2's line, each step from the one before:"
    timing_table "$work/timing"
}

# The Game Mode rounds (gamescope_test.sh) take the set-up and helpers above
# and run rounds of their own.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
start_x
make_seed
case $round in
defaults) round_defaults ;;
presets) round_presets ;;
backends) round_backends ;;
window) round_window ;;
controls) round_controls ;;
pause_menu) round_pause_menu ;;
pad_chord) round_pad_chord ;;
pad_journey) round_pad_journey ;;
fullscreen_load) round_fullscreen_load ;;
pcsx2_ini) round_pcsx2_ini ;;
not_found) round_not_found ;;
bench) run_bench ;;
*) fail "unknown round $round" ;;
esac
echo "PASS"
