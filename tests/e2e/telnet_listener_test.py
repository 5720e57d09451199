# SPDX-License-Identifier: MIT
"""scripts/telnet-listener with callers on it: SIGTERM ends it at once, with the runs of its
callers, and frees their lines; --capture names the files it keeps."""

import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from veldrin_e2e import LINE_PROMPT, VELDRIN, VELDRIN_ONLINE

LISTENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/telnet-listener")


class Output:
    """The lines a listener prints, each waited for up to a few seconds."""

    def __init__(self, stream):
        self.descriptor = stream.fileno()
        self.pending = b""

    def next_line(self, seconds=5):
        deadline = time.monotonic() + seconds
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.descriptor], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(self.descriptor, 4096) if ready else b""
            if not chunk:
                return ""
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class TelnetListener(unittest.TestCase):
    def setUp(self):
        # A board of free lines whose screens open without the wipe, so callers reach the menu fast.
        self.directory = tempfile.mkdtemp(prefix="veldrin-listener-") + "/"
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        os.makedirs(self.directory + "bbs/VELDRIN")
        open(self.directory + "bbs/ONLINE.PRO", "wb").close()
        with open(self.directory + "bbs/VELDRIN.INI", "wb") as settings:
            settings.write(b"ScrollMode = 0\r\n")

    def start(self, *options):
        port = free_port()
        listener = subprocess.Popen([sys.executable, LISTENER, "--port", str(port), "--veldrin", VELDRIN,
                                     "--online-tool", VELDRIN_ONLINE, "--system-dir", self.directory + "bbs",
                                     *options], stdout=subprocess.PIPE)
        self.addCleanup(listener.kill)
        output = Output(listener.stdout)
        self.assertIn("listener on 127.0.0.1", output.next_line())
        return listener, port, output

    def call(self, port):
        caller = socket.create_connection(("127.0.0.1", port))
        self.addCleanup(caller.close)
        caller.settimeout(10)
        received = b""
        while LINE_PROMPT.encode() not in received:
            received += caller.recv(65536)
        return caller

    def online_names(self):
        listed = subprocess.run([VELDRIN_ONLINE, "--system-dir", self.directory + "bbs", "list"],
                                capture_output=True, text=True).stdout
        return [line for line in listed.splitlines() if "Caller" in line]

    def door_runs(self):
        return subprocess.run(["pgrep", "-f", "--", "--system-dir " + self.directory + "bbs"],
                              capture_output=True, text=True).stdout.split()

    def test_sigterm_ends_the_listener_and_its_callers_runs_and_frees_their_lines(self):
        for capture in ([], ["--capture", self.directory + "capture"]):
            with self.subTest(capture=capture):
                listener, port, _ = self.start(*capture)
                callers = [self.call(port), self.call(port)]
                self.assertEqual(len(self.online_names()), 2)
                started = time.monotonic()
                listener.send_signal(signal.SIGTERM)
                self.assertEqual(listener.wait(timeout=5), 0)
                # The runs ended on the SIGTERM passed on to them: the listener kills a run
                # that is still there 2 s later.
                self.assertLess(time.monotonic() - started, 2.0)
                self.assertEqual(self.online_names(), [])
                self.assertEqual(self.door_runs(), [])
                for caller in callers:
                    caller.settimeout(5)
                    while caller.recv(65536):
                        pass  # the caller hears the end of the connection

    def test_capture_files_are_named_as_they_are_written(self):
        listener, port, output = self.start("--capture", self.directory + "capture")
        self.call(port)
        for run in ("show", "menu"):
            path = "%scapture/line1-%s.ans" % (self.directory, run)
            self.assertEqual(output.next_line(), "line 1: capturing into %s" % path)
            self.assertTrue(os.path.isfile(path), path)


if __name__ == "__main__":
    unittest.main()
