#!/usr/bin/env python3
"""make_zip_fixtures.py OUTDIR -- writes the archives the archive reader's tests read.

Made at build time so that the same files serve the native tests and the
Windows tests under Wine (which cannot start Python or zip). Archives come
from Info-ZIP zip and from Python's zipfile; the damaged ones are patched
copies of a small zipfile archive, one fault each.
"""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

# DOS times are local times: make them UTC so the tests know the values.
os.environ["TZ"] = "UTC"
time.tzset()

# A data tree: root 'a' with the wide string 'k' = "hi" and an empty child 'c'.
TREE = bytes.fromhex("564E4454016101000000016B070268006900" "01000000564E445401630000000000000000")
MTIME = 1700000000
ATIME = 1700000100
TEXT = b"".join(b"line %05d of a text that deflates well\n" % i for i in range(3000))


def run(args, cwd, stdin=None):
    return subprocess.run(args, cwd=cwd, input=stdin, stdout=subprocess.PIPE, check=True).stdout


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    os.utime(path, (ATIME, MTIME))


def make_infozip(out):
    """Info-ZIP with its extended timestamps, a folder entry, a read-only file and a stored member."""
    src = tempfile.mkdtemp()
    try:
        write(os.path.join(src, "set.vndt"), TREE)
        write(os.path.join(src, "sub", "file.txt"), TEXT)
        write(os.path.join(src, "sub", "readonly.txt"), b"read only\n", 0o444)
        write(os.path.join(src, "bin.dat"), random.Random(7).randbytes(40000))
        os.utime(os.path.join(src, "sub"), (ATIME, MTIME))
        target = os.path.join(out, "infozip.zip")
        if os.path.exists(target):
            os.remove(target)
        run(["zip", "-q", "-r", target, "set.vndt", "sub", "bin.dat"], src)
    finally:
        shutil.rmtree(src)
    # Streamed into a pipe, zip cannot seek back: data descriptors (flag bit 3).
    data = run(["sh", "-c", "printf 'streamed streamed streamed' | zip -q -fz- - - | cat"], out)
    with open(os.path.join(out, "streamed.zip"), "wb") as f:
        f.write(data)


def info(name, date_time=(2021, 6, 15, 10, 30, 42), system=0, attr=0x20, method=zipfile.ZIP_STORED, extra=b""):
    zi = zipfile.ZipInfo(name, date_time)
    zi.create_system = system
    zi.external_attr = attr
    zi.compress_type = method
    zi.extra = extra
    return zi


def ut_block(write_time, access_time, creation_time):
    return b"UT" + struct.pack("<HBIII", 13, 7, write_time, access_time, creation_time)


def make_python(out):
    members = [
        (info("set.vndt", method=zipfile.ZIP_DEFLATED), TREE),
        (info("stored.txt", attr=0x21), b"read-only by MS-DOS attributes\n"),
        (info("hidden.txt", attr=0x26), b"hidden and system\n"),
        (info("unix_ro.txt", system=3, attr=(0o100444 << 16)), b"no owner write\n"),
        (info("unix_rw.txt", system=3, attr=(0o100644 << 16)), b"owner writes\n"),
        (info("dosdir/", attr=0x10), b""),
        (info("ut.txt", (2020, 1, 1, 0, 0, 0), method=zipfile.ZIP_DEFLATED,
              extra=ut_block(1600000000, 1600000100, 1500000000)), TEXT),
        (info("Dup.txt"), b"first"),
        (info("dup.TXT"), b"second"),
        (info("\u00e4.txt"), b"a umlaut"),
        (info("..\\..\\x"), b"x"),
        (info("C:\\a\\b"), b"b"),
        (info("/a/../b"), b"b"),
        (info("n" * 255), b"255"),
        (info("m" * 256), b"256"),
        (info("empty.txt", method=zipfile.ZIP_DEFLATED), b""),
        (info("L" * 258 + "\U0001F600"), b"a name longer than a path"),
    ]
    with zipfile.ZipFile(os.path.join(out, "python.zip"), "w") as z:
        for zi, data in members:
            z.writestr(zi, data)

    # Written to a stream that cannot seek: data descriptors, stored and deflated.
    class NoSeek(io.RawIOBase):
        def __init__(self, f):
            self.f = f

        def writable(self):
            return True

        def write(self, b):
            return self.f.write(b)

    with open(os.path.join(out, "python_stream.zip"), "wb") as f:
        with zipfile.ZipFile(NoSeek(f), "w") as z:
            z.writestr(info("stored.txt"), b"stored behind a descriptor")
            z.writestr(info("deflated.txt", method=zipfile.ZIP_DEFLATED), TEXT)


def make_large_parts(out):
    """Members whose headers or data do not fit in one read block."""
    padding = struct.pack("<HH", 0xCAFE, 20000) + bytes(20000)
    members = [
        (info("stored.bin"), TEXT),
        (info("wide_extra.txt", extra=padding + ut_block(1600000000, 1600000100, 1500000000)), b"after a wide extra"),
        (info("deflated.txt", method=zipfile.ZIP_DEFLATED), TEXT),
    ]
    with zipfile.ZipFile(os.path.join(out, "large_parts.zip"), "w") as z:
        for zi, data in members:
            z.writestr(zi, data)


def make_appended(out):
    with open(os.path.join(out, "infozip.zip"), "rb") as f:
        archive = f.read()
    image = b"MZ" + bytes(range(256)) * 16
    trailer = struct.pack("<III", len(image), 0, 0)
    # Offsets from the start of the file, as zip -A adjusts them.
    absolute = os.path.join(out, "appended_abs.exe")
    with open(absolute, "wb") as f:
        f.write(image + archive)
    run(["zip", "-q", "-A", absolute], out)
    with open(absolute, "ab") as f:
        f.write(trailer)
    # Offsets from the archive's own start: simply concatenated.
    with open(os.path.join(out, "appended_rel.exe"), "wb") as f:
        f.write(image + archive + trailer)
    # The end record lies further from the end than the search reaches.
    with open(os.path.join(out, "far_end.zip"), "wb") as f:
        f.write(archive + bytes(65536))


def make_damaged(out):
    """One fault per file, patched into a two-member archive: a.txt stored, b.txt deflated."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(info("a.txt"), b"hello stored member\n")
        z.writestr(info("b.txt", method=zipfile.ZIP_DEFLATED), b"hello deflated member\n" * 200)
        entries = {zi.filename: zi for zi in z.infolist()}
    base = buf.getvalue()
    end = base.rindex(b"PK\x05\x06")
    cd_offset = struct.unpack_from("<I", base, end + 16)[0]

    def central(name):
        pos = cd_offset
        while True:
            n, m, k = struct.unpack_from("<HHH", base, pos + 28)
            if base[pos + 46:pos + 46 + n].decode() == name:
                return pos
            pos += 46 + n + m + k

    def local(name):
        return entries[name].header_offset

    def patch(data, pos, fmt, value):
        struct.pack_into(fmt, data, pos, value)

    def both(name, local_field, central_field, fmt, fn):
        def apply(d):
            lo, ce = local(name) + local_field, central(name) + central_field
            patch(d, lo, fmt, fn(struct.unpack_from(fmt, d, lo)[0]))
            patch(d, ce, fmt, fn(struct.unpack_from(fmt, d, ce)[0]))
        return apply

    def garbage_data(d):
        start = local("b.txt") + 30 + 5
        d[start:start + 40] = b"\xff" * 40

    # The stated size ends 10 bytes before the stream does, and the CRC-32
    # is that of the bytes up to there.
    b_text = b"hello deflated member\n" * 200
    goes_on = (both("b.txt", 22, 24, "<I", lambda v: v - 10),
               both("b.txt", 14, 16, "<I", lambda v: zlib.crc32(b_text[:-10])))

    cases = {
        "no_end_record": lambda d: d.__delitem__(slice(end, None)),
        "wrong_disk": lambda d: patch(d, end + 4, "<H", 1),
        "wrong_directory_disk": lambda d: patch(d, end + 6, "<H", 1),
        "counts_differ": lambda d: patch(d, end + 8, "<H", 1),
        "directory_beyond_end": lambda d: patch(d, end + 16, "<I", 0x7FFFFFF0),
        "too_many_entries": lambda d: (patch(d, end + 8, "<H", 3), patch(d, end + 10, "<H", 3)),
        "bad_central_signature": lambda d: patch(d, central("b.txt"), "<I", 0),
        "bad_local_signature": lambda d: patch(d, local("a.txt"), "<I", 0),
        "local_offset_beyond": lambda d: patch(d, central("a.txt") + 42, "<I", cd_offset),
        "method_mismatch": lambda d: patch(d, local("a.txt") + 8, "<H", 8),
        "name_length_mismatch": lambda d: patch(d, local("a.txt") + 26, "<H", 6),
        "size_mismatch": lambda d: patch(d, local("a.txt") + 22, "<I", 5),
        "crc_stored": both("a.txt", 14, 16, "<I", lambda v: v ^ 1),
        "crc_deflated": both("b.txt", 14, 16, "<I", lambda v: v ^ 1),
        "truncated_deflate": both("b.txt", 18, 20, "<I", lambda v: v // 2),
        "deflate_ends_early": both("b.txt", 22, 24, "<I", lambda v: v + 10),
        "deflate_garbage": garbage_data,
        "deflate_goes_on": lambda d: [fault(d) for fault in goes_on],
        "encrypted": both("a.txt", 6, 8, "<H", lambda v: v | 1),
        "unknown_method": both("a.txt", 8, 10, "<H", lambda v: 12),
        "size_lie": both("b.txt", 22, 24, "<I", lambda v: 0xFFFFFFF0),
        "stored_size_lie": both("a.txt", 22, 24, "<I", lambda v: 0x7FFFFFF0),
    }
    for name, fault in cases.items():
        data = bytearray(base)
        fault(data)
        with open(os.path.join(out, "damaged_%s.zip" % name), "wb") as f:
            f.write(data)

    # b.txt's sound deflate stream followed by three bytes its compressed
    # size includes: stored as they are, then marked deflated.
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    raw = compressor.compress(b_text) + compressor.flush() + b"\0\0\0"
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(info("a.txt"), b"hello stored member\n")
        z.writestr(info("b.txt"), raw)
        offset = z.getinfo("b.txt").header_offset
    data = bytearray(buf.getvalue())
    end = data.rindex(b"PK\x05\x06")
    entry = struct.unpack_from("<I", data, end + 16)[0]
    entry += 46 + sum(struct.unpack_from("<HHH", data, entry + 28))  # past a.txt's entry
    for at, method, crc, size in ((offset, 8, 14, 22), (entry, 10, 16, 24)):
        struct.pack_into("<H", data, at + method, 8)
        struct.pack_into("<I", data, at + crc, zlib.crc32(b_text))
        struct.pack_into("<I", data, at + size, len(b_text))
    with open(os.path.join(out, "damaged_deflate_then_bytes.zip"), "wb") as f:
        f.write(data)


IMAGE = b"MZ" + bytes(4094)  # no PE headers: the trailer is the file's last 12 bytes


def two_members(comment=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(info("a.txt"), b"hello stored member\n")
        z.writestr(info("b.txt", method=zipfile.ZIP_DEFLATED), b"hello deflated member\n" * 200)
        z.comment = comment
        offsets = {zi.filename: zi.header_offset for zi in z.infolist()}
    return buf.getvalue(), offsets


def make_payloads(out):
    """Archives behind an image with a trailer, each filling its payload or not."""
    archive, offsets = two_members()
    end = archive.rindex(b"PK\x05\x06")
    cd_offset = struct.unpack_from("<I", archive, end + 16)[0]
    a = len(IMAGE)

    def trailer(position):
        return struct.pack("<III", position, 0, 0)

    padded, _ = two_members(comment=b"   ")
    cases = {
        "ok": IMAGE + archive + trailer(a),
        "comment": IMAGE + padded + trailer(a),
        "gap": IMAGE + archive + b"JUNK" + trailer(a),
        "start_late": IMAGE + archive + trailer(a + offsets["b.txt"]),
        "directory_outside": IMAGE + archive + trailer(a + cd_offset + 1),
    }
    for name, data in cases.items():
        with open(os.path.join(out, "payload_%s.exe" % name), "wb") as f:
            f.write(data)


def make_false_end_match(out):
    """19,280 members and a directory of 1,541 bytes modulo 65,536: the end
    record's own counts read "PK\5\6" at its bytes 10-13."""
    count = 19280
    for length in range(6, 12):
        longer = (1541 - count * (46 + length)) % 65536
        if longer <= count:
            break
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for i in range(count):
            name = "%0*d" % (length + (1 if i < longer else 0), i)
            z.writestr(info(name), b"")
    archive = buf.getvalue()
    end = len(archive) - 22
    assert archive[end + 10:end + 14] == b"PK\x05\x06"
    with open(os.path.join(out, "false_end_match.exe"), "wb") as f:
        f.write(IMAGE + archive + struct.pack("<III", len(IMAGE), 0, 0))


def make_size_claim(out):
    """About 1 MB of deflated data that decodes to 10 MB, stated as 1,000,000,000 bytes."""
    data = random.Random(3).randbytes(1000000) + bytes(9000000)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(info("set.vndt", method=zipfile.ZIP_DEFLATED), data)
        zi = z.infolist()[0]
    archive = bytearray(buf.getvalue())
    end = archive.rindex(b"PK\x05\x06")
    cd_offset = struct.unpack_from("<I", archive, end + 16)[0]
    struct.pack_into("<I", archive, zi.header_offset + 22, 1000000000)
    struct.pack_into("<I", archive, cd_offset + 24, 1000000000)
    with open(os.path.join(out, "size_claim.zip"), "wb") as f:
        f.write(archive)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    make_infozip(out)
    make_python(out)
    make_large_parts(out)
    make_appended(out)
    make_damaged(out)
    make_payloads(out)
    make_false_end_match(out)
    make_size_claim(out)
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
