#!/usr/bin/env python3
# A stand-in page for checking the play-through driver itself where the browser game is not
# built (no Emscripten at hand): NOT the game. It draws with WebGL, prints event lines as the
# game's --events does, keeps a prefs table in an SQLite file in IndexedDB as IDBFS would (a
# file made here with two 32-bit values the page overwrites in place), and opens the privacy
# page in a frame. Usage: tests/web/standin-page.py [--forgetful] DIR, then
# tests/web/play-through.py --web DIR. --forgetful: a page that never reads its stored file back.
# Its upload sends a replay no server can play, so the driver passes it only with --no-checked-run.
import base64, os, shutil, sqlite3, sys
forgetful = sys.argv[1] == "--forgetful"
out = sys.argv[-1]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
shutil.rmtree(out, ignore_errors=True); os.makedirs(out)
db = os.path.join(out, "t.sqlite3")
c = sqlite3.connect(db)
c.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
c.execute("INSERT INTO prefs VALUES('HIGHSCORE','int',?)", (0x7EEE0001,))
c.execute("INSERT INTO prefs VALUES('KORVA_COINS','int',?)", (0x7EEE0002,))
c.execute("INSERT INTO prefs VALUES('AcceptedPrivacy','int',?)", (0x7EEE0003,))
c.commit(); c.close()
b = open(db, "rb").read(); os.remove(db)
o1 = b.index(bytes([0x7e,0xee,0,1])); o2 = b.index(bytes([0x7e,0xee,0,2])); o3 = b.index(bytes([0x7e,0xee,0,3]))
page = open(os.path.join(root, "assets/pages/privacy.html")).read()
open(os.path.join(out, "privacy.html"), "w").write(page)
open(os.path.join(out, "privacy.js"), "w").write("""
document.getElementById('accept').addEventListener('click', () => parent.postMessage('lanebeat:accept', location.origin));
document.getElementById('close').addEventListener('click', () => parent.postMessage('lanebeat:close', location.origin));
""")
open(os.path.join(out, "index.html"), "w").write("""<!doctype html><html><head><meta charset=utf-8>
<meta name=viewport content="width=device-width, initial-scale=1"><title>stand-in</title>
<link rel=manifest href=manifest.webmanifest>
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{display:block;width:100vw;height:100vh}
iframe{position:fixed;border:0;left:5%;top:5%;width:90%;height:90%}</style></head>
<body><canvas id=c></canvas><script src="standin.0123abcd.js"></script></body></html>""")
open(os.path.join(out, "manifest.webmanifest"), "w").write('{"name":"stand-in","display":"fullscreen"}')
open(os.path.join(out, "standin.0123abcd.js"), "w").write("""
const TEMPLATE = Uint8Array.from(atob('%s'), c => c.charCodeAt(0));
const OFF = {best: %d, coins: %d, accepted: %d};
let frame = 0, t0 = performance.now(), state = 'Prepare', score = 0, best = 0, coins = 0, held = false;
let lastTouch = 0, nextJump = 0, jumps = 0, overAt = 0, menu = false, accepted = false, frameEl = null;
const now = () => (performance.now() - t0) / 1000;
const ev = (event, f) => console.log(JSON.stringify(Object.assign({frame, time: +now().toFixed(6), event}, f)));
const setState = s => { ev('state', {new: s, old: state}); state = s; };
const idb = () => new Promise((ok, bad) => { const r = indexedDB.open('/data', 21);
  r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA'); r.onsuccess = () => ok(r.result); r.onerror = bad; });
const rd = (b, o) => new DataView(b.buffer).getInt32(o);
async function save() { const b = TEMPLATE.slice(); const v = new DataView(b.buffer); v.setInt32(OFF.best, best); v.setInt32(OFF.coins, coins); v.setInt32(OFF.accepted, accepted ? 1 : 0);
  const db = await idb(); const tx = db.transaction('FILE_DATA', 'readwrite');
  tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33206, contents: b}, '/data/prefs.sqlite3'); }
async function load() { const db = await idb(); const r = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/prefs.sqlite3');
  await new Promise(ok => r.onsuccess = ok); if (r.result) { best = rd(r.result.contents, OFF.best); coins = rd(r.result.contents, OFF.coins); accepted = rd(r.result.contents, OFF.accepted) === 1; } }
const c = document.getElementById('c'); const gl = c.getContext('webgl');
const sh = (k, s) => { const x = gl.createShader(k); gl.shaderSource(x, s); gl.compileShader(x); return x; };
const pr = gl.createProgram(); gl.attachShader(pr, sh(gl.VERTEX_SHADER, 'attribute vec2 p;void main(){gl_Position=vec4(p,0,1);}'));
gl.attachShader(pr, sh(gl.FRAGMENT_SHADER, 'void main(){gl_FragColor=vec4(1,.8,.2,1);}')); gl.linkProgram(pr);
const buf = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, buf); gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-.2,-.1,.2,-.1,0,.2]), gl.STATIC_DRAW);
function button() { const w = innerWidth, h = innerHeight, s = Math.min(w / 1080, h / 1920); return {x: w / 2, y: h - 150 * s, r: 68 * s}; }
function draw() {
  c.width = innerWidth; c.height = innerHeight; gl.viewport(0, 0, c.width, c.height);
  const col = {Prepare: [.1,.1,.4], Playing: [.1,.4,.1], GameOver: [.4,.1,.1]}[state];
  gl.disable(gl.SCISSOR_TEST); gl.clearColor(col[0], col[1], col[2], 1); gl.clear(gl.COLOR_BUFFER_BIT);
  gl.useProgram(pr); gl.bindBuffer(gl.ARRAY_BUFFER, buf); gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.drawArrays(gl.TRIANGLES, 0, 3);
  if (menu) { const b = button(); gl.enable(gl.SCISSOR_TEST); gl.scissor(b.x - b.r, c.height - b.y - b.r, 2 * b.r, 2 * b.r);
    gl.clearColor(.98, .6, .2, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
}
function tick() {
  frame++;
  if (state === 'Playing') {
    if (held && now() >= nextJump) { nextJump = now() + 0.4; jumps++; score++; ev('jump', {dir: jumps %% 2 ? 1 : -1, z: jumps});
      ev('score', {score}); if (score > best) { best = score; ev('highscore', {value: best}); }
      if (jumps %% 2 === 0) { coins++; ev('coin', {value: coins}); } save(); }
    if (!held && now() - lastTouch > 2) {
      ev('died', {cause: 'deathplane', x: 0, z: jumps}); setState('GameOver'); overAt = now();
      ev('leaderboard', {op: 'SubmitScore', score, best, upload: accepted}); if (accepted) upload(); save(); }
  }
  if (state === 'GameOver' && !menu && now() - overAt > 1) { menu = true; ev('ui', {op: 'ShowGameOverUI'}); }
  draw(); requestAnimationFrame(tick);
}
async function upload() { const url = '/crossleaderboard/uploadscore.php?name=StandIn&region=eu&score=' + best;
  let status = 0; try { status = (await fetch(url)).status; } catch (e) {} ev('http', {method: 'GET', url, status, bytes: 0});
  // A replay the server cannot play: the stand-in has no game to record one.
  const runs = '/v1/runs?name=StandIn&region=eu'; let checked = 0;
  try { checked = (await fetch(runs, {method: 'POST', body: 'LBRP not a replay'})).status; } catch (e) {}
  ev('http', {method: 'POST', url: runs, status: checked, bytes: 17}); }
addEventListener('message', e => {
  if (!frameEl || e.origin !== location.origin || e.source !== frameEl.contentWindow) return;
  if (e.data === 'lanebeat:accept') { accepted = true; save(); ev('ui', {op: 'PrivacyAccept'}); upload(); }
  if (e.data === 'lanebeat:close') ev('ui', {op: 'PrivacyClose'});
  frameEl.remove(); frameEl = null;
});
addEventListener('touchstart', e => {
  const p = e.touches[0]; lastTouch = now(); held = true;
  if (state === 'Prepare') { ev('ui', {op: 'StartGame'}); setState('Playing'); score = 0; jumps = 0; held = false; return; }
  const b = button();
  if (menu && Math.hypot(p.clientX - b.x, p.clientY - b.y) < b.r && !frameEl) {
    ev('ui', {op: 'OnClickLeaderboard'}); ev('leaderboard', {op: 'ShowRanking', page: accepted ? 'ranking' : 'privacy'});
    frameEl = document.createElement('iframe'); frameEl.src = 'privacy.html'; document.body.appendChild(frameEl); }
});
addEventListener('touchend', () => { held = false; lastTouch = now(); });
(%s ? Promise.resolve() : load()).then(() => { ev('scene', {name: 'GameScene'}); setState('Prepare'); requestAnimationFrame(tick); });
""" % (base64.b64encode(b).decode(), o1, o2, o3, "true" if forgetful else "false"))
