#!/usr/bin/env python3
"""make-icon.py OUT.ico -- draws the setup program's icon: a package tray with
a downward arrow on a rounded blue tile. Standard library only, deterministic
output (same bytes on every run), sizes 16, 24, 32 and 48 as 32-bit DIBs (a 256-pixel image would
add 260 KB to every setup)."""
import struct
import sys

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


def dib(size, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(xor) + bytes(mask)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: make-icon.py OUT.ico\n')
        return 2
    images = [dib(s, render(s)) for s in SIZES]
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
