#!/usr/bin/env python3
# The browser game played through in headless Chromium, as a phone's player would: our server
# serves build/web, the page loads, a tap starts a run, a held finger jumps, the run ends on the
# game-over screen, a reload keeps the best score and the coins, and the privacy page's ACCEPT
# uploads the best to the server. Touch events and screenshots (390x844, 844x390) go through
# the DevTools protocol; the game is followed through its event lines on the page's console.
import argparse
import base64
import hashlib
import json
import os
import ssl
import subprocess
import sys
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import pagestate  # noqa: E402

PORTRAIT = (390, 844)
LANDSCAPE = (844, 390)
FIRST_FRAME_GOAL_MS = 2000


class Failed(Exception):
    pass


class PlayThrough:
    def __init__(self, args):
        self.args = args
        self.out = args.out
        self.page = None
        self.game_events = []  # the game's own event lines, in order
        self.page_errors = []
        self.report = {}
        self.run_requests = set()  # the replays the game sends to the board of checked runs
        self.run_answers = []

    # -- the server ---------------------------------------------------------------------------
    def make_certificate(self):
        """A certificate for 127.0.0.1 made now, and the flag that has Chromium trust that one key."""
        self.cert = os.path.join(self.out, "server.crt")
        key = os.path.join(self.out, "server.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", self.cert], check=True, capture_output=True)
        pub = subprocess.run(["openssl", "x509", "-in", self.cert, "-noout", "-pubkey"], check=True,
                             capture_output=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=pub, check=True,
                             capture_output=True).stdout
        spki = base64.b64encode(hashlib.sha256(der).digest()).decode()
        return ["--tls-cert", self.cert, "--tls-key", key], [f"--ignore-certificate-errors-spki-list={spki}"]

    def start_server(self):
        tls, self.browser_flags = self.make_certificate() if self.args.https else ([], [])
        board = os.path.join(self.out, "leaderboard.sqlite3")
        # A fresh board each time: the ranking checked at the end holds this run's upload alone.
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(board + suffix):
                os.remove(board + suffix)
        cmd = [self.args.server, "--host", "127.0.0.1", "--port", "0", "--web", self.args.web,
               "--sqlite", board, "--rate-limit", "0",
               # The GET upload the game sends is ranked on the unchecked board: show it.
               "--verified-only", "off", "--log-level", "warning"] + tls
        self.server_log = open(os.path.join(self.out, "server.log"), "w")
        self.server = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.server_log, text=True)
        line = self.server.stdout.readline()
        scheme = "https" if self.args.https else "http"
        if f"listening on {scheme}://" not in line:
            raise Failed(f"the server did not start: {line.strip() or 'no output'} (see {self.out}/server.log)")
        self.port = int(line.split(" with ")[0].rsplit(":", 1)[1])
        self.base = f"{scheme}://127.0.0.1:{self.port}"
        print(f"server: {self.base} serving {self.args.web}")

    def server_ranking(self, name, region):
        query = urllib.parse.urlencode({"name": name, "region": region})
        context = ssl.create_default_context(cafile=self.cert) if self.args.https else None
        with urllib.request.urlopen(f"{self.base}/crossleaderboard/ranking.php?{query}", timeout=10,
                                    context=context) as r:
            return json.load(r)

    # -- the page -----------------------------------------------------------------------------
    def start_browser(self):
        self.browser = devtools.Chromium(self.args.chromium, os.path.join(self.out, "chromium.log"),
                                         self.browser_flags)
        self.page = self.browser.page()
        if self.args.https:
            print("https: the page is served over TLS (a certificate made for this run)")
        for domain in ("Page", "Runtime", "Network"):
            self.page.send(f"{domain}.enable")
        self.page.send("Page.addScriptToEvaluateOnNewDocument", source=pagestate.FIRST_FRAME_PROBE)
        self.page.send("Page.addScriptToEvaluateOnNewDocument", source=pagestate.EVENTS_TO_CONSOLE)
        self.page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        self.resize(PORTRAIT)

    def resize(self, size):
        self.size = size
        self.page.send("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
                       deviceScaleFactor=1, mobile=True,
                       screenOrientation={"type": "portraitPrimary" if size[1] > size[0] else "landscapePrimary",
                                          "angle": 0 if size[1] > size[0] else 90})

    def absorb(self, seconds=0.0):
        """Reads the browser's events for `seconds`; keeps the game's lines and the page's errors."""
        self.page.pump(seconds)
        for msg in self.page.take_events():
            method, params = msg["method"], msg.get("params", {})
            if method == "Runtime.consoleAPICalled":
                for arg in params.get("args", []):
                    self.game_events.extend(pagestate.event_lines(str(arg.get("value", ""))))
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                text = details.get("exception", {}).get("description") or details.get("text")
                self.page_errors.append(text)
                print(f"page error: {text}")
            elif method == "Page.loadEventFired":
                self.loaded = True
            elif method == "Network.loadingFinished" and params.get("requestId") in self.run_requests:
                self.run_answers.append(params["requestId"])
            elif method == "Network.requestWillBeSent" and "/v1/runs" in params.get("request", {}).get("url", ""):
                self.run_requests.add(params["requestId"])

    def wait_for(self, what, test, seconds, since=0):
        """Absorbs events until a game event from index `since` on passes `test`; returns it."""
        end = time.monotonic() + seconds
        while True:
            for e in self.game_events[since:]:
                if test(e):
                    return e
            if time.monotonic() > end:
                raise Failed(f"{what}: not seen within {seconds:g} s (last events: "
                             f"{[e.get('event') for e in self.game_events[-8:]]})")
            self.absorb(0.1)

    def menu_shown(self, seconds, since):
        """The start screen: the game begins in Prepare without a change of state, so its
        screen manager's ShowStartUI (after the intro, on GameScene) marks it."""
        return self.wait_for("the start screen", lambda e: (e.get("event") == "ui" and e.get("op") == "ShowStartUI") or
                             (e.get("event") == "state" and e.get("new") == "Prepare"), seconds, since)

    def state_becomes(self, state, seconds, since):
        return self.wait_for(f"the game state {state}",
                             lambda e: e.get("event") == "state" and e.get("new") == state, seconds, since)

    def evaluate(self, expression, context=None):
        params = {"expression": expression, "returnByValue": True, "awaitPromise": True}
        if context is not None:
            params["contextId"] = context
        result = self.page.send("Runtime.evaluate", **params)
        if "exceptionDetails" in result:
            raise Failed(f"script failed in the page: {result['exceptionDetails'].get('text')}")
        return result.get("result", {}).get("value")

    def touch(self, kind, x=None, y=None):
        points = [] if kind in ("touchEnd", "touchCancel") else [
            {"x": x, "y": y, "id": 0, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.page.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, x, y):
        self.touch("touchStart", x, y)
        self.absorb(0.08)
        self.touch("touchEnd")

    def screenshot(self, name):
        data = self.page.send("Page.captureScreenshot", format="png")["data"]
        path = os.path.join(self.out, f"{name}-{self.size[0]}x{self.size[1]}.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        print(f"screenshot: {path}")

    def save_replays(self):
        """The replays the game keeps in its data folder, copied to OUT/replays/; their paths."""
        folder = os.path.join(self.out, "replays")
        os.makedirs(folder, exist_ok=True)
        saved = []
        for d in self.evaluate(pagestate.IDB_REPLAYS_DUMP) or []:
            if "/replays/" not in d["key"]:
                continue
            path = os.path.join(folder, os.path.basename(d["key"]))
            with open(path, "wb") as f:
                f.write(base64.b64decode(d["b64"]))
            saved.append(path)
        return sorted(saved)

    def prefs(self):
        dumps = self.evaluate(pagestate.IDB_SQLITE_DUMP) or []
        return pagestate.prefs_from_dumps(dumps, os.path.join(self.out, "prefs.sqlite3"))

    # -- the steps ----------------------------------------------------------------------------
    def open_page(self):
        self.loaded = False
        since = len(self.game_events)
        url = f"{self.base}/play/" + (f"?{self.args.query}" if self.args.query else "")
        started = time.monotonic()
        self.page.send("Page.navigate", url=url)
        try:
            self.wait_for("the game's first scene",
                          lambda e: e.get("event") == "scene" or e.get("event") == "state", self.args.timeout, since)
        except Failed as e:
            raise Failed(f"{e}; the game's event lines (--events /dev/stdout) never reached the console")
        self.menu_shown(self.args.timeout, since)
        probe = None
        while time.monotonic() - started < self.args.timeout:
            probe = self.evaluate("window.__lbFirstFrame || null")
            if probe and probe.get("frame") is not None:
                break
            self.absorb(0.1)
        if not probe or probe.get("frame") is None:
            raise Failed("the page drew no WebGL frame")
        timing = self.evaluate(pagestate.NAVIGATION_TIMING) or {}
        timing["secureContext"] = self.evaluate("window.isSecureContext")
        return probe, timing

    def step_load(self):
        probe, timing = self.open_page()
        first = probe["frame"]
        self.report["first_frame_ms"] = round(first, 1)
        self.report["first_draw_ms"] = round(probe["draw"], 1)
        self.report["timing"] = timing
        print(f"page: loaded, response {timing.get('responseEnd', 0):.0f} ms, load event "
              f"{timing.get('loadEventEnd', 0):.0f} ms, transferred {timing.get('transferKB', 0):.0f} KB "
              f"(decoded {timing.get('decodedKB', 0):.0f} KB), secure context: {timing['secureContext']}")
        own = next((e for e in self.game_events if e.get("event") == "firstframe"), None)
        if own:
            self.report["game_first_frame"] = own
        print(f"first frame: {first:.0f} ms after the page was requested (first draw call {probe['draw']:.0f} ms; "
              f"goal {FIRST_FRAME_GOAL_MS} ms: {'met' if first <= FIRST_FRAME_GOAL_MS else 'MISSED'})"
              + (f"; the game's own firstframe event: {own.get('pageMs', own.get('ms'))} ms" if own else ""))
        self.absorb(0.5)
        self.screenshot("menu")
        # The phone turned: the canvas must follow the new size.
        self.resize(LANDSCAPE)
        self.absorb(1.0)
        self.screenshot("menu")
        self.resize(PORTRAIT)
        self.absorb(0.5)

    def step_run(self, hold):
        """A tap starts a run; with `hold` the finger is then held to jump. Ends at the game-over screen."""
        since = len(self.game_events)
        cx, cy = self.size[0] / 2, self.size[1] / 2
        self.tap(cx, cy)
        self.state_becomes("Playing", 10, since)
        if hold:
            mark = len(self.game_events)
            self.touch("touchStart", cx, cy)
            self.wait_for("a jump while the finger is held", lambda e: e.get("event") == "jump", 10, mark)
            self.screenshot("playing")
            frames = self.evaluate(pagestate.frame_intervals(120))
            median, p95 = pagestate.median_p95(frames)
            self.report["frame_ms"] = {"size": list(self.size), "median": round(median, 2), "p95": round(p95, 2)}
            print(f"frames at {self.size[0]}x{self.size[1]} while playing: median {median:.1f} ms, "
                  f"p95 {p95:.1f} ms over {len(frames)} frames")
            self.touch("touchEnd")
            self.absorb()
            jumps = sum(1 for e in self.game_events[mark:] if e.get("event") == "jump")
            print(f"run: {jumps} jumps while held")
        over = self.state_becomes("GameOver", self.args.timeout, since)
        events = self.game_events[since:]
        score = max([e.get("score", 0) for e in events if e.get("event") == "score"], default=0)
        coins = [e["value"] for e in events if e.get("event") == "coin"]
        submit = next((e for e in events if e.get("event") == "leaderboard" and e.get("op") == "SubmitScore"), None)
        # The game-over arrangement comes a second after the panel.
        self.absorb(1.5)
        print(f"run: over at {over.get('time')} s of game time, score {score}, coins now "
              f"{coins[-1] if coins else 'unchanged'}, submitted {submit}")
        return {"score": score, "coins": coins[-1] if coins else None, "submit": submit}

    def step_reload(self, before, shot="reloaded"):
        since = len(self.game_events)
        self.page.send("Page.reload", ignoreCache=False)
        self.menu_shown(self.args.timeout, since)
        self.absorb(0.5)
        after = self.prefs()
        print(f"reload: stored best {after.get('HIGHSCORE')} and coins {after.get('KORVA_COINS')} "
              f"(before it: {before.get('HIGHSCORE')}, {before.get('KORVA_COINS')})")
        for key in pagestate.PREF_KEYS:
            if after.get(key) != before.get(key):
                raise Failed(f"the reload lost {key}: {before.get(key)} before, {after.get(key)} after")
        self.screenshot(shot)
        return after

    def step_privacy(self, best, last):
        since = len(self.game_events)
        x, y = pagestate.leaderboard_button(self.args.scene, self.size)
        self.tap(x, y)
        self.wait_for("the privacy page asked for",
                      lambda e: e.get("event") == "leaderboard" and e.get("op") == "ShowRanking", 10, since)
        target = None
        end = time.monotonic() + self.args.timeout
        while target is None and time.monotonic() < end:
            self.absorb(0.2)
            target = pagestate.accept_button(self)
        if target is None:
            raise Failed("the privacy page's ACCEPT button did not appear in a frame of the page")
        self.screenshot("privacy")
        self.tap(*target)
        self.wait_for("PrivacyAccept", lambda e: e.get("event") == "ui" and e.get("op") == "PrivacyAccept", 10, since)
        upload = self.wait_for(
            "the upload of the best score",
            lambda e: e.get("event") == "http" and "uploadscore" in e.get("url", ""), 15, since)
        if upload.get("status") != 200:
            raise Failed(f"the upload failed: {upload}")
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(upload["url"]).query)
        name, region, score = query["name"][0], query.get("region", [""])[0], int(query["score"][0])
        rows = self.server_ranking(name, region)
        mine = [r for r in rows if r.get("name") == name]
        print(f"privacy: accepted; the game uploaded {score} as {name!r} ({region!r}); the server ranks {mine}")
        if score != best or not mine or mine[0].get("score") != best:
            raise Failed(f"the server does not hold the best {best} for {name!r}: {rows}")
        self.absorb(0.5)
        self.screenshot("accepted")
        if not self.args.no_checked_run:
            self.check_checked_run(since, name, region, last)

    def check_checked_run(self, since, name, region, last):
        """The replay the game sent beside the upload: the server played it to the same run (200,
        verified) and ranks it on the board of checked runs, the row marked verified. The replay
        is of the session's last run, so it is that run's score the server reaches."""
        sent = self.wait_for("the replay sent to the board of checked runs",
                             lambda e: e.get("event") == "http" and "/v1/runs" in e.get("url", ""), 15, since)
        self.absorb(0.2)
        reason = ""
        for request_id in self.run_answers:
            try:
                reason = self.page.send("Network.getResponseBody", requestId=request_id).get("body", "")
            except RuntimeError:
                pass
        self.report["checked_run"] = {"status": sent.get("status"), "answer": reason}
        print(f"checked run: the server answered {sent.get('status')} {reason.strip()}")
        try:
            answer = json.loads(reason)
        except ValueError:
            answer = {}
        if sent.get("status") != 200 or answer.get("verified") is not True:
            raise Failed(f"the server did not verify the page's replay: {sent.get('status')} {reason.strip()} "
                         f"(the page's replays are in {self.out}/replays)")
        rows = self.server_ranking(name, region)
        mine = [r for r in rows if r.get("name") == name and r.get("verified") is True and r.get("run") == answer.get("run")]
        print(f"checked run: the ranking's verified rows for {name!r}: {mine}")
        if answer.get("score") != last or not mine or mine[0].get("score") != last:
            raise Failed(f"the ranking shows no verified row of run {answer.get('run')} with the last run's {last}: {rows}")

    def run(self):
        self.start_server()
        self.start_browser()
        self.step_load()
        first = self.step_run(hold=True)
        self.screenshot("gameover")
        self.resize(LANDSCAPE)
        self.absorb(1.0)
        self.screenshot("gameover")
        self.resize(PORTRAIT)
        self.absorb(0.5)
        stored = self.prefs()
        best = stored.get("HIGHSCORE")
        if best is None or best < first["score"]:
            raise Failed(f"the stored best {best} is below the run's score {first['score']}")
        if first["coins"] is not None and stored.get("KORVA_COINS") != first["coins"]:
            raise Failed(f"the stored coins {stored.get('KORVA_COINS')} are not the run's {first['coins']}")
        self.step_reload(stored)
        # A short run after the reload: what it submits shows the best the game read back.
        second = self.step_run(hold=False)
        if second["submit"] and second["submit"].get("best", -1) < best:
            raise Failed(f"after the reload the game's best is {second['submit'].get('best')}, not {best}")
        best = max(best, second["score"])
        self.step_privacy(best, second["score"])
        self.report["replays"] = self.save_replays()
        print(f"replays: {len(self.report['replays'])} kept by the game, copied to {self.out}/replays")
        # Once more after the second run's coins and the privacy choice: a reload keeps them too.
        stored = self.prefs()
        if stored.get("AcceptedPrivacy") != 1:
            raise Failed(f"the privacy choice is not stored: {stored}")
        self.step_reload(stored, "reloaded-again")
        self.report["stored"] = stored
        if self.page_errors:
            raise Failed(f"{len(self.page_errors)} script errors in the page, the first: {self.page_errors[0]}")

    def close(self):
        if self.page:
            with open(os.path.join(self.out, "events.jsonl"), "w") as f:
                for e in self.game_events:
                    f.write(json.dumps(e) + "\n")
        with open(os.path.join(self.out, "summary.json"), "w") as f:
            json.dump(self.report, f, indent=1)
        if getattr(self, "browser", None):
            self.browser.close()
        if getattr(self, "server", None):
            self.server.terminate()
            self.server.wait(10)
            self.server_log.close()


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--server", default=os.path.join(root, "build/release/server/lanebeat-server"))
    ap.add_argument("--web", default=os.path.join(root, "build/web"))
    ap.add_argument("--scene", default=os.path.join(root, "assets/scenes/GameScene.json"),
                    help="the scene whose layout places the leaderboard button")
    ap.add_argument("--out", default=os.path.join(root, "build/web-play"), help="screenshots, events and logs")
    ap.add_argument("--chromium", default="chromium")
    ap.add_argument("--https", action="store_true",
                    help="serve over TLS with a certificate made for the run, which Chromium is told to trust")
    ap.add_argument("--query", default="", help="a query string for the page's address")
    ap.add_argument("--no-checked-run", action="store_true",
                    help="leave out the check that the server verified the page's replay (a stand-in page sends none it can)")
    ap.add_argument("--timeout", type=float, default=90, help="seconds for the page to load and a run to end")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if not os.path.isfile(os.path.join(args.web, "index.html")):
        print(f"web-play: {args.web}/index.html is missing: build it with make web", file=sys.stderr)
        return 1
    pt = PlayThrough(args)
    try:
        pt.run()
        print("web-play: passed")
        return 0
    except (Failed, RuntimeError, ConnectionError, OSError) as e:
        print(f"web-play: FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        pt.close()


if __name__ == "__main__":
    sys.exit(main())
