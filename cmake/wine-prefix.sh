# wine-prefix.sh -- fresh Wine prefixes copied from a shared template (sourced by the Wine runners)
# shellcheck shell=bash
#
#   prefix=$(vnis_new_wine_prefix ROOT)   a new prefix under ROOT, or exit 125
#   vnis_remove_wine_prefix PREFIX        ends its wineserver and removes it
#
# The first call prepares the template ROOT/template (wineboot takes several
# seconds); every prefix is then a copy of it, which takes milliseconds
# because the large, never-written system folders are hard-linked. The
# user's folders that Wine links to $HOME (Desktop, Documents, ...) are made
# real folders inside the prefix, so nothing a test does reaches the real
# home. The layout and the lock are those of wine-run.sh, so both share one
# template per build folder.

VNIS_WINE=/usr/lib/wine/wine64
VNIS_WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

vnis_prepare_wine_template() {
    local root=$1
    local tmp=$root/template.tmp.$$
    rm -rf "$tmp"
    WINEPREFIX=$tmp "$VNIS_WINE" wineboot --init >/dev/null 2>&1
    WINEPREFIX=$tmp "$VNIS_WINESERVER" -w
    # Wine points these at $HOME; a test must never write there.
    local link
    while IFS= read -r link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$tmp/drive_c/users" -type l)
    mv "$tmp" "$root/template"
}

vnis_new_wine_prefix() {
    local root=$1
    local template=$root/template
    mkdir -p "$root"
    (
        flock 9
        [ -d "$template" ] || vnis_prepare_wine_template "$root"
    ) 9>"$root/.template.lock"
    if [ ! -d "$template/drive_c" ]; then
        echo "wine-prefix: could not prepare a Wine prefix in $template" >&2
        exit 125
    fi

    local prefix
    prefix=$(mktemp -d "$root/run.XXXXXX")
    # Hard-link only the system DLL folders (read, never written by a run);
    # copy everything else, the registry files above all.
    (cd "$template" && find . -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$prefix/" \;)
    mkdir -p "$prefix/drive_c"
    local entry sub
    for entry in "$template"/drive_c/*; do
        if [ "$(basename "$entry")" = windows ]; then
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
    echo "$prefix"
}

vnis_remove_wine_prefix() {
    local prefix=$1
    WINEPREFIX=$prefix "$VNIS_WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX=$prefix "$VNIS_WINESERVER" -w >/dev/null 2>&1
    if [ -n "${VNIS_KEEP_PREFIX:-}" ]; then
        echo "wine-prefix: prefix kept at $prefix" >&2
    elif ! rm -rf "$prefix" 2>/dev/null; then
        # files a test made unchangeable (chattr +i) and could not free
        chattr -R -i "$prefix" 2>/dev/null
        rm -rf "$prefix"
    fi
}
