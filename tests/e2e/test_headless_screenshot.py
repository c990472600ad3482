"""What ./run.sh does without a display: scripts/headless-screenshot runs a
viewer on a virtual display of its own and saves a screenshot once the viewer
has drawn, however late; it says so plainly, and saves nothing, when no frame
came within its bound or the viewer stopped first. Stand-in viewers make the
slow and the silent cases; the real viewer shows that its first frame is seen.

Environment: VORLANEX_BINARY, VORLANEX_WORKSPACE and PYTHONPATH as for
test_control."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from viewer import Viewer  # noqa: E402

BINARY = os.environ.get("VORLANEX_BINARY", "")
WORKSPACE = os.environ.get("VORLANEX_WORKSPACE", "")
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "headless-screenshot")
# Only a guard against a hung script: the script's own bound comes first.
GUARD = 280


class HeadlessScreenshot(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="vorlanex-headless-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.shot = os.path.join(self.scratch, "shot.png")
        self.pid_file = os.path.join(self.scratch, "viewer.pid")

    def run_script(self, seconds, command):
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        return subprocess.run([SCRIPT, self.shot, str(seconds)] + command, env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=GUARD)

    def stand_in(self, then):
        """A viewer that records its process id, then runs `then` in its place."""
        return ["sh", "-c", 'echo $$ > "$0"; ' + then, self.pid_file]

    def assert_gone(self):
        with open(self.pid_file) as pid:
            with self.assertRaises(ProcessLookupError, msg="the viewer was left running"):
                os.kill(int(pid.read()), 0)

    def assert_drawn(self):
        with Image.open(self.shot) as picture:
            pixels = numpy.asarray(picture.convert("RGB"))
        self.assertGreater(int((pixels.max(axis=2) > 0).sum()), 1000)

    def test_a_viewer_that_draws_late_is_shot_once_it_has_drawn(self):
        result = self.run_script(120, self.stand_in("sleep 3; exec xlogo -geometry 400x300"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Screenshot of the viewer saved to " + self.shot, result.stdout)
        self.assert_drawn()
        self.assert_gone()

    def test_a_viewer_that_draws_nothing_within_the_bound_leaves_no_screenshot(self):
        with open(self.shot, "wb") as earlier:
            earlier.write(b"a picture of an earlier run")
        result = self.run_script(2, self.stand_in("exec sleep 600"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("The viewer drew no frame within 2 s: no screenshot saved", result.stderr)
        self.assertNotIn("saved to", result.stdout)
        self.assertFalse(os.path.exists(self.shot))
        self.assert_gone()

    def test_a_viewer_that_stops_first_leaves_no_screenshot(self):
        result = self.run_script(120, self.stand_in("exit 3"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("The viewer stopped (status 3) before it drew a frame: no screenshot saved", result.stderr)
        self.assertFalse(os.path.exists(self.shot))

    def test_the_viewer_is_shot_once_it_has_drawn(self):
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")
        viewer = Viewer(BINARY, WORKSPACE)
        self.addCleanup(viewer.close)
        result = self.run_script(240, [BINARY, "-w", WORKSPACE, "-c", viewer.ini, "-d", "-v", "warn"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Screenshot of the viewer saved to", result.stdout)
        self.assert_drawn()


if __name__ == "__main__":
    unittest.main()
