#!/usr/bin/env python3
"""make_run_fixtures.py OUTDIR -- writes the payload that the run tests install.

Made at build time, so that the native tests and the tests under Wine (which
cannot start Python) read the same archive.
"""
import os
import sys
import zipfile

# The plain text of the scrambled members; the tests know it too.
PLAIN = b"Lumivox data: scrambled in the payload, plain once installed.\n"
MTIME = (2023, 11, 14, 22, 13, 20)


def scramble(data):
    """Byte i swaps with byte size-1-i for every even i below size/2."""
    b = bytearray(data)
    n = len(b)
    for i in range(0, n // 2, 2):
        j = n - 1 - i
        b[i], b[j] = b[j], b[i]
    return bytes(b)


def member(z, name, data, mode=0o644):
    info = zipfile.ZipInfo(name, MTIME)
    info.create_system = 3
    info.external_attr = (0o100000 | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "payload.zip")
    with zipfile.ZipFile(path, "w") as z:
        member(z, "app.exe", b"MZ the application\n")
        member(z, "a.dat", scramble(PLAIN))
        member(z, "ro.dat", scramble(PLAIN), 0o444)
        member(z, "readme.txt", b"read me\n")
        # zipfile sets the UTF-8 flag for these, as vnpack does
        member(z, "Отчёт.txt", "Отчёт\n".encode("utf-8"))
        member(z, "日本語/説明書.txt", "説明書\n".encode("utf-8"))
    open(os.path.join(out, "stamp"), "w").close()


main()
