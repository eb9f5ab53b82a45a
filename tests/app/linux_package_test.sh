#!/usr/bin/env bash
# The players' Linux package, one check per run:
#   contents        what the tarball holds: one folder zeltor/ with the program,
#                   fonts and their licence, icon, desktop entry installer,
#                   read-me and third-party notices; the installer's entry
#                   passes desktop-file-validate
#   linking         the program needs only glibc, OpenGL, libX11 and libxcb,
#                   the graphics look's child only the C library
#                   (readelf NEEDED) and no glibc newer than 2.35; SDL's X11,
#                   Wayland and audio back ends load theirs at run time
#   minimal_debian  in the minimal Debian of $ZELTOR_MINIMAL_DEBIAN (as root,
#                   in a mount namespace) under a private Xvfb: every library
#                   resolves, the launcher draws, a game round with the
#                   stand-in emulator in tools/pcsx2/, Escape quits with 0, the
#                   log lands beside the program, and a start through the
#                   installed desktop entry from another folder does the same
# Usage: linux_package_test.sh CHECK TARBALL FAKE_EMULATOR SHOT
set -u
check=$1
tarball=$(realpath "$2")
fake=$(realpath "$3")
shot=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wine_window.sh"
launcher_title="Zeltor: Vornhal - PS2 Native PC Recomp Launcher"
quit_line="Lanzador cerrado por el usuario (Salir)."
back_line="Regresando a la pantalla principal desde el juego..."

work=$(mktemp -d)
fail() {
    echo "FAIL: $*"
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    exit 1
}
trap '[ -n "${wm:-}" ] && kill "$wm" 2>/dev/null; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

check_contents() {
    local listing
    listing=$(tar tzf "$tarball") || fail "tar cannot read $tarball"
    grep -qv '^zeltor/' <<<"$listing" && fail "entries outside zeltor/: $(grep -v '^zeltor/' <<<"$listing" | head -n 3)"
    tar xzf "$tarball" -C "$work" || fail "unpack"
    cd "$work/zeltor" || fail "no zeltor folder"
    local f
    for f in zeltor zeltor-graphics-check assets/fonts/LatoLatin-Bold.ttf assets/fonts/LatoLatin-Regular.ttf assets/fonts/OFL.txt \
        zeltor.png install-desktop-entry.sh README.txt THIRD-PARTY-NOTICES.txt; do
        [ -s "$f" ] || fail "missing $f"
    done
    [ -x zeltor ] && [ -x zeltor-graphics-check ] && [ -x install-desktop-entry.sh ] ||
        fail "zeltor, zeltor-graphics-check and install-desktop-entry.sh must be executable"
    [ "$(head -c 8 zeltor.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "zeltor.png is no PNG"
    grep -q "Open Font License" assets/fonts/OFL.txt || fail "OFL.txt holds no licence"

    # One entry per component linked in, each with its own text.
    local component
    for component in "SDL2" "Dear ImGui" "stb (in Dear ImGui)" "SimpleIni" "zlib" "LZ4" "xz (liblzma)" "Zstandard" "FLAC" "libogg" \
        "Lato fonts" "GCC runtime (libstdc++, libgcc)"; do
        grep -qF -- "$component (Debian " THIRD-PARTY-NOTICES.txt || fail "no notice for $component"
    done
    [ "$(grep -c 'Copyright' THIRD-PARTY-NOTICES.txt)" -ge 12 ] || fail "notices without their copyright texts"
    # Dear ImGui as it is built: its source package's text, stb's from the headers compiled in.
    grep -qF "Dear ImGui (Debian source package imgui 1.92.2b" THIRD-PARTY-NOTICES.txt || fail "no notice for Dear ImGui 1.92.2b"
    grep -qF "This is a slightly modified version of stb_truetype.h" THIRD-PARTY-NOTICES.txt || fail "no notice for stb's headers"

    # The read-me covers both languages and what a player must know.
    local text
    for text in "ESPAÑOL" "ENGLISH" "Steam Deck" "Add a Non-Steam Game" "zenity" "kdialog" "--iso" "tools/pcsx2/" \
        "zeltor_debug.log" "install-desktop-entry.sh" "THIRD-PARTY-NOTICES.txt" "gamescope"; do
        grep -qF -- "$text" README.txt || fail "README.txt does not mention $text"
    done

    # The desktop entry, for a folder whose name needs quoting.
    local odd="$work/Mis juegos \$HOME \"Zeltor\""
    mkdir -p "$odd" && cp -a "$work/zeltor" "$odd/" || fail "copy"
    HOME="$work/home" XDG_DATA_HOME="" sh "$odd/zeltor/install-desktop-entry.sh" >/dev/null || fail "installer"
    local entry="$work/home/.local/share/applications/zeltor.desktop"
    [ -f "$entry" ] || fail "no $entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate"
    grep -qxF "Path=$odd/zeltor" "$entry" || fail "Path: $(grep ^Path= "$entry")"
    grep -qxF "Icon=$odd/zeltor/zeltor.png" "$entry" || fail "Icon: $(grep ^Icon= "$entry")"
    grep -qxF "Exec=\"$work/Mis juegos \\\\\$HOME \\\\\"Zeltor\\\\\"/zeltor/zeltor\"" "$entry" ||
        fail "Exec: $(grep ^Exec= "$entry")"
}

check_linking() {
    tar xzf "$tarball" -C "$work" zeltor/zeltor zeltor/zeltor-graphics-check || fail "unpack"
    local program="$work/zeltor/zeltor"
    local needed allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libOpenGL\.so\.0|libGL\.so\.1|libGLX\.so\.0|libEGL\.so\.1|libX11\.so\.6|libxcb\.so\.1)$'
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    echo "NEEDED: $(tr '\n' ' ' <<<"$needed")"
    grep -q '^libX11\.so\.6$' <<<"$needed" || fail "no NEEDED entries read"
    grep -qvE "$allowed" <<<"$needed" && fail "needs more than a desktop has: $(grep -vE "$allowed" <<<"$needed" | tr '\n' ' ')"
    readelf -l "$program" | grep -qF '[Requesting program interpreter: /lib64/ld-linux-x86-64.so.2]' ||
        fail "not the usual program interpreter"
    # The graphics look's child needs the C library alone: the Vulkan loader
    # is loaded at run time, where the system has one.
    local child="$work/zeltor/zeltor-graphics-check"
    needed=$(readelf -d "$child" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    echo "NEEDED of the look's child: $(tr '\n' ' ' <<<"$needed")"
    grep -q '^libc\.so\.6$' <<<"$needed" || fail "no NEEDED entries read from the child"
    grep -qvE '^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|ld-linux-x86-64\.so\.2)$' <<<"$needed" &&
        fail "the child needs more than the C library: $(tr '\n' ' ' <<<"$needed")"
    readelf -l "$child" | grep -qF '[Requesting program interpreter: /lib64/ld-linux-x86-64.so.2]' ||
        fail "the child has not the usual program interpreter"

    # SDL's back ends are in, each loading its libraries when the system has them.
    local names library
    names=$(strings -a "$program" | grep -E '^lib[A-Za-z0-9_.+-]+\.so(\.[0-9]+)*$' | sort -u)
    for library in libX11.so.6 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3 libXrandr.so.2 libXss.so.1 \
        libxkbcommon.so.0 libwayland-client.so.0 libwayland-egl.so.1 libwayland-cursor.so.0 libdecor-0.so.0 \
        libasound.so.2 libpulse-simple.so.0 libpipewire-0.3.so.0; do
        grep -qxF "$library" <<<"$names" || fail "SDL does not load $library at run time"
    done
    strings -a "$child" | grep -qxF libvulkan.so.1 || fail "the child does not load libvulkan.so.1 at run time"

    # Symbol versions: glibc 2.35 at most; the C++ runtime and libgcc are linked in.
    local versions newest file
    for file in "$program" "$child"; do
        versions=$(readelf -V --wide "$file" | sed -n 's/.*Name: \([A-Z_]*[0-9.]*\) .*/\1/p' | sort -u)
        echo "versions of $(basename "$file"): $(tr '\n' ' ' <<<"$versions")"
        grep -qE '^(GLIBCXX|CXXABI|GCC)_' <<<"$versions" && fail "$(basename "$file") needs the system's C++ runtime or libgcc"
        newest=$(sed -n 's/^GLIBC_//p' <<<"$versions" | sort -V | tail -n 1)
        [ -n "$newest" ] || fail "no glibc versions read"
        [ "$(printf '%s\n2.35\n' "$newest" | sort -V | tail -n 1)" = 2.35 ] ||
            fail "$(basename "$file") needs glibc $newest, newer than 2.35"
        echo "newest glibc of $(basename "$file"): $newest"
    done
}

# Runs a shell script inside the minimal Debian as a player (nobody), with
# $work as its /tmp, the host's /dev and X sockets, in a mount namespace of its
# own so nothing stays mounted.
in_minimal() {
    local root=$ZELTOR_MINIMAL_DEBIAN
    unshare --mount --fork sh -c '
        root=$1 work=$2
        shift 2
        mount --bind "$work" "$root/tmp" && mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" &&
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
            exec chroot --userspec=65534:65534 "$root" env -i HOME=/tmp/home PATH=/usr/bin:/bin \
                DISPLAY="$DISPLAY" "$@"' sh "$root" "$work" "$@"
}

written() { [ -s "$1" ]; }

# The launcher's window has the keyboard and shows its colours and texts.
launcher_ready() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    launcher_drawn "$work/shot.xwd" "$2"
}

# Waits until the launcher's window shows and has drawn itself, its colours
# and texts on the screen, and gives it the keyboard; its screen goes to SHOT.
wait_launcher() {
    local window
    window=$(wait_window "$launcher_title") || return 1
    wait_for 60 launcher_ready "$window" "$1" && return 0
    python3 "$here/screenshot_check.py" "$work/shot.xwd" "$1"
    return 1
}

# Plays one round in the launcher whose program writes its exit code to
# $work/$1 and its log to $2, then quits it with Escape.
play_round_and_quit() {
    local code_file=$work/$1 log=$2
    wait_launcher "$work/before.png" || fail "no launcher drawn (stdout: $(cat "$work/stdout.txt" 2>/dev/null))"
    xdotool key Return
    wait_for 60 grep -qF "$back_line" "$log" 2>/dev/null || fail "the game round did not come back to the launcher"
    wait_launcher "$work/after.png" || fail "the launcher did not come back"
    xdotool key Escape
    wait_for 30 written "$code_file" || fail "the program did not end after Escape"
    [ "$(cat "$code_file")" = 0 ] || fail "exit code $(cat "$code_file")"
    [ "$(tail -n 1 "$log" | sed 's/^\[[0-9:]*\] //')" = "$quit_line" ] || fail "last log line: $(tail -n 1 "$log")"
}

check_minimal_debian() {
    [ "$(id -u)" -eq 0 ] || fail "needs root (chroot and mounts)"
    # Unset, the one scripts/package made for the recipe of this checkout.
    if [ -z "${ZELTOR_MINIMAL_DEBIAN:-}" ]; then
        source "$here/../../scripts/setup.sh" && source "$here/../../scripts/linux.sh" &&
            ZELTOR_MINIMAL_DEBIAN=$(zeltor_cache_dir minimal-debian zeltor_build_minimal_debian \
                "${ZELTOR_MINIMAL_PACKAGES[@]}")
    fi
    [ -f "${ZELTOR_MINIMAL_DEBIAN:-}/.built" ] || fail "no minimal Debian in '${ZELTOR_MINIMAL_DEBIAN:-}' (scripts/package makes it)"
    chmod 0777 "$work"
    mkdir -m 0777 "$work/.X11-unix" "$work/home" "$work/elsewhere"

    local n
    for n in $(seq 150 199); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    wait_display || fail "Xvfb did not start"
    openbox </dev/null >/dev/null 2>&1 &
    wm=$!
    wait_window_manager || fail "openbox did not start"

    # The package, a stand-in emulator found in tools/pcsx2/, and an image the
    # launcher finds by its name.
    cp "$tarball" "$work/" && cp "$fake" "$work/pcsx2-qt" || fail "copy"
    mkdir "$work/disc"
    printf 'BOOT2 = cdrom0:\\SLES_804.17;1\r\nVER = 1.00\r\nVMODE = PAL\r\n' >"$work/disc/SYSTEM.CNF"
    printf '\177ELF' >"$work/disc/SLES_804.17"
    genisoimage -quiet -o "$work/Zeltor.iso" -V ZELTOR -iso-level 2 "$work/disc" || fail "genisoimage"
    chmod -R a+rwX "$work"

    local setup
    setup=$(in_minimal sh -c '
        set -e
        cd /tmp && tar xzf zeltor-linux-x64.tar.gz && cd zeltor
        mkdir -p tools/pcsx2 && mv /tmp/pcsx2-qt tools/pcsx2/ && : >tools/pcsx2/portable.ini && mv /tmp/Zeltor.iso .
        if ldd ./zeltor | grep -q "not found"; then ldd ./zeltor; echo unresolved; fi
        ldd ./zeltor | grep -q "libGL" && echo resolved' 2>&1)
    echo "$setup"
    grep -q unresolved <<<"$setup" && fail "libraries that do not resolve"
    grep -qx resolved <<<"$setup" || fail "ldd did not run in the minimal system"

    # Started from its own folder.
    local env="FAKE_EMULATOR_RECORD=/tmp/record.txt FAKE_EMULATOR_WINDOW_MS=300 FAKE_EMULATOR_LINGER_MS=500"
    env="$env FAKE_EMULATOR_LIFETIME_MS=15000 FAKE_EMULATOR_EXIT_CODE=3"
    in_minimal sh -c "cd /tmp/zeltor && env $env ./zeltor >/tmp/stdout.txt 2>&1; echo \$? >/tmp/code-folder" &
    wait_launcher "$shot" || fail "the launcher's colours and texts (see $shot; stdout: $(cat "$work/stdout.txt"))"
    play_round_and_quit code-folder "$work/zeltor/zeltor_debug.log"
    grep -q '^mapped=' "$work/record.txt" || fail "the stand-in emulator showed no window"
    grep -qxF "renamed_to=Zeltor: Vornhal (PC Standalone Edition)" "$work/record.txt" ||
        fail "the emulator's window was not renamed"
    grep -qF "Sesion de Zeltor finalizada. Exit code: 3" "$work/zeltor/zeltor_debug.log" ||
        fail "the emulator's exit code is not in the log"
    grep -qxF "arg=/tmp/zeltor/Zeltor.iso" "$work/record.txt" || fail "the emulator did not get the image"
    grep -qxF "cwd=/tmp/zeltor" "$work/record.txt" || fail "$(grep ^cwd= "$work/record.txt")"
    [ -s "$work/zeltor/settings.toml" ] || fail "settings.toml is not beside the program"
    [ -s "$work/zeltor/tools/pcsx2/gamesettings/SLES-80417.ini" ] || fail "no game settings in the portable PCSX2"
    # No libvulkan1 in the minimal system: the look's child answers that
    # there is no Vulkan device.
    grep -qF "Comprobacion grafica: primer dispositivo Vulkan: ninguno | Direct3D 12: no" "$work/zeltor/zeltor_debug.log" ||
        fail "the look's answer: $(grep 'Comprobacion grafica' "$work/zeltor/zeltor_debug.log")"

    # The desktop entry, installed in the minimal system and started the way a
    # menu starts it (its Exec in its Path) from another folder.
    rm -f "$work/zeltor/zeltor_debug.log" "$work/zeltor/settings.toml" "$work/record.txt"
    in_minimal sh /tmp/zeltor/install-desktop-entry.sh || fail "install-desktop-entry.sh in the minimal system"
    local entry="$work/home/.local/share/applications/zeltor.desktop"
    [ -f "$entry" ] || fail "no desktop entry"
    local exec_line path_line
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    path_line=$(sed -n 's/^Path=//p' "$entry")
    [ "$exec_line" = '"/tmp/zeltor/zeltor"' ] || fail "Exec=$exec_line"
    [ "$path_line" = /tmp/zeltor ] || fail "Path=$path_line"
    in_minimal sh -c "cd /tmp/elsewhere && cd '$path_line' && env $env $exec_line >/tmp/stdout.txt 2>&1; echo \$? >/tmp/code-entry" &
    play_round_and_quit code-entry "$work/zeltor/zeltor_debug.log"
    [ -s "$work/zeltor/settings.toml" ] || fail "settings.toml is not beside the program"
    return 0
}

case $check in
contents) check_contents ;;
linking) check_linking ;;
minimal_debian) check_minimal_debian ;;
*) fail "unknown check $check" ;;
esac
echo "PASS"
