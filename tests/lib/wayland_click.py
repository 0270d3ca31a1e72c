#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Clicks at a point of a wlroots compositor's screen (sway) with a virtual pointer, as a
person's mouse would: wayland_click.py X Y WIDTH HEIGHT [left|middle|right].

A headless compositor has no input device; the virtual pointer protocol
(zwlr_virtual_pointer_manager_v1) adds one, so its clients (the bar) get pointer events.
Speaks the Wayland wire protocol itself (no library): WAYLAND_DISPLAY is a socket path, or a
name in XDG_RUNTIME_DIR. Exits 1 with a line on stderr when the compositor offers no
virtual pointer.
"""
import os
import socket
import struct
import sys
import time

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # linux/input-event-codes.h


def string(value):
    data = value.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class Connection:
    def __init__(self):
        display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
        path = display if display.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        """Yields (object, opcode, payload) until the connection has nothing more to read now."""
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack("<II", self.buffer[:8])
                size = word >> 16
                if len(self.buffer) < size:
                    break
                yield obj, word & 0xFFFF, self.buffer[8:size]
                self.buffer = self.buffer[size:]
            chunk = self.sock.recv(65536)
            if not chunk:
                return
            self.buffer += chunk

    def roundtrip(self, on_event=lambda obj, opcode, payload: None):
        """wl_display.sync: every event sent before its done is handed to on_event."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))
        for obj, opcode, payload in self.events():
            if obj == callback and opcode == 0:
                return
            if obj == 1 and opcode == 0:
                raise SystemExit("wayland error: " + payload[8:].split(b"\0")[0].decode(errors="replace"))
            on_event(obj, opcode, payload)

    def offered(self):
        """wl_display.get_registry: (the registry, {interface: (name, version)}) of what the
        compositor offers."""
        registry = self.new_id()
        self.send(1, 1, struct.pack("<I", registry))
        found = {}

        def on_global(obj, opcode, payload):
            if obj == registry and opcode == 0:
                name, length = struct.unpack("<II", payload[:8])
                found.setdefault(payload[8:8 + length - 1].decode(), (name, struct.unpack("<I", payload[-4:])[0]))

        self.roundtrip(on_global)
        return registry, found



def main():
    x, y, width, height = (int(v) for v in sys.argv[1:5])
    button = BUTTONS[sys.argv[5] if len(sys.argv) > 5 else "left"]
    wl = Connection()
    registry, offered = wl.offered()
    if "zwlr_virtual_pointer_manager_v1" not in offered or "wl_seat" not in offered:
        sys.exit("the compositor offers no virtual pointer")

    def bind(interface):
        obj = wl.new_id()
        wl.send(registry, 0, struct.pack("<I", offered[interface][0]) + string(interface) + struct.pack("<II", 1, obj))
        return obj

    seat = bind("wl_seat")
    manager = bind("zwlr_virtual_pointer_manager_v1")
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    wl.roundtrip()
    # The clients learn of the new pointer and bind it before it moves.
    time.sleep(0.5)
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    wl.send(pointer, 1, struct.pack("<IIIII", stamp, x, y, width, height))  # motion_absolute
    wl.send(pointer, 4)  # frame
    wl.roundtrip()
    time.sleep(0.2)
    for state, after in ((1, 300), (0, 350)):  # pressed, then released
        wl.send(pointer, 2, struct.pack("<III", (stamp + after) & 0xFFFFFFFF, button, state))
        wl.send(pointer, 4)
        wl.roundtrip()
        time.sleep(0.05)
    # The device stays until the connection ends: the click is over before it goes.
    time.sleep(0.3)
    wl.send(pointer, 8)  # destroy
    wl.roundtrip()


if __name__ == "__main__":
    main()
