"""The viewer asked for a window larger than its screen and than the GPU
draws: on a display of the test's own, wider than llvmpipe's 16384 pixels,
the real program makes its window fit both, says so, draws and closes
cleanly.

Environment: VORLANEX_BINARY, VORLANEX_WORKSPACE and PYTHONPATH as for
test_control."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop  # noqa: E402
from viewer import Viewer  # noqa: E402

BINARY = os.environ.get("VORLANEX_BINARY", "")
WORKSPACE = os.environ.get("VORLANEX_WORKSPACE", "")

SCREEN = (16500, 300)


class OversizedWindow(unittest.TestCase):
    def setUp(self):
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")
        desktop = Desktop(*SCREEN).start()
        self.addCleanup(desktop.stop)

    def errors(self, viewer: Viewer) -> str:
        with open(viewer.stderr_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def test_the_largest_window_the_settings_accept_fits_the_screen_and_the_gpu(self):
        viewer = Viewer(BINARY, WORKSPACE, settings={"windowWidth": "65535", "windowHeight": "65535"})
        viewer.start()
        self.addCleanup(viewer.stop)
        with viewer.client() as client:
            client.get_current_datetime()

        errors = self.errors(viewer)
        self.assertIn("Window size 65535x65535 reduced to {0}x{1}: the screen's work area is {0}x{1}".format(*SCREEN),
                      errors)
        gpu = re.search(r"Window size {}x{} reduced to (\d+)x{}: the GPU draws at most (\d+)x\d+ pixels".format(
            SCREEN[0], SCREEN[1], SCREEN[1]), errors)
        self.assertIsNotNone(gpu, errors)
        self.assertEqual(gpu.group(1), gpu.group(2))
        self.assertEqual((viewer.window.width, viewer.window.height), (int(gpu.group(1)), SCREEN[1]))
        # Its frames have a framebuffer they can draw into.
        self.assertNotIn("GL_FRAMEBUFFER_INCOMPLETE", errors + viewer.log_text())


if __name__ == "__main__":
    unittest.main()
