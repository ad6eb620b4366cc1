#!/usr/bin/env python3
"""Checks every include line under src/ against the table of folders each folder may include.

Dependencies point one way: game folders -> engine -> platform <- backends, and app/ picks the
backends. A folder missing from the table is an error too, so a new folder gets a row before it
gets code. Usage: check-includes.py [ROOT] (ROOT holds src/; default: this repository).
Prints one line per forbidden include and exits 1 when there is any.
"""
import pathlib
import re
import sys

GAME = ["game", "audio", "course", "economy", "leaderboard", "services", "ui"]
BACKENDS = ["bullet", "curl", "desktop", "ffmpeg", "gl", "headless", "mixer", "notify", "sdl", "sqlite", "webkit"]

# Who may include whom. A folder always includes itself; these are the other folders.
ALLOWED = {
    "platform": [],
    # A world starts on the header-only nulls until the program sets its own services.
    "engine": ["platform", "backends/headless"],
    "app": None,  # the program wires everything: no limit
    # The null audio device pulls from the mixer; the memory store keeps the SQLite table's rules.
    "backends/headless": ["platform", "backends/mixer", "backends/sqlite"],
    "backends/sdl": ["platform", "backends/mixer"],  # SDL's audio device pulls from the mixer
    "backends/gl": ["platform", "backends/sdl"],  # the demo program opens an SDL window
    "backends/desktop": ["platform", "backends/gl"],  # shares are written as PNG
}
for name in GAME:
    ALLOWED[name] = ["platform"] + GAME
for name in BACKENDS:
    ALLOWED.setdefault("backends/" + name, ["platform"])

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
TOP = {"platform", "engine", "app", "backends"} | set(GAME)


def folder_of(parts):
    """The table's name for a path below src/ (as parts), or None for a file not in a folder."""
    if len(parts) < 2:
        return None
    if parts[0] == "backends":
        return "backends/" + parts[1] if len(parts) >= 3 else None
    return parts[0]


def check(root):
    src = root / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or not path.is_file():
            continue
        rel = path.relative_to(src).parts
        mine = folder_of(rel)
        where = "src/" + "/".join(rel)
        if mine is None:
            faults.append(f"{where}: a source outside any folder")
            continue
        if mine not in ALLOWED:
            faults.append(f"{where}: folder {mine}/ has no row in the table of scripts/check-includes.py")
            continue
        allowed = ALLOWED[mine]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            parts = m.group(1).split("/")
            if parts[0] not in TOP:
                continue  # a system or library header
            theirs = folder_of(parts)
            if theirs is None or theirs == mine or allowed is None:
                continue
            if theirs not in allowed:
                faults.append(f"{where}:{number}: {mine}/ may not include {m.group(1)}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    if not (root / "src").is_dir():
        print(f"check-includes: no src/ under {root}")
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    print(f"check-includes: {len(faults)} forbidden include(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
