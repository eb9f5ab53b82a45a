#!/usr/bin/env bash
# Runs a Windows program in a Wine prefix of its own, made inside a fresh
# folder tree, so that what the program finds on "the machine" is only what
# the tree holds:
#   - the prefix is a copy of the run's shared one ($WINEPREFIX, already booted
#     by zeltor_start_wine): a copy takes a fraction of a second where
#     wineboot --init on an empty prefix takes tens of seconds;
#   - no Z: drive (the Unix root), so nothing outside the tree can be reached
#     by a drive letter;
#   - D: a fixed drive on TREE/d;
#   - E: an optical drive with an empty disc (an empty folder), F: one with no
#     disc in it (a mount point that is not there);
#   - the user's Documents and Downloads moved, as a player may move them, to
#     D:\Perfil\Documentos and D:\Perfil\Descargas (both the shell's
#     "User Shell Folders" and its "Shell Folders").
# The program and the DLLs beside it are copied to C:\zeltor-test, the working
# folder is D:\, and ZELTOR_TREE_PREFIX=1 tells the program where it runs.
# Its exit code is passed through; the prefix's own server is ended and the
# tree removed afterwards (KEEP_TREE=1 keeps it and prints where).
# Needs DISPLAY and WINEPREFIX set, as scripts/test does for the Windows suites.
# Usage: wine_tree_prefix.sh PROGRAM.exe [ARGUMENT...]
set -u
program=$(realpath "$1")
shift
shared=${WINEPREFIX:?WINEPREFIX names the run\'s booted prefix}
[ -f "$shared/system.reg" ] || { echo "wine_tree_prefix.sh: $shared is not a booted prefix" >&2; exit 125; }

tree=$(mktemp -d "${TMPDIR:-/tmp}/zeltor-tree.XXXXXX") || exit 125
prefix=$tree/prefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1
    if [ -n "${KEEP_TREE:-}" ]; then
        echo "wine_tree_prefix.sh: kept $tree" >&2
    else
        rm -rf "$tree"
    fi
}
trap cleanup EXIT

started=$SECONDS
# What the shared server has not written out yet (it saves the registry
# now and then) is not needed here: the keys this test sets come below.
cp -a "$shared" "$prefix" || exit 125
# The copied name of the shared server's folder would point this prefix's
# server at the other's; each server makes its own.
rm -f "$prefix/wineserver"
rm -f "$prefix/dosdevices/z:" "$prefix/dosdevices/"[d-y]: "$prefix/dosdevices/"[d-y]::
mkdir -p "$tree/d/Perfil/Documentos" "$tree/d/Perfil/Descargas"
ln -s "$tree/d" "$prefix/dosdevices/d:"
mkdir -p "$tree/empty-disc"
ln -s "$tree/empty-disc" "$prefix/dosdevices/e:"
ln -s "$tree/no-disc" "$prefix/dosdevices/f:"
mkdir -p "$prefix/drive_c/zeltor-test"
cp "$program" "$(dirname "$program")"/*.dll "$prefix/drive_c/zeltor-test/" 2>/dev/null ||
    cp "$program" "$prefix/drive_c/zeltor-test/" || exit 125

# The drives' kinds, read by Wine's mount manager when it starts (with the
# first program), so written into the registry file before anything runs.
printf '\n[Software\\\\Wine\\\\Drives] 1700000000\n"d:"="hd"\n"e:"="cdrom"\n"f:"="cdrom"\n' >>"$prefix/system.reg"

export WINEPREFIX=$prefix
# Our own server for the prefix, persistent until the cleanup ends it, so
# that the reg calls and the program share one.
wineserver -p </dev/null >/dev/null 2>&1
shell='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
downloads='{374DE290-123F-4565-9164-39C4925E467B}'
reg() { wine reg "$@" /f </dev/null >/dev/null 2>&1 || { echo "wine_tree_prefix.sh: reg $* failed" >&2; exit 125; }; }
reg add "$shell\\User Shell Folders" /v Personal /t REG_EXPAND_SZ /d 'D:\Perfil\Documentos'
reg add "$shell\\User Shell Folders" /v "$downloads" /t REG_EXPAND_SZ /d 'D:\Perfil\Descargas'
reg add "$shell\\Shell Folders" /v Personal /d 'D:\Perfil\Documentos'
reg add "$shell\\Shell Folders" /v "$downloads" /d 'D:\Perfil\Descargas'
echo "wine_tree_prefix.sh: prefix ready in $((SECONDS - started)) s" >&2

cd "$tree/d" || exit 125
ZELTOR_TREE_PREFIX=1 wine "C:\\zeltor-test\\$(basename "$program")" "$@"
