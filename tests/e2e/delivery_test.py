# SPDX-License-Identifier: MIT
"""Delivery by name over the binary: Ann writes to Carl on line 2, then the two log in again
on each other's lines. By name the message waits for Carl on his new line and Ann never sees
it; by line (the default) it is for whoever has line 2."""

import os
import unittest

from veldrin_e2e import BbsTestCase, LINE_PROMPT, online_record, start_on_stdio_pty

ANNOUNCEMENT = "Oh, here is a Online Message for you"
SETTINGS = b"Language = 1\r\nScrollMode = 0\r\nUserLevel = 0\r\n"


class Delivery(BbsTestCase):
    callers = [(b"Ann Walker", b"Lyon"), (b"Carl Dorn", b"Oslo"), (b"", b"")]

    def use_settings(self, extra):
        with open(self.bbs.directory + "VELDRIN.INI", "wb") as ini:
            ini.write(SETTINGS + extra)

    def swap_lines(self):
        with open(self.bbs.directory + "ONLINE.PRO", "wb") as online:
            online.write(online_record(b"Carl Dorn", b"Oslo") + online_record(b"Ann Walker", b"Lyon"))

    def caller(self, name, node, extra=()):
        arguments = self.bbs.arguments(node=node) + list(extra)
        arguments[arguments.index("--user") + 1] = name
        return self.keep(start_on_stdio_pty(arguments))

    def send_to_line_2(self):
        ann = self.caller("Ann Walker", 1)
        ann.wait_for_text(LINE_PROMPT)
        ann.send(b"2\r")
        ann.wait_for_text("Please enter Msg Subject")
        ann.send(b"Private\r")
        ann.wait_for_text("Press <ESC> for menu options")
        ann.send(b"Only for Carl")
        ann.wait_for_text("Only for Carl")
        ann.send(b"\x1b")
        ann.wait_for_text("<I> Info")
        ann.send(b"s")
        self.assertEqual(ann.wait_exit(), 0)

    def reads(self, name, node):
        """True when the caller's /L shows the message; it is then read to the end."""
        run = self.caller(name, node, ["/L"])
        # /L with nothing waiting ends the run: the announcement, or the line closed.
        run.wait_until(lambda: ANNOUNCEMENT in run.screen.text() or run.closed, "the announcement or the end")
        if ANNOUNCEMENT not in run.screen.text():
            self.assertEqual(run.wait_exit(), 0)
            return False
        run.send(b"\r")
        run.wait_for_text("Only for Carl")
        self.assertIn("Ann Walker on Line 01", run.screen.text())
        run.send(b"\x1b")
        self.assertEqual(run.wait_exit(), 0)
        return True

    def delivered(self):
        """The bytes of every message waiting in a mailbox."""
        found = []
        for folder, _, files in os.walk(self.bbs.directory + "VELDRIN"):
            for name in files:
                if "MAILBOX." in folder:
                    with open(os.path.join(folder, name), "rb") as message:
                        found.append(message.read())
        return found

    def test_by_name_the_message_follows_its_caller_to_another_line(self):
        self.use_settings(b"Delivery = Name\r\n")
        self.send_to_line_2()
        self.assertEqual(self.bbs.message_files(), [], "the line's file stays free")
        self.assertEqual(self.delivered(), [b"Ann Walker on Line 01\r\nPrivate\r\nOnly for Carl"])
        self.swap_lines()
        self.assertFalse(self.reads("Ann Walker", 2), "Ann now has line 2 but the message is Carl's")
        self.assertEqual(len(self.delivered()), 1)
        self.assertTrue(self.reads("Carl Dorn", 1), "Carl finds it from line 1")
        self.assertEqual(self.delivered(), [])

    def test_an_earlier_versions_pair_is_shown_once_to_the_caller_it_names_and_removed(self):
        self.use_settings(b"Delivery = Name\r\n")
        with open(self.bbs.directory + "VELDRIN/VELDRIN.2", "wb") as message:
            message.write(b"Ann Walker on Line 01\r\nPrivate\r\nOnly for Carl")
        with open(self.bbs.directory + "VELDRIN/VELDRIN.2.TO", "wb") as recipient:
            recipient.write(b"Carl Dorn\r\n")
        self.swap_lines()
        self.assertFalse(self.reads("Ann Walker", 2))
        self.assertTrue(self.reads("carl dorn", 1))
        self.assertEqual(self.bbs.message_files(), [])
        self.assertFalse(self.reads("Carl Dorn", 1), "once")

    def test_by_line_the_message_is_for_whoever_has_the_line(self):
        for extra in (b"", b"Delivery = Line\r\n"):
            with self.subTest(settings=extra):
                self.use_settings(extra)
                self.callers = Delivery.callers
                with open(self.bbs.directory + "ONLINE.PRO", "wb") as online:
                    online.write(b"".join(online_record(n, c) for n, c in self.callers))
                self.send_to_line_2()
                self.assertEqual(self.bbs.message_files(), ["VELDRIN.2"])
                self.swap_lines()
                self.assertFalse(self.reads("Carl Dorn", 1))
                self.assertTrue(self.reads("Ann Walker", 2))
                self.assertEqual(self.bbs.message_files(), [])


if __name__ == "__main__":
    unittest.main()
