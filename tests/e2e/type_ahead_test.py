# SPDX-License-Identifier: MIT
"""Keys a caller typed for the BBS before the door's first screen answer nothing in the door:
an Enter that arrives with the door's start would otherwise be an empty entry at the line
prompt, which leaves the door before the caller has seen it."""

import unittest

from veldrin_e2e import BbsTestCase, LINE_PROMPT, start_on_socket, start_on_stdio_pty


class TypeAhead(BbsTestCase):
    def starts(self):
        arguments = self.bbs.arguments(node=2)
        return [
            # (connection, how it starts with `typed` already on the line)
            ("socket, telnet", lambda typed: start_on_socket(arguments, typed_before=typed)),
            ("socket, raw", lambda typed: start_on_socket(arguments, telnet=False, typed_before=typed)),
            ("stdio on a pty", lambda typed: start_on_stdio_pty(arguments, typed_before=typed)),
        ]

    def test_an_enter_typed_for_the_bbs_does_not_leave_the_door(self):
        for connection, start in self.starts():
            for typed in (b"\r", b"\r\n", b"4\r\0"):
                with self.subTest(connection=connection, typed=typed):
                    run = self.keep(start(typed))
                    run.wait_for_text(LINE_PROMPT)
                    # The caller's own 3: shown alone, nothing typed before it reached the prompt.
                    run.send_then_mark(b"", b"3", lambda: run.screen.row_with(LINE_PROMPT).rstrip().endswith("3"),
                                       "the 3 typed")
                    self.assertIsNone(run.process.poll(), "the door took the BBS's Enter and left")
                    prompt = run.screen.row_with(LINE_PROMPT).rstrip()
                    self.assertTrue(prompt.endswith(": 3"), prompt)
                    run.send(b"\r")
                    run.wait_for_text("Please enter Msg Subject")
                    run.process.kill()

    def test_keys_typed_once_the_screen_is_there_are_the_doors(self):
        for connection, start in self.starts():
            with self.subTest(connection=connection):
                run = self.keep(start(b""))
                run.wait_for_text(LINE_PROMPT)
                run.send(b"\r")
                self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
