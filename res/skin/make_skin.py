#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Paints the pop-up's skin, bitmap 249: 240 x 160, 8 bits per pixel with a 256-entry palette.

A pale yellow panel (251, 243, 100) with a dark brown border about 2 px wide (60, 51, 31) and
rounded corners, white outside the rounding, a shaded band below the text rows (y 155 on); a red close square with a white cross within
x 214..229, y 8..22 (under the pop-up's close box); a thin brown rule under the title.
Pure Python; run: python3 res/skin/make_skin.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 240, 160
RADIUS = 10

PALETTE = [
    (255, 255, 255),  # 0 white, outside the rounded corners
    (251, 243, 100),  # 1 panel
    (60, 51, 31),     # 2 border
    (200, 40, 40),    # 3 close square
    (255, 255, 255),  # 4 cross
    (150, 120, 60),   # 5 rule under the title
    (240, 226, 80),   # 6 panel shade
]
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))


def corner_distance(x, y):
    """Distance outside the rounded rectangle's inner corner circles (0 inside)."""
    cx = RADIUS if x < RADIUS else (W - 1 - RADIUS if x > W - 1 - RADIUS else x)
    cy = RADIUS if y < RADIUS else (H - 1 - RADIUS if y > H - 1 - RADIUS else y)
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5


def pixel(x, y):
    d = corner_distance(x, y)
    if d > RADIUS + 0.5:
        return 0
    edge = min(x, y, W - 1 - x, H - 1 - y)
    if d > RADIUS - 1.5 or edge < 2:
        return 2
    if 214 <= x <= 229 and 8 <= y <= 22:
        if x in (214, 229) or y in (8, 22):
            return 2
        u, v = x - 214, y - 8
        if 3 <= u <= 12 and 3 <= v <= 11 and (abs(u - v * 10 / 8) <= 1.0 or abs((15 - u) - v * 10 / 8) <= 1.0):
            return 4
        return 3
    if y == 27 and 8 <= x <= W - 9:
        return 5
    if y >= H - 5:
        return 6
    return 1


def main():
    rows = []
    for y in range(H - 1, -1, -1):  # BMP rows run bottom up
        rows.append(bytes(pixel(x, y) for x in range(W)))  # 240 is a multiple of 4: no padding
    pixels = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(os.path.join(HERE, "skin249.bmp"), "wb") as f:
        f.write(header + info + palette + pixels)


if __name__ == "__main__":
    main()
