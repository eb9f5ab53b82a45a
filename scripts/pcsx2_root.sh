# Debian's own PCSX2 in a Debian sid root of its own, for the tests that run
# the real emulator on what the launcher writes. Debian 12 cannot install it
# (it needs a newer glibc), so it lives in a root made by debootstrap and is
# run there through chroot. Sourced, not run; needs setup.sh and linux.sh
# (zeltor_cache_dir, zeltor_drop_other_caches) first.

# pcsx2 and what it needs here and Debian's package does not pull in: Mesa for
# OpenGL and Vulkan on the CPU, the shader compiler its Vulkan renderer
# dlopens, Qt's X11 platform, one font. Then the Steam Deck's compositor for
# the Game Mode rounds: sid's gamescope (Debian 12's has no headless back
# end), its Xwayland, and the X tools run as the player on its display (its
# X server takes no one else); X's core fonts, without which SDL2's message
# boxes cannot open there (they ask for a "medium-r-normal" font, and
# Xwayland's built-in one is semicondensed).
ZELTOR_SID_PCSX2_VERSION=2.8.2+dfsg-2+b1
ZELTOR_SID_PACKAGES=(libgl1 libegl1 libgl1-mesa-dri libegl-mesa0 mesa-vulkan-drivers libvulkan1 libshaderc1
    qt6-qpa-plugins libxkbcommon-x11-0 libxcb-cursor0 fonts-dejavu-core ca-certificates
    gamescope xwayland x11-utils xdotool xfonts-base)
# SDL3's headers, unpacked beside (not installed), for the tests' virtual pad
# that PCSX2's own SDL sees.
ZELTOR_SID_HEADER_PACKAGE=libsdl3-dev

# Runs a command inside root as root, with /proc, /sys and /dev of a private
# mount namespace that ends with it.
zeltor_in_sid_root() {
    local root=$1
    shift
    zeltor_as_root unshare --mount --pid --fork --kill-child sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
            exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                DEBIAN_FRONTEND=noninteractive "$@"' sh "$root" "$@"
}

# debootstrap's minbase of sid, then PCSX2 and the packages above, a player
# (uid 1000) and SDL3's headers under /opt/sdl3-dev.
zeltor_build_sid_pcsx2_root() {
    local root=$1
    local mirror log="$ZELTOR_CACHE/sid-pcsx2-root.log"
    mirror=$(zeltor_debian_mirror) || { echo "No Debian mirror in the machine's apt sources" >&2; return 1; }
    zeltor_as_root rm -rf "$root.tmp"
    : >"$log"
    if ! zeltor_as_root debootstrap --variant=minbase --components=main,contrib sid "$root.tmp" "$mirror" \
        >>"$log" 2>&1; then
        echo "debootstrap could not make a sid root from $mirror (see $log)" >&2
        return 1
    fi
    # The archive here is a dated snapshot, past sid's Valid-Until date.
    echo 'Acquire::Check-Valid-Until "false";' | zeltor_as_root tee "$root.tmp/etc/apt/apt.conf.d/90zeltor" >/dev/null
    zeltor_in_sid_root "$root.tmp" apt-get update -qq >>"$log" 2>&1 || {
        echo "apt in the sid root could not read $mirror (see $log)" >&2
        return 1
    }
    if ! zeltor_in_sid_root "$root.tmp" apt-get install -y -qq --no-install-recommends \
        "pcsx2=$ZELTOR_SID_PCSX2_VERSION" "${ZELTOR_SID_PACKAGES[@]}" >>"$log" 2>&1; then
        local pkg missing=()
        for pkg in "pcsx2=$ZELTOR_SID_PCSX2_VERSION" "${ZELTOR_SID_PACKAGES[@]}"; do
            zeltor_in_sid_root "$root.tmp" apt-cache show "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
        done
        echo "apt could not install PCSX2 in the sid root; not in the archive: ${missing[*]:-none} (see $log)" >&2
        return 1
    fi
    zeltor_in_sid_root "$root.tmp" sh -c "cd /tmp && apt-get download -qq $ZELTOR_SID_HEADER_PACKAGE &&
        dpkg-deb -x ${ZELTOR_SID_HEADER_PACKAGE}_*.deb /opt/sdl3-dev && rm -f /tmp/*.deb" >>"$log" 2>&1 || {
        echo "SDL3's headers ($ZELTOR_SID_HEADER_PACKAGE) could not be unpacked in the sid root (see $log)" >&2
        return 1
    }
    zeltor_in_sid_root "$root.tmp" useradd --uid 1000 --create-home --shell /bin/sh player >>"$log" 2>&1 || return 1
    zeltor_as_root rm -rf "$root.tmp"/var/cache/apt/archives/*.deb "$root.tmp"/var/lib/apt/lists/*_Packages
    zeltor_as_root mv "$root.tmp" "$root"
}

# Makes the root once per recipe; exports ZELTOR_SID_PCSX2_ROOT.
zeltor_sid_pcsx2_root() {
    ZELTOR_SID_PCSX2_ROOT=$(zeltor_cache_dir sid-pcsx2-root zeltor_build_sid_pcsx2_root zeltor_in_sid_root \
        "$ZELTOR_SID_PCSX2_VERSION" "${ZELTOR_SID_PACKAGES[@]}" "$ZELTOR_SID_HEADER_PACKAGE")
    export ZELTOR_SID_PCSX2_ROOT
    [ -f "$ZELTOR_SID_PCSX2_ROOT/.built" ] && return 0
    mkdir -p "$ZELTOR_CACHE"
    zeltor_build_sid_pcsx2_root "$ZELTOR_SID_PCSX2_ROOT" && zeltor_as_root touch "$ZELTOR_SID_PCSX2_ROOT/.built" &&
        zeltor_drop_other_caches "$ZELTOR_SID_PCSX2_ROOT"
}
