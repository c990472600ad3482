"""The assembled viewer end to end, as a user works it: the real program on
the demo workspace, on a virtual display of the test's own, driven by the
real pointer and keyboard (xdotool); what it shows is read back from the
screen and what it keeps from its state file.

The window opens at the display's top-left corner at the demo
configuration's 1280 x 800, where the default layout puts the panels at
fixed places: the positions below are those of that layout.

Environment: VORLANEX_BINARY, VORLANEX_WORKSPACE and PYTHONPATH as for
test_control."""

import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop, differs, find_dark_run  # noqa: E402
from viewer import Viewer  # noqa: E402
from waiting import wait_until  # noqa: E402

BINARY = os.environ.get("VORLANEX_BINARY", "")
WORKSPACE = os.environ.get("VORLANEX_WORKSPACE", "")

DAY = 86400
MARCH_7_NOON = 1741348800  # 2025-03-07 12:00 UTC: the demo has every collection that day

# The default layout at 1280 x 800.
DATETIME_BOX = (400, 687)
NEXT_BUTTON = (248, 676)
SST_TICK = (972, 192)          # the catalogue's "Sea surface temperature" row
SST_ROW = (28, 190, 350, 26)   # the rendering list's third row, under the two user collections
SST_GAUGE = (326, 201)         # a quarter of the way round that row's opacity gauge
SST_SETTINGS = (366, 204)      # that row's palette toggle
PALETTE_BAR = (108, 530)
CHOOSER = (130, 420, 136, 270)  # the palette's chooser of colormaps, beside it
CHOOSER_FOURTH = (192, 622)    # its fourth colormap
ZOOM_IN = (612, 21)
ALTITUDE = (530, 12, 70, 18)   # the camera panel's altitude
OCEAN = (640, 400)             # the Gulf of Guinea, in the middle of the globe
EXTRACT_IN_PANE = (12, 109)    # the polygon dialog's Extract from its pane's top-left corner
PNG_BUTTON = (1040, 111)       # the extraction dialog's "PNG images"
SAVE_STATUS = (962, 126, 300, 16)
EXTRACTED_ROWS = (962, 178, 300, 16)
SETTINGS_LAYOUT_TAB = (689, 413)
TIMELINE_LIVE_EDIT = (773, 505)
LAYOUT_SAVE = (685, 564)
TIMELINE_CONTROLS = (0, 664, 290, 46)  # the timeline's left-hand buttons, over the plain background


def closed_port() -> int:
    """A loopback port nothing listens on: the processing server is down."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def crop(frame, box):
    x, y, w, h = box
    return frame[y:y + h, x:x + w]


def pixel(frame, xy):
    return frame[xy[1], xy[0]]


class ViewerSession(unittest.TestCase):
    """One viewer per test, on the class's display."""
    desktop = None

    @classmethod
    def setUpClass(cls):
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")
        cls.desktop = Desktop().start()

    @classmethod
    def tearDownClass(cls):
        if cls.desktop is not None:
            cls.desktop.stop()

    def shoot(self):
        """What the screen shows, to look at after a failure."""
        shots = os.environ.get("VORLANEX_E2E_SHOTS", tempfile.gettempdir())
        self.desktop.save(os.path.join(shots, "vorlanex-{}.png".format(self._testMethodName)))

    def start_viewer(self, **arguments) -> Viewer:
        viewer = Viewer(BINARY, WORKSPACE, **arguments)
        viewer.start()
        self.addCleanup(viewer.stop)
        self.addCleanup(self.shoot)
        self.assertEqual((viewer.window.x, viewer.window.y), (0, 0), "the window is not at the top-left corner")
        # Drawn with its panels: the catalogue's ticked user collections.
        self.assertTrue(self.desktop.wait_for(lambda f: crop(f, (962, 306, 22, 20)).max() > 140),
                        "the catalogue never showed")
        return viewer

    def set_datetime(self, text: str):
        d = self.desktop
        before = d.grab(330, 678, 160, 20)
        d.click(*DATETIME_BOX)
        d.key("ctrl+a")
        d.type(text)
        d.key("Return")
        self.assertTrue(d.wait_for(lambda f: differs(crop(f, (330, 678, 160, 20)), before, 2.0)),
                        "the datetime box did not take " + text)

    def tick_sea_surface_temperature(self):
        d = self.desktop
        globe = pixel(d.grab(), OCEAN).copy()
        d.click(*SST_TICK)
        # The sea turns warm red, in the palette's colours.
        self.assertTrue(d.wait_for(lambda f: pixel(f, OCEAN)[0] > pixel(f, OCEAN)[2] + 80),
                        "the sea surface temperature was never drawn over {}".format(globe))
        return globe


class ViewerTest(ViewerSession):
    def test_a_ticked_variable_is_drawn_listed_moved_blended_recoloured_and_zoomed_on(self):
        viewer = self.start_viewer()
        d = self.desktop
        self.set_datetime("2025-03-07 12:00:00")
        empty_row = crop(d.grab(), SST_ROW).copy()
        globe = self.tick_sea_surface_temperature()
        frame = d.grab()
        sst = pixel(frame, OCEAN).copy()
        # Listed in the rendering list, with its colour bar and granule count.
        row = crop(frame, SST_ROW)
        self.assertTrue(differs(row, empty_row, 10.0), "no row for the sea surface temperature")
        bar = crop(frame, (95, 207, 100, 8))
        self.assertGreater(int(bar.max(axis=(0, 1)).min()), 150, "no colour bar in the row")
        self.assertGreater(int(crop(frame, (283, 192, 20, 12)).max()), 150, "no granule count in the row")

        # Next: the timeline moves one day and the globe shows the next day's granule.
        client = viewer.client()
        self.addCleanup(client.close)

        def shown():
            return sorted(r.granule_id for r, _ in client.list_renderables() if (r.source_id, r.collection_id) == (2, 1))
        first = wait_until(shown)
        self.assertTrue(first)
        d.click(*NEXT_BUTTON)

        def moved_on():
            now = shown()
            return now if now not in ([], first) else None
        self.assertIsNotNone(wait_until(moved_on), "Next left the same granule on the globe")
        self.assertEqual(client.get_current_datetime(), MARCH_7_NOON + DAY)

        # The opacity gauge blends the raster with the globe.
        d.click(*SST_GAUGE)
        blended = None

        def blending(f):
            nonlocal blended
            blended = pixel(f, OCEAN)
            return numpy.abs(blended - sst).sum() > 60 and numpy.abs(blended - globe).sum() > 30
        self.assertTrue(d.wait_for(blending), "opacity left the sea at {} (raster {}, globe {})".format(
            blended, sst, globe))
        self.assertTrue(all(min(a, b) - 8 <= c <= max(a, b) + 8 for a, b, c in zip(sst, globe, blended)),
                        "{} is no blend of {} and {}".format(blended, sst, globe))

        # The palette's colormap choice recolours it.
        d.click(*SST_SETTINGS)
        self.assertTrue(d.wait_for(lambda f: int(pixel(f, PALETTE_BAR).max()) - int(pixel(f, PALETTE_BAR).min()) > 80),
                        "the palette did not open")
        frame = d.grab()
        before = pixel(frame, OCEAN).copy()
        chooser = crop(frame, CHOOSER).copy()
        d.click(*PALETTE_BAR, button=3)
        self.assertTrue(d.wait_for(lambda f: differs(crop(f, CHOOSER), chooser, 10.0)), "the colormaps did not open")
        d.click(*CHOOSER_FOURTH)
        self.assertTrue(d.wait_for(lambda f: numpy.abs(pixel(f, OCEAN) - before).sum() > 40),
                        "the colormap chosen did not recolour the sea")

        # The camera panel's zoom brings the camera down: another altitude.
        altitude = crop(d.grab(), ALTITUDE).copy()
        d.click(*ZOOM_IN)
        self.assertTrue(d.wait_for(lambda f: differs(crop(f, ALTITUDE), altitude, 3.0)),
                        "the altitude shown did not change")

    def test_at_the_level_run_sh_starts_with_normal_use_prints_nothing(self):
        # As ./run.sh starts it: warnings and errors only, in red on standard error.
        viewer = self.start_viewer(arguments=["-v", "warn"])
        d = self.desktop
        self.set_datetime("2025-03-07 12:00:00")
        self.tick_sea_surface_temperature()
        d.move(*OCEAN)
        for key in ("shift", "ctrl", "Escape", "shift", "ctrl"):
            d.key(key)
        altitude = crop(d.grab(), ALTITUDE).copy()
        d.click(*ZOOM_IN)
        self.assertTrue(d.wait_for(lambda f: differs(crop(f, ALTITUDE), altitude, 3.0)), "the zoom did nothing")
        # The loads the zoom asked for have been answered once the control
        # socket answers a request made after them.
        client = viewer.client()
        self.addCleanup(client.close)
        self.assertTrue(wait_until(lambda: any((r.source_id, r.collection_id) == (2, 1)
                                               for r, _ in client.list_renderables())))
        self.assertEqual(viewer.error_text().count("\033[1;31m"), 0, viewer.error_text()[-2000:])
        self.assertEqual(viewer.log_text(), "", "nothing below the warnings is written")

    def test_a_polygon_drawn_over_the_raster_opens_its_dialog_and_extract_lists_the_granule(self):
        viewer = self.start_viewer(settings={"enabled": "true", "port": closed_port()})
        d = self.desktop
        self.set_datetime("2025-03-07 12:00:00")
        self.tick_sea_surface_temperature()
        side_menu = crop(d.grab(), EXTRACTED_ROWS).copy()

        corners = ((560, 330), (720, 330), (720, 460), (560, 460))
        for x, y in corners:
            d.click(x, y, button=2)
        d.key("shift+Return")
        # Drawn in the user polygons' colour, picked, and its dialog opens
        # under the last corner, where the pointer is.
        self.assertTrue(d.wait_for(lambda f: pixel(f, (640, 395))[2] < 110 < pixel(f, (640, 395))[1]),
                        "the polygon was not drawn")
        header = None

        def dialog_shown(f):
            nonlocal header
            header = find_dark_run(f, 350, area=(300, 420, 800, 560))
            return header is not None
        self.assertTrue(d.wait_for(dialog_shown), "the polygon's dialog did not open")
        self.assertEqual(header, (560 - 180, 460 + 20), "the dialog is not beside the pointer")

        # Extract: the extraction dialog lists the granule in the side menu.
        d.click(header[0] + EXTRACT_IN_PANE[0], header[1] + EXTRACT_IN_PANE[1])
        self.assertTrue(d.wait_for(lambda f: differs(crop(f, EXTRACTED_ROWS), side_menu, 3.0)
                                   and crop(f, EXTRACTED_ROWS).max() > 130),
                        "the extraction dialog lists nothing")
        client = viewer.client()
        self.addCleanup(client.close)
        buckets = client.get_extraction()
        self.assertEqual([(b.id.source_id, b.id.collection_id) for b in buckets], [(2, 1)])

        # Saving with the processing server down says so, once.
        d.click(*PNG_BUTTON)

        def red(f):
            status = crop(f, SAVE_STATUS)
            return int(((status[:, :, 0] > 200) & (status[:, :, 1] < 130)).sum()) > 30
        self.assertTrue(d.wait_for(red), "no message under the save buttons")
        self.assertTrue(viewer.wait_for_log("Remote processing server is not available"))
        with open(viewer.stderr_path, "rb") as errors:
            error_lines = (viewer.log_text() + errors.read().decode("utf-8", "replace")).count(
                "Could not connect with socket")
        self.assertEqual(error_lines, 1)

    def test_live_edit_moves_the_timeline_and_a_restart_shows_it_where_it_was_saved(self):
        state = os.path.join(tempfile.mkdtemp(prefix="vorlanex-layout-"), "state.sqlite")
        viewer = self.start_viewer(state=state)
        d = self.desktop
        controls = crop(d.grab(), TIMELINE_CONTROLS).copy()
        d.key("ctrl+comma")
        time.sleep(0.5)
        d.click(*SETTINGS_LAYOUT_TAB)
        d.click(*TIMELINE_LIVE_EDIT)
        time.sleep(0.5)
        # The frame drawn over the band follows the pointer 100 pixels up.
        d.drag((640, 760), (640, 660))
        d.click(*TIMELINE_LIVE_EDIT)
        d.click(*LAYOUT_SAVE)

        def saved():
            try:
                with sqlite3.connect(state) as db:
                    return db.execute("SELECT Y FROM layout WHERE ID = 'Timeline'").fetchone()
            except sqlite3.Error:
                return None
        self.assertEqual(wait_until(saved), ("564px",))
        self.assertTrue(d.wait_for(lambda f: not differs(crop(f, (0, 564, 290, 46)), controls, 3.0)),
                        "the band is not where it was dropped")
        viewer.stop()

        self.start_viewer(state=state)
        moved = (0, 564, 290, 46)
        self.assertTrue(d.wait_for(lambda f: not differs(crop(f, moved), controls, 3.0)),
                        "the restarted viewer does not show the band where it was saved")
        self.assertTrue(differs(crop(d.grab(), TIMELINE_CONTROLS), controls, 3.0))

    def test_a_corrupt_state_file_stops_start_up_and_is_left_as_it_is(self):
        scratch = tempfile.mkdtemp(prefix="vorlanex-state-")
        state = os.path.join(scratch, "state.sqlite")
        garbage = b"this is no state file\n" * 100
        with open(state, "wb") as file:
            file.write(garbage)
        viewer = Viewer(BINARY, WORKSPACE, state=state)
        self.addCleanup(viewer.close)
        run = subprocess.run([BINARY, "-w", WORKSPACE, "-c", viewer.ini], capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"Could not load state", run.stderr)
        self.assertNotIn(b"Sanitizer", run.stderr)
        with open(state, "rb") as file:
            self.assertEqual(file.read(), garbage)


if __name__ == "__main__":
    unittest.main(verbosity=2)
