# SPDX-License-Identifier: MIT
"""Bad input must not reach the caller's terminal: ESC sequences, other control characters
and invalid UTF-8 in a sender name, subject or body, an ONLINE.PRO name or city, or a
replacement arrive inert on a CP437 and on a UTF-8 caller. The bytes that reach the caller
are parsed: every ESC starts one of the encoder's own sequences, no other control byte but
CR, LF and BS is sent, and a UTF-8 caller receives valid UTF-8 without C1 controls."""

import os
import re
import unittest

from stress_e2e import (ANNOUNCEMENT, MENU, PROMPT, READING, SUBJECT, WRITING, message_bytes, put_message,
                        start_console_run)
from veldrin_e2e import Bbs

HOSTILE = b"\x1b[2J\x1b]0;owned\x07\x1b[6n\x9b5m\x0c\r\x0e\x7f\xc3\x28\xff"
# The encoder's own sequences: cursor moves, colours, line and screen clear, the wrap switch.
# The encoder's sequences, and the host's device-attributes question (ESC[c) at the start.
ENCODER_SEQUENCE = re.compile(rb"\x1b\[(?:[0-9]*(?:;[0-9]*)?[HABCDm]|[0-9;]*m|K|2J|\?7[hl]|c)")


def hostile_callers():
    return [(b"Ann" + HOSTILE[:20], b"Lyon" + HOSTILE[20:]), (b"", b""), (HOSTILE, HOSTILE), (b"", b"")]


class InertInput(unittest.TestCase):
    def setUp(self):
        self.bbs = Bbs(hostile_callers())
        self.addCleanup(self.bbs.close)
        with open(self.bbs.directory + "VELDRIN.LST", "wb") as replacements:
            replacements.write(b"evil\r\n" + HOSTILE + b"\r\n")

    def start(self, line, charset, extra=()):
        arguments = self.bbs.arguments(node=line) + list(extra)
        if charset == "utf8":
            arguments += ["--charset", "utf8"]
        run = start_console_run(arguments)
        run.screen.charset = charset
        self.addCleanup(run.close)
        return run

    def assert_inert(self, received, charset):
        rest = ENCODER_SEQUENCE.sub(b"", received)
        self.assertNotIn(b"\x1b", rest, "an ESC that is not the encoder's: %r" % rest[rest.find(b"\x1b"):][:20])
        controls = sorted({byte for byte in rest if (byte < 0x20 and byte not in b"\r\n\b") or byte == 0x7F})
        self.assertEqual(controls, [], "control bytes reached the caller")
        if charset == "utf8":
            text = rest.decode("utf-8")  # raises on invalid UTF-8
            self.assertFalse([c for c in text if 0x80 <= ord(c) <= 0x9F], "C1 controls reached the caller")

    def test_online_list_names_and_cities(self):
        for charset in ("cp437", "utf8"):
            with self.subTest(charset=charset):
                run = self.start(2, charset)
                run.wait_for_text(PROMPT)
                self.assertIn("Veldrin V1.00", run.screen.row_text(1))
                run.send(b"998\r")
                run.wait_exit()
                self.assert_inert(run.received, charset)

    def test_subject_body_and_replacement_when_writing(self):
        for charset in ("cp437", "utf8"):
            with self.subTest(charset=charset):
                run = self.start(2, charset, ["--user", "Bad\x1b[2J\x07User"])
                run.wait_for_text(PROMPT)
                run.send(b"3\r")
                run.wait_for_text(SUBJECT)
                run.send(b"sub" + HOSTILE + b"\r")
                run.wait_for_text(WRITING)
                run.send(b"typed evil and " + HOSTILE.replace(b"\x1b", b"") + b" more ")
                run.wait_for_text(" more ")
                run.send(b"\x1b")
                run.wait_for_text(MENU)
                run.send(b"s")
                run.wait_exit()
                self.assert_inert(run.received, charset)
                saved = message_bytes(self.bbs, 3)
                self.assertTrue(saved.startswith(b"Bad[2JUser on Line 02\r\n"), saved[:40])
                os.remove(self.bbs.directory + "VELDRIN/VELDRIN.3")

    def test_sender_subject_and_body_of_a_received_message(self):
        message = (b"Mallory" + HOSTILE + b" on Line 03\r\n" + b"Subj" + HOSTILE + b"\r\n" +
                   b"body " + HOSTILE + b"\r\nsecond \x1b[5mline\x1b[0m\r\n\x0c\x1b[H\x1b[Jlast")
        for charset in ("cp437", "utf8"):
            with self.subTest(charset=charset):
                put_message(self.bbs, 4, message)
                run = self.start(4, charset, ["/L"])
                run.wait_for_text(ANNOUNCEMENT)
                run.send(b"\r")
                run.wait_for_text(READING)
                run.wait_for_text("[Jlast")  # the message's last bytes, its ESCs inert
                self.assertIn("Veldrin V1.00", run.screen.row_text(1), "the message cleared or moved the screen")
                self.assertIn("From / Node", run.screen.row_text(4))
                self.assertIn("Subject", run.screen.row_text(5))
                run.send(b"\x1b")
                run.wait_exit()
                self.assert_inert(run.received, charset)


if __name__ == "__main__":
    unittest.main()
