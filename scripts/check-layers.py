#!/usr/bin/env python3
"""Checks that the game's dependencies point one way.

    platform <- core <- config <- sim <- ai, net, gfx, sound, input
             <- menu, match <- app <- tools

A file under a folder may include its own folder and the folders below it;
folders on one level (menu and match, ai and net, ...) never include each
other. The simulation reaches no platform code at all, neither by an include
nor by a link, however many folders lie between: it runs the same on every
machine and in every test. A library links only libraries of its own level or
below. The folders inside one folder (sim/entities, sim/physics, ...) include
each other without a loop.

The arrows are the build's own, not a reading of the text: every source file
and header is preprocessed with its compile command from compile_commands.json
(the compiler names each file it opens, whatever the spelling of the include),
and the links come from CMake's file API reply for the build folder.

Usage: check-layers.py SOURCE_ROOT BUILD_DIR. Prints every arrow that runs the
wrong way, and exits 1 if any is not among the known ones below.
"""
import concurrent.futures
import glob
import json
import os
import re
import shlex
import subprocess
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
# Folders that must not reach a lower one even through the folders between.
NEVER = {"sim": {"platform"}}

# Known arrows of the game's tree that run the wrong way, each with why it
# stands and what would remove it. A new one fails the check; one that is
# gone is named so the line can go too. The key is the fault's line without
# the part in brackets.
KNOWN = {
    # The physics step times its frames with core's Stopwatch, which reads
    # the performance counter (core links platform), and sim takes its
    # settings from config, which opens files through platform: sim links
    # the platform through both. Goes when the caller hands the step its
    # frame time (no Stopwatch in sim/physics and sim/entities/interfaces.h)
    # and config's file reading takes its bytes from the caller or from the
    # standard library instead of platform/files.h.
    "sim (sim) links platform (platform)",
    # The match world owns the physics and the registry, and both (like the
    # entities) call back into the world and its scores: the parts of sim/
    # are one knot. Goes when the world is handed to each part as a narrow
    # interface declared below them (world.h no longer including physics
    # and registry), or the parts meet in one folder.
    "sim: sim/entities -> sim/match closes a loop",
    "sim: sim/match -> sim/entities closes a loop",
    "sim: sim/match -> sim/physics closes a loop",
    "sim: sim/match -> sim/registry closes a loop",
    "sim: sim/physics -> sim/entities closes a loop",
    "sim: sim/physics -> sim/match closes a loop",
    "sim: sim/registry -> sim/entities closes a loop",
    "sim: sim/registry -> sim/match closes a loop",
}

HEADER = re.compile(r"^(\.+) (.*)$")


def folder_of(rel):
    top = rel.split("/", 1)[0]
    return top if top in LEVEL else None


def allowed(source, target):
    """Whether folder `source` may depend on folder `target` directly."""
    if source == target:
        return True
    return LEVEL[target] < LEVEL[source] and target not in NEVER.get(source, ())


# ---------------------------------------------------------------- includes


def preprocess_commands(root, build):
    """One preprocessing command per source file and header of the game."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    by_file = {}
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        rel = os.path.relpath(path, root)
        if folder_of(rel):
            argv = e["arguments"] if "arguments" in e else shlex.split(e["command"])
            by_file[rel] = (e["directory"], argv, path)
    if not by_file:
        raise SystemExit(f"{build}/compile_commands.json names no file of {root}")

    def flags(argv, path):
        out, skip = [], False
        for a in argv[1:]:
            if skip:
                skip = False
            elif a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif a in ("-c", "-MD", "-MMD") or a.startswith("-Werror") or os.path.realpath(a) == path:
                continue  # a header on its own may warn where its users do not
            else:
                out.append(a)
        return [argv[0]] + out

    commands = {}
    for rel, (directory, argv, path) in by_file.items():
        commands[rel] = (directory, flags(argv, path) + ["-MM", "-MG", "-H", path])
    # A header is preprocessed on its own, with the flags of a source file
    # beside it (or of its folder), so its own includes are seen even where
    # every source file already took them in through another header.
    for folder in LEVEL:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp")):
                    continue
                path = os.path.realpath(os.path.join(dirpath, name))
                rel = os.path.relpath(path, root)
                near = sorted(r for r in by_file if os.path.dirname(r) == os.path.dirname(rel))
                near = near or sorted(r for r in by_file if folder_of(r) == folder) or sorted(by_file)
                directory, argv, source = by_file[near[0]]
                commands[rel] = (directory, flags(argv, source) + ["-MM", "-MG", "-H", "-x", "c++", path])
    return commands


def direct_includes(root, commands):
    """file -> set of game files it includes itself, as the compiler found them."""

    def run(item):
        rel, (directory, argv) = item
        p = subprocess.run(argv, cwd=directory, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        found = set()
        for line in p.stderr.splitlines():
            m = HEADER.match(line)
            if m and len(m.group(1)) == 1:
                target = os.path.relpath(os.path.realpath(os.path.join(directory, m.group(2))), root)
                if not target.startswith("..") and target != rel:
                    found.add(target)
        if p.returncode != 0:
            errors = [l for l in p.stderr.splitlines() if not HEADER.match(l)]
            raise SystemExit(f"preprocessing {rel} failed:\n" + "\n".join(errors[:10]))
        return rel, found

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        return dict(pool.map(run, sorted(commands.items())))


def shortest_path(graph, start, goal):
    """Shortest chain start -> ... -> a node for which goal(node) holds."""
    seen, queue = {start: None}, [start]
    for node in queue:
        for nxt in sorted(graph.get(node, ())):
            if nxt in seen:
                continue
            seen[nxt] = node
            if goal(nxt):
                chain = [nxt]
                while seen[chain[-1]] is not None:
                    chain.append(seen[chain[-1]])
                return chain[::-1]
            queue.append(nxt)
    return None


def include_faults(includes):
    faults = []
    for rel, targets in sorted(includes.items()):
        source = folder_of(rel)
        for target in sorted(targets):
            other = folder_of(target)
            if other and not allowed(source, other):
                faults.append((f"{rel}: {source} includes {target}", ""))
    # Through other folders: every direct arrow may point down and the chain
    # still end where the folder must never reach.
    for rel in sorted(includes):
        source = folder_of(rel)
        for banned in sorted(NEVER.get(source, ())):
            chain = shortest_path(includes, rel, lambda n: folder_of(n) == banned)
            # Named once, at the file whose include leaves the folder.
            if chain and len(chain) > 2 and folder_of(chain[1]) != source:
                faults.append((f"{rel}: {source} reaches {chain[-1]}", "through " + " -> ".join(chain[1:-1])))
    return faults


def strongly_connected(graph):
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            out.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def loop_faults(includes):
    """Arrows that close a loop between the folders of one folder, or between files.

    Each arrow between two folders that lie on one loop is named on its own
    (with a file that makes it), so a new arrow into a known loop still
    shows."""
    faults = []
    folders, witness = {}, {}
    for rel, targets in sorted(includes.items()):
        here = os.path.dirname(rel)
        for t in sorted(targets):
            there = os.path.dirname(t)
            if there != here and folder_of(t) == folder_of(rel):
                folders.setdefault(here, set()).add(there)
                witness.setdefault((here, there), f"{rel} includes {t}")
    for part in strongly_connected(folders):
        for here in part:
            for there in sorted(folders.get(here, ())):
                if len(part) > 1 and there in part:
                    faults.append((f"{folder_of(here)}: {here} -> {there} closes a loop",
                                   witness[(here, there)]))
    for part in strongly_connected(includes):
        if len(part) > 1:
            faults.append((f"{folder_of(part[0])}: files include each other: {' <-> '.join(part)}", ""))
    return faults


# ------------------------------------------------------------------- links


def cmake_targets(build):
    """target name -> (folder, set of targets it links or depends on, directly or not)."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise SystemExit(f"{build} holds no CMake file API reply: configure it again "
                         "(the build writes its query when it is configured)")
    with open(indexes[-1], encoding="utf-8") as f:
        index = json.load(f)
    model = index["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model), encoding="utf-8") as f:
        codemodel = json.load(f)
    targets, names = {}, {}
    for t in codemodel["configurations"][0]["targets"]:
        with open(os.path.join(reply, t["jsonFile"]), encoding="utf-8") as f:
            data = json.load(f)
        names[data["id"]] = data["name"]
        targets[data["name"]] = (data["paths"]["source"].replace("\\", "/"),
                                 [d["id"] for d in data.get("dependencies", [])])
    return {name: (folder_of(source + "/"), {names[d] for d in deps if d in names})
            for name, (source, deps) in targets.items()}


def link_faults(targets):
    faults = []
    for name, (folder, deps) in sorted(targets.items()):
        if folder is None:
            continue  # tests, benchmarks, content
        for dep in sorted(deps):
            other = targets[dep][0]
            if other is None or allowed(folder, other):
                continue
            # CMake lists what a target reaches through another as well;
            # name the one between where there is one.
            between = sorted(d for d in deps if dep in targets[d][1])
            how = f" through {', '.join(between)}" if between else ""
            faults.append((f"{name} ({folder}) links {dep} ({other})", how.strip()))
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    root, build = (os.path.realpath(a) for a in sys.argv[1:])
    includes = direct_includes(root, preprocess_commands(root, build))
    faults = include_faults(includes) + loop_faults(includes) + link_faults(cmake_targets(build))
    # The known list is the game's own; any other tree is held to every rule.
    known = KNOWN if root == os.path.realpath(os.path.join(os.path.dirname(__file__), "..")) else {}
    new = [f for f, _ in faults if f not in known]
    for f, detail in faults:
        print(("known: " if f in known else "") + f + (f" ({detail})" if detail else ""))
    for gone in sorted(set(known) - {f for f, _ in faults}):
        print(f"no longer found, remove it from the known list: {gone}")
    sys.stdout.flush()
    if new:
        print(f"{len(new)} dependencies run the wrong way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
