#!/usr/bin/env python3
"""Checks that every include in src/ points down the rooms: a room may include itself and the
rooms below it, never one above it or beside it. Prints each include that runs up or across and
exits 1 if there is any.

    python3 scripts/check-includes.py [SRC_DIR]
"""
import pathlib
import re
import sys

# Each room with the rooms it may include (besides itself). The interface's rooms stack from the
# editor at the top down to the theme; the panels sit side by side and do not include each other.
# Below all of the interface lie the model's rooms, which include nothing of it.
CORE = {"params", "engine", "fx", "platform"}
MODEL = CORE | {"files", "library", "processor"}
PANELS = {"ui/modulation", "ui/fx", "ui/sample", "ui/presets"}
BELOW_PANELS = {"ui/widgets", "ui/lookandfeel", "ui/theme"}
ALLOWED = {
    "platform": set(),
    "params": {"platform"},
    "engine": {"params", "platform"},
    "fx": {"params", "engine", "platform"},
    "files": {"params", "engine", "platform"},
    "library": {"params", "engine", "platform", "files"},
    "processor": CORE | {"files", "library"},
    "ui/theme": MODEL,
    "ui/lookandfeel": {"ui/theme"} | MODEL,
    "ui/widgets": {"ui/lookandfeel", "ui/theme"} | MODEL,
    "ui/editor": PANELS | BELOW_PANELS | MODEL,
    "app": {"ui/editor"} | BELOW_PANELS | MODEL,
}
for panel in PANELS:
    ALLOWED[panel] = BELOW_PANELS | MODEL

INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]')


def room_of(path: str):
    """The room of a path relative to src/, or None when the path lies in none (a library's or a
    generated header)."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "ui":
        return "ui/" + parts[1] if len(parts) > 2 else None
    return parts[0] if parts[0] in ALLOWED else None


def main(argv) -> int:
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    src = src.resolve()
    if not src.is_dir():
        print(f"no such folder: {src}")
        return 2
    bad = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(src).as_posix()
        here = room_of(rel)
        if here not in ALLOWED:
            bad.append(f"{rel}: in no room")
            continue
        for n, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            # A path written relative to the including file counts as the file it names.
            beside = (f.parent / target).resolve()
            if beside.is_file() and beside.is_relative_to(src):
                target = beside.relative_to(src).as_posix()
            elif target.startswith("."):
                bad.append(f"{rel}:{n}: includes {m.group(1)}, which names no file of src")
                continue
            there = room_of(target)
            if there is None or there == here:
                continue
            if there not in ALLOWED.get(here, set()):
                bad.append(f"{rel}:{n}: {here} includes {target} ({there})")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
