#!/bin/sh
# Adds Zeltor to the desktop's application menu for this user: writes
# zeltor.desktop with the program, its working folder and its icon given as
# absolute paths into this folder, so that started from the menu it keeps its
# settings and log here. Run it again after moving the folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd -P)
case $here in
*'
'*)
    echo "La carpeta no puede contener saltos de línea: $here" >&2
    exit 1
    ;;
esac
[ -x "$here/zeltor" ] || {
    echo "No se encuentra el programa: $here/zeltor" >&2
    exit 1
}

case ${XDG_DATA_HOME:-} in
/*) apps=$XDG_DATA_HOME/applications ;;
*) apps=$HOME/.local/share/applications ;;
esac
mkdir -p "$apps"

# A desktop entry's strings escape the backslash; Exec quotes its argument and
# escapes the characters that are special inside quotes, and doubles '%'.
value=$(printf '%s' "$here" | sed 's/\\/\\\\/g')
exec_arg=$(printf '%s' "$here/zeltor" | sed -e 's/\\/\\\\/g' -e 's/["`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')

entry=$apps/zeltor.desktop
cat >"$entry.tmp" <<EOF
[Desktop Entry]
Type=Application
Version=1.0
Name=Zeltor: Vornhal
Comment=Lanzador de Zeltor: Vornhal para PCSX2
Exec="$exec_arg"
Path=$value
Icon=$value/zeltor.png
Terminal=false
Categories=Game;
EOF
mv "$entry.tmp" "$entry"

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || {
        echo "desktop-file-validate rechaza $entry" >&2
        exit 1
    }
fi
echo "Acceso directo instalado: $entry"
