"""A virtual X display of a test's own, on which the real pointer and keyboard
are driven by xdotool and the pixels are read back, as a user's desktop: no
other test's window can lie over the viewer or move the pointer under it."""

import io
import os
import subprocess
import time

import numpy
from PIL import Image

from waiting import wait_until


class Desktop:
    def __init__(self, width: int = 1280, height: int = 1024):
        self.width = width
        self.height = height
        self.server = None
        self.display = None
        self._previous = None

    def start(self):
        """Starts Xvfb and makes it this process's DISPLAY (and its children's)."""
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "{}x{}x24".format(self.width, self.height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                os.close(read)
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self._previous = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display
        return self

    def stop(self):
        if self._previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self._previous
        if self.server is not None:
            self.server.terminate()
            self.server.wait(30)
            self.server = None

    @staticmethod
    def xdotool(*arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, timeout=30)

    def move(self, x: int, y: int):
        self.xdotool("mousemove", "--sync", x, y)

    def click(self, x: int, y: int, button: int = 1):
        """The pointer goes there, then a press and a release."""
        self.move(x, y)
        # A frame for the viewer to see the pointer where the press happens.
        time.sleep(0.1)
        self.xdotool("click", button)

    def drag(self, from_xy, to_xy, steps: int = 8):
        self.move(*from_xy)
        time.sleep(0.1)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.move(from_xy[0] + (to_xy[0] - from_xy[0]) * i // steps,
                      from_xy[1] + (to_xy[1] - from_xy[1]) * i // steps)
            time.sleep(0.05)
        self.xdotool("mouseup", 1)

    def key(self, *names: str):
        self.xdotool("key", *names)

    def type(self, text: str):
        self.xdotool("type", "--delay", 20, text)

    def grab(self, x: int = 0, y: int = 0, width: int = 0, height: int = 0) -> numpy.ndarray:
        """The screen's pixels (rows, columns, RGB) in that rectangle, the whole
        screen by default."""
        width = width or self.width - x
        height = height or self.height - y
        png = subprocess.run(["import", "-window", "root", "-crop", "{}x{}+{}+{}".format(width, height, x, y),
                              "+repage", "png:-"], capture_output=True, timeout=30, check=True).stdout
        return numpy.asarray(Image.open(io.BytesIO(png)).convert("RGB")).astype(numpy.int32)

    def save(self, path: str):
        Image.fromarray(self.grab().astype(numpy.uint8)).save(path)

    def wait_for(self, condition) -> bool:
        """Polls the condition (handed the screen's pixels) until it holds."""
        return bool(wait_until(lambda: condition(self.grab())))


def differs(a: numpy.ndarray, b: numpy.ndarray, threshold: float = 8.0) -> bool:
    """Whether two pictures of one place differ by more than threshold on
    average over their channels."""
    return float(numpy.abs(a - b).mean()) > threshold


def find_dark_run(frame: numpy.ndarray, length: int, darkest: int = 75, area=None):
    """The top-left (x, y) of the first horizontal run of at least length
    pixels whose channels are all below darkest, rows from the top, within
    area (x0, y0, x1, y1); None when there is none. A floating pane's title
    bar is such a run over anything but the darkest backgrounds."""
    x0, y0, x1, y1 = area or (0, 0, frame.shape[1], frame.shape[0])
    close = (frame[y0:y1, x0:x1] < darkest).all(axis=2)
    for row in range(close.shape[0]):
        run = 0
        for column in range(close.shape[1]):
            run = run + 1 if close[row, column] else 0
            if run >= length:
                return x0 + column - length + 1, y0 + row
    return None
