#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt: one entry per component linked into a
# program, each with the copyright and licence text Debian ships for it in
# /usr/share/doc/<package>/copyright. Components built from an unpacked
# Debian source tree instead of an installed package are given as
# "Component=source:DIR" (its debian/copyright), and stb as Dear ImGui
# compiles it in as "Component=stb:DIR" (the licence its imstb_*.h carry).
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
        if [ "${package#stb:}" != "$package" ]; then
            dir=${package#stb:}
            headers=("$dir"/imstb_*.h)
            [ -f "${headers[0]}" ] || { echo "No imstb_*.h for $name in $dir" >&2; exit 1; }
            echo
            echo "$rule"
            source_version=$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$dir/debian/changelog")
            echo "$n. $name (Debian source package $source_version: ${headers[*]##*/})"
            echo "$rule"
            for header in "${headers[@]}"; do
                echo
                echo "${header##*/}:"
                sed -n 's|^// \(This is a slightly modified version of .*\)|\1|p' "$header"
            done
            echo
            # The three carry the same text; it is given once.
            sed -n '/This software is available under 2 licenses/,$p' "${headers[0]}" | sed '/^\*\/$/d'
            continue
        fi
        if [ "${package#source:}" != "$package" ]; then
            dir=${package#source:}
            [ -s "$dir/debian/copyright" ] || { echo "No debian/copyright for $name in $dir" >&2; exit 1; }
            source_version=$(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$dir/debian/changelog")
            echo
            echo "$rule"
            echo "$n. $name (Debian source package $source_version)"
            echo "$rule"
            echo
            cat "$dir/debian/copyright"
            continue
        fi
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
