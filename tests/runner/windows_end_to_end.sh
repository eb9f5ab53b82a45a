#!/usr/bin/env bash
# zeltor.exe under Wine, end to end: --no-launcher plays a mastered image with
# the stand-in emulator, whose window must be renamed as the X server sees it;
# the launcher then comes back and Escape quits with exit code 0.
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# Usage: windows_end_to_end.sh ZELTOR_EXE FAKE_EMULATOR_EXE
set -u
source "$(cd "$(dirname "$0")" && pwd)/../support/wine_window.sh"
zeltor_exe=$(realpath "$1")
fake_exe=$(realpath "$2")
new_title="Zeltor: Vornhal (PC Standalone Edition)"
launcher_title="Zeltor: Vornhal - PS2 Native PC Recomp Launcher"

fail() {
    echo "FAIL: $*"
    [ -f "$work/zeltor_debug.log" ] && { echo "-- log"; cat "$work/zeltor_debug.log"; }
    [ -f "$work/record.txt" ] && { echo "-- record"; cat "$work/record.txt"; }
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}
winpath() { echo "Z:$1" | tr '/' '\\'; }

work=$(mktemp -d)
trap '[ -z "${KEEP_WORK:-}" ] && rm -rf "$work"' EXIT
cd "$work" || exit 1

mkdir disc
printf 'BOOT2 = cdrom0:\\SLES_804.17;1\r\nVER = 1.00\r\nVMODE = PAL\r\n' >disc/SYSTEM.CNF
printf '\177ELF' >disc/SLES_804.17
# A blank and an accent in the name: the command line reaches main as UTF-8
# and the emulator's command line keeps the path as one argument.
image="juego Región.iso"
genisoimage -quiet -o "$image" -V ZELTOR -iso-level 2 disc || fail "genisoimage"

printf 'engine_path = "%s"\r\n' "$(winpath "$fake_exe")" >settings.toml
export FAKE_EMULATOR_RECORD="$(winpath "$work/record.txt")"
# Once renamed it stays 5 s, for the look from outside on a loaded machine;
# never renamed, it ends after a minute.
export FAKE_EMULATOR_WINDOW_MS=300 FAKE_EMULATOR_LINGER_MS=5000 FAKE_EMULATOR_LIFETIME_MS=60000
export FAKE_EMULATOR_EXIT_CODE=3

# Its DLL loads traced: the look at the graphics runs in its child alone.
WINEDEBUG=+pid,+loaddll wine "$zeltor_exe" --no-launcher --iso "$image" </dev/null >/dev/null 2>"$work/trace" &
pid=$!

# The emulator's window, renamed, seen from outside: its _NET_WM_NAME as
# the X server holds it.
seen=""
renamed_seen() {
    local id
    id=$(window_named "PC Standalone Edition") && seen=$(xprop -id "$id" _NET_WM_NAME 2>/dev/null) &&
        [ "$seen" = "_NET_WM_NAME(UTF8_STRING) = \"$new_title\"" ]
}
wait_for 60 renamed_seen || fail "renamed window not seen from outside: '$seen'"

# Back in the launcher after the game, mapped full screen (a window Wine has
# not mapped yet cannot take the keyboard), its first frames shown: then it
# has looked at PCSX2's set-up and logged what it lacks. Escape quits.
launcher=$(wait_window "$launcher_title") || fail "the launcher did not come back"
wait_for 30 window_fills_screen "$launcher" ||
    fail "the launcher came back at $(window_size "$launcher"), not on the whole screen ($(screen_size))"
set_up_looked_at() { grep -q '\[!\] Aviso: PCSX2 aún no está configurado' zeltor_debug.log; }
wait_for 30 set_up_looked_at || fail "the launcher did not look at PCSX2's set-up"
quit_with_escape "$launcher" "$pid"
code=$?
[ "$code" -ne 124 ] || fail "zeltor.exe did not end after Escape"
[ "$code" -eq 0 ] || fail "exit code $code"

log=$(sed 's/^\[[0-9:]*\] //' zeltor_debug.log | tr -d '\r')
expected="Iniciando Zeltor: Vornhal (Quillox Native Port)...
Lanzando ejecucion de juego: Zeltor: Vornhal [SLES-80417] | Escala GS: 0x | 60FPS: 0 | Widescreen: 1
[GAME_RUNNER] Preparando ejecucion transparente de Zeltor...
[GAME_RUNNER] Motor grafico localizado: $(winpath "$fake_exe")"
[ "${log:0:${#expected}}" = "$expected" ] || fail "log does not start as expected"
grep -q "Sesion de Zeltor finalizada. Exit code: 3" <<<"$log" || fail "exit code not logged"
# The launcher warns of what this PCSX2 still lacks (it has no PCSX2.ini): those lines aside.
grep -v '^\[!\] Aviso: ' <<<"$log" | tail -n 3 | grep -q "Regresando a la pantalla principal desde el juego..." ||
    fail "no return line"
grep -q '^\[!\] Aviso: PCSX2 aún no está configurado' <<<"$log" || fail "no set-up warning in the log"
[ "$(tail -n 1 <<<"$log")" = "Lanzador cerrado por el usuario (Salir)." ] || fail "last line"
grep -q "^Comprobacion grafica: primer dispositivo Vulkan: " <<<"$log" || fail "the look's answer not logged"
own=$(grep -m 1 'trace:loaddll' "$work/trace" | cut -d: -f1)
[ -n "$own" ] || fail "no DLL-load trace"
grep "^$own:.*trace:loaddll" "$work/trace" | grep -iE 'vulkan-1|winevulkan|d3d12' &&
    fail "zeltor.exe's own process loaded a graphics driver's DLL (above)"
grep 'trace:loaddll' "$work/trace" | grep -v "^$own:" | grep -qi 'd3d12' || fail "no child loaded d3d12.dll"
grep -q "^renamed_to=$new_title" record.txt || fail "the emulator did not see the rename"
grep -qxF "arg=$(winpath "$work/$image")" record.txt || fail "the image path did not arrive whole"
grep -qF " -nogui -batch -nofullscreen -- \"$(winpath "$work/$image")\"" <<<"$log" || fail "command line not logged with the image path"
echo "PASS"
