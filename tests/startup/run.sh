#!/usr/bin/env bash
# run.sh HOST_TOOLS VNSETUP PROJECT PLANTED_DLL WORK WITH_DISPLAY WINE_RUN PREFIX_ROOT STARTUP_TESTS
# Builds the setups the start-up tests need, then runs the tests under Wine
# on an X display of their own. Last, the copy a signed uninstaller made of
# itself (the tests keep its bytes) must verify as the signed file does.
set -euo pipefail
tools=$1 stub=$2 project=$3 planted=$4 work=$5 with_display=$6 wine_run=$7 prefix_root=$8 tests=$9
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work"
export SOURCE_DATE_EPOCH=1767225600
"$tools/vnpack/vnpack" build "$project" -o "$work/setup.exe" --arch x64 --stub "$stub" >/dev/null
"$tools/vnpack/vnpack" extract "$work/setup.exe" Uninst.exe -o "$work/Uninst.exe" >/dev/null
bash "$here/../support/test-certificates.sh" "$work/certs" >/dev/null
"$tools/vnpack/vnpack" sign "$work/setup.exe" -o "$work/signed-setup.exe" \
    --sign-cert "$work/certs/leaf.pem" --sign-key "$work/certs/leaf.key" >/dev/null
"$tools/vnpack/vnpack" extract "$work/signed-setup.exe" Uninst.exe -o "$work/Uninst-signed.exe" >/dev/null
osslsigncode verify -CAfile "$work/certs/ca.pem" -in "$work/Uninst-signed.exe" >/dev/null

# A setup whose settings lack "exe": the payload's set.vndt edited through
# its JSON form, packed again with Python's zipfile behind the same stub.
"$tools/vnpack/vnpack" extract "$work/setup.exe" set.vndt -o "$work/set.vndt" >/dev/null
"$tools/vnpack/vnpack" extract "$work/setup.exe" lng.lngp -o "$work/lng.lngp" >/dev/null
"$tools/vndt/vndt" dump "$work/set.vndt" -o "$work/set.json"
python3 - "$work" "$stub" <<'PY'
import json, struct, sys, zipfile
work, stub = sys.argv[1], sys.argv[2]
tree = json.load(open(work + '/set.json'))
tree['values'] = [v for v in tree['values'] if v.get('key') != 'exe']
json.dump(tree, open(work + '/set-damaged.json', 'w'))
PY
"$tools/vndt/vndt" build "$work/set-damaged.json" -o "$work/set-damaged.vndt"
python3 - "$work" "$stub" <<'PY'
import shutil, struct, sys, zipfile
work, stub = sys.argv[1], sys.argv[2]
out = work + '/damaged-setup.exe'
shutil.copyfile(stub, out)
start = len(open(stub, 'rb').read())
with zipfile.ZipFile(out, 'a') as z:
    z.write(work + '/set-damaged.vndt', 'set.vndt')
    z.write(work + '/lng.lngp', 'lng.lngp')
with open(out, 'ab') as f:
    f.write(struct.pack('<III', start, 0, 0))
PY
cp "$planted" "$work/RICHED20.DLL"

win_work="Z:$(realpath "$work" | tr / '\\')"
"$with_display" "$wine_run" "$prefix_root" "$tests" "$win_work"

if ! result=$(osslsigncode verify -CAfile "$work/certs/ca.pem" -in "$work/signed-copy.exe" 2>&1); then
    echo "$result"
    echo "FAIL: the signed uninstaller's copy does not verify"
    exit 1
fi
