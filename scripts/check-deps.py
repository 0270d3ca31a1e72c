#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that no target dependency points against the layering:
app -> gui -> engine -> subsystems -> decoding/lang -> platform interfaces.

usage: check-deps.py BUILD_DIR   (runs cmake --graphviz there and reads the graph)
"""
import os
import re
import subprocess
import sys

# Higher layers may depend on lower ones only; within a layer, only where ALLOWED_SAME says.
LAYERS = {
    "app": ["torvane-alert", "torvane_app", "torvane-popupshot", "torvane-routersim", "torvane_routersim_lib"],
    "gui": ["torvane_gui", "torvane_tray", "torvane_notify_ui", "torvane_notify_dbus", "torvane_history_ui", "torvane_archive_ui",
            "torvane_resources", "torvane_lang_qt", "torvane_platform_qt", "torvane_platform_qtwidgets",
            "torvane_platform_posix", "torvane_platform_system"],
    "engine": ["torvane_engine"],
    "subsystems": ["torvane_intake", "torvane_notify", "torvane_history", "torvane_archive", "torvane_settings"],
    "subsystem interfaces": ["torvane_history_api", "torvane_tray_api"],
    "decoding/lang": ["torvane_decoding", "torvane_lang"],
    "platform interfaces": ["torvane_platform_api", "torvane_version"],
}
ORDER = list(LAYERS)
# Widgets and adapters build on each other and on the adapters below them.
ALLOWED_SAME = {"gui", "app"}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    out = os.path.abspath(os.path.join(build, "graph"))
    os.makedirs(out, exist_ok=True)
    dot = os.path.join(out, "deps.dot")
    subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True, stdout=subprocess.DEVNULL)
    text = open(dot, encoding="utf-8").read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = [(names[a], names[b]) for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text)]
    layer = {t: ORDER.index(l) for l, ts in LAYERS.items() for t in ts}
    ours = [n for n in names.values() if n.startswith("torvane")]
    bad = []
    unplaced = [n for n in ours if n not in layer and n != "torvane_warnings"]
    checked = 0
    for a, b in edges:
        if a not in layer or b not in layer:
            continue
        checked += 1
        if layer[a] > layer[b] or (layer[a] == layer[b] and ORDER[layer[a]] not in ALLOWED_SAME):
            bad.append(f"{a} ({ORDER[layer[a]]}) -> {b} ({ORDER[layer[b]]})")
    for n in unplaced:
        print(f"target without a layer: {n}")
    for e in bad:
        print(f"against the layering: {e}")
    print(f"{checked} edges between our targets checked, {len(bad)} against the layering")
    return 1 if bad or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
