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
#   old-folder-only DIR         DIR holds the older Lumivox.exe of app-folder-as and
#                               nothing else
#   same-file WINPATH FILE      the file at the Windows path equals FILE
#   registry-value NAME VALUE   the product's registry value NAME reads VALUE
#   no-registry-value NAME      the product has no registry value NAME
#   run-log WINPATH REGEX...    the /log file: UTF-8, every line an entry with its
#                               time, and for each REGEX an entry whose text matches
#   desktop-shortcut | no-desktop-shortcut
#   start-menu-shortcut         Lumivox.lnk in the Start-menu folder Lumivox
#   no-start-menu-folder        no folder Lumivox in the Start-menu folder
#   update-with SETUP           "SETUP update" of a setup in VNIS_SETUPS, to its end
#   launch-uninstaller          the command the registry's "UninstallString" names,
#                               started as the list of installed programs does; the
#                               launcher must end at once with 0
#   user-file NAME              a file the user made in the installation folder
#   app-subkey                  a subkey with a value below the product's key, as the
#                               application might make
#   registry-key KEY            an empty key KEY, there before the installation
#   registry-removed [KEPT...]  the product's key and its entry among the installed
#                               programs are gone; each KEPT key is still there
#   signature-verifies FILE...  osslsigncode verifies each file against the CA of
#                               make-setups.sh's release: a Unix path, a Windows path
#                               (C:\...) or @copy, the running copy whose image the
#                               driver's last "image" record names (its bytes are
#                               read at once, while it runs)
#   temp-clean                  no "vnu" file or folder left anywhere on drive C, within
#                               10 s (the planted files below aside); the copy whose image
#                               the scenario checked ran right inside the user's TEMP
#   odd-temp                    the user's TEMP and TMP set to a new folder whose name
#                               holds non-ASCII letters, '%', '&', '^', '!' and blanks
#   plant-old-names PROGRAM     every name an earlier launcher gave its copy and script
#                               (%TEMP%\vnuX.exe and .bat, X from 0 to 7fff) planted:
#                               PROGRAM or a script, each leaving a mark when run, and
#                               unchangeable (chattr +i: root under Wine overwrites a
#                               merely read-only file)
#   planted-not-run             no planted file ran
#   installed-files PROJECT | shortcut-targets | log-order | registry-entries | programs-entry VERSION |
#   keep-log | log-extended FOLDER COUNT | lines-follow-log |
#   log-removed [--but-folder-with NAME] | tamper-log | tampered-log-held |
#   snapshot NAME | nothing-left NAME
#                               prefix-state.py's checks (see there)
set -u
here=$(cd "$(dirname "$0")" && pwd)
key='HKCU\SOFTWARE\Kestrova\Lumivox'
uninst_key='HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Lumivox'
users=$WINEPREFIX/drive_c/users

die() {
    echo "prefix-hooks: $*" >&2
    exit 1
}

unix_path() {
    WINEDEBUG=-all "$VNIS_WINE" winepath -u "$1" 2>/dev/null
}

# A value of the registry as REG_SZ text, empty when missing.
registry_text() {
    "$VNIS_WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}

key_exists() {
    "$VNIS_WINE" reg query "$1" >/dev/null 2>&1
}

# The path in the driver's last "image" record, its backslashes unescaped.
last_image() {
    sed -n 's/^image\t//p' "$VNIS_RECORDS" | tail -1 | sed 's/\\\\/\\/g'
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
    old-folder-only)
        dir=$(unix_path "$2") || die "no Unix path for $2"
        [ "$(ls -A "$dir")" = Lumivox.exe ] || die "$2 holds: $(ls -A "$dir" | tr '\n' ' ')"
        [ "$(cat "$dir/Lumivox.exe")" = old ] || die "$2\\Lumivox.exe was replaced"
        ;;
    same-file)
        file=$(unix_path "$2") || die "no Unix path for $2"
        cmp -s "$file" "$3" || die "$2 differs from $3"
        ;;
    registry-value)
        "$VNIS_WINE" reg query "$key" /v "$2" 2>/dev/null | tr -d '\r' | grep -Eq "REG_SZ[[:space:]]+$3\$" ||
            die "$key $2 is not $3"
        ;;
    no-registry-value)
        if "$VNIS_WINE" reg query "$key" /v "$2" >/dev/null 2>&1; then die "$key $2 is there"; fi
        ;;
    run-log)
        file=$(unix_path "$2") || die "no Unix path for $2"
        shift 2
        python3 - "$file" "$@" <<'PY' || die "the log $file is not as expected"
import re, sys
path, patterns = sys.argv[1], sys.argv[2:]
data = open(path, "rb").read()
text = data.decode("utf-8")  # fails on anything but UTF-8
entries = []
for line in text.split("\r\n")[:-1] if text.endswith("\r\n") else [None]:
    if line is None:
        sys.exit(f"{path} does not end with a whole line")
    match = re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)", line)
    if not match:
        sys.exit(f"not an entry: {line!r}")
    entries.append(match.group(1))
for pattern in patterns:
    if not any(re.search(pattern, entry) for entry in entries):
        sys.exit(f"no entry matches {pattern!r} in:\n" + "\n".join(entries))
PY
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
    no-start-menu-folder)
        folders=$(find "$users" -path '*/Start Menu/Programs/Lumivox')
        [ -z "$folders" ] || die "the Start-menu folder is still there: $folders"
        ;;
    update-with)
        "$VNIS_WINE" "$VNIS_SETUPS/$2" update || die "the update by $2 ended with $?"
        ;;
    launch-uninstaller)
        command=$(registry_text "$uninst_key" UninstallString)
        program=${command#\"}
        program=${program%\"}
        [ -n "$program" ] || die "no UninstallString under $uninst_key"
        "$VNIS_WINE" "$program"
        code=$?
        [ "$code" = 0 ] || die "the launcher $program ended with $code"
        ;;
    user-file)
        dir=$(unix_path "$(registry_text "$key" InstallDir)") || die "no installation folder"
        echo "the user's own notes" >"$dir/$2" || die "cannot write $dir/$2"
        ;;
    app-subkey)
        "$VNIS_WINE" reg add "$key\\Plugins\\Filters" /v Enabled /t REG_DWORD /d 1 /f >/dev/null ||
            die "cannot add a subkey"
        ;;
    registry-key)
        "$VNIS_WINE" reg add "$2" /f >/dev/null || die "cannot make the key $2"
        ;;
    registry-removed)
        for gone in "$key" "$uninst_key"; do
            key_exists "$gone" && die "$gone is still there"
        done
        for kept in "${@:2}"; do
            key_exists "$kept" || die "the key $kept went too"
        done
        ;;
    signature-verifies)
        ca=$VNIS_SETUPS/release/certs/ca.pem
        mkdir -p "$WINEPREFIX/vnis-test"
        for file in "${@:2}"; do
            if [ "$file" = @copy ]; then
                image=$(last_image)
                [ -n "$image" ] || die "no image record of a running copy"
                source=$(unix_path "$image") || die "no Unix path for $image"
                file=$WINEPREFIX/vnis-test/running-copy.exe
                cp "$source" "$file" || die "cannot read the running copy $image"
            elif [[ $file == [A-Za-z]:\\* ]]; then
                file=$(unix_path "$file") || die "no Unix path for $file"
            fi
            result=$(osslsigncode verify -CAfile "$ca" -in "$file" 2>&1) || die "$file does not verify: $result"
        done
        ;;
    temp-clean)
        image=$(last_image)
        if [ -n "$image" ]; then
            user=$(ls "$users" | grep -vx Public | head -1)
            temp=$(cat "$WINEPREFIX/vnis-test/temp" 2>/dev/null || echo "C:\\users\\$user\\Temp")
            folder=${image%\\*}
            [ "${folder%\\*}" = "$temp" ] || die "the copy $image ran outside the temporary folder $temp"
        fi
        planted=()
        for file in "$WINEPREFIX"/vnis-test/planted.exe "$WINEPREFIX"/vnis-test/planted.bat; do
            [ -e "$file" ] && planted+=(! -samefile "$file")
        done
        for _ in $(seq 100); do
            left=$(find "$WINEPREFIX/drive_c" -iname 'vnu*' "${planted[@]}")
            [ -z "$left" ] && exit 0
            sleep 0.1
        done
        die "left in the temporary folder: $left"
        ;;
    odd-temp)
        user=$(ls "$users" | grep -vx Public | head -1)
        name='Tëmp é Ж 100%x% & ^!(1)'
        mkdir -p "$users/$user/$name" || die "cannot make the folder $name"
        for variable in TEMP TMP; do
            "$VNIS_WINE" reg add 'HKCU\Environment' /v $variable /d "C:\\users\\$user\\$name" /f >/dev/null ||
                die "cannot set $variable"
        done
        # programs started from now on read the environment anew
        "${VNIS_WINE%/*}/wineserver" -k && "${VNIS_WINE%/*}/wineserver" -w
        seen=$("$VNIS_WINE" cmd /d /c 'echo "%TEMP%"' 2>/dev/null | tr -d '\r')
        case $seen in *'100%x% & ^!(1)'*) ;; *) die "TEMP is $seen, not the new folder" ;; esac
        mkdir -p "$WINEPREFIX/vnis-test" && printf '%s' "C:\\users\\$user\\$name" >"$WINEPREFIX/vnis-test/temp"
        ;;
    plant-old-names)
        user=$(ls "$users" | grep -vx Public | head -1)
        state=$WINEPREFIX/vnis-test
        mkdir -p "$state" && cp "$2" "$state/planted.exe" || die "cannot copy $2"
        printf 'echo ran>C:\\planted-ran.txt\r\n' >"$state/planted.bat"
        python3 - "$users/$user/Temp" "$state" <<'PY' || die "cannot plant the names"
import os, sys
temp, state = sys.argv[1:]
for number in range(0x8000):  # rand()'s range; GetTempFileNameW writes lower-case hex
    for extension in ("exe", "bat"):
        os.link(f"{state}/planted.{extension}", f"{temp}/vnu{number:x}.{extension}")
PY
        chattr +i "$state/planted.exe" "$state/planted.bat" || die "cannot make the planted files unchangeable"
        ;;
    planted-not-run)
        chattr -i "$WINEPREFIX/vnis-test/planted.exe" "$WINEPREFIX/vnis-test/planted.bat" || die "cannot free the planted files"
        if [ -e "$WINEPREFIX/drive_c/planted-ran.txt" ]; then die "a planted file ran"; fi
        ;;
    installed-files|shortcut-targets|log-order|registry-entries|programs-entry|keep-log|log-extended|lines-follow-log|\
    log-removed|tamper-log|tampered-log-held|snapshot|nothing-left)
        exec python3 "$here/prefix-state.py" "$@"
        ;;
    *)
        die "unknown check: ${1:-}"
        ;;
esac
