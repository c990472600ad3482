"""User shapes end to end: the real program on a virtual display of the
test's own, driven by real X input from xdotool, draws a polygon over the demo
sea surface temperature and extracts it from the polygon's dialog; the control
socket's GetExtraction returns the filled bucket.

Environment: VORLANEX_BINARY, VORLANEX_WORKSPACE and PYTHONPATH as for
test_control."""

import math
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlanex_client as vc  # noqa: E402
from desktop import Desktop, find_dark_run  # noqa: E402
from viewer import Viewer  # noqa: E402
from waiting import wait_until  # noqa: E402

BINARY = os.environ.get("VORLANEX_BINARY", "")
WORKSPACE = os.environ.get("VORLANEX_WORKSPACE", "")

DAY = 86400
DEMO_START = 1735689600  # 2025-01-01, the demo source's first day
# 2025-03-07 13:00 UTC: the demo has sea surface temperature that day.
WHEN = DEMO_START + 65 * DAY + 13 * 3600
SST = vc.Rid(False, 2, 1, 0, 1)
FILL = -999.0
# The Extract button of the polygon's dialog from its title bar's top-left corner.
EXTRACT_IN_PANE = (12, 109)


def sea_surface_temperature(lon: float, lat: float, start: int) -> float:
    """The demo field's formula (standins/plugins/DemoFields.cpp), degrees in."""
    season = 2.0 * math.sin(2.0 * math.pi * (start - DEMO_START) / 86400.0 / 365.25)
    la = math.radians(lat)
    return 271.15 + 30.0 * math.cos(la) ** 2 + season * math.sin(la) + 0.5 * math.cos(2.0 * math.radians(lon))


def landness(lon: float, lat: float) -> float:
    """Land where this is above 0.6."""
    return math.sin(3.0 * math.radians(lon)) * math.cos(2.0 * math.radians(lat))


def mapped(gcps, column: float, row: float):
    """(lon, lat) of a pixel of a polygon's crop from its 4 x 4 ground control
    points, bilinear inside their cells."""
    step = (gcps[1][2] - gcps[0][2], gcps[4][3] - gcps[0][3])
    c = min(2, int(column / step[0]))
    r = min(2, int(row / step[1]))
    k = r * 4 + c
    u = (column - gcps[k][2]) / step[0]
    v = (row - gcps[k][3]) / step[1]

    def lerp(a, b, t):
        return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
    top = lerp(gcps[k], gcps[k + 1], u)
    bottom = lerp(gcps[k + 4], gcps[k + 5], u)
    return lerp(top, bottom, v)


class UserShapesTest(unittest.TestCase):
    desktop = None
    viewer = None

    @classmethod
    def setUpClass(cls):
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")
        cls.desktop = Desktop().start()
        try:
            cls.viewer = Viewer(BINARY, WORKSPACE)
            cls.viewer.start()
        except Exception:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.viewer is not None:
                cls.viewer.stop()
        finally:
            cls.desktop.stop()

    def click(self, button: int, x: int, y: int):
        """The pointer moves over the window's pixel (x, y), then a click."""
        window = self.viewer.window
        self.desktop.click(window.x + x, window.y + y, button)

    def test_a_polygon_drawn_with_middle_clicks_is_extracted_from_its_dialog(self):
        viewer = self.viewer
        c = viewer.client()
        self.addCleanup(c.close)
        c.set_current_datetime(WHEN)
        c.select_variable(SST, selected=True)
        # Longitude 15, latitude 10 in the middle of the window, land and sea around it.
        c.look_at(15.0, 10.0)
        c.set_altitude(3.5e6)
        c.sync()
        self.assertTrue(wait_until(lambda: [r for r, _ in c.list_renderables() if (r.source_id, r.collection_id) == (2, 1)]),
                        "the sea surface temperature never joined the render set")

        window = viewer.window
        cx, cy = window.width // 2, window.height // 2
        for x, y in ((cx - 160, cy - 100), (cx + 160, cy - 100), (cx + 160, cy + 100), (cx - 160, cy + 100)):
            self.click(2, x, y)
        self.desktop.key("shift+Return")
        self.assertTrue(viewer.wait_for_log("user shape added: usershape_1/1/1:0"),
                        "the polygon was not finished")
        # The finished polygon is picked: its dialog opens under the last corner.
        header = None

        def dialog_shown(frame):
            nonlocal header
            header = find_dark_run(frame, 350, area=(window.x + cx - 400, window.y + cy + 100,
                                                     window.x + cx + 200, window.y + cy + 240))
            return header is not None
        self.assertTrue(self.desktop.wait_for(dialog_shown), "the polygon's dialog did not open")

        # The field may still be on its way to the scene: Extract again until it is in the extraction.
        extractions = []
        for attempt in range(1, 60):
            self.desktop.click(header[0] + EXTRACT_IN_PANE[0], header[1] + EXTRACT_IN_PANE[1])
            self.assertTrue(viewer.wait_for_log("===> Extraction complete <===", attempt),
                            "Extract asked for no extraction")
            extractions = c.get_extraction()
            if extractions:
                break
            time.sleep(0.5)
        self.assertEqual(len(extractions), 1, "no filled bucket for the sea surface temperature")
        bucket = extractions[0]
        self.assertEqual((bucket.id.granule_level, bucket.id.source_id, bucket.id.collection_id), (True, 2, 1))
        self.assertEqual(bucket.fields, ["sst"])
        self.assertEqual(bucket.fill_values, [FILL])
        self.assertTrue(bucket.uri.startswith("embedded/1/"), bucket.uri)
        self.assertLessEqual(bucket.start, WHEN)
        self.assertGreater(bucket.stop, WHEN)
        self.assertEqual(len(bucket.shape), 4)
        self.assertEqual(len(bucket.gcps), 16)
        width, height, channels = bucket.dims
        self.assertEqual(channels, 4)
        # The clicks' rectangle and a little more: edges are great-circle arcs, curved on screen.
        self.assertTrue(320 <= width <= 330 and 200 <= height <= 212, bucket.dims)
        self.assertEqual(len(bucket.values), width * height * 4)

        # Each value follows the field's formula at its pixel's place, or is
        # the fill value: over land, or outside the polygon's curved edges.
        sea = land = 0
        worst = 0.0
        for row in range(0, height, 3):
            for column in range(0, width, 3):
                value = bucket.values[(row * width + column) * 4]
                lon, lat = mapped(bucket.gcps, column, row)
                if value == FILL:
                    land += 1
                    continue
                sea += 1
                self.assertLess(landness(lon, lat), 0.65, "a value over land at {}, {}".format(lon, lat))
                worst = max(worst, abs(value - sea_surface_temperature(lon, lat, bucket.start)))
        self.assertGreater(sea, 500)
        self.assertGreater(land, 100)
        self.assertLess(worst, 0.3, "values off the formula by up to {} K".format(worst))
        # The polygon's corners are window pixels from the top-left corner.
        corners = sorted((i, j) for _, _, i, j in bucket.shape)
        self.assertEqual([(abs(i - x) <= 1, abs(j - y) <= 1) for (i, j), (x, y) in
                          zip(corners, sorted(((cx - 160, cy - 100), (cx + 160, cy - 100), (cx + 160, cy + 100),
                                               (cx - 160, cy + 100))))], [(True, True)] * 4)


if __name__ == "__main__":
    unittest.main(verbosity=2)
