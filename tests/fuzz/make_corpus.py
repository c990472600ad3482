"""Writes the seed corpus of the control protocol fuzzer: one file per
request kind, each a byte that picks how the stream is cut into reads,
followed by framed requests as a client sends them.

Run from the repository with the generated Python code on the path:
  PYTHONPATH=build/test/python /usr/bin/python3 tests/fuzz/make_corpus.py tests/fuzz/corpus
"""

import os
import struct
import sys

import flatbuffers

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import vorlanex_client as vc  # noqa: E402
from Vorlanex.API.OpCode import OpCode  # noqa: E402


class Recorder(vc.VorlanexClient):
    """Collects what the client would send instead of sending it."""

    def __init__(self):
        super().__init__("", 0)
        self.sent = []

    def send(self, message):
        self.sent.append(vc.frame(message))

    def ask(self, message):
        self.send(message)
        # An empty table: every reader sees its defaults.
        builder = flatbuffers.Builder(64)
        builder.StartObject(0)
        builder.Finish(builder.EndObject())
        return bytes(builder.Output())


def granule():
    resolution = vc.Resolution("seed://granule/1", 1000.0, 4, 2, 2, 2,
                               [(0.0, 1.0, 0, 0), (3.0, 1.0, 3, 0), (0.0, 0.0, 0, 1), (3.0, 0.0, 3, 1)])
    return vc.Granule(1, 12, 7, "seed", 0, 1000, 2000, [resolution], title="seed")


SEEDS = [
    ("get-datetime", lambda r: r.get_current_datetime()),
    ("set-datetime", lambda r: r.set_current_datetime(1735689600)),
    ("timespans", lambda r: (r.list_timespans(), r.set_timespan("1D"), r.send(vc.command(OpCode.GetTimespan)))),
    ("timesteps", lambda r: (r.list_timesteps(), r.set_timestep("1H"), r.send(vc.command(OpCode.GetTimestep)))),
    ("nearest", lambda r: (r.set_nearest_mode(True), r.get_nearest_mode(), r.set_nearest_in_day_mode(True),
                           r.get_nearest_in_day_mode())),
    ("search", lambda r: r.search_granules([(1, 12), (2, 1)], 0, 5000, 1000, 2.5)),
    ("add-collection", lambda r: (r.add_collection(12, "Seeds", tags=[("a", "b")]),
                                  r.add_variable(12, 3, "Seed", "K", ["f"], tags=[("k", "v")]))),
    ("add-granule", lambda r: r.add_granule(granule(), ["f"], [vc.Bucket(4, 2, struct.pack("<8f", *range(8)))])),
    ("rendering", lambda r: (r.list_renderables(),
                             r.set_rendering_cfg(vc.Cfg(id=vc.Rid(False, 1, 12, 0, 3), rendered=True, max=1.0,
                                                        opacity=1.0, colormap="viridis", color=(1, 2, 3))),
                             r.send(vc.command(OpCode.GetRenderingCfg, vc.Payload.GetRenderingCfg, _get_cfg)))),
    ("camera", lambda r: (r.reset_camera(), r.zoom_in(), r.zoom_out(), r.set_altitude(1.0e6),
                          r.look_at(190.0, 45.0))),
    ("selection", lambda r: (r.select_variable(vc.Rid(False, 1, 12, 0, 3), True, True),
                             r.select_variable_by_label("Seeds", "Seed"), r.get_variable_id("Seeds", "Seed"))),
    ("sources", lambda r: (r.list_sources(), r.get_extraction())),
]


def _get_cfg(b):
    from Vorlanex.API import GetRenderingCfg
    GetRenderingCfg.GetRenderingCfgStart(b)
    GetRenderingCfg.GetRenderingCfgAddId(b, vc._make_rid(b, vc.Rid(False, 1, 12, 0, 3)))
    return GetRenderingCfg.GetRenderingCfgEnd(b)


def main(directory):
    os.makedirs(directory, exist_ok=True)
    for index, (name, make) in enumerate(SEEDS):
        recorder = Recorder()
        make(recorder)
        with open(os.path.join(directory, "seed-" + name), "wb") as seed:
            # The first byte picks the cutting: 0 delivers the stream whole.
            seed.write(bytes([index * 37 % 256]))
            seed.write(b"".join(recorder.sent))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "corpus")
