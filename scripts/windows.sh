# The Windows build on Debian: MinGW-w64, SDL2 and the codecs built from
# Debian's source packages (Dear ImGui as every build takes it, imgui.sh),
# tests run under Wine on Xvfb. Sourced by scripts/test.

# The tests' waits for an X server (wait_display).
source "$ZELTOR_ROOT/tests/support/wine_window.sh"

# Xvfb, xdotool and the X utilities come with the test packages of setup.sh.
ZELTOR_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 dpkg-dev zip unzip
    x11-apps python3 libz-mingw-w64-dev)
# Built once per user and shared by every clone: SDL2 takes minutes to build.
ZELTOR_WINDOWS_DEPS="${ZELTOR_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/zeltor/windows-deps}"

# apt-get source needs the source lists of the same suites as the binaries.
zeltor_enable_deb_src() {
    local list=/etc/apt/sources.list.d/zeltor-src.sources
    [ -f "$list" ] && return 0
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | zeltor_as_root tee "$list" >/dev/null
    zeltor_as_root apt-get update -qq
}

# Unpacks a Debian source package once; prints its folder.
zeltor_source_package() {
    local name=$1 src="$ZELTOR_WINDOWS_DEPS/src"
    mkdir -p "$src"
    local dir
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$2" | head -n 1)
    if [ -z "$dir" ]; then
        # A security update's source can be missing from the archive; the
        # release's own version then serves.
        (cd "$src" && { apt-get source -qq "$name" >/dev/null 2>&1 ||
            apt-get source -qq "$name/$(. /etc/os-release && echo "$VERSION_CODENAME")" >/dev/null 2>&1; }) ||
            return 1
        dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$2" | head -n 1)
    fi
    [ -n "$dir" ] && echo "$dir"
}

# SDL2 as a static library for MinGW, built once and kept in $ZELTOR_WINDOWS_DEPS.
zeltor_build_windows_sdl2() {
    local prefix="$ZELTOR_WINDOWS_DEPS/sdl2"
    [ -f "$prefix/.built" ] && return 0
    local src
    src=$(zeltor_source_package libsdl2 'libsdl2-*') || return 1
    cmake -S "$src" -B "$ZELTOR_WINDOWS_DEPS/sdl2-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ZELTOR_ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null &&
        cmake --build "$ZELTOR_WINDOWS_DEPS/sdl2-build" -j "$(nproc)" >/dev/null &&
        cmake --install "$ZELTOR_WINDOWS_DEPS/sdl2-build" >/dev/null &&
        touch "$prefix/.built"
}

# A decompression library as a static library for MinGW, from its Debian source
# package's CMake build: only the library target, seconds to build, kept like
# SDL2. Arguments: name, source package, folder glob, CMake folder below the
# source, library target, then extra CMake options.
zeltor_build_windows_codec() {
    local name=$1 package=$2 glob=$3 subdir=$4 target=$5
    shift 5
    local prefix="$ZELTOR_WINDOWS_DEPS/$name"
    [ -f "$prefix/.built" ] && return 0
    local src
    src=$(zeltor_source_package "$package" "$glob") || return 1
    cmake -S "$src/$subdir" -B "$ZELTOR_WINDOWS_DEPS/$name-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ZELTOR_ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null &&
        cmake --build "$ZELTOR_WINDOWS_DEPS/$name-build" --target "$target" -j "$(nproc)" >/dev/null || return 1
    # Installing would build every target; the library and its public headers are all we link.
    mkdir -p "$prefix/lib" "$prefix/include" &&
        find "$ZELTOR_WINDOWS_DEPS/$name-build" -name "*.a" -exec cp {} "$prefix/lib/" \; &&
        touch "$prefix/.built"
}

# LZ4 for ZSO images; LZMA, Zstandard and FLAC for CHD hunks.
zeltor_build_windows_codecs() {
    local src
    zeltor_build_windows_codec lz4 lz4 'lz4-*' build/cmake lz4_static \
        -DBUILD_STATIC_LIBS=ON -DLZ4_BUILD_CLI=OFF -DLZ4_BUILD_LEGACY_LZ4C=OFF &&
        src=$(zeltor_source_package lz4 'lz4-*') && cp "$src"/lib/lz4.h "$ZELTOR_WINDOWS_DEPS/lz4/include/" &&
        zeltor_build_windows_codec lzma xz-utils 'xz-utils-*' . liblzma &&
        src=$(zeltor_source_package xz-utils 'xz-utils-*') &&
        cp -r "$src"/src/liblzma/api/lzma.h "$src"/src/liblzma/api/lzma "$ZELTOR_WINDOWS_DEPS/lzma/include/" &&
        zeltor_build_windows_codec zstd libzstd 'libzstd-*' build/cmake libzstd_static \
            -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
            -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF &&
        src=$(zeltor_source_package libzstd 'libzstd-*') &&
        cp "$src"/lib/zstd.h "$src"/lib/zstd_errors.h "$ZELTOR_WINDOWS_DEPS/zstd/include/" &&
        zeltor_build_windows_codec flac flac 'flac-*' . FLAC \
            -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
            -DBUILD_DOCS=OFF -DWITH_OGG=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF \
            -DWITH_FORTIFY_SOURCE=OFF &&
        src=$(zeltor_source_package flac 'flac-*') && cp -r "$src"/include/FLAC "$ZELTOR_WINDOWS_DEPS/flac/include/"
}

# Wine on its own Xvfb display, in a prefix under build/. -noreset: a bare Xvfb
# resets when its last client leaves, and a Wine process starting just then
# finds no display. Everything Wine leaves running is started with its output
# on /dev/null (it would hold our pipes open) and is ended by zeltor_stop_wine:
# the server, wineboot's services and explorer.exe stay for the whole run.
zeltor_start_wine() {
    export WINEPREFIX="$ZELTOR_ROOT/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$ZELTOR_ROOT/build/windows"
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null >/dev/null 2>&1 &
    ZELTOR_WINE_XVFB=$!
    export DISPLAY=":$n"
    wait_display || { echo "Xvfb on :$n did not start"; return 1; }
    # The persistent server before any Wine program, so that wineboot and every
    # test use it: Debian's wineserver otherwise runs with -p0 and shuts down
    # whenever no Wine program is left, the next test's Wine then waiting for
    # it to end or starting in the middle of its shutdown; and -p does nothing
    # while a server runs (one an earlier run left is ended first).
    mkdir -p "$WINEPREFIX"
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot --init </dev/null >/dev/null 2>&1
    # The server keeps the registry in memory and writes it out only now and
    # then: ended once (which writes it) and started again, so a prefix that
    # a test copies from this one holds every key wineboot made.
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    # A Wine program that waits for the whole run (pause, reading a FIFO it
    # holds open itself) keeps the desktop, and with it explorer.exe started
    # above, open: the desktop otherwise closes a second after its last
    # program, and the next test that opens a window starts explorer.exe
    # anew with the test's output, which CTest then waits for until it ends.
    local keeper="$ZELTOR_ROOT/build/windows/wine-keeper.fifo"
    rm -f "$keeper"
    mkfifo "$keeper"
    wine cmd /c pause <>"$keeper" >/dev/null 2>&1 &
    # Without a window manager, a managed window costs seconds to destroy.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
}

zeltor_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1
    rm -f "$ZELTOR_ROOT/build/windows/wine-keeper.fifo"
    [ -n "${ZELTOR_WINE_XVFB:-}" ] && kill "$ZELTOR_WINE_XVFB" 2>/dev/null
    ZELTOR_WINE_XVFB=
}
