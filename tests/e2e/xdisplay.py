"""What the end-to-end test needs of the X server: find the viewer's window,
read its pixels and ask it to close, as a window manager would."""

import ctypes
import ctypes.util
import re
import subprocess
import time
from typing import List, Optional, Tuple


class Window:
    def __init__(self, wid: int, x: int, y: int, width: int, height: int):
        self.wid = wid
        self.x = x
        self.y = y
        self.width = width
        self.height = height


def _window_pid(wid: int) -> Optional[int]:
    out = subprocess.run(["xprop", "-id", hex(wid), "_NET_WM_PID"], capture_output=True, text=True,
                         timeout=10).stdout
    match = re.search(r"=\s*(\d+)", out)
    return int(match.group(1)) if match else None


def find_window(pid: int, title: str = "Vorlanex", tries: int = 10) -> Optional[Window]:
    """The top-level window of that process with that title. Other clients'
    windows coming and going can spoil a walk of the tree: a few tries."""
    for attempt in range(tries):
        window = _find_window(pid, title)
        if window is not None:
            return window
        time.sleep(0.2)
    return None


def _find_window(pid: int, title: str) -> Optional[Window]:
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10).stdout
    pattern = re.compile(r'^\s*(0x[0-9a-f]+) "' + re.escape(title) + r'".*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+'
                         r'\s+\+(-?\d+)\+(-?\d+)\s*$')
    for line in out.splitlines():
        match = pattern.match(line)
        if not match:
            continue
        wid = int(match.group(1), 16)
        if _window_pid(wid) != pid:
            continue
        width, height, x, y = (int(match.group(k)) for k in (2, 3, 4, 5))
        return Window(wid, x, y, width, height)
    return None


def grab(x: int, y: int, width: int, height: int) -> List[Tuple[int, int, int]]:
    """The screen's pixels in that rectangle, row after row."""
    ppm = subprocess.run(["import", "-window", "root", "-crop", "{}x{}+{}+{}".format(width, height, x, y),
                          "+repage", "-depth", "8", "ppm:-"], capture_output=True, timeout=30, check=True).stdout
    # P6 header: magic, width, height, maximum, each followed by one blank.
    fields = []
    position = 0
    while len(fields) < 4:
        while ppm[position:position + 1].isspace():
            position += 1
        start = position
        while not ppm[position:position + 1].isspace():
            position += 1
        fields.append(ppm[start:position])
    position += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise RuntimeError("unexpected image from import")
    count = int(fields[1]) * int(fields[2])
    data = ppm[position:position + 3 * count]
    return [tuple(data[3 * k:3 * k + 3]) for k in range(count)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Motion(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("is_hint", ctypes.c_char), ("same_screen", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("xmotion", _Motion), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def send_motion(wid: int, x: int, y: int) -> bool:
    """A pointer motion to the window's pixel (x, y), sent to that window the
    way xdotool's --window option sends clicks and keys: the display's own
    pointer stays where it is, so that other windows on the display, the
    viewer of another test among them, see nothing of it."""
    x11 = _xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        event = _Event()
        motion = event.xmotion
        motion.type = 6  # MotionNotify
        motion.display = display
        motion.window = wid
        motion.root = x11.XDefaultRootWindow(display)
        motion.x = motion.x_root = x
        motion.y = motion.y_root = y
        motion.same_screen = 1
        sent = x11.XSendEvent(display, wid, 1, 1 << 6, ctypes.byref(event))  # PointerMotionMask
        x11.XSync(display, 0)
        return sent != 0
    finally:
        x11.XCloseDisplay(display)


def request_close(wid: int) -> bool:
    """Sends the window the WM_DELETE_WINDOW message a window manager sends
    when the user closes it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        sent = x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        return sent != 0
    finally:
        x11.XCloseDisplay(display)
