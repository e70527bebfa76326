#!/usr/bin/env python3
"""The include graph between the folders of src/: arrows with counts, lines per folder, checked
against the map of docs/ARCHITECTURE.md.

A folder is a node; a `ui` folder is its own node (foundation/text and foundation/ui are two), and the
sub-folders of a `ui` folder belong to it (app/ui/dialogs counts as app/ui). Files at the root of
src/ are the program's entry, above everything. An include in angle brackets that names a file of
src/ (the build's one include folder) counts as the quoted one does; an include whose file a
macro gives cannot be followed and fails.

The map is the drawing under "## The rooms and which way they look" in docs/ARCHITECTURE.md: one
line a row, highest first, each line starting with the folders of its row. A folder may include
only folders on lower rows and, on its own row, those to its left. Exits 1 on an include that goes
up, on an include through a macro or of a file src/ does not have, on a folder missing from the
map, or on a folder of the map that src/ does not have.

With --objects BUILD_DIR the same order is checked where the code is linked: every symbol that an
object file of a folder uses and does not define itself must be defined in that folder or a lower
one, never only in a folder above (object files under BUILD_DIR/src, read with nm).
Usage: scripts/include-graph.py [--objects BUILD_DIR] [SRC_DIR]
"""
import argparse
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

SUFFIXES = {".h", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\b\s*(?:"([^"]+)"|<([^>]+)>|(.*))')
ENTRY = "(entry)"
MAP_HEADING = "## The rooms and which way they look"


def node_of(rel: Path) -> str:
    parts = rel.parent.parts
    if not parts:
        return ENTRY
    if "ui" in parts:
        parts = parts[: parts.index("ui") + 1]
    return "/".join(parts)


def read_map(architecture: Path, src: Path):
    """The rows of the map, lowest first: each a list of folders, left to right."""
    text = architecture.read_text(encoding="utf-8")
    after = text[text.index(MAP_HEADING) :]
    block = after[after.index("```") + 3 :]
    block = block[block.index("\n") + 1 : block.index("```")]
    rows = []
    for line in block.splitlines():
        folders = []
        for word in line.split():
            if not (src / word).is_dir():
                break
            folders.append(word)
        if folders:
            rows.append(folders)
    return list(reversed(rows))


def ranks_of(rows):
    rank = {}
    for row in rows:
        for folder in row:
            rank[folder] = len(rank)
    rank[ENTRY] = len(rank)
    return rank


def include_graph(src: Path):
    lines = defaultdict(int)
    files = defaultdict(int)
    arrows = defaultdict(lambda: defaultdict(list))  # folder -> folder -> including files
    unresolved = []  # quoted includes of no file, and includes through a macro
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
            quoted, angled, other = m.groups()
            if other is not None:
                unresolved.append(f"{rel}: include through a macro: {line.strip()}")
                continue
            if angled is not None:
                if not (src / angled).is_file():
                    continue  # a header of the system or a library
                quoted = angled
            target = Path(quoted)
            if not (src / target).is_file():
                if (path.parent / target).is_file():
                    target = (path.parent / target).resolve().relative_to(src.resolve())
                else:
                    unresolved.append(f"{rel}: {m.group(1)}")
                    continue
            there = node_of(target)
            if there != here:
                arrows[here][there].append(f"{rel} includes {target}")
    return lines, files, arrows, unresolved


def object_files(build: Path, src: Path):
    """(object file, folder) of every object compiled from a file of src/."""
    found = []
    for obj in sorted((build / "src").rglob("*.o")):
        _, sep, rest = str(obj).partition(".dir/")
        source = Path(rest[: -len(".o")])
        if sep and (src / source).is_file():
            found.append((obj, node_of(source)))
    return found


def nm_symbols(objects):
    """For each object file: the global symbols it defines and those it leaves undefined."""
    defined, undefined = defaultdict(set), defaultdict(set)
    paths = [str(obj) for obj, _ in objects]
    for start in range(0, len(paths), 200):
        out = subprocess.run(["nm", "-A", "-P", *paths[start : start + 200]], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            name, _, fields = line.partition(": ")
            parts = fields.split()
            if len(parts) < 2:
                continue
            symbol, kind = parts[0], parts[1]
            if kind == "U":
                undefined[name].add(symbol)
            elif kind.isupper() or kind == "u":
                defined[name].add(symbol)
    return defined, undefined


def upward_links(objects, rank):
    defined, undefined = nm_symbols(objects)
    definers = defaultdict(set)  # symbol -> folders that define it
    for obj, node in objects:
        for symbol in defined[str(obj)]:
            definers[symbol].add(node)
    found = defaultdict(set)  # (folder, folder above) -> symbols
    for obj, node in objects:
        for symbol in undefined[str(obj)]:
            nodes = definers.get(symbol)
            if nodes and min(rank[n] for n in nodes) > rank[node]:
                above = min(nodes, key=lambda n: rank[n])
                found[(node, above)].add(symbol)
    return found


def demangled(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    return out.stdout.splitlines() if out.returncode == 0 else list(symbols)


def main() -> int:
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", nargs="?", type=Path, default=root / "src")
    parser.add_argument("--objects", type=Path, metavar="BUILD_DIR")
    parser.add_argument("--map", type=Path, default=root / "docs" / "ARCHITECTURE.md")
    args = parser.parse_args()

    lines, files, arrows, unresolved = include_graph(args.src)
    rows = read_map(args.map, args.src)
    rank = ranks_of(rows)

    print("== lines per folder (files, lines)")
    for node in sorted(lines):
        print(f"{node:28} {files[node]:4} {lines[node]:7}")
    print(f"{'total':28} {sum(files.values()):4} {sum(lines.values()):7}")

    print("== arrows (folder -> folder: includes)")
    for node in sorted(arrows):
        for there, including in sorted(arrows[node].items()):
            print(f"{node:28} -> {there:28} {len(including):4}")

    failed = False
    for item in unresolved:
        print(f"unresolved include: {item}")
        failed = True
    for node in sorted(set(lines) - set(rank)):
        print(f"not on the map of {args.map.name}: {node}")
        failed = True
    for node in sorted(set(rank) - set(lines) - {ENTRY}):
        print(f"on the map but not in src/: {node}")
        failed = True
    if failed:
        print("== FAILED")
        return 1

    for node in sorted(arrows):
        for there, including in sorted(arrows[node].items()):
            if rank[there] > rank[node]:
                print(f"upward include: {node} -> {there}")
                for item in including:
                    print(f"    {item}")
                failed = True

    if args.objects:
        objects = object_files(args.objects, args.src)
        if not objects:
            print(f"no object files of src/ under {args.objects / 'src'}")
            failed = True
        for (node, above), symbols in sorted(upward_links(objects, rank).items()):
            print(f"upward link: {node} uses {len(symbols)} symbol(s) defined only in {above} or above")
            for name in sorted(demangled(sorted(symbols))):
                print(f"    {name}")
            failed = True
        print(f"== link check: {len(objects)} object files")

    print("== " + ("FAILED" if failed else "every include goes down the map"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
