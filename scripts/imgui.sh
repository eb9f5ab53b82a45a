# Dear ImGui for every build: one version, from Debian's source package, fetched
# once into ~/.cache/zeltor and found there by CMake (launcher/CMakeLists.txt
# reads the version below). Sourced by setup.sh, not run.
#
# Moving to another version is a change of ours: both lines change together.
ZELTOR_IMGUI_VERSION=1.92.2b+ds-1
ZELTOR_IMGUI_ORIG_SHA256=e7bd201d56b5ee90d24d5dac85e5c12f98bdb95410252a62d27b7f89e4566d48

# The unpacked source tree (core, backends/, debian/copyright).
zeltor_imgui_dir() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/zeltor/imgui-$ZELTOR_IMGUI_VERSION"
}

# Fetches the source package once, from sid's source lists only (nothing is
# installed, the machine's apt sources are left alone), checks the upstream
# tarball against the digest above and unpacks it. Fails naming the version
# when the archive does not offer it.
zeltor_fetch_imgui() {
    local dir work conf orig
    dir=$(zeltor_imgui_dir)
    [ -f "$dir/.fetched" ] && return 0
    work=$(mktemp -d) || return 1
    if ! conf=$(zeltor_sid_sources_apt "$work/apt"); then
        echo "Dear ImGui $ZELTOR_IMGUI_VERSION is needed, and sid's source lists could not be read" >&2
        rm -rf "$work"
        return 1
    fi
    if ! (cd "$work" && APT_CONFIG="$conf" apt-get source -qq --download-only "imgui=$ZELTOR_IMGUI_VERSION" \
        >"$work/fetch.log" 2>&1); then
        echo "Dear ImGui $ZELTOR_IMGUI_VERSION (Debian source package imgui) is not offered by the archive:" >&2
        grep '^E:' "$work/fetch.log" >&2
        rm -rf "$work"
        return 1
    fi
    orig=$(find "$work" -maxdepth 1 -name 'imgui_*.orig.tar.*' | head -n 1)
    if [ -z "$orig" ] || ! echo "$ZELTOR_IMGUI_ORIG_SHA256  $orig" | sha256sum -c --quiet - >/dev/null 2>&1; then
        echo "Dear ImGui $ZELTOR_IMGUI_VERSION: the upstream tarball does not match its SHA-256" \
            "$ZELTOR_IMGUI_ORIG_SHA256" >&2
        rm -rf "$work"
        return 1
    fi
    (cd "$work" && dpkg-source -x "imgui_$ZELTOR_IMGUI_VERSION.dsc" src >/dev/null 2>&1) &&
        [ -f "$work/src/imgui.cpp" ] && [ -f "$work/src/backends/imgui_impl_sdl2.cpp" ] ||
        { echo "Dear ImGui $ZELTOR_IMGUI_VERSION did not unpack" >&2; rm -rf "$work"; return 1; }
    touch "$work/src/.fetched"
    mkdir -p "$(dirname "$dir")" && rm -rf "$dir" && mv "$work/src" "$dir" || { rm -rf "$work"; return 1; }
    rm -rf "$work"
    # Other versions' trees are no longer built from.
    local old
    for old in "$(dirname "$dir")"/imgui-*; do
        [ "$old" != "$dir" ] && [ -d "$old" ] && rm -rf "$old"
    done
    return 0
}
