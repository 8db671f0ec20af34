#!/usr/bin/env bash
# wine-run.sh -- runs one Windows program in a fresh Wine prefix of its own.
#
#   wine-run.sh PREFIX_ROOT PROGRAM.exe [ARGS...]
#
# The prefix is a copy of the template under PREFIX_ROOT (wine-prefix.sh); its
# wineserver is ended and the copy removed afterwards, unless
# VNIS_KEEP_PREFIX is set (then its path is printed for inspection).
set -u

root=$(realpath -m "${1:?prefix root}")
shift
source "$(dirname "$(realpath "$0")")/wine-prefix.sh"

prefix=$(vnis_new_wine_prefix "$root") || exit 125
trap 'vnis_remove_wine_prefix "$prefix"' EXIT

WINEPREFIX=$prefix "$VNIS_WINE" "$@"
