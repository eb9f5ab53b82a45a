#!/usr/bin/env bash
# The player's package: unpacked into a fresh folder, zeltor.exe starts under
# Wine with nothing else beside it, shows the launcher full screen with its
# fonts, and Escape quits with exit code 0. The third-party notices name every
# component linked in.
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# A screenshot of the launcher under Wine is kept as SHOT (PNG) and checked
# for colours the theme fixes.
# Usage: windows_package_test.sh ZIP SHOT
set -u
zip=$1
shot=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine_window.sh"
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
for f in zeltor.exe zeltor-graphics-check.exe README.txt assets/fonts/LatoLatin-Bold.ttf assets/fonts/LatoLatin-Regular.ttf \
    assets/fonts/OFL.txt THIRD-PARTY-NOTICES.txt; do
    [ -s "$f" ] || fail "missing $f"
done
# One notice per component linked into the .exe.
for component in "SDL2" "Dear ImGui" "stb (in Dear ImGui)" "SimpleIni" "zlib" "LZ4" "xz (liblzma)" "Zstandard" "FLAC" \
    "Lato fonts" "GCC runtime (libstdc++, libgcc)" "MinGW-w64 runtime" "winpthreads"; do
    grep -qF -- "$component (Debian " THIRD-PARTY-NOTICES.txt || fail "no notice for $component"
done
grep -qF "Dear ImGui (Debian source package imgui 1.92.2b" THIRD-PARTY-NOTICES.txt || fail "no notice for Dear ImGui 1.92.2b"
grep -qF "This is a slightly modified version of stb_truetype.h" THIRD-PARTY-NOTICES.txt || fail "no notice for stb's headers"
# Statically linked: no DLL of the compiler's runtime may be needed. The
# graphics drivers' DLLs are loaded at run time, by the child alone.
for exe in zeltor.exe zeltor-graphics-check.exe; do
    deps=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
    [ -n "$deps" ] || fail "no import table read from $exe"
    grep -qE 'libstdc|libgcc|libwinpthread|sdl2|vulkan|d3d12' <<<"$deps" && fail "$exe needs DLLs: $deps"
done

wine zeltor.exe </dev/null >/dev/null 2>&1 &
pid=$!
window=$(wait_window "$title") || fail "no launcher window"
# Full screen once Wine has mapped and sized it, then drawn.
wait_for 30 window_fills_screen "$window" || fail "window $(window_size "$window"), screen $(screen_size)"
wait_for 60 launcher_drawn "$work/shot.xwd" "$shot" ||
    fail "screenshot colours (see $shot): $(python3 "$here/screenshot_check.py" "$work/shot.xwd" "$shot" | tr '\n' ' ')"
# The look at the graphics, by the child beside zeltor.exe, answers.
looked() { grep -q 'Comprobacion grafica' zeltor_debug.log 2>/dev/null; }
wait_for 30 looked
grep -q 'Comprobacion grafica: primer dispositivo Vulkan: ' zeltor_debug.log || fail "the look did not answer: $(cat zeltor_debug.log)"
quit_with_escape "$window" "$pid"
code=$?
[ "$code" -ne 124 ] || fail "zeltor.exe did not end after Escape"
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(tail -n 1 zeltor_debug.log | tr -d '\r' | sed 's/^\[[0-9:]*\] //')" = "Lanzador cerrado por el usuario (Salir)." ] ||
    fail "last log line"
grep -q "^fullscreen = 1" settings.toml || fail "settings.toml not written"
echo "PASS"
