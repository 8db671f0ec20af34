#!/usr/bin/env python3
"""make-icon.py OUT.ico -- draws the setup program's icon: a package tray with
a downward arrow on a rounded blue tile. Standard library and the zopfli
program (scripts/install-deps.sh installs it), deterministic
output (same bytes on every run), sizes 16, 24, 32 and 48, each a PNG image
with alpha, which Windows reads in icons since Vista: 4 KB where 32-bit DIBs
take 17 KB of every setup (a 256-pixel image would add more again)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZES = (16, 24, 32, 48)
SAMPLES = 4  # supersampling per axis for smooth edges


def inside_rounded_square(x, y, r):
    # unit square [0,1]^2 with corner radius r
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_arrow(x, y):
    # shaft and head of an arrow pointing down, centred at x = 0.5
    if 0.43 <= x <= 0.57 and 0.18 <= y <= 0.50:
        return True
    if 0.44 <= y <= 0.64:
        half = (0.64 - y) * 1.05
        return abs(x - 0.5) <= half
    return False


def in_tray(x, y):
    # an open tray: bottom bar and two short walls
    if 0.22 <= x <= 0.78 and 0.72 <= y <= 0.80:
        return True
    if (0.22 <= x <= 0.30 or 0.70 <= x <= 0.78) and 0.58 <= y <= 0.80:
        return True
    return False


def shade(x, y):
    """RGBA (0-255 floats) of the picture at unit coordinates."""
    if not inside_rounded_square(x, y, 0.2):
        return (0.0, 0.0, 0.0, 0.0)
    if in_arrow(x, y) or in_tray(x, y):
        return (255.0, 255.0, 255.0, 255.0)
    t = (x + y) / 2  # diagonal gradient: light azure to deep blue-violet
    top, bottom = (64, 156, 255), (72, 52, 212)
    r, g, b = (top[i] + (bottom[i] - top[i]) * t for i in range(3))
    glow = max(0.0, 1 - ((x - 0.3) ** 2 + (y - 0.25) ** 2) * 6) * 40
    return (min(255.0, r + glow), min(255.0, g + glow), min(255.0, b + glow), 255.0)


def render(size):
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    r, g, b, a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                colour = [int(round(acc[i] / acc[3])) for i in range(3)]
            else:
                colour = [0, 0, 0]
            row.append((colour[0], colour[1], colour[2], int(round(alpha))))
        pixels.append(row)
    return pixels


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def predictor(kind, left, up, up_left):
    if kind == 1:
        return left
    if kind == 2:
        return up
    if kind == 3:
        return (left + up) // 2
    if kind == 4:  # Paeth
        guess = left + up - up_left
        return min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - up_left), 2, up_left))[2]
    return 0


def filtered_row(kind, line, above):
    """One PNG scanline: filter kind, then line's bytes less its predictor."""
    out = bytearray([kind])
    for i, v in enumerate(line):
        left = line[i - 4] if i >= 4 else 0
        up_left = above[i - 4] if i >= 4 else 0
        out.append((v - predictor(kind, left, above[i], up_left)) & 0xFF)
    return bytes(out)


def zopfli_stream(data):
    """data as a zlib stream made by zopfli (Debian's zopfli), whose search
    for the shortest encoding takes 7% off zlib's best here."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'scanlines')
        with open(path, 'wb') as f:
            f.write(data)
        try:
            done = subprocess.run(['zopfli', '--zlib', '-c', path], capture_output=True, check=True)
        except FileNotFoundError:
            sys.exit('make-icon.py: the program zopfli is missing: run scripts/install-deps.sh '
                     '(or apt-get install zopfli)')
        except subprocess.CalledProcessError as e:
            sys.exit('make-icon.py: zopfli failed: %s' % e.stderr.decode(errors='replace').strip())
    if zlib.decompress(done.stdout) != data:
        sys.exit('make-icon.py: zopfli\'s stream does not give the image back')
    return done.stdout


def deflated(data):
    """The smallest zlib stream of data: zopfli's, or zlib's over the
    strategies and window sizes it offers: every byte of the icon is in every
    setup."""
    smallest = zopfli_stream(data)
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_RLE):
        for window in range(9, 16):
            packer = zlib.compressobj(9, zlib.DEFLATED, window, 9, strategy)
            stream = packer.compress(data) + packer.flush()
            if len(stream) < len(smallest):
                smallest = stream
    return smallest


def scanlines(pixels):
    """The PNG scanlines of pixels (RGBA rows): each row takes the filter
    under which the lines so far compress smallest."""
    out = b''
    above = bytes(len(pixels[0]) * 4)
    for row in pixels:
        line = bytes(v for pixel in row for v in pixel)
        out = min((out + filtered_row(kind, line, above) for kind in range(5)),
                  key=lambda candidate: len(zlib.compress(candidate, 9)))
        above = line
    return out


def png(size, pixels):
    """An 8-bit RGBA PNG."""
    data = deflated(scanlines(pixels))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'IDAT', data)
            + png_chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: make-icon.py OUT.ico\n')
        return 2
    images = [png(s, render(s)) for s in SIZES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        dim = 0 if size >= 256 else size
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    try:
        with open(sys.argv[1], 'wb') as f:
            f.write(out)
    except OSError as e:
        sys.stderr.write('make-icon.py: cannot write %s: %s\n' % (sys.argv[1], e.strerror))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
