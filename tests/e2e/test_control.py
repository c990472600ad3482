"""The control socket end to end: the real program on the test run's X
display, driven by an independent client over TCP.

Environment: VORLANEX_BINARY (the program), VORLANEX_WORKSPACE (the demo
workspace), PYTHONPATH holding the code flatc generated from the schema.
"""

import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlanex_client as vc  # noqa: E402
import xdisplay  # noqa: E402
from viewer import Viewer  # noqa: E402
from waiting import wait_until  # noqa: E402
from Vorlanex.API.OpCode import OpCode  # noqa: E402

BINARY = os.environ.get("VORLANEX_BINARY", "")
WORKSPACE = os.environ.get("VORLANEX_WORKSPACE", "")

DAY = 86400
# The demo source's first day, 2025-01-01 00:00:00 UTC; its granules span two years.
DEMO_START = 1735689600

# The pushed granule: a local collection of our own, one variable, one
# granule over a 40 x 20 degree region for the day that starts at PUSH_DAY.
PUSH_COLLECTION = 50
PUSH_VARIABLE = 3
PUSH_GRANULE = 77
PUSH_DAY = DEMO_START + 200 * DAY
PUSH_URI = "e2e://pushed/77"
PUSH_WIDTH, PUSH_HEIGHT = 64, 32
PUSH_LON, PUSH_LAT = (0.0, 40.0), (0.0, 20.0)
PUSH_VALUE = 0.5
PUSH_COLORMAP = "jet"


def read_colormap(name):
    with open(os.path.join(WORKSPACE, "colormaps", name + ".rgb")) as table:
        return [tuple(int(v) for v in line.split()[:3]) for line in table if line.strip()]


def pushed_granule() -> vc.Granule:
    nx, ny = 5, 3
    gcps = []
    for row in range(ny):
        for col in range(nx):
            i = round(col * (PUSH_WIDTH - 1) / (nx - 1))
            j = round(row * (PUSH_HEIGHT - 1) / (ny - 1))
            lon = PUSH_LON[0] + (i + 0.5) * (PUSH_LON[1] - PUSH_LON[0]) / PUSH_WIDTH
            lat = PUSH_LAT[1] - (j + 0.5) * (PUSH_LAT[1] - PUSH_LAT[0]) / PUSH_HEIGHT
            gcps.append((lon, lat, i, j))
    resolution = vc.Resolution(PUSH_URI, 70000.0, PUSH_WIDTH, PUSH_HEIGHT, nx, ny, gcps)
    return vc.Granule(source_id=1, collection_id=PUSH_COLLECTION, granule_id=PUSH_GRANULE, data_id="pushed-77",
                      data_model=0, start=PUSH_DAY * 1000, stop=(PUSH_DAY + DAY) * 1000,
                      resolutions=[resolution], title="Pushed by the end-to-end test")


class ControlSocketTest(unittest.TestCase):
    app = None

    @classmethod
    def setUpClass(cls):
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("no X display: run under xvfb-run")
        # The demo configuration with a state file and index of this run's own,
        # so that a parallel test run never shares them.
        cls.app = Viewer(BINARY, WORKSPACE)
        cls.app.start()

    @classmethod
    def tearDownClass(cls):
        if cls.app is not None:
            cls.app.stop()

    @property
    def window(self):
        return self.app.window

    def client(self) -> vc.VorlanexClient:
        client = vc.VorlanexClient("127.0.0.1", self.app.port, timeout=30.0).connect()
        self.addCleanup(client.close)
        return client

    def log_text(self) -> str:
        return self.app.log_text()

    def assertNoReply(self, client):
        self.assertFalse(client.pending(0.3), "a reply came for a request that has none")

    # Time.

    def test_datetime(self):
        c = self.client()
        inside = DEMO_START + 10 * DAY + 3600
        c.set_current_datetime(inside)
        self.assertEqual(c.get_current_datetime(), inside)
        # Outside the configured years, [2020-01-01, 2031-01-01): kept, still no reply.
        for outside in (1577836800 - 1, 1924992000):
            c.set_current_datetime(outside)
            self.assertEqual(c.get_current_datetime(), inside)
        self.assertNoReply(c)

    def test_timespans(self):
        c = self.client()
        spans = c.list_timespans()
        # Byte-wise order of the labels, neither configuration order nor duration.
        self.assertEqual(spans, [("12H", 43200, 43200), ("1D", 86400, 0), ("1M", 2592000, 0),
                                 ("1W", 604800, 0)])
        self.assertEqual(c.get_timespan(), ("1D", 86400, 0))
        c.set_timespan("1W")
        self.assertEqual(c.get_timespan(), ("1W", 604800, 0))
        c.set_timespan("2Y")  # unknown: nothing changes, nothing answers
        c.set_timespan("1w")  # labels are exact
        self.assertEqual(c.get_timespan(), ("1W", 604800, 0))
        c.set_timespan("1D")
        self.assertEqual(c.get_timespan(), ("1D", 86400, 0))
        self.assertNoReply(c)

    def test_timesteps(self):
        c = self.client()
        self.assertEqual(c.list_timesteps(), [("1D", 86400), ("1H", 3600), ("1W", 604800), ("Data", 0)])
        self.assertEqual(c.get_timestep(), ("1D", 86400))
        c.set_timestep("1H")
        self.assertEqual(c.get_timestep(), ("1H", 3600))
        c.set_timestep("nope")
        self.assertEqual(c.get_timestep(), ("1H", 3600))
        c.set_timestep("1D")
        self.assertEqual(c.get_timestep(), ("1D", 86400))

    def test_nearest_modes(self):
        c = self.client()
        self.assertFalse(c.get_nearest_mode())
        self.assertFalse(c.get_nearest_in_day_mode())
        before = c.get_current_datetime()
        c.set_nearest_in_day_mode(True)
        self.assertTrue(c.get_nearest_in_day_mode())
        self.assertFalse(c.get_nearest_mode())
        c.set_nearest_in_day_mode(False)
        c.set_nearest_mode(True)
        self.assertTrue(c.get_nearest_mode())
        c.set_nearest_mode(False)
        self.assertFalse(c.get_nearest_mode())
        self.assertFalse(c.get_nearest_in_day_mode())
        c.set_current_datetime(before)
        c.sync()

    # Granule search on the demo source.

    def test_search_demo_sea_surface_temperature(self):
        c = self.client()
        sources, _ = c.list_sources()
        embedded = [s.id for s in sources if s.id != 1]
        self.assertEqual(embedded, [2])
        current = DEMO_START + 15 * DAY + 12 * 3600
        granules = c.search_granules([(2, 1)], current - 5 * DAY, current + 5 * DAY, current)
        # Daily granules that must cover the current datetime: the one of that day.
        self.assertGreaterEqual(len(granules), 1)
        for granule in granules:
            self.assertEqual((granule.source_id, granule.collection_id), (2, 1))
            self.assertLessEqual(granule.start, current * 1000)
            self.assertGreater(granule.stop, current * 1000)
            self.assertTrue(granule.resolutions)
            for resolution in granule.resolutions:
                self.assertTrue(resolution.uri.startswith("embedded/1/"), resolution.uri)
                self.assertEqual(len(resolution.gcps), resolution.nx * resolution.ny)
        self.assertEqual(c.search_granules([], 0, 0), [])
        # A collection that does not exist fails the whole search, and so does
        # a search without its collections.
        c.send(vc.command(OpCode.SearchGranules, vc.Payload.SearchGranules, vc.search_payload([(2, 1), (9, 9)])))
        c.send(vc.command(OpCode.SearchGranules, vc.Payload.SearchGranules, _empty_table))
        self.assertNoReply(c)
        self.assertEqual(len(c.search_granules([(2, 1)], current - DAY, current + DAY, current)), len(granules))

    # Selection and the catalogue.

    def test_selection_by_label(self):
        c = self.client()
        sst = c.get_variable_id("Sea surface temperature", "Sea surface temperature")
        self.assertEqual(sst, vc.Rid(False, 2, 1, 0, 1))
        self.assertEqual(c.get_variable_id("Sea surface temperature", "sea surface temperature"), vc.Rid())
        c.select_variable_by_label("No such collection", "Nothing")
        self.assertNoReply(c)
        c.select_variable_by_label("Sea surface temperature", "Sea surface temperature", True)
        c.sync()
        cfg = c.get_rendering_cfg(sst)
        self.assertIsNotNone(cfg)
        self.assertTrue(cfg.rendered)
        c.select_variable_by_label("Sea surface temperature", "Sea surface temperature", False)
        c.sync()
        self.assertFalse(c.get_rendering_cfg(sst).rendered)

    # Local collections, a pushed granule, and the globe showing it.

    def test_pushed_granule_is_listed_and_drawn(self):
        c = self.client()
        window = self.window
        self.assertIsNotNone(window, "the viewer's window is not on the display")
        centre = (window.x + window.width // 2 - 4, window.y + window.height // 2 - 4, 8, 8)
        # Well south of the region, still on the globe.
        south = (window.x + window.width // 2 - 4, window.y + window.height * 7 // 8 - 4, 8, 8)

        c.add_collection(PUSH_COLLECTION, "End-to-end pushes", tags=[("origin", "test")])
        c.add_variable(PUSH_COLLECTION, PUSH_VARIABLE, "Pushed temperature", "K", ["temperature"],
                       tags=[("kind", "float")])
        values = struct.pack("<{}f".format(PUSH_WIDTH * PUSH_HEIGHT), *([PUSH_VALUE] * (PUSH_WIDTH * PUSH_HEIGHT)))
        bucket = vc.Bucket(PUSH_WIDTH, PUSH_HEIGHT, values)
        c.add_granule(pushed_granule(), ["temperature"], [bucket])
        # A push whose data are shorter than announced stores nothing.
        c.add_granule(vc.Granule(1, PUSH_COLLECTION, PUSH_GRANULE + 1, "short", 0, PUSH_DAY * 1000,
                                 (PUSH_DAY + DAY) * 1000, [vc.Resolution("e2e://pushed/short", 1.0, 4, 4, 1, 1,
                                                                         [(1.0, 1.0, 0, 0)])]),
                      ["temperature"], [vc.Bucket(4, 4, b"\0" * 8)])
        self.assertNoReply(c)

        _, collections = c.list_sources()
        pushed = [col for col in collections if col.id.collection_id == PUSH_COLLECTION]
        self.assertEqual(len(pushed), 1)
        self.assertEqual(pushed[0].id, vc.Rid(False, 1, PUSH_COLLECTION, 0, 0))
        self.assertEqual(pushed[0].label, "End-to-end pushes")
        self.assertEqual(pushed[0].tags, [("origin", "test")])
        self.assertEqual([(v.id, v.label, v.units, v.fields) for v in pushed[0].variables],
                         [(PUSH_VARIABLE, "Pushed temperature", "K", ["temperature"])])
        self.assertIn("User polygons", [col.label for col in collections])

        found = c.search_granules([(1, PUSH_COLLECTION)], PUSH_DAY - DAY, PUSH_DAY + 2 * DAY, PUSH_DAY + 3600)
        self.assertEqual([(g.granule_id, g.title, [r.uri for r in g.resolutions]) for g in found],
                         [(PUSH_GRANULE, "Pushed by the end-to-end test", [PUSH_URI])])

        # Look at the region first, so that the picture before and after differ
        # only by the granule.
        c.look_at(sum(PUSH_LON) / 2, sum(PUSH_LAT) / 2)
        c.set_altitude(6.0e6)
        c.sync()
        before = self._settled(centre)

        variable = vc.Rid(False, 1, PUSH_COLLECTION, 0, PUSH_VARIABLE)
        c.select_variable(variable, selected=True)
        c.set_current_datetime(PUSH_DAY + 12 * 3600)
        c.set_rendering_cfg(vc.Cfg(id=variable, rendered=True, min=0.0, max=1.0, opacity=1.0, z_index=10.0,
                                   colormap=PUSH_COLORMAP, color=(260, 1, 2)))
        c.sync()
        cfg = c.get_rendering_cfg(variable)
        self.assertIsNotNone(cfg)
        self.assertEqual((cfg.id, cfg.rendered, cfg.colormap, cfg.min, cfg.max, cfg.opacity, cfg.color),
                         (variable, True, PUSH_COLORMAP, 0.0, 1.0, 1.0, (4, 1, 2)))

        shown = vc.Rid(True, 1, PUSH_COLLECTION, PUSH_GRANULE, PUSH_VARIABLE)
        listed = wait_until(lambda: dict(c.list_renderables()).get(shown))
        self.assertEqual(listed, PUSH_URI, "the pushed granule never joined the render set: {}".format(
            c.list_renderables()))

        colormap = read_colormap(PUSH_COLORMAP)
        expected = colormap[round(PUSH_VALUE * (len(colormap) - 1))]
        after = wait_until(lambda: self._matches(centre, expected))
        self.assertIsNotNone(after, "the granule's colour {} never showed at the window's centre "
                                    "(before: {})".format(expected, before))
        self.assertIsNone(self._matches(south, expected), "the granule is drawn outside its region")

        c.select_variable(variable, selected=False)
        c.sync()

    def _settled(self, rect):
        """The patch once two grabs a few frames apart agree."""
        grabs = [xdisplay.grab(*rect)]

        def agree():
            grabs.append(xdisplay.grab(*rect))
            return grabs[-1] == grabs[-2]
        wait_until(agree, pause=0.3)
        return grabs[-1]

    def _matches(self, rect, expected):
        patch = xdisplay.grab(*rect)
        close = [p for p in patch if max(abs(a - b) for a, b in zip(p, expected)) <= 24]
        return patch if len(close) * 4 >= len(patch) * 3 else None

    # Rendering configurations.

    def test_rendering_cfg_of_unknown_renderable_is_registered(self):
        c = self.client()
        unknown = vc.Rid(False, 1, 9001, 0, 4)
        self.assertIsNone(c.get_rendering_cfg(unknown, timeout=0.5))
        c.set_rendering_cfg(vc.Cfg(id=unknown, rendered=True, min=-2.0, max=3.0, opacity=0.5, colormap="viridis",
                                   render_method=9, interpolation=2, particles_ttl=300))
        cfg = c.get_rendering_cfg(unknown)
        self.assertIsNotNone(cfg)
        self.assertEqual((cfg.rendered, cfg.min, cfg.max, cfg.opacity, cfg.colormap, cfg.render_method,
                          cfg.interpolation), (True, -2.0, 3.0, 0.5, "viridis", 0, 0))

    # Camera.

    def test_camera_commands(self):
        c = self.client()
        reevaluated = "Update renderables after spatial change"
        c.reset_camera()
        c.look_at(190.0, 45.0)
        c.look_at(float("nan"), 0.0)
        c.sync()
        before = self.log_text().count(reevaluated)
        # Every move that changes the altitude makes the engine re-evaluate
        # what to show, once; a look elsewhere at the same altitude does not.
        c.zoom_in()
        c.zoom_out()
        c.set_altitude(8.0e6)
        c.look_at(10.0, 20.0)
        c.reset_camera()
        self.assertNoReply(c)
        c.sync()
        self.assertEqual(self.log_text().count(reevaluated), before + 4)

    # Extractions.

    def test_no_extraction_prepared(self):
        self.assertEqual(self.client().get_extraction(), [])

    # Bad requests.

    def test_bad_messages_get_no_reply_and_the_connection_goes_on(self):
        c = self.client()
        bad = [
            b"",                                   # an empty message
            b"\x01\x02\x03",                       # shorter than a root offset
            b"\xff" * 32,                          # a root offset far outside the message
            vc.command(5),                         # not a command
            vc.command(200),
            vc.command(0),
            vc.command(OpCode.SetCurrentDatetime),  # its payload missing
            vc.command(OpCode.SetTimespan, vc.Payload.SetTimespan, _empty_table),  # required label missing
        ]
        for message in bad:
            c.send(message)
        self.assertEqual(c.get_current_datetime(), c.get_current_datetime())
        self.assertNoReply(c)
        # A header split from its body, and two requests in one write.
        request = vc.frame(vc.command(OpCode.GetCurrentDatetime))
        c.send_raw(request[:5])
        time.sleep(0.1)
        c.send_raw(request[5:] + request)
        self.assertIsNotNone(c.read_reply())
        self.assertIsNotNone(c.read_reply())
        self.assertNoReply(c)

    def test_a_header_announcing_too_much_closes_only_that_connection(self):
        victim = self.client()
        other = self.client()
        victim.send_raw(struct.pack(">Q", 1 << 62) + b"junk")
        # The viewer closes it (reads end) rather than waiting for the bytes.
        victim.sock.settimeout(30.0)
        self.assertEqual(victim.sock.recv(1), b"")
        other.get_current_datetime()


def _empty_table(b):
    b.StartObject(1)
    return b.EndObject()


if __name__ == "__main__":
    unittest.main(verbosity=2)
