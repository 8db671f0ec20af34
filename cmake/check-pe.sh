#!/usr/bin/env bash
# check-pe.sh OBJDUMP FILE.exe ARCH -- fails unless FILE is a GUI image of the
# expected format (PE32 for i686 ("x86"), PE32+ for x86_64) that Windows may
# load at a random address (ASLR: the flag and the base relocations it needs;
# x86_64 anywhere in the 64-bit space) and whose data it never executes (DEP);
# an i686 image must use no SSE register: its code keeps the stack aligned to
# 4 bytes only (-mpreferred-stack-boundary=2), which SSE spills cannot take;
# and no .data section: the program keeps no initialised writable data, and a
# few bytes of it would cost a whole 512-byte section of the file (GCC at -Oz
# puts the image of an initialised local array or structure there: make the
# array static constexpr, copy a structure from its constant)
set -eu
objdump=$1 file=$2 arch=$3
case $arch in
    x86_64) want=pei-x86-64 flags="HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT" ;;
    *) want=pei-i386 flags="DYNAMIC_BASE NX_COMPAT" ;;
esac
info=$("$objdump" -p "$file")
format=$(printf '%s\n' "$info" | sed -n 's/.*file format //p' | head -1)
subsystem=$(printf '%s\n' "$info" | sed -n 's/^Subsystem[[:space:]]*//p' | head -1)
[ "$format" = "$want" ] || { echo "$file: format $format, expected $want" >&2; exit 1; }
case $subsystem in
    00000002*) ;;
    *) echo "$file: subsystem $subsystem, expected 2 (Windows GUI)" >&2; exit 1 ;;
esac
characteristics=$(printf '%s\n' "$info" | sed -n '/^DllCharacteristics/,/^[^[:space:]]/p')
for flag in $flags; do
    printf '%s\n' "$characteristics" | grep -qw "$flag" || { echo "$file: no $flag" >&2; exit 1; }
done
relocations=$(printf '%s\n' "$info" | sed -n 's/^Entry 5 [0-9a-f]* \([0-9a-f]*\) Base Relocation Directory.*/\1/p')
[ -n "$relocations" ] && [ $((16#$relocations)) -gt 0 ] || { echo "$file: no base relocations" >&2; exit 1; }
data=$("$objdump" -h "$file" | awk '$2 == ".data" { print $3 }')
[ -z "$data" ] || { echo "$file: a .data section (0x$data bytes of initialised writable data)" >&2; exit 1; }
if [ "$arch" != x86_64 ]; then
    sse=$("$objdump" -d "$file" | grep -m 3 '%xmm' || true)
    [ -z "$sse" ] || { printf '%s: SSE code in a 32-bit image:\n%s\n' "$file" "$sse" >&2; exit 1; }
fi
echo "$file: $format, Windows GUI, $flags, base relocations, no .data"
