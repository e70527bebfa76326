#!/usr/bin/env python3
"""Every path and name that docs/ARCHITECTURE.md gives in backticks exists in the checkout.

The page is read outside its fenced blocks (the map's drawing is include-graph.py's). Each piece of
code in single backticks is checked:

- A path (it holds a "/" and no blank): it must exist below the checkout, src/ or tests/, as written
  or with ".h" or ".cpp" added; "{a,b}" stands for both spellings and "*" for any text (at least
  one file must match); a lone folder name such as `ui/` must be a folder of the checkout or one
  somewhere in src/. Paths
  below build/ name what the build makes, and a path with "<...>" or "[...]" is a pattern: both
  are left out.
- Anything else: its names must each stand as a whole word in a file of src/, tests/, fuzz/,
  scripts/ or .ci/. A name is a word that holds a capital letter or an underscore, or that stands
  before "(" or beside "::" (the words of a call such as `trap(...)` and of `Options::font`);
  all-lowercase words in the middle of a snippet (`TL(number, "text")`) are placeholders, and
  what stands in double quotes is a text the program shows or stores, not a name.

Prints each missing path or name with its line and exits 1 when there is one.
Usage: scripts/architecture-names.py [CHECKOUT]
"""
import re
import sys
from pathlib import Path

CODE = re.compile(r"`([^`\n]+)`")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
QUOTED = re.compile(r'"[^"]*"')
SOURCE_FOLDERS = ("src", "tests", "fuzz", "scripts", ".ci")
SUFFIXES = {".h", ".cpp", ".c", ".py", ".cmake", ".sh", ".txt", ".map", ".lng", ""}


def page_lines(page: Path):
    """(line number, text) of the lines outside fenced blocks."""
    fenced = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def spellings(path: str):
    """The paths a "{a,b}" stands for."""
    match = re.search(r"\{([^{}]*)\}", path)
    if not match:
        return [path]
    out = []
    for choice in match.group(1).split(","):
        out += spellings(path[: match.start()] + choice + path[match.end() :])
    return out


def path_exists(root: Path, path: str) -> bool:
    folder_name = path.endswith("/") and path.count("/") == 1
    path = path.rstrip("/")
    if folder_name:
        return (root / path).is_dir() or any(p.is_dir() for p in (root / "src").rglob(path))
    for base in (root, root / "src", root / "tests"):
        for ending in ("", ".h", ".cpp"):
            if "*" in path:
                if any(base.glob(path + ending)):
                    return True
            elif (base / (path + ending)).exists():
                return True
    return False


def is_path(code: str) -> bool:
    return "/" in code and " " not in code and not code.startswith("-")


def names_in(code: str):
    code = QUOTED.sub(" ", code)
    words = []
    for match in WORD.finditer(code):
        word = match.group(0)
        before = code[: match.start()]
        after = code[match.end() :]
        called = after.startswith("(") or after.startswith("::") or before.endswith("::")
        alone = match.start() == 0 and match.end() == len(code)
        if word.isdigit():
            continue
        if any(c.isupper() for c in word) or "_" in word or called or alone:
            words.append(word)
    return words


def source_words(root: Path):
    words = set()
    for folder in SOURCE_FOLDERS:
        for path in (root / folder).rglob("*"):
            if path.is_file() and path.suffix in SUFFIXES:
                words.update(WORD.findall(path.read_text(encoding="utf-8", errors="replace")))
    # The build's own files name targets and options.
    for path in root.glob("**/CMakeLists.txt"):
        if "build" not in path.relative_to(root).parts[0]:
            words.update(WORD.findall(path.read_text(encoding="utf-8", errors="replace")))
    return words


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    page = root / "docs" / "ARCHITECTURE.md"
    known = source_words(root)
    missing = []
    for number, line in page_lines(page):
        for match in CODE.finditer(line):
            code = match.group(1).strip()
            if is_path(code):
                if code.startswith("build/") or "<" in code or "[" in code:
                    continue
                for spelling in spellings(code):
                    if not path_exists(root, spelling):
                        missing.append(f"{page.name}:{number}: no such path: {spelling}")
                continue
            for word in names_in(code):
                if word not in known:
                    missing.append(f"{page.name}:{number}: no such name: {word} (in `{code}`)")
    for line in missing:
        print(line)
    if missing:
        return 1
    print("== every path and name of docs/ARCHITECTURE.md exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
