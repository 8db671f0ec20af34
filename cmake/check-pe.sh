#!/usr/bin/env bash
# check-pe.sh OBJDUMP FILE.exe ARCH -- fails unless FILE is a GUI image of the
# expected format: PE32 for i686 ("x86"), PE32+ for x86_64
set -eu
objdump=$1 file=$2 arch=$3
case $arch in
    x86_64) want=pei-x86-64 ;;
    *) want=pei-i386 ;;
esac
info=$("$objdump" -p "$file")
format=$(printf '%s\n' "$info" | sed -n 's/.*file format //p' | head -1)
subsystem=$(printf '%s\n' "$info" | sed -n 's/^Subsystem[[:space:]]*//p' | head -1)
[ "$format" = "$want" ] || { echo "$file: format $format, expected $want" >&2; exit 1; }
case $subsystem in
    00000002*) ;;
    *) echo "$file: subsystem $subsystem, expected 2 (Windows GUI)" >&2; exit 1 ;;
esac
echo "$file: $format, Windows GUI"
