#!/usr/bin/env bash
# Runs a test program under the dynamic loader's trace (LD_DEBUG=files, one
# file per process) and fails when the program's own process loaded the
# Vulkan loader or a Vulkan driver, or when no child of it loaded the loader:
# the look at the graphics runs in a child alone.
# Usage: no_driver_in_process.sh PROGRAM [ARGUMENT...]
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/ld" "$@" &
pid=$!
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "the program failed ($status)"; exit 1; }
own="$dir/ld.$pid"
[ -s "$own" ] || { echo "no trace of the program's own process"; exit 1; }
if grep -E 'file=[^ ]*(libvulkan|vulkan_|_icd|lvp)' "$own"; then
    echo "the program's own process loaded the Vulkan loader or a driver (above)"
    exit 1
fi
children=$(ls "$dir" | grep -v "^ld\.$pid\$" | wc -l)
if ! cat $(ls -d "$dir"/* | grep -v "/ld\.$pid\$") /dev/null | grep -q 'file=libvulkan.so.1'; then
    echo "none of the $children child processes loaded the Vulkan loader"
    exit 1
fi
echo "own process: no Vulkan loader or driver; $children child processes, the look's among them"
