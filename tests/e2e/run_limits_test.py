# SPDX-License-Identifier: MIT
"""The run's own end over the binary: the caller's time from DOOR.SYS runs out, or the caller
types nothing for VELDRIN.INI's IdleMinutes; the caller is told on the status row first, a
key takes the idle notice away, and the end is a hang-up's: nothing written, no run files
left, exit status 0."""

import os
import subprocess
import time
import unittest

from veldrin_e2e import LINE_PROMPT, BbsTestCase, Run, VELDRIN

SETTINGS = b"Language = 1\r\nScrollMode = 0\r\nUserLevel = 0\r\n"


class RunLimits(BbsTestCase):
    def start(self, arguments):
        master, slave = os.openpty()
        process = subprocess.Popen([VELDRIN, "--system-dir", self.bbs.directory, "--lines", "4"] + arguments,
                                   stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        self.addCleanup(os.close, master)
        return self.keep(Run(process, master))

    def settings(self, extra):
        with open(self.bbs.directory + "VELDRIN.INI", "wb") as ini:
            ini.write(SETTINGS + extra)

    def door_sys(self, seconds_left):
        lines = [b"0"] * 52
        lines[0], lines[3], lines[9], lines[14], lines[17], lines[20] = (b"COM1:", b"1", b"Carl Jung", b"5",
                                                                         seconds_left, b"24")
        path = self.bbs.directory + "DOOR.SYS"
        with open(path, "wb") as drop:
            drop.write(b"".join(line + b"\r\n" for line in lines))
        return path

    def to_writing(self, run):
        run.wait_for_text(LINE_PROMPT)
        run.send(b"2\r")
        run.wait_for_text("Please enter Msg Subject")
        run.send(b"Hi\r")
        run.wait_for_text("Press <ESC> for menu options")
        run.send(b"some text")

    def ends_like_a_hang_up(self, run, started, at_least, at_most):
        self.assertEqual(run.wait_exit(seconds=at_most + 5), 0)
        self.assertGreaterEqual(time.monotonic() - started, at_least)
        self.assertLessEqual(time.monotonic() - started, at_most + 2)
        self.assertEqual(self.bbs.message_files(), [])
        self.assertEqual(self.bbs.run_files(), {})

    def test_time_up_at_the_menu(self):
        started = time.monotonic()
        run = self.start(["--dropfile", self.door_sys(b"4")])
        run.wait_for_text("Your time is up in a minute")
        self.assertIn("Your time is up in a minute", run.screen.row_text(21))
        self.ends_like_a_hang_up(run, started, 3.5, 5)

    def test_time_up_before_the_start(self):
        for seconds_left in (b"0", b"-5"):
            with self.subTest(seconds_left=seconds_left):
                started = time.monotonic()
                run = self.start(["--dropfile", self.door_sys(seconds_left)])
                run.wait_for_text("Your time is up in a minute")
                self.ends_like_a_hang_up(run, started, 0, 2)

    def test_idle_caller_in_the_editor(self):
        self.settings(b"IdleMinutes = 0.05\r\n")
        run = self.start(["--stdio"])
        self.to_writing(run)
        started = time.monotonic()
        run.wait_for_text("No key for a while")
        self.ends_like_a_hang_up(run, started, 1.5, 3)

    def test_a_key_takes_the_idle_notice_away(self):
        self.settings(b"IdleMinutes = 0.2\r\n")
        run = self.start(["--stdio"])
        self.to_writing(run)
        run.wait_for_text("No key for a while", seconds=10)
        run.send(b"!")
        run.wait_for_text("Press <ESC> for menu options")
        self.assertNotIn("No key for a while", run.screen.text())
        self.assertIn("some text!", run.screen.text())
        self.assertIsNone(run.process.poll())

    def test_idle_minutes_zero_never_ends(self):
        self.settings(b"IdleMinutes = 0\r\n")
        run = self.start(["--stdio"])
        run.wait_for_text(LINE_PROMPT)
        # A span of 0 taken as a length would end the run at its first look at the clock,
        # which comes before any key is read: a key echoed shows that look passed.
        run.send_then_mark(b"", b"5", lambda: run.screen.row_with(LINE_PROMPT).rstrip().endswith(": 5"),
                           "the 5 typed")
        self.assertIsNone(run.process.poll())
        self.assertNotIn("No key for a while", run.screen.text())
        run.send(b"\x7f\r")
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
