#!/usr/bin/env bash
# wine_build_test.sh WINE_RUN PREFIX_ROOT VNPACK_EXE WORK_DIR
# The Windows vnpack.exe builds a small project under Wine; zip tools read
# the result. A broken project fails with file and line and leaves nothing.
set -eu
run=$1 prefixes=$2 vnpack=$3 work=$4

rm -rf "$work"
mkdir -p "$work/proj/files/sub" "$work/proj/lang" "$work/out"
cat >"$work/proj/project.toml" <<'TOML'
[product]
name = "Demo"
version = "1.0"
executable = "app.exe"
location = "appdata"
parent_folder = "Kestrova"
registry_key = 'HKCU\SOFTWARE\Kestrova\Demo'

[setup]
scrambled_extensions = [".dat"]
TOML
printf 'language = "English"\ncode = "en"\n[title]\ntext = "Demo"\n' >"$work/proj/lang/en.toml"
head -c 5000 /dev/zero >"$work/proj/files/app.exe"
printf 'scrambled text' >"$work/proj/files/sub/a.dat"
python3 - "$work/stub.exe" <<'PY'
import struct, sys
b = bytearray(1024)
b[0:2] = b'MZ'
struct.pack_into('<I', b, 0x3C, 0x80)
b[0x80:0x84] = b'PE\0\0'
struct.pack_into('<H', b, 0x84, 0x8664)
struct.pack_into('<H', b, 0x98, 0x20B)        # PE32+ optional header
struct.pack_into('<I', b, 0x98 + 108, 16)     # data directories, none used
open(sys.argv[1], 'wb').write(b)
PY

win() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
build() {
    SOURCE_DATE_EPOCH=1700000000 "$run" "$prefixes" "$vnpack" build "$(win "$work/proj")" \
        -o "$(win "$work/out/setup.exe")" --stub "$(win "$work/stub.exe")"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

build || fail "vnpack.exe exited with $?"
unzip -t "$work/out/setup.exe" || fail "unzip -t"
names=$(unzip -Z1 "$work/out/setup.exe" | tr '\n' ' ')
[ "$names" = "set.vndt lng.lngp res.vndt Uninst.exe app.exe sub/a.dat " ] || fail "members: $names"
[ "$(tail -c 4 "$work/out/setup.exe" | od -An -tu4 | tr -d ' ')" = 0 ] || fail "mode word"

# unsign needs no osslsigncode: of an unsigned setup it gives the same bytes;
# signing is refused with a message that says where to sign.
"$run" "$prefixes" "$vnpack" unsign "$(win "$work/out/setup.exe")" -o "$(win "$work/out/back.exe")" ||
    fail "unsign exited with $?"
cmp "$work/out/setup.exe" "$work/out/back.exe" || fail "unsign changed an unsigned setup"
rm "$work/out/back.exe"
printf 'x' >"$work/cert.pem"
set +e
message=$("$run" "$prefixes" "$vnpack" sign "$(win "$work/out/setup.exe")" --sign-cert "$(win "$work/cert.pem")" \
    --sign-key "$(win "$work/cert.pem")" 2>&1)
code=$?
set -e
[ "$code" -eq 1 ] || fail "sign under Windows exited with $code"
case $message in *"does not sign"*"sign on Linux"*) ;; *) fail "sign message: $message" ;; esac

sed -i 's/^executable = .*/executable = 5/' "$work/proj/project.toml"
rm "$work/out/setup.exe"
set +e
message=$(build 2>&1)
code=$?
set -e
[ "$code" -ne 0 ] || fail "a broken project was accepted"
case $message in *project.toml:4:*"[product] executable must be a string"*) ;; *) fail "message: $message" ;; esac
[ -z "$(ls -A "$work/out")" ] || fail "output left behind: $(ls -A "$work/out")"
echo "vnpack.exe under Wine: ok"
