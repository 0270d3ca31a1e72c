#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Synthesises the program's sounds as 16-bit mono WAV files at 22050 Hz.

tada.wav          start-up: a rising major arpeggio
start.wav         window restored from the tray: two quick rising tones
menu-command.wav  after the About box: a short soft click
ding.wav          an alert notice: a bell strike with a slow decay
Pure Python; run: python3 res/sounds/make_sounds.py
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


def tone(freq, seconds, volume=0.5, decay=6.0, harmonics=(1.0, 0.3, 0.1)):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / (0.005 * RATE))  # 5 ms attack, no click
        s = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * s / sum(harmonics))
    return out


def mix(parts):
    """parts: (start seconds, samples)"""
    length = max(int(start * RATE) + len(s) for start, s in parts)
    out = [0.0] * length
    for start, samples in parts:
        offset = int(start * RATE)
        for i, v in enumerate(samples):
            out[offset + i] += v
    return out


def write(name, samples):
    peak = max(1e-9, max(abs(v) for v in samples))
    scale = min(1.0, 0.9 / peak)
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(v * scale * 32767)) for v in samples))


def main():
    write("tada.wav", mix([(0.00, tone(523.25, 0.9)), (0.12, tone(659.25, 0.8)), (0.24, tone(783.99, 0.7)),
                           (0.36, tone(1046.5, 0.9, decay=4.0))]))
    write("start.wav", mix([(0.00, tone(659.25, 0.25, decay=12.0)), (0.10, tone(987.77, 0.35, decay=10.0))]))
    write("menu-command.wav", tone(1400.0, 0.06, volume=0.35, decay=60.0, harmonics=(1.0, 0.5)))
    write("ding.wav", tone(1318.5, 1.2, decay=3.5, harmonics=(1.0, 0.45, 0.25, 0.1)))


if __name__ == "__main__":
    main()
