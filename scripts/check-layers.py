#!/usr/bin/env python3
"""Checks that the game's dependencies point one way.

    platform <- core <- config <- sim <- ai, net, gfx, sound, input
             <- menu, match <- app <- tools

A file under a folder may include its own folder and the folders below it;
folders on one level (menu and match, ai and net, ...) never include each
other. The simulation includes no platform header either: it runs the same
on every machine and in every test. A library (quilo_library's LINKS, or
target_link_libraries outside tests/ and bench/) links only libraries of its
own level or below, never one above it.

Usage: check-layers.py [source root]. Prints every arrow that runs the wrong
way and exits 1 if there is any.
"""
import os
import re
import sys

LEVELS = [
    ["platform"],
    ["core"],
    ["config"],
    ["sim"],
    ["ai", "net", "gfx", "sound", "input"],
    ["menu", "match"],
    ["app"],
    ["tools"],
]
LEVEL = {folder: i for i, names in enumerate(LEVELS) for folder in names}
# Folders that may include less than their level allows.
NEVER = {"sim": {"platform"}}
# The library each folder's CMakeLists.txt builds, where its name differs.
LIBRARY_FOLDER = {"app_shell": "app"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
QUILO_LIBRARY = re.compile(r"quilo_library\(\s*([A-Za-z0-9_]+)(.*?)\)", re.S)
TARGET_LINK = re.compile(r"target_link_libraries\(\s*([A-Za-z0-9_-]+)(.*?)\)", re.S)


def include_faults(root):
    faults = []
    for folder in LEVEL:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) == folder or m.group(1) not in LEVEL:
                            continue
                        target = m.group(1)
                        if LEVEL[target] >= LEVEL[folder] or target in NEVER.get(folder, ()):
                            rel = os.path.relpath(path, root)
                            faults.append(f"{rel}:{number}: {folder} includes {target}/")
    return faults


def link_faults(root):
    libraries = {}  # library name -> folder
    links = []  # (folder, CMakeLists path, target, [linked names])
    for folder in LEVEL:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(dirpath, "CMakeLists.txt")
            with open(path, encoding="utf-8") as f:
                text = re.sub(r"#[^\n]*", "", f.read())
            for m in QUILO_LIBRARY.finditer(text):
                libraries[m.group(1)] = folder
                args = m.group(2).split()
                linked = args[args.index("LINKS") + 1 :] if "LINKS" in args else []
                links.append((folder, path, m.group(1), linked))
            for m in TARGET_LINK.finditer(text):
                linked = [a for a in m.group(2).split() if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                links.append((folder, path, m.group(1), linked))
    for name, folder in LIBRARY_FOLDER.items():
        libraries.setdefault(name, folder)
    faults = []
    for folder, path, target, linked in links:
        for lib in linked:
            other = libraries.get(lib)
            if other is None or other == folder:
                continue  # third-party, a variable, or the folder's own
            if LEVEL[other] >= LEVEL[folder]:
                rel = os.path.relpath(path, root)
                faults.append(f"{rel}: {target} ({folder}) links {lib} ({other})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = include_faults(root) + link_faults(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} dependencies run the wrong way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
