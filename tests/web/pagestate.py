# What the play-through reads from the page: the first frame (a probe on WebGL's draw calls,
# installed before the page's own scripts), the game's event lines on the console, the stored
# preferences (the SQLite file the game keeps in IndexedDB), the load's timing and sizes, and
# where on the screen the leaderboard button and the privacy page's ACCEPT button are.
import base64
import json
import os
import sqlite3

# performance.now() counts from the navigation's start, that is from when the page was asked
# for. The first draw call marks the frame being drawn; the next animation frame's start marks
# it shown. The originals are put back at once, so the probe costs the game nothing after.
FIRST_FRAME_PROBE = r"""
(() => {
  const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext]
      .filter(Boolean).map(c => c.prototype);
  const names = ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                 'drawRangeElements'];
  const saved = [];
  const restore = () => { for (const [p, n, f] of saved) p[n] = f; };
  for (const p of protos) for (const n of names) {
    const f = p[n];
    if (typeof f !== 'function') continue;
    saved.push([p, n, f]);
    p[n] = function (...args) {
      if (!window.__lbFirstFrame) {
        window.__lbFirstFrame = {draw: performance.now(), frame: null};
        restore();
        requestAnimationFrame(() => { window.__lbFirstFrame.frame = performance.now(); });
      }
      return f.apply(this, args);
    };
  }
})();
"""

# The game started as `lanebeat --events /dev/stdout` would be: the page's Emscripten module
# takes its command line from Module.arguments, and its standard output is the console, one
# line a message. The page itself is left as it is; only the arguments it sets are added to.
EVENTS_TO_CONSOLE = r"""
(() => {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return module; },
    set(m) {
      if (m && Array.isArray(m.arguments) && m.arguments.indexOf('--events') < 0)
        m.arguments.push('--events', '/dev/stdout');
      module = m;
    },
  });
})();
"""

NAVIGATION_TIMING = r"""
(() => {
  const nav = performance.getEntriesByType('navigation')[0] || {};
  const all = [nav, ...performance.getEntriesByType('resource')];
  const sum = k => all.reduce((s, e) => s + (e[k] || 0), 0) / 1024;
  return {responseEnd: nav.responseEnd, loadEventEnd: nav.loadEventEnd,
          transferKB: sum('transferSize'), decodedKB: sum('decodedBodySize'), requests: all.length};
})()
"""

# The time from one animation frame's start to the next, over `n` frames, in ms.
def frame_intervals(n):
    return f"""
new Promise(ok => {{
  const t = [];
  let last;
  const f = now => {{
    if (last !== undefined) t.push(now - last);
    last = now;
    if (t.length < {n}) requestAnimationFrame(f); else ok(t);
  }};
  requestAnimationFrame(f);
}})
"""


def median_p95(values):
    v = sorted(values)
    return v[len(v) // 2], v[min(len(v) - 1, int(len(v) * 0.95))]


# Every SQLite file in the origin's IndexedDB (Emscripten's IDBFS keeps a file as a record with
# its bytes in `contents`) and every -wal file, base64-encoded.
IDB_DUMP = r"""
(async () => {
  const WANT_FILES = %s;
  const req = r => new Promise((ok, bad) => { r.onsuccess = () => ok(r.result); r.onerror = () => bad(r.error); });
  const out = [];
  for (const info of await indexedDB.databases()) {
    const db = await req(indexedDB.open(info.name));
    for (const store of db.objectStoreNames) {
      const os = db.transaction(store, 'readonly').objectStore(store);
      const [keys, values] = await Promise.all([req(os.getAllKeys()), req(os.getAll())]);
      values.forEach((v, i) => {
        let b = v && v.contents;
        if (b instanceof ArrayBuffer) b = new Uint8Array(b);
        if (!ArrayBuffer.isView(b)) return;
        b = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
        const key = String(keys[i]);
        // A database in WAL mode keeps its latest commits in the -wal file beside it.
        if (!key.endsWith('-wal') && String.fromCharCode(...b.subarray(0, 15)) !== 'SQLite format 3' &&
            !(WANT_FILES && key.includes('/replays/'))) return;
        let s = '';
        for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode(...b.subarray(i, i + 0x8000));
        out.push({db: info.name, store, key, b64: btoa(s)});
      });
    }
    db.close();
  }
  return out;
})()
"""

# The stored SQLite files (and their WAL), or those and the replays the game kept.
IDB_SQLITE_DUMP = IDB_DUMP % "false"
IDB_REPLAYS_DUMP = IDB_DUMP % "true"

PREF_KEYS = ("HIGHSCORE", "KORVA_COINS", "AcceptedPrivacy")


def event_lines(text):
    """The game's events in one console message: JSON objects with an "event", one a line."""
    out = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        try:
            e = json.loads(line)
        except ValueError:
            continue
        if isinstance(e, dict) and "event" in e:
            out.append(e)
    return out


def prefs_from_dumps(dumps, scratch):
    """The best score, coins and privacy choice from the one stored file with the game's prefs table."""
    found = {}
    wal = {(d["db"], d["key"][:-4]): d for d in dumps if d["key"].endswith("-wal")}
    for d in dumps:
        if d["key"].endswith("-wal"):
            continue
        # A copy of the file and of its WAL, which SQLite replays on opening the copy.
        for path, dump in ((scratch, d), (scratch + "-wal", wal.get((d["db"], d["key"])))):
            if dump:
                with open(path, "wb") as f:
                    f.write(base64.b64decode(dump["b64"]))
        try:
            with sqlite3.connect(scratch) as db:
                rows = db.execute("SELECT key, value FROM prefs WHERE key IN (?, ?, ?)", PREF_KEYS).fetchall()
        except sqlite3.Error:
            rows = None
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(scratch + suffix):
                os.remove(scratch + suffix)
        if rows is not None:
            found = {k: int(v) for k, v in rows}
            found["file"] = f"{d['db']}:{d['key']}"
            break
    return found


def _find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        hit = _find(child, name)
        if hit:
            return hit
    return None


def _component(node, kind):
    return next((c for c in node.get("components", []) if c.get("type") == kind), {})


def leaderboard_button(scene_path, size, hidden=("ShareBtn",)):
    """The centre, in CSS pixels, of Canvas/MenuButtons/LeaderboardBtn at `size`: the canvas
    scaled as its Expand mode does, the row laid out as LayoutRow does with the buttons the
    game-over arrangement shows (all but the share button)."""
    with open(scene_path) as f:
        scene = json.load(f)
    roots = scene if isinstance(scene, list) else scene.get("objects", scene.get("children", []))
    canvas = next(n for n in (_find(r, "Canvas") for r in roots) if n)
    ref = _component(canvas, "Canvas").get("referenceResolution", [1080, 1920])
    scale = min(size[0] / ref[0], size[1] / ref[1])
    row = _find(canvas, "MenuButtons")
    rect = _component(row, "RectTransform")
    anchor = rect.get("anchorMin", [0.5, 0])
    pos = row.get("position", [0, 0, 0])
    spacing = _component(row, "LayoutRow").get("spacing", 0)
    shown = [c["name"] for c in row["children"] if c.get("active", True) and c["name"] not in hidden]
    i = shown.index("LeaderboardBtn")
    x_units = -0.5 * spacing * (len(shown) - 1) + i * spacing
    x = anchor[0] * size[0] + (pos[0] + x_units) * scale
    y = size[1] - (anchor[1] * size[1] + pos[1] * scale)
    return x, y


ACCEPT_RECT = r"""
(() => {
  const b = document.getElementById('accept') ||
      [...document.querySelectorAll('button')].find(e => /^\s*accept\s*$/i.test(e.textContent));
  if (!b) return null;
  b.scrollIntoView({block: 'center'});
  const r = b.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? {x: r.left + r.width / 2, y: r.top + r.height / 2} : null;
})()
"""


def accept_button(pt):
    """Where the privacy page's ACCEPT button is on the screen (inside whichever child frame
    holds it), or None while no frame shows one."""
    tree = pt.page.send("Page.getFrameTree")["frameTree"]
    for child in tree.get("childFrames", []):
        frame_id = child["frame"]["id"]
        try:
            world = pt.page.send("Page.createIsolatedWorld", frameId=frame_id, worldName="playthrough")
            inner = pt.evaluate(ACCEPT_RECT, world["executionContextId"])
            if not inner:
                continue
            owner = pt.page.send("DOM.getFrameOwner", frameId=frame_id)
            quad = pt.page.send("DOM.getBoxModel", backendNodeId=owner["backendNodeId"])["model"]["content"]
        except Exception:  # a frame gone meanwhile, or one the protocol cannot look into
            continue
        return quad[0] + inner["x"], quad[1] + inner["y"]
    return None
