#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's four icons as PNG files, in the sizes panels and title bars use.

main (files icon210-*): a blue shield with a white check mark.
alert (icon250-*): the AI/AV alert icon, a red shield with a white exclamation mark.
block (icon251-*): the access-block icon, an orange shield with a white bar (no entry).
attention (attention-*): the tray item's icon while alerts wait to be seen, a yellow
shield with a dark exclamation mark.
The names are those of TrayImage (tray/TrayImage.h); the file stems stay as shipped.
The main icon is also drawn as the installed application icon, torvane-alert, in the
hicolor sizes 16 to 256 and as a scalable SVG of the same shapes (app/).
Pure Python (zlib only); run: python3 res/icons/make_icons.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 22, 24, 32, 48, 64)
APP_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
APP_NAME = "torvane-alert"

FILE_STEMS = {"main": "icon210", "alert": "icon250", "block": "icon251", "attention": "attention"}

COLOURS = {
    "main": ((40, 96, 200), (20, 50, 120)),
    "alert": ((208, 48, 48), (120, 20, 20)),
    "block": ((230, 140, 20), (130, 70, 0)),
    "attention": ((250, 200, 30), (150, 100, 0)),
}
# The symbol's colour where white would not stand out.
SYMBOL_COLOURS = {"attention": (60, 30, 0)}


def inside_shield(x, y):
    """Unit square coordinates (0..1); the shield: straight top, sides narrowing to a point."""
    if y < 0.08 or y > 0.95:
        return False
    if y < 0.55:
        half = 0.40
    else:
        half = 0.40 * (0.95 - y) / 0.40
    return abs(x - 0.5) <= half


def symbol(kind, x, y):
    if kind == "main":  # check mark: two strokes
        def near(ax, ay, bx, by, w=0.07):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            px, py = ax + t * dx, ay + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= w * w
        return near(0.30, 0.45, 0.45, 0.62) or near(0.45, 0.62, 0.72, 0.30)
    if kind in ("alert", "attention"):  # exclamation mark
        return (abs(x - 0.5) <= 0.07 and 0.22 <= y <= 0.55) or ((x - 0.5) ** 2 + (y - 0.68) ** 2 <= 0.07 ** 2)
    return abs(x - 0.5) <= 0.24 and abs(y - 0.45) <= 0.07  # bar


def pixel(kind, size, px, py):
    """Average of 4x4 samples: smooth edges without any library."""
    fill, edge = COLOURS[kind]
    acc = [0, 0, 0, 0]
    n = 4
    for sy in range(n):
        for sx in range(n):
            x = (px + (sx + 0.5) / n) / size
            y = (py + (sy + 0.5) / n) / size
            if not inside_shield(x, y):
                continue
            border = not inside_shield(0.5 + (x - 0.5) * 1.12, 0.08 + (y - 0.08) * 1.08)
            if border:
                colour = edge
            elif symbol(kind, x, y):
                colour = SYMBOL_COLOURS.get(kind, (255, 255, 255))
            else:
                colour = fill
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 255
    samples = n * n
    covered = acc[3] // 255
    if covered == 0:
        return (0, 0, 0, 0)
    return (acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // samples)


def png(width, height, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(kind, size, path):
    rows = [[pixel(kind, size, x, y) for x in range(size)] for y in range(size)]
    with open(path, "wb") as f:
        f.write(png(size, size, rows))


def svg():
    """The main icon's shapes: the shield, its inner face (the shield shrunk about the top
    centre, as the border test does) and the two strokes of the check mark."""
    def shield(sx, sy):
        points = [(0.10, 0.08), (0.90, 0.08), (0.90, 0.55), (0.50, 0.95), (0.10, 0.55)]
        return " ".join(f"{0.5 + (x - 0.5) / sx:.4f},{0.08 + (y - 0.08) / sy:.4f}" for x, y in points)
    fill, edge = COLOURS["main"]
    rgb = lambda c: "#%02x%02x%02x" % c
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">\n'
        f'  <polygon points="{shield(1, 1)}" fill="{rgb(edge)}"/>\n'
        f'  <polygon points="{shield(1.12, 1.08)}" fill="{rgb(fill)}"/>\n'
        '  <polyline points="0.30,0.45 0.45,0.62 0.72,0.30" fill="none" stroke="#ffffff" '
        'stroke-width="0.14" stroke-linecap="round" stroke-linejoin="round"/>\n'
        '</svg>\n')


def main():
    for kind in COLOURS:
        for size in SIZES:
            draw(kind, size, os.path.join(HERE, f"{FILE_STEMS[kind]}-{size}.png"))
    app = os.path.join(HERE, "app")
    os.makedirs(app, exist_ok=True)
    for size in APP_SIZES:
        draw("main", size, os.path.join(app, f"{APP_NAME}-{size}.png"))
    with open(os.path.join(app, f"{APP_NAME}.svg"), "w", encoding="ascii") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
