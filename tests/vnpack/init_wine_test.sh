#!/usr/bin/env bash
# init_wine_test.sh VNPACK VNSETUP WITH_DISPLAY PREFIX_ROOT WORK
# A project fresh from `vnpack init` builds at once with the real setup
# program, and under Wine its setup installs (/quiet) the program, the
# product's key, the entry among the installed programs and both shortcuts,
# and the installed uninstaller (/quiet) removes all of it again. check and
# build warn about the placeholder licence; init refuses a folder in use.
set -euo pipefail
vnpack=$1 stub=$2 with_display=$3 root=$4 work=$5
source "$(cd "$(dirname "$0")/../.." && pwd)/cmake/wine-prefix.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work" "$root"
for i in $(seq 400); do printf 'the program, line %d\n' "$i"; done >"$work/Initium.exe"

"$vnpack" init "$work/project" --name Initium --publisher "Nord Works" --exe "$work/Initium.exe" >"$work/init.out" ||
    fail "init exited with $?"
grep -q 'license/en.rtf  (a placeholder' "$work/init.out" || fail "init output: $(cat "$work/init.out")"
cmp "$work/project/files/Initium.exe" "$work/Initium.exe" || fail "the program was not copied into files/"

listing() { (cd "$work" && find . -printf '%p %s %T@\n' | LC_ALL=C sort); }
before=$(listing)
(cd "$work/project" && "$vnpack" check . >../check.out 2>../check.err) || fail "check exited with $?: $(cat "$work/check.err")"
[ ! -s "$work/check.out" ] || fail "check printed: $(cat "$work/check.out")"
grep -q 'placeholder licence vnpack init wrote' "$work/check.err" || fail "check did not warn: $(cat "$work/check.err")"
[ "$(listing | grep -v '^\./check\.\|^\. ')" = "$(grep -v '^\. ' <<<"$before")" ] || fail "check wrote: $(listing)"

"$vnpack" build "$work/project" -o "$work/setup.exe" --arch x64 --stub "$stub" 2>"$work/build.err" ||
    fail "build exited with $?: $(cat "$work/build.err")"
grep -q 'placeholder licence' "$work/build.err" || fail "build did not warn: $(cat "$work/build.err")"

set +e
"$vnpack" init "$work/project" --name Other --exe "$work/Initium.exe" 2>"$work/again.err"
code=$?
set -e
[ "$code" = 1 ] || fail "init into a folder in use exited with $code"
grep -q 'is not empty' "$work/again.err" || fail "init into a folder in use: $(cat "$work/again.err")"

prefix=$(vnis_new_wine_prefix "$root") || exit 125
trap 'vnis_remove_wine_prefix "$prefix"' EXIT
export WINEPREFIX=$prefix
wine() { "$with_display" "$VNIS_WINE" "$@"; }
key='HKCU\Software\Nord Works\Initium'
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Initium'
value() { "$VNIS_WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }

wine "$work/setup.exe" /quiet || fail "the installation exited with $?"
"$VNIS_WINESERVER" -w
folder=$(find "$prefix/drive_c/users" -path '*/AppData/Local/Programs/Initium' -type d)
[ -n "$folder" ] || fail "no %LOCALAPPDATA%\\Programs\\Initium"
cmp "$folder/Initium.exe" "$work/Initium.exe" || fail "the installed program differs"
[ -f "$folder/Uninst.exe" ] || fail "no uninstaller"
[ "$(value "$key" Version)" = 1.0.0 ] || fail "$key Version is '$(value "$key" Version)'"
[ "$(value "$entry" DisplayName)" = Initium ] || fail "$entry DisplayName is '$(value "$entry" DisplayName)'"
[ "$(value "$entry" Publisher)" = "Nord Works" ] || fail "$entry Publisher is '$(value "$entry" Publisher)'"
shortcuts=$(cd "$prefix/drive_c/users" && find . -name 'Initium.lnk')
for place in '/Desktop/Initium.lnk' '/Start Menu/Programs/Initium.lnk'; do
    grep -qF "$place" <<<"$shortcuts" || fail "no shortcut $place among: $shortcuts"
done

# the launcher with /quiet waits for its copy; the copy's removal script
# deletes the launcher once it has ended: all of it ends with the wineserver
wine "$folder/Uninst.exe" /quiet || fail "the uninstallation exited with $?"
"$VNIS_WINESERVER" -w
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && find .)"
[ -z "$(cd "$prefix/drive_c/users" && find . -name 'Initium.lnk')" ] || fail "shortcuts left behind"
"$VNIS_WINE" reg query "$key" >/dev/null 2>&1 && fail "$key left behind"
"$VNIS_WINE" reg query "$entry" >/dev/null 2>&1 && fail "$entry left behind"
echo "vnpack init: a setup that installs and uninstalls: ok"
