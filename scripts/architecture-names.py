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
- Anything else: its names must each stand as a whole word in the code of a file of src/, tests/,
  fuzz/, scripts/ or .ci/ (comments left out: a name only a comment gives is no name of the code). A name is a word that holds a capital letter or an underscore, or that stands
  before "(" or beside "::" (the words of a call such as `trap(...)` and of `Options::font`);
  all-lowercase words in the middle of a snippet (`TL(number, "text")`) are placeholders, and
  what stands in double quotes is a text the program shows or stores, not a name.
- "Class::member": the member must be one of that class (or namespace, or enum): written after
  "Class::" somewhere in the code, or standing in the braces of the class's definition.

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
C_SUFFIXES = {".h", ".cpp", ".c", ".in"}
# A C comment, or a string or character literal kept as it is (a "//" inside one is no comment).
C_COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/|("(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')', re.S)
HASH_COMMENT = re.compile(r'#[^\n]*|("(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')')
SCOPED = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*::\s*~?([A-Za-z_][A-Za-z0-9_]*)")
DEFINITION = re.compile(r"\b(?:class|struct|union|namespace|enum(?:\s+class)?)\s+([A-Za-z_][A-Za-z0-9_]*)[^;{()]*\{")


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


def without_comments(path: Path) -> str:
    text = path.read_text(encoding="utf-8", errors="replace")
    if path.suffix in C_SUFFIXES:
        pattern = C_COMMENT
    elif path.suffix in {".py", ".cmake", ".sh", ".txt", ""}:
        pattern = HASH_COMMENT
    else:
        return text
    return pattern.sub(lambda m: m.group(1) or " ", text)


def body_after(text: str, start: int) -> str:
    """The text between the brace before START and its closing brace."""
    depth = 0
    for index in range(start - 1, len(text)):
        if text[index] == "{":
            depth += 1
        elif text[index] == "}":
            depth -= 1
            if depth == 0:
                return text[start:index]
    return text[start:]


class Code:
    """The words of the code, and which names stand as members of which class."""

    def __init__(self, root: Path):
        self.words = set()
        self.members = {}  # class -> words of its definitions and of what follows "class::"
        files = [p for folder in SOURCE_FOLDERS for p in (root / folder).rglob("*")
                 if p.is_file() and p.suffix in SUFFIXES]
        # The build's own files name targets and options.
        files += [p for p in root.glob("**/CMakeLists.txt")
                  if "build" not in p.relative_to(root).parts[0]]
        for path in files:
            text = without_comments(path)
            self.words.update(WORD.findall(text))
            for match in SCOPED.finditer(text):
                self.members.setdefault(match.group(1), set()).add(match.group(2))
            if path.suffix in C_SUFFIXES:
                for match in DEFINITION.finditer(text):
                    body = WORD.findall(body_after(text, match.end()))
                    self.members.setdefault(match.group(1), set()).update(body)

    def has_member(self, scope: str, member: str) -> bool:
        return member in self.members.get(scope, ())


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    page = root / "docs" / "ARCHITECTURE.md"
    code = Code(root)
    missing = []
    for number, line in page_lines(page):
        for match in CODE.finditer(line):
            snippet = match.group(1).strip()
            if is_path(snippet):
                if snippet.startswith("build/") or "<" in snippet or "[" in snippet:
                    continue
                for spelling in spellings(snippet):
                    if not path_exists(root, spelling):
                        missing.append(f"{page.name}:{number}: no such path: {spelling}")
                continue
            for word in names_in(snippet):
                if word not in code.words:
                    missing.append(f"{page.name}:{number}: no such name: {word} (in `{snippet}`)")
            for scope, member in SCOPED.findall(QUOTED.sub(" ", snippet)):
                if scope in code.words and not code.has_member(scope, member):
                    missing.append(f"{page.name}:{number}: {scope} has no member {member}")
    for line in missing:
        print(line)
    if missing:
        return 1
    print("== every path and name of docs/ARCHITECTURE.md exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
