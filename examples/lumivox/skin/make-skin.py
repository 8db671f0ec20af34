#!/usr/bin/env python3
"""make-skin.py -- draws the Lumivox skin pictures and writes them as PNG files.

    make-skin.py OUTPUT_FOLDER

Writes bg.png (164 x 272, RGB), header.png (497 x 41, RGBA) and
header_logo.png (29 x 29, RGBA). Everything is drawn from formulas: the same
script gives the same bytes on every run, so setups built from the skin are
reproducible. Only the standard library is used.
"""

import math
import os
import struct
import sys
import zlib

# Palette: a light, cool morning sky fading into soft violet.
SKY_TOP = (226, 236, 255)
SKY_BOTTOM = (236, 226, 252)
GLOW = (255, 255, 255)
CORE = (124, 106, 238)
CORE_EDGE = (96, 122, 240)
WAVE = (110, 130, 236)

# 4 x 4 ordered-dither thresholds; they hide the banding of slow gradients.
BAYER4 = (
    (0, 8, 2, 10),
    (12, 4, 14, 6),
    (3, 11, 1, 9),
    (15, 7, 13, 5),
)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(edge0, edge1, x):
    t = clamp01((x - edge0) / (edge1 - edge0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, color, alpha):
    """Blends a colour with the given coverage over an RGB colour."""
    return mix(dst, color, clamp01(alpha))


def quantize(value, x, y):
    """Float channel (0..255) to a byte, with ordered dithering."""
    v = value + (BAYER4[y & 3][x & 3] + 0.5) / 16.0 - 0.5
    return max(0, min(255, int(math.floor(v + 0.5))))


def disc_coverage(dist, radius):
    """Anti-aliased coverage of a filled circle at a distance from its centre."""
    return clamp01(radius - dist + 0.5)


def ring_coverage(dist, radius, half_width):
    return clamp01(half_width - abs(dist - radius) + 0.5)


def arc_mask(dx, dy, half_angle):
    """Fades a ring to an arc that opens to the right (sound leaving the light)."""
    angle = abs(math.atan2(dy, dx))
    return 1.0 - smoothstep(half_angle - 0.18, half_angle + 0.02, angle)


def logo_layer(px, py, cx, cy, scale):
    """The Lumivox mark: a glowing point of light with two waves to its right.

    Returns (rgb, alpha) of the mark alone, to be laid over a background."""
    dx = (px - cx) / scale
    dy = (py - cy) / scale
    dist = math.hypot(dx, dy)
    # a faint violet halo, then the solid core on top of it
    color = (168, 156, 246)
    alpha = math.exp(-(dist * dist) / (2.0 * 4.2 * 4.2)) * 0.55

    core = disc_coverage(dist * scale, 5.2 * scale)
    if core > 0.0:
        inner = mix(CORE, CORE_EDGE, smoothstep(0.0, 5.2, dist + dy * 0.6))
        highlight = math.exp(-((dx + 1.6) ** 2 + (dy + 1.8) ** 2) / 3.0)
        inner = mix(inner, GLOW, 0.85 * highlight)
        color = mix(color, inner, core)
        alpha = alpha + (1.0 - alpha) * core

    for radius, strength in ((8.6, 0.95), (12.2, 0.7)):
        wave = ring_coverage(dist * scale, radius * scale, 0.85 * scale)
        wave *= arc_mask(dx, dy, 0.78) * strength
        if wave > 0.0:
            color = mix(color, WAVE, wave / max(alpha + wave * (1.0 - alpha), 1e-6))
            alpha = alpha + (1.0 - alpha) * wave
    return color, clamp01(alpha)


def draw_bg(width=164, height=272):
    """Left band of the welcome and finish pages, opaque."""
    rows = []
    cx, cy = width * 0.43, height * 0.34
    for y in range(height):
        row = []
        for x in range(width):
            t = y / (height - 1)
            base = mix(SKY_TOP, SKY_BOTTOM, smoothstep(0.0, 1.0, t))
            # a soft diagonal sheen, as light falling in from the top left
            sheen = math.exp(-((x * 0.55 - y * 0.35 + 20.0) ** 2) / 1800.0) * 0.35
            base = over(base, GLOW, sheen)
            # the large glow that carries the mark
            d = math.hypot(x - cx, y - cy)
            base = over(base, GLOW, math.exp(-(d * d) / (2.0 * 38.0 * 38.0)) * 0.8)
            mark, mark_alpha = logo_layer(x, y, cx, cy, 3.1)
            base = over(base, mark, mark_alpha)
            # a thin horizon line low in the picture, brightest in the middle
            line = ring_coverage(y, height * 0.78, 0.6) * math.exp(-((x - width / 2) ** 2) / 2400.0)
            base = over(base, (150, 140, 240), line * 0.5)
            row.append(tuple(quantize(c, x, y) for c in base))
        rows.append(row)
    return rows


def draw_header(width=497, height=41, bg_width=164):
    """Top band of the welcome and finish pages: it continues the colour of
    the left band and fades out to the right over the white page."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            base = mix(SKY_TOP, (232, 232, 255), x / (width - 1))
            fade = 1.0 - smoothstep(bg_width * 0.85, width * 0.92, x)
            alpha = fade
            # a luminous hairline along the bottom edge, longer than the band
            line = ring_coverage(y, height - 1.5, 0.5)
            line_alpha = line * (1.0 - smoothstep(bg_width * 0.4, width, x)) * 0.8
            if line_alpha > 0.0:
                total = alpha + (1.0 - alpha) * line_alpha
                base = mix(base, (150, 140, 240), line_alpha / max(total, 1e-6))
                alpha = total
            mark, mark_alpha = logo_layer(x, y, 24.0, height / 2.0 - 0.5, 1.2)
            if mark_alpha > 0.0:
                total = alpha + (1.0 - alpha) * mark_alpha
                base = mix(base, mark, mark_alpha / max(total, 1e-6))
                alpha = total
            pixel = tuple(quantize(c, x, y) for c in base)
            row.append(pixel + (quantize(alpha * 255.0, x, y),))
        rows.append(row)
    return rows


def draw_header_logo(size=29):
    rows = []
    centre = (size - 1) / 2.0 - 2.0
    for y in range(size):
        row = []
        for x in range(size):
            mark, alpha = logo_layer(x, y, centre, (size - 1) / 2.0, 1.05)
            pixel = tuple(quantize(c, x, y) for c in mark)
            row.append(pixel + (quantize(alpha * 255.0, x, y),))
        rows.append(row)
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(raw, prev, bpp):
    """Chooses the PNG row filter with the smallest sum of absolute values."""
    candidates = []
    n = len(raw)
    for kind in range(5):
        out = bytearray(n)
        for i in range(n):
            left = raw[i - bpp] if i >= bpp else 0
            up = prev[i]
            up_left = prev[i - bpp] if i >= bpp else 0
            predictor = (0, left, up, (left + up) >> 1, paeth(left, up, up_left))[kind]
            out[i] = (raw[i] - predictor) & 0xFF
        cost = sum(v if v < 128 else 256 - v for v in out)
        candidates.append((cost, kind, out))
    cost, kind, out = min(candidates, key=lambda c: (c[0], c[1]))
    return bytes([kind]) + bytes(out)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    height = len(rows)
    width = len(rows[0])
    channels = len(rows[0][0])
    color_type = {3: 2, 4: 6}[channels]
    stream = bytearray()
    prev = bytes(width * channels)
    for row in rows:
        raw = bytes(c for pixel in row for c in pixel)
        stream += filter_row(raw, prev, channels)
        prev = raw
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(stream), 9)) + png_chunk(b"IEND", b""))


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        sys.stderr.write("usage: make-skin.py OUTPUT_FOLDER\n"
                         "  writes bg.png, header.png and header_logo.png into OUTPUT_FOLDER\n")
        return 2
    folder = argv[1]
    try:
        os.makedirs(folder, exist_ok=True)
        write_file(folder, "bg.png", encode_png(draw_bg()))
        write_file(folder, "header.png", encode_png(draw_header()))
        write_file(folder, "header_logo.png", encode_png(draw_header_logo()))
    except OSError as e:
        sys.stderr.write("make-skin.py: cannot write the skin pictures into %s: %s\n"
                         % (folder, e.strerror or e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
