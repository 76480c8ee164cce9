#!/usr/bin/env python3
"""Draws the edit tools' pictures into forms/: the pen and eyedropper pointers (32 x 32,
256-colour .CUR files, hot spot at the tip) and the palette chart (98 x 194, 256 colours)."""
import colorsys
import math
import os
import struct

FORMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms")

# One palette for all three: a 6 x 6 x 6 colour cube and 40 greys.
PALETTE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE += [(round(i * 255 / 39),) * 3 for i in range(40)]


def nearest(rgb):
    return min(range(256), key=lambda i: sum((a - b) ** 2 for a, b in zip(PALETTE[i], rgb)))


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)), t


def pen(x, y):
    """A yellow pencil from the tip (8, 23) up to the right."""
    cx, cy = x + 0.5, y + 0.5
    d, t = seg_distance(cx, cy, 8.5, 23.5, 27.0, 5.0)
    radius = 1.0 + min(t, 0.2) / 0.2 * 2.5  # a cone at the tip, then the body
    if (x, y) == (8, 23):
        return (0, 0, 0)
    if d > radius:
        return None
    if d > radius - 1.0:
        return (0, 0, 0)
    if t < 0.2:
        return (60, 60, 60) if t < 0.08 else (230, 200, 150)
    if t > 0.9:
        return (230, 120, 150)
    return (250, 210, 40)


def dropper(x, y):
    """A glass eyedropper from the tip (9, 24) up to the right, its bulb at the top."""
    cx, cy = x + 0.5, y + 0.5
    if (x, y) == (9, 24):
        return (0, 0, 0)
    bulb = math.hypot(cx - 24.0, cy - 9.0)
    if bulb <= 4.5:
        return (0, 0, 0) if bulb > 3.5 else (200, 30, 30)
    d, t = seg_distance(cx, cy, 9.5, 24.5, 24.0, 9.0)
    radius = 1.2 + min(t, 0.3) / 0.3 * 1.3
    if d > radius:
        return None
    if d > radius - 1.0:
        return (0, 0, 0)
    return (40, 40, 160) if t < 0.25 else (170, 220, 250)


def cursor(draw, hot):
    xor_rows, and_rows = [], []
    for y in reversed(range(32)):  # bottom-up rows
        row, mask = bytearray(), 0
        for x in range(32):
            c = draw(x, y)
            row.append(0 if c is None else nearest(c))
            mask = (mask << 1) | (1 if c is None else 0)
        xor_rows.append(bytes(row))
        and_rows.append(struct.pack(">I", mask))
    pixels = b"".join(xor_rows) + b"".join(and_rows)
    dib = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 8, 0, len(pixels), 0, 0, 0, 0)
    body = dib + palette_bytes() + pixels
    head = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, hot[0], hot[1], len(body), 22)
    data = head + body
    assert len(data) == 2238
    return data


def chart():
    width, height = 98, 194
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            if y < 170:
                hue = x / width
                light = 0.95 - 0.85 * y / 169
                rgb = colorsys.hls_to_rgb(hue, light, 1.0)
                row.append(nearest(tuple(round(v * 255) for v in rgb)))
            else:
                v = round(255 * (1 - x / (width - 1)))
                row.append(nearest((v, v, v)))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))
    offset = 14 + 40 + 1024
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette_bytes() + pixels


def main():
    with open(os.path.join(FORMS, "pen.cur"), "wb") as f:
        f.write(cursor(pen, (8, 23)))
    with open(os.path.join(FORMS, "eyedropper.cur"), "wb") as f:
        f.write(cursor(dropper, (9, 24)))
    with open(os.path.join(FORMS, "palette.bmp"), "wb") as f:
        f.write(chart())


if __name__ == "__main__":
    main()
