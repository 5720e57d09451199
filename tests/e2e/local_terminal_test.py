# SPDX-License-Identifier: MIT
"""veldrin on the sysop's own terminal: the menu appears, Enter leaves, and the terminal's
modes are what they were, however the run ends."""

import os
import signal
import socket
import termios
import unittest

from veldrin_e2e import BbsTestCase, Run, start_in_pty, LINE_PROMPT


class LocalTerminal(BbsTestCase):
    def start(self, extra=(), size=(25, 80)):
        run, slave = start_in_pty(self.bbs.arguments() + list(extra), {"LANG": "C.UTF-8"}, size=size)
        self.keep(run)
        self.addCleanup(os.close, slave)
        self.addCleanup(os.close, run.caller_fd)
        return run, slave

    def test_menu_then_enter_leaves_and_modes_come_back(self):
        run, slave = self.start()
        before = run.modes_before
        run.wait_for_text(LINE_PROMPT)
        self.assertIn("Ann Walker", run.screen.text())
        self.assertIn("─" * 20, run.screen.text(), "box drawing as UTF-8 on a UTF-8 terminal")
        during = termios.tcgetattr(slave)
        self.assertEqual(during[3] & (termios.ECHO | termios.ICANON | termios.ISIG), 0, "raw: no echo, editing, signals")
        self.assertEqual(during[1] & termios.OPOST, 0, "raw: no output translation")
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(termios.tcgetattr(slave), before)
        self.assertTrue(run.received.endswith(b"\r\n"), "the shell's prompt starts on a line of its own")

    def test_a_terminal_smaller_than_the_screens_is_told_in_one_plain_line(self):
        for rows, columns in [(22, 80), (25, 79), (20, 40)]:
            with self.subTest(rows=rows, columns=columns):
                run, slave = self.start(size=(rows, columns))
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(run.received, b"Veldrin needs a terminal of at least 80 x 23; this one is %d x %d.\r\n"
                                 % (columns, rows))
                self.assertEqual(self.bbs.run_files(), {})

    def test_signals_end_the_run_and_restore_the_modes(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                run, slave = self.start()
                before = run.modes_before
                run.wait_for_text(LINE_PROMPT)
                run.process.send_signal(signal_number)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(termios.tcgetattr(slave), before)
                self.assertEqual(self.bbs.run_files(), {}, "no temporary file left")

    def test_ctrl_c_is_a_key_not_a_signal(self):
        run, _ = self.start()
        run.wait_for_text(LINE_PROMPT)
        run.send_then_mark(b"\x03", b"5", lambda: run.screen.row_with(LINE_PROMPT).rstrip().endswith(": 5"),
                           "the 5 typed after Ctrl-C")
        self.assertIsNone(run.process.poll())
        run.send(b"\x7f\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_local_keys_reach_the_prompt(self):
        run, _ = self.start()
        run.wait_for_text(LINE_PROMPT)
        # Backspace as Linux terminals send it, then a 9 that shows once the Backspace is done
        run.send_then_mark(b"12\x7f", b"9", lambda: run.screen.row_with(LINE_PROMPT).rstrip().endswith("9"),
                           "the 9 typed")
        prompt = run.screen.row_with(LINE_PROMPT)
        self.assertTrue(prompt.rstrip().endswith(": 19"), prompt)
        run.send(b"\x7f\x7f\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_a_remote_caller_is_shown_on_the_local_terminal_and_its_keyboard_works(self):
        caller, door = socket.socketpair()
        self.addCleanup(caller.close)
        local, slave = start_in_pty(self.bbs.arguments() + ["--remote-fd", str(door.fileno())],
                                    {"LANG": "C.UTF-8"}, pass_fds=[door.fileno()])
        door.close()
        self.keep(local)
        self.addCleanup(os.close, slave)
        remote = Run(local.process, caller.fileno())
        remote.wait_for_text(LINE_PROMPT)
        local.wait_for_text(LINE_PROMPT)
        remote.send(b"1")
        remote.wait_for_text("write..: 1")
        local.send(b"2")
        remote.wait_for_text("write..: 12")
        local.wait_until(lambda: local.screen.text() == remote.screen.text(), "the sysop sees the caller's screen")
        self.assertIn(": 12", local.screen.text())
        local.send(b"\x7f\x7f\r")
        self.assertEqual(local.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
