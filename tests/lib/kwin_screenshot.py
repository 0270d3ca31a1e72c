#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""KWin's whole screen as a picture: kwin_screenshot.py OUT.ppm, through KWin's screenshot
interface (org.kde.KWin.ScreenShot2), which writes the raw image to a pipe it is handed; the
caller must be allowed (a test session's KWin runs with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1).
Debian's own Python: the D-Bus call passes a file descriptor, which needs GLib's Gio.
"""
import os
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# QImage's formats that KWin hands out, all four bytes a pixel, blue first in memory.
FOUR_BYTE_FORMATS = {4, 5, 6}  # RGB32, ARGB32, ARGB32_Premultiplied


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    reader, writer = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(writer)
    os.close(writer)
    chunks = []

    # Read while the call waits: KWin may fill the pipe before it answers.
    def drain():
        while chunk := os.read(reader, 1 << 20):
            chunks.append(chunk)

    drainer = threading.Thread(target=drain)
    drainer.start()
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
        GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
    info = reply.unpack()[0]
    del fds  # the last copy of the pipe's writing end: the drain ends when KWin's does
    drainer.join(10)
    data = b"".join(chunks)
    width, height, stride = info["width"], info["height"], info["stride"]
    if info.get("format") not in FOUR_BYTE_FORMATS or len(data) < stride * height:
        sys.exit(f"unexpected screenshot: {info}, {len(data)} bytes")
    rgb = bytearray()
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        pixels = bytearray(width * 3)
        pixels[0::3], pixels[1::3], pixels[2::3] = row[2::4], row[1::4], row[0::4]
        rgb += pixels
    with open(sys.argv[1], "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


if __name__ == "__main__":
    main()
