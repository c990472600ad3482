#!/usr/bin/python3
"""Writes the demo colour tables as .rgb files, sampled from matplotlib's
standard scientific colormaps (Debian's python3-matplotlib)."""
import os
import sys

import matplotlib

NAMES = ["viridis", "plasma", "inferno", "magma", "cividis", "coolwarm", "RdBu_r", "jet", "gray", "turbo",
         "ocean", "terrain"]
SAMPLES = 256

def main(directory):
    for name in NAMES:
        cmap = matplotlib.colormaps[name]
        with open(os.path.join(directory, name + ".rgb"), "w") as out:
            for i in range(SAMPLES):
                r, g, b, _ = cmap(i / (SAMPLES - 1))
                out.write("%d %d %d\n" % (round(r * 255), round(g * 255), round(b * 255)))

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
