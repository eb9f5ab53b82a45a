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
    zlib1g-dev liblz4-dev liblzma-dev libzstd-dev libflac-dev fonts-lato dpkg-dev libvulkan-dev)
ZELTOR_RUN_PACKAGES=(zenity)
# libwayland-dev: the headers of the Game Mode rounds' Xwayland preload.
ZELTOR_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libpng-dev xvfb xauth x11-utils xdotool genisoimage xorriso
    mame-tools openbox procps clang libclang-rt-14-dev libvulkan1 mesa-vulkan-drivers libwayland-dev)
ZELTOR_BENCH_PACKAGES=(libbenchmark-dev)

# The launcher loads its fonts from assets/fonts; we link Debian's Lato rather
# than ship font files.
zeltor_link_fonts() {
    local dir="$ZELTOR_ROOT/assets/fonts"
    mkdir -p "$dir"
    ln -sf /usr/share/fonts/truetype/lato/Lato-Bold.ttf "$dir/LatoLatin-Bold.ttf"
    ln -sf /usr/share/fonts/truetype/lato/Lato-Regular.ttf "$dir/LatoLatin-Regular.ttf"
}

source "$ZELTOR_ROOT/scripts/sid.sh"
source "$ZELTOR_ROOT/scripts/imgui.sh"
