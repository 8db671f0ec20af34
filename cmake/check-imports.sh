#!/usr/bin/env bash
# check-imports.sh OBJDUMP FILE.exe [known] -- fails unless FILE imports system
# DLLs only. With "known", only the DLLs that Windows always loads from the
# system folder (KnownDLLs) and comctl32 (bound through the manifest) are
# allowed: a setup runs from a downloads folder, where a planted library
# beside it must not be picked up by the loader.
set -eu
objdump=$1 file=$2 mode=${3:-system}
known='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|msvcrt|comctl32)\.dll$'
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|uxtheme|gdiplus|msimg32|psapi|msvcrt|version|ws2_32|riched20|uuid|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.dll$'
[ "$mode" = known ] && allowed=$known
dlls=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
if [ -z "$dlls" ]; then
    echo "$file: no import table found" >&2
    exit 1
fi
bad=$(printf '%s\n' "$dlls" | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
    echo "$file imports non-system DLLs:" >&2
    printf '  %s\n' $bad >&2
    exit 1
fi
echo "$file imports only: $(echo $dlls)"
