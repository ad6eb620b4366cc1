#!/usr/bin/env python3
"""The include check itself: it passes this repository, and on a small tree of planted faults
(a relative include, a back edge no exception names, a test helper in src/, another test
folder's helper reached by an include path, a server and a tool reaching past platform/, a
left-over exception, a stale link line) it fails naming each of them
and only those, so a broken checker cannot pass silently.
Usage: check_includes_test.py CHECKER REPO_ROOT
"""
import pathlib
import subprocess
import sys
import unittest

CHECKER = REPO = None
FIXTURE = pathlib.Path(__file__).resolve().parent / "fixture"


def run(root):
    done = subprocess.run([sys.executable, CHECKER, str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class CheckIncludesTest(unittest.TestCase):
    def test_the_repository_keeps_its_layers(self):
        code, lines = run(REPO)
        self.assertEqual(code, 0, "\n".join(lines))

    def test_planted_faults_are_each_rejected(self):
        code, lines = run(FIXTURE)
        self.assertEqual(code, 1)
        self.assertEqual(lines, [
            "src/economy/Wallet.cpp:4: economy/ may not include ui/Menu.h"
            " (a back edge: ui/ stands above economy/ in GAME_ORDER)",
            "src/engine/Defaults.cpp:3: engine/ may not include backends/gl/GlRenderer.h",
            "src/platform/Thing.h:4: platform/ may not include engine/SceneRenderer.h",
            "src/ui/Menu.cpp:3: ui/ may not include engine/RoutineScheduler.h",
            "src/ui/Menu.cpp:4: ui/ may not include backends/sdl/SdlWindow.h",
            "src/ui/Panel.cpp:2: relative include ../engine/World.h: name it from its folder",
            "src/ui/Panel.cpp:3: ui/ may not include support/TempDir.h",
            "src/widgets/Knob.cpp: folder widgets/ has no row in the table of scripts/check-includes.py",
            "server/src/Names.cpp:3: server/src/ may not include game/GameManager.h",
            "tests/course/BeatTest.cpp:3: relative include ../audio/FakeAudio.h: name it from its folder",
            "tests/ui/MenuTest.cpp:2: tests/ui/ may not include FakeAudio.h",
            "tools/gen/main.cpp:3: tools/gen/ may not include engine/World.h",
            "scripts/check-includes.py: no include of ui/ from services/ is left: remove its exception",
            "src/ui/CMakeLists.txt: lb_ui links lb_leaderboard, which none of its sources include",
            "check-includes: 14 fault(s)",
        ])

    def test_a_tree_without_sources_is_an_error_not_a_pass(self):
        code, _ = run(FIXTURE / "src")
        self.assertEqual(code, 2)


if __name__ == "__main__":
    CHECKER, REPO = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
