"""scripts/install-deps asks dpkg about every package it needs in one query,
and installs exactly those that are not installed: unknown to dpkg, removed
with their configuration left, or known but never installed. The real
dpkg-query reads a database of the test's own (DPKG_ADMINDIR); apt-get and
sudo are stand-ins that record what they are asked, on a PATH of the test's
own. No display is needed."""

import json
import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "install-deps")
GUARD = 60

# Each stand-in records its arguments, one JSON line a call, in CALLS/<name>.
RECORD = """#!/usr/bin/python3
import json, os, sys
with open(os.path.join(os.environ["CALLS"], {name!r}), "a") as calls:
    calls.write(json.dumps(sys.argv[1:]) + "\\n")
"""
STAND_INS = {
    "dpkg-query": RECORD + 'os.execv("/usr/bin/dpkg-query", ["dpkg-query"] + sys.argv[1:])\n',
    "apt-get": RECORD,
    "sudo": RECORD + "os.execvp(sys.argv[1], sys.argv[1:])\n",
}
STANZA = """Package: {}
Status: {}
Priority: optional
Section: misc
Maintainer: Nobody <nobody@example.org>
Architecture: {}
Multi-Arch: same
Version: 1.0
Description: a package of the test

"""


class InstallDeps(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="vorlanex-install-deps-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.admin = os.path.join(self.scratch, "dpkg")
        self.calls = os.path.join(self.scratch, "calls")
        self.bin = os.path.join(self.scratch, "bin")
        for directory in (os.path.join(self.admin, "updates"), os.path.join(self.admin, "info"), self.calls,
                          self.bin):
            os.makedirs(directory)
        for name, text in STAND_INS.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as stand_in:
                stand_in.write(text.format(name=name))
            os.chmod(path, 0o755)

    def run_script(self, stanzas):
        """The script on a dpkg database of the given (name, status,
        architecture) entries: its result and the calls of each stand-in."""
        with open(os.path.join(self.admin, "status"), "w") as status:
            status.write("".join(STANZA.format(*stanza) for stanza in stanzas))
        for name in STAND_INS:
            if os.path.exists(os.path.join(self.calls, name)):
                os.remove(os.path.join(self.calls, name))
        environment = dict(os.environ, PATH=self.bin + ":/usr/bin:/bin", DPKG_ADMINDIR=self.admin, CALLS=self.calls)
        result = subprocess.run([SCRIPT], env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=GUARD)
        calls = {}
        for name in STAND_INS:
            path = os.path.join(self.calls, name)
            with open(path) if os.path.exists(path) else open(os.devnull) as recorded:
                calls[name] = [json.loads(line) for line in recorded]
        return result, calls

    def assert_installs(self, result, calls, packages):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(calls["dpkg-query"]), 1, "dpkg-query is asked once")
        self.assertEqual(calls["apt-get"], [["update"], ["install", "-y", "--no-install-recommends"] + packages])
        self.assertIn("Installing missing packages: " + " ".join(packages), result.stdout)

    def test_one_query_and_exactly_the_missing_packages_installed(self):
        # A database that knows none of them: all are missing, though
        # dpkg-query fails and writes on standard error.
        result, calls = self.run_script([])
        self.assertEqual(len(calls["dpkg-query"]), 1, "dpkg-query is asked once")
        needed = [argument for argument in calls["dpkg-query"][0] if not argument.startswith("-")]
        self.assertGreater(len(needed), 10, calls["dpkg-query"])
        self.assert_installs(result, calls, needed)

        unknown, removed, never, both = needed[:4]
        rest = [(package, "install ok installed", "amd64") for package in needed[4:]]
        # Another architecture's copy that is not installed changes nothing.
        known = rest + [(removed, "deinstall ok config-files", "amd64"), (never, "purge ok not-installed", "amd64"),
                        (both, "install ok installed", "amd64"), (both, "purge ok not-installed", "i386")]
        result, calls = self.run_script(known)
        self.assert_installs(result, calls, [unknown, removed, never])

        result, calls = self.run_script([(package, "install ok installed", "amd64") for package in needed])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(calls["dpkg-query"]), 1)
        self.assertEqual(calls["apt-get"], [], "nothing is installed when nothing is missing")
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
