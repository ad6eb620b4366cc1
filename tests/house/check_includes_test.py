#!/usr/bin/env python3
"""The include check itself: it passes this repository, and on a small tree of planted faults it
fails naming each forbidden line (and only those), so a broken checker cannot pass silently.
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
            "src/engine/Defaults.cpp:3: engine/ may not include backends/gl/GlRenderer.h",
            "src/platform/Thing.h:4: platform/ may not include engine/SceneRenderer.h",
            "src/ui/Menu.cpp:3: ui/ may not include engine/RoutineScheduler.h",
            "src/ui/Menu.cpp:4: ui/ may not include backends/sdl/SdlWindow.h",
            "src/widgets/Knob.cpp: folder widgets/ has no row in the table of scripts/check-includes.py",
            "check-includes: 5 forbidden include(s)",
        ])

    def test_a_tree_without_sources_is_an_error_not_a_pass(self):
        code, _ = run(FIXTURE / "src")
        self.assertEqual(code, 2)


if __name__ == "__main__":
    CHECKER, REPO = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
