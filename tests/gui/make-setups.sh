#!/usr/bin/env bash
# make-setups.sh VNPACK STUB PROJECT WORK -- the setups the wizard scenarios start
#
#   WORK/lumivox.exe         the example product's setup without the folder
#                            page, as the scenarios that walk the wizard expect it
#   WORK/lumivox-uninst.exe  the same with the uninstaller's mode word (2) in its
#                            trailer, as the launcher leaves its copy
#   WORK/plain.exe           the example with a skin without pictures or fonts
#   WORK/folder.exe          the example as it is, with the folder page
#   WORK/bulk.exe            the example with 6000 more small files, so that a run
#                            lasts a few seconds under Wine
#   WORK/extra.exe           the example with 300 more small files in extra/: an
#                            update that adds a folder to an installation
#   WORK/newer.exe           the example as version 2.2.0, an upgrade over it
#   WORK/readonly.exe        the example with readme.txt read-only, built from
#                            WORK/readonly-project, which stays for comparisons
#   WORK/unicode.exe         the example with files and folders named in Cyrillic,
#                            accented Latin (read-only) and CJK, built from
#                            WORK/unicode-project, which stays for comparisons
#   WORK/signed/*.exe        lumivox.exe signed with a throw-away certificate, and
#                            two attacks on it that carry plain.exe's payload
#                            (tests/support/signed_setups.py)
#   WORK/release/lumivox.exe lumivox.exe signed as a publisher signs a release
#                            (vnpack sign, its uninstaller member first) with a
#                            throw-away CA made here (WORK/release/certs/ca.pem);
#                            WORK/release/Uninst.exe its uninstaller member
#   WORK/epoch               the time every member carries (SOURCE_DATE_EPOCH)
# Every setup but folder.exe is made from the example without the folder page.
set -euo pipefail
vnpack=$1 stub=$2 example=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work"
export SOURCE_DATE_EPOCH=1767225600
echo "$SOURCE_DATE_EPOCH" >"$work/epoch"
"$vnpack" build "$example" -o "$work/folder.exe" --arch x64 --stub "$stub" >/dev/null

project=$work/example-project
cp -r "$example" "$project"
sed -i 's/^folder_page = true/folder_page = false/' "$project/project.toml"
grep -q '^folder_page = false' "$project/project.toml" || { echo "make-setups: no folder_page line to change" >&2; exit 1; }
"$vnpack" build "$project" -o "$work/lumivox.exe" --arch x64 --stub "$stub" >/dev/null

cp "$work/lumivox.exe" "$work/lumivox-uninst.exe"
size=$(stat -c %s "$work/lumivox-uninst.exe")
printf '\x02\x00\x00\x00' | dd of="$work/lumivox-uninst.exe" bs=1 seek=$((size - 4)) conv=notrunc status=none

cp -r "$project" "$work/plain-project"
rm -rf "$work/plain-project/skin"
mkdir "$work/plain-project/skin"
printf '[images]\n[fonts]\n[colors]\n' >"$work/plain-project/skin/skin.toml"
"$vnpack" build "$work/plain-project" -o "$work/plain.exe" --arch x64 --stub "$stub" >/dev/null
rm -rf "$work/plain-project"

cp -r "$project" "$work/bulk-project"
mkdir "$work/bulk-project/files/bulk"
for i in $(seq 6000); do
    printf 'file %d of the bulk\n' "$i" >"$work/bulk-project/files/bulk/$i.txt"
done
"$vnpack" build "$work/bulk-project" -o "$work/bulk.exe" --arch x64 --stub "$stub" >/dev/null
rm -rf "$work/bulk-project"

cp -r "$project" "$work/extra-project"
mkdir "$work/extra-project/files/extra"
for i in $(seq 300); do  # update_log.vds expects this count
    printf 'extra file %d\n' "$i" >"$work/extra-project/files/extra/$i.txt"
done
"$vnpack" build "$work/extra-project" -o "$work/extra.exe" --arch x64 --stub "$stub" >/dev/null
rm -rf "$work/extra-project"
cp -r "$project" "$work/newer-project"
sed -i 's/^version = "2.1.2"/version = "2.2.0"/' "$work/newer-project/project.toml"
grep -q '^version = "2.2.0"' "$work/newer-project/project.toml" || { echo "make-setups: no version line to change" >&2; exit 1; }
"$vnpack" build "$work/newer-project" -o "$work/newer.exe" --arch x64 --stub "$stub" >/dev/null
rm -rf "$work/newer-project"

cp -r "$project" "$work/readonly-project"
chmod a-w "$work/readonly-project/files/readme.txt"
"$vnpack" build "$work/readonly-project" -o "$work/readonly.exe" --arch x64 --stub "$stub" >/dev/null

cp -r "$project" "$work/unicode-project"
mkdir -p "$work/unicode-project/files/Документы" "$work/unicode-project/files/日本語"
printf 'годовой отчёт\n' >"$work/unicode-project/files/Документы/Отчёт за год.txt"
printf 'crème brûlée\n' >"$work/unicode-project/files/café déjà vu.txt"
chmod a-w "$work/unicode-project/files/café déjà vu.txt"
printf '取扱説明書\n' >"$work/unicode-project/files/日本語/説明書.txt"
"$vnpack" build "$work/unicode-project" -o "$work/unicode.exe" --arch x64 --stub "$stub" >/dev/null

rm -rf "$project"

python3 "$here/../support/signed_setups.py" "$work/lumivox.exe" "$work/plain.exe" "$work/signed" >/dev/null

bash "$here/../support/test-certificates.sh" "$work/release/certs" >/dev/null
"$vnpack" sign "$work/lumivox.exe" -o "$work/release/lumivox.exe" \
    --sign-cert "$work/release/certs/leaf.pem" --sign-key "$work/release/certs/leaf.key" >/dev/null
"$vnpack" extract "$work/release/lumivox.exe" Uninst.exe -o "$work/release/Uninst.exe" >/dev/null
