#!/usr/bin/env python3
"""Checks every include line of the repository against the table of folders each folder may
include, and every library's link line against what its sources include.

Dependencies point one way: game folders -> platform <- backends. platform/ is the engine's
public face (engine/ implements it; only app/, tests and benchmarks reach engine/) and app/ picks
the backends. The game folders stand in GAME_ORDER, each including only those below it; an
include upwards is a back edge and passes only when BACK_EDGES names it with its reason (an
exception no line uses any more is reported too, so the list only shrinks). Includes are named from their
folder ("engine/World.h"), never relative ("../engine/World.h"). A folder missing from the table
is an error, so a new folder gets a row before it gets code.
Usage: check-includes.py [ROOT] (default: this repository). Prints one line per fault; exit 1.
"""
import pathlib
import re
import sys

# Bottom first: a game folder includes only platform/ and the folders before it. Today's order
# is the one with the fewest back edges; moving state and events down will tighten it.
GAME_ORDER = ["leaderboard", "game", "audio", "course", "economy", "services", "ui"]
BACK_EDGES = {
    ("game", "audio"): "the game manager starts the song and the walls; the game scene wires them",
    ("game", "course"): "the game manager drives the player, planes and camera; the game scene wires them",
    ("game", "economy"): "the game over hands the score on; the game scene wires coins and score",
    ("game", "services"): "the game manager asks for an ad between runs; the game scene wires the ads",
    ("game", "ui"): "the game manager picks the character; the game scene wires the interface",
    ("audio", "course"): "walls and moving walls follow the camera",
    ("audio", "economy"): "a song bought in the shop is paid in coins",
    ("course", "economy"): "the player counts the score as it runs",
    ("services", "ui"): "the screenshot share hides the interface; the ads master opens popups",
}
BACKENDS = ["bullet", "curl", "desktop", "ffmpeg", "gl", "headless", "mixer", "notify", "sdl", "sqlite", "web", "webkit"]
SRC = ["platform", "engine", "app"] + GAME_ORDER + ["backends/" + name for name in BACKENDS]

# Who may include whom. A folder always includes itself; these are the other folders. A name
# ending in /* is the row of every folder below it that has no row of its own.
ALLOWED = {
    "platform": [],
    # A world starts on the header-only nulls until the program sets its own services.
    "engine": ["platform", "backends/headless"],
    "app": SRC,  # the program wires everything in src/
    # The null audio device pulls from the mixer; the memory store keeps the SQLite table's rules.
    "backends/headless": ["platform", "backends/mixer", "backends/sqlite"],
    "backends/sdl": ["platform", "backends/mixer"],  # SDL's audio device pulls from the mixer
    "backends/gl": ["platform", "backends/sdl"],  # the demo program opens an SDL window
    "backends/desktop": ["platform", "backends/gl"],  # shares are written as PNG
    # The page's services keep the desktop's dialogs and profile; its shares are PNG files.
    "backends/web": ["platform", "backends/desktop", "backends/gl"],
    "server/src": ["platform"],  # the one rule of what a player's name may hold
    "server/check": ["platform", "app", "server/src"],  # an uploaded run is played by the game itself
    "server/tests": ["platform", "app", "server/src", "server/check", "tests/support"],
    "tools/*": ["platform"],  # build-time tools: the log and the sprite sheet's layout
    "tools/songanalyse": ["platform", "backends/ffmpeg", "backends/mixer"],  # a song's decode and analysis
    "bench": SRC,
    "fuzz": SRC + ["server/src"],  # the server's request parser is fuzzed from its source
    "tests/support": SRC,  # helpers and fixtures every test folder shares (the game scene too)
    "tests/*": SRC + ["tests/support"],  # and the folder a test folder mirrors (see allowed())
}
for index, name in enumerate(GAME_ORDER):
    ALLOWED[name] = ["platform"] + GAME_ORDER[:index]
for name in BACKENDS:
    ALLOWED.setdefault("backends/" + name, ["platform"])

# Pairs outside the layers, each with its reason, until the shared helpers move to tests/support.
EXCEPTIONS = dict(BACK_EDGES)
for name in ["app", "backends/webkit", "playthrough"]:
    EXCEPTIONS[("tests/" + name, "tests/backends/gl")] = "XvfbDisplay.h, a private X server for window tests"
EXCEPTIONS[("server/src", "server/check")] = "the server's main() starts the run checker's workers"
EXCEPTIONS[("bench", "tests/backends/gl")] = "XvfbDisplay.h, a private X server for the render benchmark"
EXCEPTIONS[("bench", "tests/engine")] = "CountingRenderer.h, the renderer that counts what a frame draws"
EXCEPTIONS[("tests/course", "tests/audio")] = "FakeAudio.h, a song with beats placed by hand"
for name in ["app", "playthrough", "video"]:
    EXCEPTIONS[("tests/" + name, "tools/introvideo")] = "IntroFrames.h, the intro's frames the video must show"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")
AREAS = ["src", "server", "tests", "bench", "fuzz", "tools"]
# Planted faults for the checker's own test, not part of the tree it checks.
SKIP = ("tests/house/fixture/",)


def folder_of(rel):
    """The table's name for a file's folder (rel: its parts below ROOT), or None outside any."""
    area, rest = rel[0], rel[1:-1]
    if area == "src":
        if not rest or (rest[0] == "backends" and len(rest) < 2):
            return None
        return "/".join(rest[:2]) if rest[0] == "backends" else rest[0]
    if area in ("bench", "fuzz"):
        return area
    return "/".join([area] + list(rest)) if rest else None


def row(name):
    """The allowed list of a folder, or None when the table has no row for it."""
    if name in ALLOWED:
        return ALLOWED[name]
    area = name.split("/")[0]
    return ALLOWED.get(area + "/*") if "/" in name else None


def allowed(mine, theirs):
    if theirs == mine or theirs in row(mine) or (mine, theirs) in EXCEPTIONS:
        return True
    # tests/backends/gl tests backends/gl, tests/tools/assetgen tests tools/assetgen.
    return mine.startswith("tests/") and theirs in (mine[6:], "tools/" + mine[12:])


class Tree:
    """The sources of one repository and where each quoted name can be found."""

    def __init__(self, root):
        self.root = root
        self.files = []
        for area in AREAS:
            for path in sorted((root / area).rglob("*")):
                rel = path.relative_to(root).as_posix()
                if path.suffix in SOURCES and path.is_file() and not rel.startswith(SKIP):
                    self.files.append(path)
        self.by_name = {}
        for path in self.files:
            self.by_name.setdefault(path.name, []).append(path)
        self.includes = {path: self.read(path) for path in self.files}

    def read(self, path):
        found = []
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m:
                found.append((number, m.group(1) == '"', m.group(2)))
        return found

    def target(self, path, quoted, name):
        """The folder an include names, None for a system or library header."""
        parts = name.split("/")
        if parts[0] in ("platform", "engine", "app", "backends") or parts[0] in GAME_ORDER:
            return folder_of(["src"] + parts)
        if parts[0] == "support":
            return "tests/support"
        if not quoted or len(parts) > 1:
            return None
        # A bare quoted name: the file beside it, else one the build reaches by an include path
        # (one of its own area first: server/tests' Log.h is the server's, not platform/'s).
        if (path.parent / name).is_file():
            return folder_of(path.relative_to(self.root).parts)
        candidates = self.by_name.get(name, [])
        area = path.relative_to(self.root).parts[0]
        candidates = sorted(candidates, key=lambda c: c.relative_to(self.root).parts[0] != area)
        return folder_of(candidates[0].relative_to(self.root).parts) if candidates else None


def check_includes(tree):
    faults, used = [], set()
    for path in tree.files:
        rel = path.relative_to(tree.root).parts
        mine, where = folder_of(rel), "/".join(rel)
        if mine is None:
            faults.append(f"{where}: a source outside any folder")
            continue
        if row(mine) is None:
            faults.append(f"{where}: folder {mine}/ has no row in the table of scripts/check-includes.py")
            continue
        for number, quoted, name in tree.includes[path]:
            if ".." in name.split("/") or name.startswith("./"):
                faults.append(f"{where}:{number}: relative include {name}: name it from its folder")
                continue
            theirs = tree.target(path, quoted, name)
            if theirs is None or theirs == mine:
                continue
            used.add((mine, theirs))
            if not allowed(mine, theirs):
                back = mine in GAME_ORDER and theirs in GAME_ORDER
                why = f" (a back edge: {theirs}/ stands above {mine}/ in GAME_ORDER)" if back else ""
                faults.append(f"{where}:{number}: {mine}/ may not include {name}{why}")
    present = {folder_of(path.relative_to(tree.root).parts) for path in tree.files}
    for pair in EXCEPTIONS:
        if pair[0] in present and pair not in used:
            faults.append(f"scripts/check-includes.py: no include of {pair[1]}/ from {pair[0]}/ is left: remove its exception")
    return faults


CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries|set)\s*\(([^)]*)\)", re.S)


def cmake_calls(path):
    """The file's target calls, in order, with the lists its set() calls named written out."""
    text = "\n".join(line.split("#")[0] for line in path.read_text().splitlines())
    lists = {}
    for m in CALL.finditer(text):
        words = []
        for w in m.group(2).split():
            words.extend(lists.get(w[2:-1], [w]) if w.startswith("${") and w.endswith("}") else [w])
        if m.group(1) == "set":
            if words:
                lists[words[0]] = words[1:]
        else:
            yield m.group(1), words


def check_links(tree):
    """A library target links only the project libraries whose folders its sources include."""
    lists = [p for area in ("src", "server") for p in sorted((tree.root / area).rglob("CMakeLists.txt"))]
    home, sources, links = {}, {}, {}
    for path in lists:
        for kind, words in cmake_calls(path):
            if kind != "target_link_libraries":
                home[words[0]] = path
                sources[words[0]] = [path.parent / w for w in words[1:] if w.endswith(SOURCES)]
            else:
                links.setdefault(words[0], []).extend(words[1:])
    folder = {name: folder_of(path.relative_to(tree.root).parts) for name, path in home.items()}
    faults = []
    for name, linked in links.items():
        if name not in home or name in linked:
            continue
        files = sources[name] + sorted(home[name].parent.glob("*.h"))
        reached = {tree.target(f, q, n) for f in files if f in tree.includes for _, q, n in tree.includes[f]}
        # The engine holds what platform/'s declarations promise: an include of platform/ asks for it.
        if "platform" in reached:
            reached.add("engine")
        where = home[name].relative_to(tree.root).as_posix()
        for other in linked:
            if other in folder and folder[other] != folder[name] and folder[other] not in reached:
                faults.append(f"{where}: {name} links {other}, which none of its sources include")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    if not (root / "src").is_dir():
        print(f"check-includes: no src/ under {root}")
        return 2
    tree = Tree(root)
    faults = check_includes(tree) + check_links(tree)
    for fault in faults:
        print(fault)
    print(f"check-includes: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
