"""The real program started on the test run's X display for an end-to-end
test: a configuration of its own (state file, index, scratch directories), the
control socket on a free loopback port, its log in files, and a shut-down as
the user closes the window."""

import os
import socket
import subprocess
import sys
import tempfile
import time

import vorlanex_client as vc
import xdisplay
from waiting import wait_until

START_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Viewer:
    def __init__(self, binary: str, workspace: str, state: str = "", settings=None, arguments=()):
        """state: the state file to use (one in the scratch directory by
        default); settings: configuration keys to give other values;
        arguments: more of the viewer's options, after -d."""
        self.binary = binary
        self.arguments = list(arguments)
        self.workspace = workspace
        self.scratch = tempfile.TemporaryDirectory(prefix="vorlanex-e2e-")
        self.ini = os.path.join(self.scratch.name, "vorlanex.ini")
        self.stdout_path = os.path.join(self.scratch.name, "stdout.log")
        self.stderr_path = os.path.join(self.scratch.name, "stderr.log")
        self.process = None
        self.window = None
        self.port = 0
        self._logs = []
        with open(os.path.join(workspace, "vorlanex.ini")) as source, open(self.ini, "w") as target:
            for line in source:
                key = line.split("=")[0].strip()
                if settings and key in settings:
                    line = "{} = {}\n".format(key, settings[key])
                elif key == "state":
                    line = "state = {}\n".format(state or os.path.join(self.scratch.name, "state.sqlite"))
                elif key == "index":
                    line = "index = {}\n".format(os.path.join(self.scratch.name, "index"))
                elif key in ("operators", "data"):
                    line = "{} = {}\n".format(key, os.path.join(self.scratch.name, key))
                target.write(line)

    def start(self):
        """Starts the viewer and waits for its control socket and its window.
        A port found free may be taken before the viewer binds it: a few tries."""
        for attempt in range(3):
            self.port = free_port()
            if self._start_once():
                self.window = xdisplay.find_window(self.process.pid)
                if self.window is not None:
                    return
        self.dump_logs()
        self.close()
        raise RuntimeError("the viewer never came up with its control socket and window")

    def _start_once(self) -> bool:
        self._close_logs()
        self._logs = [open(self.stdout_path, "wb"), open(self.stderr_path, "wb")]
        self.process = subprocess.Popen([self.binary, "-w", self.workspace, "-c", self.ini, "-d"] + self.arguments +
                                        ["-l", "127.0.0.1:{}".format(self.port)],
                                        stdout=self._logs[0], stderr=self._logs[1], stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with vc.VorlanexClient("127.0.0.1", self.port, timeout=5.0) as probe:
                    probe.get_current_datetime()
                return True
            except (OSError, vc.ClientError):
                time.sleep(0.2)
        self.process.kill()
        self.process.wait()
        return False

    def client(self) -> vc.VorlanexClient:
        # Generous: a loaded machine under the sanitizers may hold a reply for seconds.
        return vc.VorlanexClient("127.0.0.1", self.port, timeout=60.0).connect()

    def log_text(self) -> str:
        if self._logs:
            self._logs[0].flush()
        with open(self.stdout_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def error_text(self) -> str:
        if self._logs:
            self._logs[1].flush()
        with open(self.stderr_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def wait_for_log(self, text: str, count: int = 1) -> bool:
        """Whether the log comes to hold the text count times."""
        return wait_until(lambda: self.log_text().count(text) >= count, pause=0.1)

    def stop(self):
        """Closes the window as the user does; raises when the viewer does
        not end cleanly."""
        try:
            process = self.process
            if process is None or process.poll() is not None:
                return
            window = self.window or xdisplay.find_window(process.pid)
            if window is None or not xdisplay.request_close(window.wid):
                process.kill()
                process.wait()
                raise AssertionError("could not find the viewer's window to close it")
            try:
                status = process.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                self.dump_logs()
                raise AssertionError("the viewer did not stop within {} s of its window closing".format(EXIT_TIMEOUT))
            self._close_logs()
            with open(self.stderr_path, "rb") as log:
                errors = log.read().decode("utf-8", "replace")
            if status != 0 or "Sanitizer" in errors or "runtime error" in errors:
                self.dump_logs()
                raise AssertionError("the viewer ended with status {} or a sanitizer report".format(status))
        finally:
            self.close()

    def close(self):
        self._close_logs()
        self.scratch.cleanup()

    def _close_logs(self):
        for log in self._logs:
            if not log.closed:
                log.close()

    def dump_logs(self):
        for path in (self.stderr_path, self.stdout_path):
            try:
                with open(path, "rb") as log:
                    tail = log.read()[-4000:]
                sys.stderr.write("---- {} (tail)\n{}\n".format(path, tail.decode("utf-8", "replace")))
            except OSError:
                pass
