# The Linux package for players: one program that starts on any desktop with
# glibc 2.35 or newer (SDL2, the codecs, Dear ImGui and the C++ runtime linked
# in), and the minimal Debian its test runs it in. Sourced by scripts/test and
# scripts/package; needs setup.sh and windows.sh (for the SDL2 source) first.

# SDL2 is built with the back ends Debian's own build links directly
# (Wayland with libdecor, PipeWire, PulseAudio, ALSA), all loaded at run time,
# from its source package (dpkg-dev). The package's test takes screenshots
# (x11-apps, python3) besides the test packages of setup.sh.
ZELTOR_LINUX_PACKAGES=(libpipewire-0.3-dev libdecor-0-dev libwayland-dev libxkbcommon-dev libpulse-dev
    libasound2-dev libxcursor-dev libxi-dev libxrandr-dev libxss-dev libxfixes-dev libxext-dev libegl-dev
    dpkg-dev debootstrap desktop-file-utils binutils x11-apps python3)
# What a plain desktop has: Mesa's OpenGL, the X11 client libraries, ALSA.
ZELTOR_MINIMAL_PACKAGES=(libgl1 libegl1 libgl1-mesa-dri libx11-6 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2
    libxss1 libxkbcommon0 libasound2)
ZELTOR_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/zeltor"

# A folder name ending in a digest of the function that fills it, so a changed
# recipe gets a new folder and older ones are removed.
zeltor_cache_dir() {
    local name=$1 recipe=$2
    local key
    key=$(declare -f "$recipe" | cat - <(printf '%s\n' "${@:3}") | sha256sum | cut -c1-12)
    echo "$ZELTOR_CACHE/$name-$key"
}

zeltor_drop_other_caches() {
    local keep=$1 dir
    for dir in "${keep%-*}"-*; do
        [ "$dir" != "$keep" ] && [ -d "$dir" ] && zeltor_as_root rm -rf "$dir"
    done
    return 0
}

# SDL2 as a static library for this machine, from the same Debian source as the
# Windows one. Run-time loading (the *_SHARED options) keeps every optional
# library out of the program's NEEDED list; hidapi's libusb and the KMS/DRM
# back end, which a desktop session never uses, are left out.
zeltor_build_linux_sdl2() {
    local prefix=$1
    local src
    src=$(zeltor_source_package libsdl2 'libsdl2-*') || return 1
    rm -rf "$prefix.build" "$prefix"
    cmake -S "$src" -B "$prefix.build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_X11=ON -DSDL_X11_SHARED=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR=ON \
        -DSDL_WAYLAND_LIBDECOR_SHARED=ON -DSDL_ALSA=ON -DSDL_ALSA_SHARED=ON -DSDL_PULSEAUDIO=ON \
        -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE=ON -DSDL_PIPEWIRE_SHARED=ON -DSDL_JACK=OFF -DSDL_SNDIO=OFF \
        -DSDL_KMSDRM=OFF -DSDL_HIDAPI_LIBUSB=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_RPI=OFF -DSDL_VIVANTE=OFF \
        >"$prefix.log" 2>&1 &&
        cmake --build "$prefix.build" -j "$(nproc)" >>"$prefix.log" 2>&1 &&
        cmake --install "$prefix.build" >>"$prefix.log" 2>&1 || return 1
    rm -rf "$prefix.build" "$prefix.log"
}

# Builds the static SDL2 once per recipe; exports ZELTOR_LINUX_SDL2 (its prefix).
zeltor_linux_sdl2() {
    ZELTOR_LINUX_SDL2=$(zeltor_cache_dir linux-sdl2 zeltor_build_linux_sdl2)
    export ZELTOR_LINUX_SDL2
    [ -f "$ZELTOR_LINUX_SDL2/.built" ] && return 0
    mkdir -p "$ZELTOR_CACHE"
    zeltor_build_linux_sdl2 "$ZELTOR_LINUX_SDL2" && touch "$ZELTOR_LINUX_SDL2/.built" &&
        zeltor_drop_other_caches "$ZELTOR_LINUX_SDL2"
}

# debootstrap's minbase of the running release plus what a desktop has, from
# the archive apt already uses.
zeltor_build_minimal_debian() {
    local root=$1
    local suite mirror
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list | head -n 1)
    zeltor_as_root rm -rf "$root.tmp"
    zeltor_as_root debootstrap --variant=minbase --include="$(IFS=,; echo "${ZELTOR_MINIMAL_PACKAGES[*]}")" \
        "$suite" "$root.tmp" "$mirror" >"$ZELTOR_CACHE/minimal-debian.log" 2>&1 || return 1
    # Downloaded packages are not part of the system.
    zeltor_as_root rm -rf "$root.tmp"/var/cache/apt/archives/*.deb "$root.tmp"/var/lib/apt/lists/*_Packages
    zeltor_as_root mv "$root.tmp" "$root"
}

# Builds the minimal system once per recipe and package list; exports ZELTOR_MINIMAL_DEBIAN.
zeltor_minimal_debian() {
    ZELTOR_MINIMAL_DEBIAN=$(zeltor_cache_dir minimal-debian zeltor_build_minimal_debian "${ZELTOR_MINIMAL_PACKAGES[@]}")
    export ZELTOR_MINIMAL_DEBIAN
    [ -f "$ZELTOR_MINIMAL_DEBIAN/.built" ] && return 0
    mkdir -p "$ZELTOR_CACHE"
    zeltor_build_minimal_debian "$ZELTOR_MINIMAL_DEBIAN" && zeltor_as_root touch "$ZELTOR_MINIMAL_DEBIAN/.built" &&
        zeltor_drop_other_caches "$ZELTOR_MINIMAL_DEBIAN"
}

# Builds build/linux/zeltor-linux-x64.tar.gz (preset linux) on the cached SDL2.
zeltor_linux_package() {
    zeltor_enable_deb_src && zeltor_fetch_imgui || return 1
    zeltor_linux_sdl2 || { echo "SDL2 for the Linux package did not build (see $ZELTOR_LINUX_SDL2.log)"; return 1; }
    (cd "$ZELTOR_ROOT" && cmake --preset linux >/dev/null && cmake --build --preset linux -j "$(nproc)")
}
