#!/usr/bin/env bash
# Runs a Windows test program under Wine with its DLL-load trace
# (WINEDEBUG=+pid,+loaddll) and fails when the program's own process loaded
# vulkan-1.dll, winevulkan or d3d12.dll, or when no child of it loaded
# d3d12.dll: the look at the graphics runs in a child alone.
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# Usage: wine_no_driver_in_process.sh PROGRAM.exe [ARGUMENT...]
set -u
trace=$(mktemp)
out=$(mktemp)
trap 'rm -f "$trace" "$out"' EXIT
WINEDEBUG=+pid,+loaddll wine "$@" </dev/null >"$out" 2>"$trace"
status=$?
[ "$status" -eq 0 ] || { cat "$out"; echo "the program failed ($status)"; exit 1; }
lines=$(grep 'trace:loaddll' "$trace")
[ -n "$lines" ] || { echo "no DLL-load trace"; exit 1; }
# The program's process is the first to load anything.
own=$(head -n 1 <<<"$lines" | cut -d: -f1)
mine=$(grep "^$own:" <<<"$lines")
if grep -iE 'vulkan-1|winevulkan|d3d12' <<<"$mine"; then
    echo "the program's own process (pid 0x$own) loaded a graphics driver's DLL (above)"
    exit 1
fi
others=$(grep -v "^$own:" <<<"$lines")
grep -qi 'd3d12' <<<"$others" || { echo "no child process loaded d3d12.dll"; exit 1; }
echo "own process 0x$own: no vulkan-1.dll, winevulkan or d3d12.dll; the child: $(grep -ioE '[a-z0-9_]*(vulkan-1|d3d12)[a-z0-9_]*\.dll' <<<"$others" | sort -u | tr '\n' ' ')"
