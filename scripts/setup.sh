# Shared set-up of the scripts (run, test, fuzz, bench): Debian packages and the fonts.
# Sourced, not run.

ZELTOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Runs a command as root: directly when we are root, else through sudo.
zeltor_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named Debian packages that are missing, as root or through sudo.
zeltor_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    zeltor_as_root apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive zeltor_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        </dev/null || return 1
}

# dpkg-dev unpacks Dear ImGui's source package (imgui.sh).
ZELTOR_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxcb1-dev libgl-dev libsimpleini-dev
    zlib1g-dev liblz4-dev liblzma-dev libzstd-dev libflac-dev fonts-lato fonttools dpkg-dev libvulkan-dev)
ZELTOR_RUN_PACKAGES=(zenity)
# libwayland-dev: the headers of the Game Mode rounds' Xwayland preload.
ZELTOR_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libpng-dev xvfb xauth x11-utils xdotool genisoimage xorriso
    mame-tools openbox procps clang libclang-rt-14-dev libvulkan1 mesa-vulkan-drivers libwayland-dev)
ZELTOR_BENCH_PACKAGES=(libbenchmark-dev)

# The launcher loads its fonts from assets/fonts: LatoLatin, the Latin part of
# Lato, which holds every text the launcher writes. We make it from Debian's
# Lato rather than ship font files (scripts/latin_font.py, with Debian's
# fontTools, so Debian's Python). The whole of Lato is four times the bytes,
# read again for each of the five sizes at every start. Made again when the
# ranges, the script or Debian's files change.
ZELTOR_FONT_UNICODES="U+0020-007E,U+00A0-024F,U+2000-206F,U+20AC,U+2122"
zeltor_make_fonts() {
    local dir="$ZELTOR_ROOT/assets/fonts" lato=/usr/share/fonts/truetype/lato style out stamp
    mkdir -p "$dir" || return 1
    stamp="$ZELTOR_FONT_UNICODES $(cat "$ZELTOR_ROOT/scripts/latin_font.py" "$lato/Lato-Bold.ttf" \
        "$lato/Lato-Regular.ttf" | md5sum | cut -d' ' -f1)"
    [ "$(cat "$dir/.made-from" 2>/dev/null)" = "$stamp" ] && [ -f "$dir/LatoLatin-Bold.ttf" ] &&
        [ -f "$dir/LatoLatin-Regular.ttf" ] && return 0
    for style in Bold Regular; do
        out="$dir/LatoLatin-$style.ttf"
        rm -f "$out" "$out.tmp"
        /usr/bin/python3 "$ZELTOR_ROOT/scripts/latin_font.py" "$lato/Lato-$style.ttf" "$out.tmp" \
            "$ZELTOR_FONT_UNICODES" 2>/dev/null && mv "$out.tmp" "$out" ||
            { echo "LatoLatin-$style.ttf was not made"; return 1; }
    done
    echo "$stamp" >"$dir/.made-from"
}

source "$ZELTOR_ROOT/scripts/sid.sh"
source "$ZELTOR_ROOT/scripts/imgui.sh"
