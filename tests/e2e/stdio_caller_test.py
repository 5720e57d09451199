# SPDX-License-Identifier: MIT
"""veldrin as a stdio door on a pty that the BBS bridges: raw mode on the pty, and the keys of
both dialects edit alike (xterm: Backspace 0x7F; SyncTERM: Backspace 0x08, 0x7F is Delete; by
default told apart as the caller types)."""

import os
import unittest

from veldrin_e2e import BbsTestCase, start_on_stdio_pty, LINE_PROMPT, SYNCTERM_ATTRIBUTES


class StdioCaller(BbsTestCase):
    def start(self, charset, keys=None):
        arguments = self.bbs.arguments(node=3) + (["--keys", keys] if keys else [])
        run = self.keep(start_on_stdio_pty(arguments, charset))
        run.wait_for_text(LINE_PROMPT)
        return run

    def typed(self, run):
        row = run.screen.row_with(LINE_PROMPT)
        return row.split("..:", 1)[1].strip()

    def test_backspace_of_each_dialect_erases(self):
        cases = [("cp437", "ansi-bbs", b"12\x08", "1"),   # SyncTERM: BS
                 ("cp437", "ansi-bbs", b"12\x7f", "12"),  # SyncTERM: DEL is Delete, not Backspace
                 ("cp437", None, b"12\x7f", "1"),          # auto: DEL is Backspace...
                 ("cp437", None, b"123\x08\x7f", "1"),     # ...a BS (a Linux Ctrl-H) shows nothing...
                 ("cp437", None, SYNCTERM_ATTRIBUTES + b"12\x7f", "12"),  # ...SyncTERM's answer does
                 ("utf8", None, b"12\x7f", "1"),      # xterm: DEL is Backspace
                 ("utf8", None, b"12\x1b[3~", "12"),  # xterm Delete types nothing
                 ("cp437", "xterm", b"12\x7f", "1"),
                 ("utf8", "ansi-bbs", b"12\x08", "1")]
        for charset, keys, typed, shown in cases:
            with self.subTest(charset=charset, keys=keys, typed=typed):
                run = self.start(charset, keys)
                # A 9 after the keys: once it shows, their Backspace has erased all it will.
                run.send_then_mark(typed, b"9", lambda: self.typed(run).endswith("9"), "the 9 typed")
                self.assertEqual(self.typed(run), shown + "9")
                run.send(b"\x08\x08\x08\r")
                self.assertEqual(run.wait_exit(), 0)

    def test_the_caller_sees_the_menu_in_its_charset(self):
        for charset in ("cp437", "utf8"):
            with self.subTest(charset=charset):
                run = self.start(charset)
                self.assertIn("─" * 40, run.screen.text())
                self.assertIn("Boris Keller", run.screen.text())
                run.send(b"\r")
                self.assertEqual(run.wait_exit(), 0)

    def test_hang_up_of_the_bridge_ends_the_run(self):
        run = self.start("cp437")
        os.close(run.caller_fd)
        run.closed = True
        self.assertEqual(run.wait_exit(seconds=5), 0)
        self.assertEqual(self.bbs.message_files(), [])


if __name__ == "__main__":
    unittest.main()
