# SPDX-License-Identifier: MIT
"""The bytes a caller receives: CP437 as it is (0xFF doubled on telnet), or UTF-8 with every
CP437 byte as its glyph; text from the BBS's files never acts as a terminal control."""

import unittest

from veldrin_e2e import BbsTestCase, start_on_socket, start_on_stdio_pty, LINE_PROMPT


NAME = b"\xda\xc4 J\xffrg \x84"           # ┌─ J<nbsp>rg ä in CP437
HOSTILE = b"Evil\x1b[2J\x1b]0;owned\x07"  # a screen clear and a title change, if sent raw


class OutputBytes(BbsTestCase):
    callers = [(NAME, b"K\x94ln"), (HOSTILE, b"Nowhere"), (b"", b"")]

    def menu(self, start, **options):
        run = self.keep(start(self.bbs.arguments(node=3), **options))
        run.wait_for_text(LINE_PROMPT)
        # A key echoed after the menu: all the menu sent is in, for what it must not hold too.
        run.send_then_mark(b"", b"1", lambda: run.screen.row_with(LINE_PROMPT).rstrip().endswith(": 1"),
                           "the 1 typed")
        return run

    def test_cp437_caller_on_telnet(self):
        run = self.menu(start_on_socket, charset="cp437", telnet=True)
        self.assertIn(b"\xda\xc4 J\xff\xffrg \x84", run.received)
        self.assertIn(b"\xc4" * 20, run.received)
        self.assertNotIn(b"\xe2\x94\x80", run.received, "no UTF-8 for a CP437 caller")
        self.assertIn("┌─ J\xa0rg ä", run.screen.text())

    def test_cp437_caller_without_telnet(self):
        run = self.menu(start_on_stdio_pty, charset="cp437")
        self.assertIn(b"\xda\xc4 J\xffrg \x84", run.received)
        self.assertNotIn(b"\xff\xff", run.received)

    def test_utf8_caller(self):
        for start, telnet in ((start_on_socket, {"telnet": True}), (start_on_stdio_pty, {})):
            with self.subTest(telnet=bool(telnet)):
                run = self.menu(start, charset="utf8", **telnet)
                self.assertIn("┌─ J\u00a0rg ä".encode(), run.received)
                self.assertIn("─".encode() * 20, run.received)
                self.assertIn("Köln".encode(), run.received)
                self.assertNotIn(b"\xda\xc4", run.received)

    def test_control_bytes_in_names_arrive_inert(self):
        for charset in ("cp437", "utf8"):
            with self.subTest(charset=charset):
                run = self.menu(start_on_socket, charset=charset, telnet=True)
                evil = run.received.index(b"Evil")
                self.assertNotIn(b"\x1b", run.received[evil:evil + 12])
                self.assertNotIn(b"\x07", run.received)
                self.assertNotIn(b"\x1b]", run.received)
                self.assertIn("Evil", run.screen.text())


if __name__ == "__main__":
    unittest.main()
