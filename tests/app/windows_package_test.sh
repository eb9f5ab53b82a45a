#!/usr/bin/env bash
# The player's package: unpacked into a fresh folder, zeltor.exe starts under
# Wine with nothing else beside it, shows the launcher full screen with its
# fonts, and Escape quits with exit code 0.
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# A screenshot of the launcher under Wine is kept as SHOT (PNG) and checked
# for colours the theme fixes.
# Usage: windows_package_test.sh ZIP SHOT
set -u
zip=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)
title="Zeltor: Vornhal - PS2 Native PC Recomp Launcher"
fail() {
    echo "FAIL: $*"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work" || fail "unzip"
cd "$work/zeltor" || fail "no zeltor folder in the package"
for f in zeltor.exe README.txt assets/fonts/LatoLatin-Bold.ttf assets/fonts/LatoLatin-Regular.ttf \
    assets/fonts/OFL.txt; do
    [ -s "$f" ] || fail "missing $f"
done
# Statically linked: no DLL of the compiler's runtime may be needed.
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    deps=$(x86_64-w64-mingw32-objdump -p zeltor.exe | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
    grep -qE 'libstdc|libgcc|libwinpthread|sdl2' <<<"$deps" && fail "needs DLLs: $deps"
fi

wine zeltor.exe </dev/null >/dev/null 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no launcher window"
sleep 2
read -r sw sh <<<"$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')"
geometry=$(xwininfo -id "$window")
width=$(sed -n 's/.*Width: *//p' <<<"$geometry")
height=$(sed -n 's/.*Height: *//p' <<<"$geometry")
[ "$width" = "$sw" ] && [ "$height" = "$sh" ] || fail "window ${width}x${height}, screen ${sw}x${sh}"
xwd -root -silent >"$work/shot.xwd" || fail "xwd"
python3 "$here/screenshot_check.py" "$work/shot.xwd" "$shot" || fail "screenshot colours (see $shot)"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" Escape
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "zeltor.exe did not end after Escape"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(tail -n 1 zeltor_debug.log | tr -d '\r' | sed 's/^\[[0-9:]*\] //')" = "Lanzador cerrado por el usuario (Salir)." ] ||
    fail "last log line"
grep -q "^fullscreen = 1" settings.toml || fail "settings.toml not written"
echo "PASS"
