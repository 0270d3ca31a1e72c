#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A person's mouse and keys on KWin's Wayland screen: kwin_input.py STEP...
where a STEP is "move X Y", "click left|right|middle", "key NAME" (Down, Up, Return, Escape)
or "wait SECONDS". KWin's virtual screen has no input device; its fake input protocol
(org_kde_kwin_fake_input, offered to test sessions whose KWin runs with
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1) adds one. Exits 1 with a line on stderr when KWin offers
no fake input.
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_click import BUTTONS, Connection, string  # noqa: E402

KEYS = {"Escape": 1, "Return": 28, "Up": 103, "Down": 108}  # linux/input-event-codes.h
AUTHENTICATE, BUTTON, MOTION_ABSOLUTE, KEY = 0, 2, 9, 10


def fixed(value):
    return int(value * 256)


def main():
    steps = sys.argv[1:]
    wl = Connection()
    registry, offered = wl.offered()
    if "org_kde_kwin_fake_input" not in offered or offered["org_kde_kwin_fake_input"][1] < 4:
        sys.exit("KWin offers no fake input (version 4)")
    fake = wl.new_id()
    wl.send(registry, 0, struct.pack("<I", offered["org_kde_kwin_fake_input"][0]) + string("org_kde_kwin_fake_input") +
            struct.pack("<II", 4, fake))
    wl.send(fake, AUTHENTICATE, string("torvane-alert tests") + string("a person's clicks in a test session"))
    wl.roundtrip()
    while steps:
        step = steps.pop(0)
        if step == "move":
            x, y = float(steps.pop(0)), float(steps.pop(0))
            wl.send(fake, MOTION_ABSOLUTE, struct.pack("<ii", fixed(x), fixed(y)))
        elif step == "click":
            button = BUTTONS[steps.pop(0)]
            for state in (1, 0):
                wl.send(fake, BUTTON, struct.pack("<II", button, state))
                wl.roundtrip()
                time.sleep(0.05)
        elif step == "key":
            key = KEYS[steps.pop(0)]
            for state in (1, 0):
                wl.send(fake, KEY, struct.pack("<II", key, state))
                wl.roundtrip()
                time.sleep(0.05)
        elif step == "wait":
            time.sleep(float(steps.pop(0)))
        else:
            sys.exit("no such step: " + step)
        wl.roundtrip()


if __name__ == "__main__":
    main()
