"""What ./run.sh does without a display: scripts/headless-screenshot runs a
viewer on a virtual display of its own and saves a screenshot of its window
once the viewer has drawn, however late, and however late the display came
within its own time; it says so plainly, and saves
nothing, when no frame came within its bound (a slow screen grab included),
the display never started within its own, or the viewer stopped first; a viewer that only
prints its help passes its status on, and one whose arguments ask for its
help, as the viewer itself reads them (the real viewer's reading compared
form by form), runs alone, without a display, while any other form (-- -h,
-v -h) runs on the virtual display; a missing tool is named, with no
traceback and the earlier screenshot left. Stand-in viewers make the slow and
the silent cases, a PATH without a tool (or stand-ins of Xvfb and import) the
missing and the slow tools; the real viewer shows that its first frame is
seen.

Environment: VORLANEX_BINARY, VORLANEX_WORKSPACE and PYTHONPATH as for
test_control."""

import importlib.machinery
import importlib.util
import os
import re
import shlex
import shutil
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
# What the script runs, and where this machine has it.
TOOLS = {name: shutil.which(name) for name in ("Xvfb", "import", "xwininfo")}
EARLIER = b"a picture of an earlier run"
# Forms of the user's arguments, and whether the viewer reads them as a
# request for its help.
HELP_FORMS = [
    # help, also among flags, before a -- that ends the options, after options' values
    (["-h"], True), (["--help"], True), (["-dh"], True), (["-hd"], True), (["-w", "x", "-c", "y", "-h"], True),
    (["-hv", "debug"], True), (["-vdebug", "-h"], True), (["-h", "--", "x"], True), (["-h", "x", "-"], True),
    (["-c", "--", "-h"], True), (["--help=false"], True), (["--debug=1", "-h"], True),
    # no -h, -h after --, or -h as an option's value
    ([], False), (["-d"], False), (["--", "-h"], False), (["-v", "-h"], False), (["--verbosity", "-h"], False),
    (["--verbosity=-h"], False), (["-vh"], False),
    # refused: an unknown option or form, an option without its value, a flag's value that is none
    (["-hv"], False), (["-h", "-v"], False), (["--bogus", "-h"], False), (["-h", "--bogus"], False),
    (["-h", "--h"], False), (["-h", "---help"], False), (["-h=true"], False),
    (["--help=yes"], False), (["-h", "-d\n"], False),
]


def load_script():
    loader = importlib.machinery.SourceFileLoader("headless_screenshot", SCRIPT)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class HeadlessScreenshot(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="vorlanex-headless-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.shot = os.path.join(self.scratch, "shot.png")
        self.pid_file = os.path.join(self.scratch, "viewer.pid")

    def run_script(self, seconds, command, path=None, python=()):
        """The script without a display; path: the PATH it gets; python: the
        interpreter (and its options) to run it with, else its own."""
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        if path is not None:
            environment["PATH"] = path
        return subprocess.run(list(python) + [SCRIPT, self.shot, str(seconds)] + command, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=GUARD)

    def tools_dir(self, leave_out=(), stand_ins=None):
        """A directory of the script's tools, as the only PATH: every one but
        those left out, with stand-ins (name to shell script) in place of some."""
        directory = tempfile.mkdtemp(prefix="tools-", dir=self.scratch)
        for name, where in TOOLS.items():
            if name in leave_out:
                continue
            target = os.path.join(directory, name)
            if stand_ins and name in stand_ins:
                with open(target, "w") as script:
                    script.write("#!/bin/sh\n" + stand_ins[name])
                os.chmod(target, 0o755)
            else:
                os.symlink(where, target)
        return directory

    def stand_in(self, then):
        """A viewer that records its process id, then runs `then` in its place
        (on this process's PATH, whatever the script's)."""
        return ["/bin/sh", "-c", "PATH=" + shlex.quote(os.environ["PATH"]) + '; echo $$ > "$0"; ' + then,
                self.pid_file]

    def assert_gone(self, pid_file=None):
        with open(pid_file or self.pid_file) as pid:
            with self.assertRaises(ProcessLookupError, msg="a process was left running"):
                os.kill(int(pid.read()), 0)

    @staticmethod
    def need_viewer():
        if not BINARY or not WORKSPACE:
            raise RuntimeError("VORLANEX_BINARY and VORLANEX_WORKSPACE must be set")

    def picture(self):
        with Image.open(self.shot) as picture:
            return numpy.asarray(picture.convert("RGB"))

    def assert_drawn(self):
        self.assertGreater(int((self.picture().max(axis=2) > 0).sum()), 1000)

    def write_earlier(self):
        with open(self.shot, "wb") as earlier:
            earlier.write(EARLIER)

    def test_a_viewer_that_draws_late_is_shot_once_it_has_drawn_and_its_window_alone_is_saved(self):
        result = self.run_script(120, self.stand_in("sleep 3; exec xlogo -geometry 400x300"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Screenshot of the viewer saved to " + self.shot, result.stdout)
        self.assert_drawn()
        self.assertEqual(self.picture().shape[:2], (300, 400), "the window, not the 1280x1024 screen")
        self.assert_gone()

    def test_a_viewer_that_draws_nothing_within_the_bound_leaves_no_screenshot(self):
        self.write_earlier()
        result = self.run_script(2, self.stand_in("exec sleep 600"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("The viewer drew no frame within 2 s: no screenshot saved", result.stderr)
        self.assertNotIn("saved to", result.stdout)
        self.assertFalse(os.path.exists(self.shot))
        self.assert_gone()

    def test_a_screen_grab_that_ends_after_the_bound_does_not_stretch_it(self):
        # The viewer draws at once; each grab of the screen takes longer than
        # the whole bound, and is stopped when the bound is reached.
        grab_pid = os.path.join(self.scratch, "grab.pid")
        slow = 'echo $$ > "{}"; /bin/sleep 6; exec "{}" "$@"\n'.format(grab_pid, TOOLS["import"])
        path = self.tools_dir(stand_ins={"import": slow})
        result = self.run_script(2, self.stand_in("exec xlogo -geometry 400x300"), path=path)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("The viewer drew no frame within 2 s: no screenshot saved", result.stderr)
        self.assertFalse(os.path.exists(self.shot))
        self.assert_gone()
        self.assert_gone(grab_pid)

    def test_a_display_that_gives_no_number_is_not_waited_for_beyond_the_bound(self):
        server_pid = os.path.join(self.scratch, "server.pid")
        path = self.tools_dir(stand_ins={"Xvfb": 'echo $$ > "{}"; exec /bin/sleep 600\n'.format(server_pid)})
        # The display has 30 s at least, however short the viewer's bound.
        result = self.run_script(2, self.stand_in("exec sleep 600"), path=path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The virtual display (Xvfb) gave no display number within 30 s: no screenshot saved",
                      result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertFalse(os.path.exists(self.pid_file), "the viewer was started without a display")
        self.assert_gone(server_pid)

    def test_a_display_that_starts_after_the_bound_leaves_the_viewer_its_whole_bound(self):
        # The virtual display serves 15 s after its start, past the viewer's
        # bound of 10 s though within its own; the viewer draws at once.
        late = '/bin/sleep 15; exec "{}" "$@"\n'.format(TOOLS["Xvfb"])
        path = self.tools_dir(stand_ins={"Xvfb": late})
        result = self.run_script(10, self.stand_in("exec xlogo -geometry 400x300"), path=path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Screenshot of the viewer saved to " + self.shot, result.stdout)
        self.assertEqual(self.picture().shape[:2], (300, 400))
        self.assert_drawn()
        self.assert_gone()

    def test_a_missing_tool_is_named_and_the_earlier_screenshot_kept(self):
        cases = [
            ("Xvfb", dict(path=self.tools_dir(leave_out=["Xvfb"])), "Xvfb (Debian package xvfb)"),
            ("import", dict(path=self.tools_dir(leave_out=["import"])), "import (Debian package imagemagick)"),
            ("xwininfo", dict(path=self.tools_dir(leave_out=["xwininfo"])), "xwininfo (Debian package x11-utils)"),
            # Without its site directories the interpreter has no PIL.
            ("PIL", dict(python=["/usr/bin/python3", "-S"]), "PIL for /usr/bin/python3 (Debian package python3-pil)"),
        ]
        for missing, how, named in cases:
            with self.subTest(missing=missing):
                self.write_earlier()
                result = self.run_script(120, self.stand_in("exec xlogo"), **how)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(named, result.stderr)
                self.assertIn("scripts/install-deps", result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertNotIn("running the viewer", result.stdout)
                self.assertFalse(os.path.exists(self.pid_file), "the viewer was started")
                with open(self.shot, "rb") as kept:
                    self.assertEqual(kept.read(), EARLIER)

    def test_a_viewer_that_stops_first_leaves_no_screenshot(self):
        result = self.run_script(120, self.stand_in("exit 3"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("The viewer stopped (status 3) before it drew a frame: no screenshot saved", result.stderr)
        self.assertFalse(os.path.exists(self.shot))

    def test_a_viewer_that_only_prints_its_help_passes_its_status_on(self):
        result = self.run_script(120, self.stand_in("echo 'Usage: viewer [OPTION...]'; exit 0"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Usage: viewer", result.stdout)
        self.assertNotIn("screenshot", (result.stdout + result.stderr).lower())
        self.assertNotIn("frame", result.stderr)
        self.assertFalse(os.path.exists(self.shot))

    def test_a_viewer_asked_for_its_help_runs_alone_without_a_display(self):
        # Run as the viewer alone would be, on a PATH without the tools of a
        # virtual display: the same output and status, and nothing else done.
        viewers = [("stand-in", self.stand_in("echo 'Usage: viewer [OPTION...]'; exit 0") + ["-h"])]
        if BINARY:
            ini = os.path.join(WORKSPACE, "vorlanex.ini")
            viewers.append(("viewer", [BINARY, "-w", WORKSPACE, "-c", ini, "-d", "-v", "warn", "-dh"]))
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        path = self.tools_dir(leave_out=TOOLS)
        for name, command in viewers:
            with self.subTest(viewer=name):
                self.write_earlier()
                alone = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                                       text=True, timeout=GUARD)
                result = self.run_script(120, command, path=path)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (alone.returncode, alone.stdout, alone.stderr))
                with open(self.shot, "rb") as kept:
                    self.assertEqual(kept.read(), EARLIER)

    def test_the_script_takes_for_a_request_for_help_what_the_viewer_does(self):
        # The real viewer, without a display: it prints its help and stops
        # with status 0 exactly where the script would run it alone.
        self.need_viewer()
        script = load_script()
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        for form, asks in HELP_FORMS:
            with self.subTest(form=form):
                viewer = subprocess.run([BINARY] + form, env=environment, cwd=self.scratch, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=GUARD)
                if form == ["-h"]:
                    listed = viewer.stdout
                printed_help = viewer.returncode == 0 and "Usage:" in viewer.stdout
                self.assertEqual(printed_help, asks, viewer.stdout + viewer.stderr)
                self.assertEqual(script.asks_for_help(form), asks)
        # The script's table of options is the viewer's, as its help lists them.
        options = re.findall(r"^  -(\w), --([\w-]+)( \S+)?  ", listed, re.MULTILINE)
        self.assertEqual(sorted((short, long, bool(value)) for short, long, value in options), sorted(script.OPTIONS),
                         listed)

    def test_the_viewer_is_shot_once_it_has_drawn(self):
        # Also where the arguments only look like a request for help.
        self.need_viewer()
        for form in ([], ["--", "-h"], ["-v", "-h"]):
            with self.subTest(form=form):
                viewer = Viewer(BINARY, WORKSPACE)
                self.addCleanup(viewer.close)
                result = self.run_script(240, [BINARY, "-w", WORKSPACE, "-c", viewer.ini, "-d", "-v", "warn"] + form)
                self.assertEqual(result.returncode, 0, result.stderr[-3000:])
                self.assertIn("Screenshot of the viewer saved to", result.stdout[-3000:])
                self.assert_drawn()
                # The demo configuration's window, without the black screen below it.
                pixels = self.picture()
                self.assertEqual(pixels.shape[:2], (800, 1280))
                self.assertGreater(int((pixels[-20:].max(axis=2) > 0).sum()), 1000, "its bottom rows are drawn")

    def test_a_viewer_that_refuses_its_arguments_says_why_on_the_virtual_display(self):
        # A request for help among them is no help to a viewer that refuses the rest.
        self.need_viewer()
        viewer = Viewer(BINARY, WORKSPACE)
        self.addCleanup(viewer.close)
        self.write_earlier()
        result = self.run_script(240, [BINARY, "-w", WORKSPACE, "-c", viewer.ini, "-h", "--bogus"])
        self.assertEqual(result.returncode, 1, result.stderr[-3000:])
        self.assertIn("No display: running the viewer on a virtual display", result.stdout)
        self.assertIn("bogus", result.stderr)
        self.assertIn("The viewer stopped (status 1) before it drew a frame: no screenshot saved", result.stderr)
        self.assertNotIn("DISPLAY environment variable is missing", result.stderr)
        self.assertNotIn("Usage", result.stdout)
        self.assertFalse(os.path.exists(self.shot), "an earlier screenshot is no picture of this run")


if __name__ == "__main__":
    unittest.main()
