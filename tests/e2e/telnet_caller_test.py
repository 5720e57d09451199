# SPDX-License-Identifier: MIT
"""veldrin for a telnet caller on a connected socket, as a BBS's telnet server hands it over:
negotiations never become keys, the terminal's name gives the key dialect, IAC IAC is a key, a
hang-up ends the run at once."""

import unittest

from veldrin_e2e import IAC, DO, WILL, SB, SE, BbsTestCase, start_on_socket, LINE_PROMPT

NAWS = 31


class TelnetCaller(BbsTestCase):
    def start(self, charset="cp437"):
        run = self.keep(start_on_socket(self.bbs.arguments(node=2), charset))
        self.addCleanup(run.socket.close)
        run.wait_for_text(LINE_PROMPT)
        return run

    def prompt_row(self, run):
        return run.screen.row_with(LINE_PROMPT).rstrip()

    def test_the_door_offers_its_options_first(self):
        run = self.start()
        self.assertTrue(run.received.startswith(bytes([IAC])), run.received[:12])
        for option in (1, 3):  # echo, suppress go-ahead
            self.assertIn(bytes([IAC, WILL, option]), run.received)

    def test_negotiations_between_keys_are_answered_not_typed(self):
        run = self.start()
        run.send(b"9" + bytes([IAC, DO, 1]) + bytes([IAC, WILL, 24]))
        run.send(bytes([IAC, SB, 24, 0]) + b"VT100" + bytes([IAC, SE]) + b"0")
        run.wait_until(lambda: self.prompt_row(run).endswith(": 90"), "90 typed, the negotiations not")
        run.send(b"\r")
        run.wait_for_text("Wrong Entry")
        run.send(b"\r\0")
        run.wait_for_text(LINE_PROMPT)
        run.send(b"\r\n")
        self.assertEqual(run.wait_exit(), 0)

    def test_the_window_size_sets_the_screen_lines_unless_the_option_does(self):
        cases = [(25, [], 22), (23, [], 20), (60, [], 22), (25, ["--screen-lines", "23"], 20)]
        for rows, options, status_row in cases:
            with self.subTest(rows=rows, options=options):
                run = self.keep(start_on_socket(self.bbs.arguments(node=2) + options))
                self.addCleanup(run.socket.close)
                run.wait_for_text(LINE_PROMPT)
                self.assertIn(bytes([IAC, DO, NAWS]), run.received)
                run.send(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, rows, IAC, SE]))
                run.send(b"1\r")
                run.wait_for_text("Please enter Msg Subject")
                run.send(b"Hi\r")
                run.wait_for_text("Press <ESC> for menu options")
                self.assertIn("Press <ESC> for menu options", run.screen.row_text(status_row))
                run.process.kill()

    def test_a_window_smaller_than_the_screens_is_told_in_one_line(self):
        for columns, rows in [(79, 25), (80, 22), (40, 20)]:
            with self.subTest(columns=columns, rows=rows):
                run = self.start()
                run.send(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, columns, 0, rows, IAC, SE]))
                self.assertEqual(run.wait_exit(), 0)
                told = b"Veldrin needs a terminal of at least 80 x 23; this one is %d x %d.\r\n" % (columns, rows)
                self.assertTrue(run.received.endswith(b"\x1b[2J\x1b[H" + told), run.received[-120:])
                self.assertIn("Veldrin needs a terminal of at least 80 x 23", run.screen.row_text(1))

    def test_the_terminal_type_telnet_names_gives_the_key_dialect(self):
        self.assertIn(bytes([IAC, DO, 24]), self.start().received, "the door asks for it")
        cterm = b"\x1b[=67;84;101;114;109;49;46;49;48c"  # SyncTERM's device attributes
        cases = [("SyncTERM", b"12\x7f", "12"),          # DEL is Delete from the first key
                 ("xterm-256color", b"123\x08\x7f", "1"),  # a BS shows no SyncTERM here
                 ("dumb", b"123\x08\x7f", "1"),           # unknown: nor here (Ctrl-H on Linux)
                 ("dumb", b"12" + cterm + b"\x7f", "12"),  # the terminal's own answer tells
                 (None, b"12\x7f", "1")]                   # no name, no answer: Backspace
        for name, typed, shown in cases:
            with self.subTest(name=name):
                run = self.start()
                if name:
                    run.send(bytes([IAC, WILL, 24]))
                    run.wait_until(lambda: bytes([IAC, SB, 24, 1, IAC, SE]) in run.received, "SEND asked")
                    run.send(bytes([IAC, SB, 24, 0]) + name.encode() + bytes([IAC, SE]))
                # A 9 after the keys: once it shows, their Backspace has erased all it will.
                run.send_then_mark(typed, b"9", lambda: self.prompt_row(run).endswith("9"), "the 9 typed")
                self.assertTrue(self.prompt_row(run).endswith(": " + shown + "9"), self.prompt_row(run))
                run.send(b"\x08\x08\x08\r")
                self.assertEqual(run.wait_exit(), 0)

    def test_iac_iac_is_a_key(self):
        run = self.start()
        run.send(b"99\r")
        run.wait_for_text("Wrong Entry")
        run.send(bytes([IAC, IAC]))
        run.wait_until(lambda: "Wrong Entry" not in run.screen.text(), "the 0xFF key went on to the menu")
        run.wait_for_text(LINE_PROMPT)
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_hang_up_ends_the_run_at_once_with_nothing_written(self):
        run = self.start()
        run.send(b"5")
        run.wait_until(lambda: self.prompt_row(run).endswith(": 5"), "the 5 typed")
        code, seconds = run.hang_up()
        self.assertEqual(code, 0)
        self.assertLess(seconds, 1.0)
        self.assertEqual(self.bbs.message_files(), [])
        self.assertEqual(run.process.stderr.read(), b"")


if __name__ == "__main__":
    unittest.main()
