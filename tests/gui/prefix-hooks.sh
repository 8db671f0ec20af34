#!/usr/bin/env bash
# prefix-hooks.sh CHECK [ARGS...] -- preparations and checks that GUI scenarios run in their Wine prefix
#
# Run by run-scenario.sh's --before and --after hooks, with WINEPREFIX and
# VNIS_WINE set. Each prints what it found wrong and fails.
#   install-silently SETUP      "SETUP update": the product installed without pages;
#                               the application is started at its end
#   installed-version VERSION   the registry's "Version" of the product
#   app-folder-as DIR           the registry's "InstallDir" of the product, made a
#                               folder with an older Lumivox.exe (a text file)
#   same-file WINPATH FILE      the file at the Windows path equals FILE
#   registry-value NAME VALUE   the product's registry value NAME reads VALUE
#   desktop-shortcut | no-desktop-shortcut
#   start-menu-shortcut         Lumivox.lnk in the Start-menu folder Lumivox
set -u
key='HKCU\SOFTWARE\Kestrova\Lumivox'
users=$WINEPREFIX/drive_c/users

die() {
    echo "prefix-hooks: $*" >&2
    exit 1
}

unix_path() {
    WINEDEBUG=-all "$VNIS_WINE" winepath -u "$1" 2>/dev/null
}

desktop_links() {
    find "$users" -path '*/Desktop/*.lnk' 2>/dev/null
}

case ${1:-} in
    install-silently)
        "$VNIS_WINE" "$2" update || die "the silent installation by $2 ended with $?"
        ;;
    installed-version)
        "$VNIS_WINE" reg add "$key" /v Version /d "$2" /f >/dev/null || die "cannot set the version"
        ;;
    app-folder-as)
        "$VNIS_WINE" reg add "$key" /v InstallDir /d "$2" /f >/dev/null || die "cannot set the folder"
        dir=$(unix_path "$2") || die "no Unix path for $2"
        mkdir -p "$dir" && echo "old" >"$dir/Lumivox.exe"
        ;;
    same-file)
        file=$(unix_path "$2") || die "no Unix path for $2"
        cmp -s "$file" "$3" || die "$2 differs from $3"
        ;;
    registry-value)
        "$VNIS_WINE" reg query "$key" /v "$2" 2>/dev/null | tr -d '\r' | grep -Eq "REG_SZ[[:space:]]+$3\$" ||
            die "$key $2 is not $3"
        ;;
    desktop-shortcut)
        [ -n "$(desktop_links)" ] || die "no shortcut on the desktop"
        ;;
    no-desktop-shortcut)
        links=$(desktop_links)
        [ -z "$links" ] || die "a shortcut on the desktop: $links"
        ;;
    start-menu-shortcut)
        find "$users" -path '*/Start Menu/Programs/Lumivox/Lumivox.lnk' | grep -q . ||
            die "no Lumivox.lnk in the Start-menu folder"
        ;;
    *)
        die "unknown check: ${1:-}"
        ;;
esac
