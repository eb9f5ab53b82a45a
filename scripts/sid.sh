# Debian sid, reached without touching the machine's own apt set-up: the
# mirror the machine already uses, and a private apt configuration (its own
# sources, lists and cache folders) for source packages. Sourced, not run.
#
# The archive served here is a dated snapshot whose sid Release is past its
# Valid-Until date, hence Check-Valid-Until "false".

# The first archive the machine's apt uses (deb822 or classic sources).
zeltor_debian_mirror() {
    local mirror
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    [ -n "$mirror" ] ||
        mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
    [ -n "$mirror" ] && echo "$mirror"
}

# Writes a private apt configuration for sid's source packages below the
# folder given, refreshes its lists, and prints the configuration's path: use
# it as APT_CONFIG=PATH apt-get source NAME=VERSION. Nothing is installed.
zeltor_sid_sources_apt() {
    local dir=$1 mirror
    mirror=$(zeltor_debian_mirror) || { echo "No Debian mirror in the machine's apt sources" >&2; return 1; }
    mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial" || return 1
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror sid main" >"$dir/sources.list"
    cat >"$dir/apt.conf" <<CONF
Dir::Etc::sourcelist "$dir/sources.list";
Dir::Etc::sourceparts "$dir/parts";
Dir::State::lists "$dir/lists";
Dir::Cache "$dir/cache";
Acquire::Check-Valid-Until "false";
CONF
    APT_CONFIG="$dir/apt.conf" apt-get update -qq >/dev/null 2>&1 ||
        { echo "apt could not read sid's source lists from $mirror" >&2; return 1; }
    echo "$dir/apt.conf"
}
