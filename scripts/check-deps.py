#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the layering of our targets twice: by their link edges and by the includes of
their files. Higher layers may use lower ones only; within a layer, only where
ALLOWED_SAME says. An include of a header owned by a target that the including target
does not (transitively) link is reported too, since the link graph cannot see it.

usage: check-deps.py BUILD_DIR   (configures there with cmake --graphviz and the file API)
"""
import json
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Top to bottom.
LAYERS = {
    "app": ["torvane-alert", "torvane_app", "torvane_headless", "torvane-popupshot", "torvane-routersim",
            "torvane_routersim_lib"],
    "views": ["torvane_settings_ui", "torvane_tray", "torvane_tray_sni", "torvane_notify_ui", "torvane_notify_dbus", "torvane_firewall_dbus",
              "torvane_firewall_ui",
              "torvane_history_ui",
              "torvane_archive_ui"],
    "gui support": ["torvane_gui_support", "torvane_resources"],
    "engine": ["torvane_engine", "torvane_alertcommand"],
    "subsystems": ["torvane_intake", "torvane_notify", "torvane_history", "torvane_archive", "torvane_settings",
                   "torvane_firewall"],
    "subsystem interfaces": ["torvane_tray_api"],
    "router/lang": ["torvane_router", "torvane_lang"],
    "adapters": ["torvane_platform_qt", "torvane_platform_posix", "torvane_platform_system"],
    "text": ["torvane_text"],
    "platform interfaces": ["torvane_platform_api", "torvane_version"],
}
ORDER = list(LAYERS)
# Views open each other's windows; adapters build on the adapters beside them.
ALLOWED_SAME = {"app", "views", "adapters"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def configure(build):
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "a").close()
    out = os.path.abspath(os.path.join(build, "graph"))
    os.makedirs(out, exist_ok=True)
    dot = os.path.join(out, "deps.dot")
    subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True, stdout=subprocess.DEVNULL)
    return dot


def link_graph(dot):
    text = open(dot, encoding="utf-8").read()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = [(names[a], names[b]) for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text)]
    return set(names.values()), edges


def target_sources(build):
    """Our targets' source files (repository-relative) and the folder that declares them,
    read from the CMake file API; interface targets, which it does not list, come from the
    CMakeLists that declare them."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    index = json.load(open(os.path.join(reply, index)))
    model = json.load(open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])))
    sources, folders = {}, {}
    for entry in model["configurations"][0]["targets"]:
        target = json.load(open(os.path.join(reply, entry["jsonFile"])))
        name = target["name"]
        if not name.startswith("torvane") or name.endswith("_autogen"):
            continue
        folders[name] = target["paths"]["source"]
        sources[name] = [s["path"] for s in target.get("sources", []) if not s["path"].startswith(("/", "build"))]
    declared = re.compile(r"torvane_core_library\((\w+)\s+INTERFACE")
    for dirpath, _, files in os.walk(ROOT):
        if "CMakeLists.txt" in files and "/build" not in dirpath and "/tests" not in dirpath:
            rel = os.path.relpath(dirpath, ROOT)
            for name in declared.findall(open(os.path.join(dirpath, "CMakeLists.txt")).read()):
                folders[name] = "." if rel == "." else rel
                sources.setdefault(name, [])
    return sources, folders


def header_owners(sources, folders, layer):
    """A header belongs to the target that compiles its .cpp; a header without one to the
    interface target of its folder, else to the lowest target of its folder."""
    by_source = {path: name for name, paths in sources.items() for path in paths}
    in_folder = {}
    for name, folder in folders.items():
        in_folder.setdefault(folder, []).append(name)
    owners = {}
    for folder, names in in_folder.items():
        full = os.path.join(ROOT, folder)
        if not os.path.isdir(full):
            continue
        for f in os.listdir(full):
            if not f.endswith(".h"):
                continue
            header = os.path.normpath(os.path.join(folder, f))
            twin = header[:-2] + ".cpp"
            if twin in by_source:
                owners[header] = by_source[twin]
            elif header in by_source:
                owners[header] = by_source[header]
            else:
                interfaces = [n for n in names if not sources.get(n)]
                placed = [n for n in names if n in layer]
                pick = interfaces or sorted(placed, key=lambda n: -layer[n]) or names
                owners[header] = pick[0]
    return owners


def closure(edges):
    reach = {}
    for a, b in edges:
        reach.setdefault(a, set()).add(b)
    changed = True
    while changed:
        changed = False
        for a in reach:
            more = set().union(*(reach.get(b, set()) for b in reach[a])) - reach[a]
            if more:
                reach[a] |= more
                changed = True
    return reach


def against(layer, a, b):
    return layer[a] > layer[b] or (layer[a] == layer[b] and ORDER[layer[a]] not in ALLOWED_SAME)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    dot = configure(build)
    names, edges = link_graph(dot)
    layer = {t: ORDER.index(l) for l, ts in LAYERS.items() for t in ts}
    bad = []
    unplaced = sorted(n for n in names if n.startswith("torvane") and n not in layer and n != "torvane_warnings")
    linked = 0
    for a, b in edges:
        if a in layer and b in layer:
            linked += 1
            if against(layer, a, b):
                bad.append(f"link {a} ({ORDER[layer[a]]}) -> {b} ({ORDER[layer[b]]})")

    sources, folders = target_sources(build)
    owners = header_owners(sources, folders, layer)
    reach = closure([(a, b) for a, b in edges if a in layer and b in layer])
    included = 0
    for name, paths in sorted(sources.items()):
        if name not in layer:
            continue
        own = [p for p in paths if p.endswith((".cpp", ".h"))] + [h for h, o in owners.items() if o == name]
        for path in sorted(set(own)):
            full = os.path.join(ROOT, path)
            if not os.path.isfile(full):
                continue
            for inc in INCLUDE.findall(open(full, encoding="utf-8", errors="replace").read()):
                owner = owners.get(os.path.normpath(inc))
                if owner is None or owner == name or owner not in layer:
                    continue
                included += 1
                if against(layer, name, owner) or owner not in reach.get(name, set()):
                    bad.append(f"include {path} ({name}) -> {inc} ({owner}, {ORDER[layer[owner]]})")
    for n in unplaced:
        print(f"target without a layer: {n}")
    for e in bad:
        print(f"against the layering: {e}")
    print(f"{linked} link edges and {included} includes across targets checked, {len(bad)} against the layering")
    return 1 if bad or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
