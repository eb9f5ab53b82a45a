#!/usr/bin/env bash
# Runs a Windows test program under Wine: the Windows build's CTest emulator,
# for the tests and their discovery. Wine that could not start the program
# ends without output, much as a test that failed; here the program's main
# (tests/support/test_main.cpp) first makes the file ZELTOR_TEST_STARTED
# names, so a start that never reached main is told apart, said so with
# Wine's exit status, and tried once more. A program that reached main is
# never run again, and its exit code is passed through; one that never
# reached main twice ends with 125.
# ZELTOR_WINE_RUN_WINE names another wine command (the tests of this script).
# Usage: wine_run.sh PROGRAM.exe [ARGUMENT...]
set -u
wine=${ZELTOR_WINE_RUN_WINE:-/usr/bin/wine}
program=${1:-}

# Wine's exit status in words: the low byte of the NTSTATUS its loader ends
# with, or 128 + a signal's number.
describe() {
    local status=$1 words=""
    case $status in
    53) words=", the low byte of STATUS_DLL_NOT_FOUND: the program or a DLL it needs was not found" ;;
    esac
    if [ "$status" -gt 128 ] && [ "$status" -le 192 ]; then
        words=", which is 128 + SIG$(kill -l $((status - 128)) 2>/dev/null) if Wine was killed by it"
    fi
    echo "Wine's exit status $status$words"
}

# Where Debian's Wine keeps the prefix's server: /run/user/UID/wine, or else
# the folder under TMPDIR that the prefix's file wineserver names (upstream's
# /tmp/.wine-UID without it); whether its socket is there and which process
# holds its lock (the server).
server_state() {
    local prefix=${WINEPREFIX:-$HOME/.wine} ids root dir holder=""
    ids=$(stat -L -c '%d %i' "$prefix" 2>/dev/null) || { echo "no prefix $prefix"; return; }
    if [ -d "/run/user/$EUID" ]; then
        root=/run/user/$EUID/wine
    elif [ -r "$prefix/wineserver" ]; then
        root=${TMPDIR:-/tmp}/$(<"$prefix/wineserver")
    else
        root=/tmp/.wine-$EUID
    fi
    set -- $ids
    dir=$(printf '%s/server-%x-%x' "$root" "$1" "$2")
    if [ -S "$dir/socket" ]; then
        echo -n "the socket $dir/socket is there"
    else
        echo -n "no socket $dir/socket"
    fi
    ids=$(stat -c %i "$dir/lock" 2>/dev/null) &&
        holder=$(awk -v ino=":$ids" '$2 == "POSIX" && substr($6, length($6) - length(ino) + 1) == ino { print $5 }' /proc/locks)
    if [ -n "$holder" ]; then
        echo ", wineserver $holder holds the lock"
    else
        echo ", no wineserver holds the lock"
    fi
}

# The program makes the file; the folder is ours alone.
started=$(mktemp -d "${TMPDIR:-/tmp}/zeltor-wine-run.XXXXXX") || exit 125
trap 'rm -rf "$started"' EXIT
# Wine's drive Z: is the Unix root in every prefix.
export ZELTOR_TEST_STARTED="Z:$started/main"

"$wine" "$@"
status=$?
[ -e "$started/main" ] && exit "$status"
echo "wine_run.sh: $program did not reach main ($(describe "$status"); $(server_state)); starting it once more" >&2

"$wine" "$@"
status=$?
[ -e "$started/main" ] && exit "$status"
echo "wine_run.sh: $program did not reach main again ($(describe "$status"); $(server_state)): Wine could not start it" >&2
exit 125
