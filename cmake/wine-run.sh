#!/usr/bin/env bash
# wine-run.sh -- runs one Windows program in a fresh Wine prefix of its own.
#
#   wine-run.sh PREFIX_ROOT PROGRAM.exe [ARGS...]
#
# The first call prepares a template prefix under PREFIX_ROOT (wineboot takes
# several seconds); every run then gets a copy of it, which takes milliseconds
# because the large, never-written system folders are hard-linked. The user's
# folders that Wine links to $HOME (Desktop, Documents, ...) are made real
# folders inside the prefix, so nothing a test does reaches the real home.
# The prefix's wineserver is ended and the copy removed afterwards, unless
# VNIS_KEEP_PREFIX is set (then its path is printed for inspection).
set -u

root=${1:?prefix root}
shift
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
template=$root/template

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

prepare_template() {
    local tmp=$root/template.tmp.$$
    rm -rf "$tmp"
    WINEPREFIX=$tmp "$wine" wineboot --init >/dev/null 2>&1
    WINEPREFIX=$tmp "$server" -w
    # Wine points these at $HOME; a test must never write there.
    local link
    while IFS= read -r link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$tmp/drive_c/users" -type l)
    mv "$tmp" "$template"
}

mkdir -p "$root"
(
    flock 9
    [ -d "$template" ] || prepare_template
) 9>"$root/.template.lock"
if [ ! -d "$template/drive_c" ]; then
    echo "wine-run: could not prepare a Wine prefix in $template" >&2
    exit 125
fi

prefix=$(mktemp -d "$root/run.XXXXXX")
# Hard-link only the system DLL folders (read, never written by a run); copy
# everything else, the registry files above all.
(cd "$template" && find . -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$prefix/" \;)
mkdir -p "$prefix/drive_c"
for entry in "$template"/drive_c/*; do
    name=$(basename "$entry")
    if [ "$name" = windows ]; then
        mkdir -p "$prefix/drive_c/windows"
        for sub in "$entry"/*; do
            case $(basename "$sub") in
                system32|syswow64) cp -al "$sub" "$prefix/drive_c/windows/" ;;
                *) cp -a "$sub" "$prefix/drive_c/windows/" ;;
            esac
        done
    else
        cp -a "$entry" "$prefix/drive_c/"
    fi
done

cleanup() {
    WINEPREFIX=$prefix "$server" -k >/dev/null 2>&1
    WINEPREFIX=$prefix "$server" -w >/dev/null 2>&1
    if [ -n "${VNIS_KEEP_PREFIX:-}" ]; then
        echo "wine-run: prefix kept at $prefix" >&2
    else
        rm -rf "$prefix"
    fi
}
trap cleanup EXIT

WINEPREFIX=$prefix "$wine" "$@"
