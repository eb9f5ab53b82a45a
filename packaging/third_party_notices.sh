#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt: one entry per component linked into a
# program, each with the copyright and licence text Debian ships for it in
# /usr/share/doc/<package>/copyright.
# Usage: third_party_notices.sh OUT PROGRAM "Component=package" ...
set -euo pipefail
out=$1
program=$2
shift 2
rule=$(printf '%.0s-' $(seq 78))

{
    echo "Third-party notices: $program"
    echo "$rule"
    echo
    echo "This program contains the components listed here, each under its own"
    echo "licence. Each entry below holds the copyright and licence text of the"
    echo "Debian package the component was built from or taken from."
    echo
    n=0
    for entry in "$@"; do
        n=$((n + 1))
        printf '%3d. %s\n' "$n" "${entry%%=*}"
    done
    n=0
    declare -A seen=()
    for entry in "$@"; do
        n=$((n + 1))
        name=${entry%%=*}
        package=${entry#*=}
        file=$(readlink -f "/usr/share/doc/$package/copyright") || true
        if [ -z "$file" ] || [ ! -s "$file" ]; then
            echo "No copyright file for $name: /usr/share/doc/$package/copyright" >&2
            exit 1
        fi
        version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
        echo
        echo "$rule"
        echo "$n. $name (Debian package $package${version:+ $version})"
        echo "$rule"
        echo
        # Two components from one source share one text (the MinGW-w64 runtime and winpthreads).
        if [ -n "${seen[$file]:-}" ]; then
            echo "The same text as entry ${seen[$file]}, which covers this component too."
        else
            seen[$file]=$n
            cat "$file"
        fi
    done
} >"$out.tmp"
mv "$out.tmp" "$out"
