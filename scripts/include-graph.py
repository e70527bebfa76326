#!/usr/bin/env python3
"""The include graph between the folders of src/: arrows with counts, lines per folder.

A folder is a node; a `ui` folder is its own node (foundation/text and foundation/ui are two), and the
sub-folders of a `ui` folder belong to it (app/ui/dialogs counts as app/ui). Files at the root of
src/ are the program's entry, above everything. Exits 1 on a cycle between folders or on an
include of app/ from any folder outside it.
Usage: scripts/include-graph.py [SRC_DIR]
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

SUFFIXES = {".h", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def node_of(rel: Path) -> str:
    parts = rel.parent.parts
    if not parts:
        return "(entry)"
    if "ui" in parts:
        parts = parts[: parts.index("ui") + 1]
    return "/".join(parts)


def strongly_connected(nodes, arrows):
    """Tarjan's algorithm; returns the components of more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(arrows[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def main() -> int:
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src")
    lines = defaultdict(int)
    files = defaultdict(int)
    arrows = defaultdict(lambda: defaultdict(int))
    unresolved = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src)
        here = node_of(rel)
        text = path.read_text(encoding="utf-8", errors="replace").splitlines()
        lines[here] += len(text)
        files[here] += 1
        for line in text:
            m = INCLUDE.match(line)
            if not m:
                continue
            target = Path(m.group(1))
            if not (src / target).is_file():
                if (path.parent / target).is_file():
                    target = (path.parent / target).resolve().relative_to(src.resolve())
                else:
                    unresolved.append(f"{rel}: {m.group(1)}")
                    continue
            there = node_of(target)
            if there != here:
                arrows[here][there] += 1

    print("== lines per folder (files, lines)")
    for node in sorted(lines):
        print(f"{node:28} {files[node]:4} {lines[node]:7}")
    print(f"{'total':28} {sum(files.values()):4} {sum(lines.values()):7}")

    print("== arrows (folder -> folder: includes)")
    for node in sorted(arrows):
        for there, count in sorted(arrows[node].items()):
            print(f"{node:28} -> {there:28} {count:4}")

    failed = False
    for item in unresolved:
        print(f"unresolved include: {item}")
    for component in strongly_connected(set(lines) | set(arrows), arrows):
        print("cycle among: " + ", ".join(component))
        failed = True
    for node in sorted(arrows):
        if node == "(entry)" or node == "app" or node.startswith("app/"):
            continue
        for there, count in sorted(arrows[node].items()):
            if there == "app" or there.startswith("app/"):
                print(f"include of app from below: {node} -> {there} ({count})")
                failed = True
    print("== " + ("FAILED" if failed else "no cycle, nothing below app/ includes it"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
