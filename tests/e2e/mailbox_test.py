# SPDX-License-Identifier: MIT
"""Messages for a person over the binary, with Delivery = Name: Ann sends two messages to
Carl, Carl reads both, oldest first, and answers the second with R; Ann reads the answer, its
quote in the quote colour. Names that tell nobody for sure go by line."""

import os
import unittest

from veldrin_e2e import (ANNOUNCEMENT, LINE_PROMPT, MENU, SUBJECT, WRITING, BbsTestCase, online_record,
                         start_on_socket, start_on_stdio_pty)

SETTINGS = b"Language = 1\r\nScrollMode = 0\r\nUserLevel = 0\r\nDelivery = Name\r\n"
QUOTE_COLOR = 0x31  # blue on cyan


class Mailbox(BbsTestCase):
    callers = [(b"Ann Walker", b"Lyon"), (b"Carl Dorn", b"Oslo"), (b"", b"")]

    def setUp(self):
        super().setUp()
        with open(self.bbs.directory + "VELDRIN.INI", "wb") as ini:
            ini.write(SETTINGS)

    def caller(self, name, node, extra=()):
        arguments = self.bbs.arguments(node=node) + list(extra)
        arguments[arguments.index("--user") + 1] = name
        return self.keep(start_on_stdio_pty(arguments))

    def send(self, name, node, line, subject, text):
        run = self.caller(name, node)
        run.walk([(None, LINE_PROMPT), (line + b"\r", SUBJECT), (subject + b"\r", WRITING),
                  (text, text.decode())])
        run.walk([(b"\x1b", MENU), (b"s", None)])
        self.assertEqual(run.wait_exit(), 0)

    def mailbox_files(self):
        found = []
        for folder, _, files in os.walk(self.bbs.directory + "VELDRIN"):
            found += [os.path.relpath(os.path.join(folder, name), self.bbs.directory + "VELDRIN")
                      for name in files]
        return sorted(found)

    def test_two_messages_read_oldest_first_and_the_second_answered_with_r(self):
        self.send("Ann Walker", 1, b"2", b"Lunch", b"At noon?")
        self.send("Ann Walker", 1, b"2", b"Place", b"The pier cafe")
        self.assertEqual(self.bbs.message_files(), [], "no line's file is written by name")
        self.assertEqual(len(self.mailbox_files()), 2)

        carl = self.caller("Carl Dorn", 2, ["/L"])
        carl.wait_for_text(ANNOUNCEMENT)
        self.assertIn("Message 1 of 2", carl.screen.text())
        carl.walk([(b"\r", "At noon?")])
        self.assertIn("<R> to reply", carl.screen.text())
        self.assertIn("Ann Walker on Line 01", carl.screen.text())
        carl.walk([(b"\x1b", "Message 2 of 2"), (b"\r", "The pier cafe")])
        carl.walk([(b"r", WRITING)])
        self.assertIn("Ann Walker on Line 01", carl.screen.row_text(4))
        self.assertIn("Re: Place", carl.screen.row_text(5))
        carl.walk([(b"See you there", "See you there")])
        carl.walk([(b"\x1b", MENU), (b"s", None)])
        self.assertEqual(carl.wait_exit(), 0)
        self.assertEqual(len(self.mailbox_files()), 1, "Carl's two are gone, the answer waits")

        ann = self.caller("Ann Walker", 1, ["/L"])
        ann.walk([(None, ANNOUNCEMENT), (b"\r", "See you there")])
        self.assertNotIn("Message 1 of", ann.screen.text(), "one message has no count")
        self.assertIn("Carl Dorn on Line 02", ann.screen.text())
        self.assertIn("Re: Place", ann.screen.text())
        rows = ann.screen.text().split("\n")
        quoted = next(i for i, row in enumerate(rows) if "> The pier cafe" in row)
        typed = next(i for i, row in enumerate(rows) if "See you there" in row)
        self.assertEqual(ann.screen.attributes[quoted][10], QUOTE_COLOR)
        self.assertNotEqual(ann.screen.attributes[typed][10], QUOTE_COLOR)
        ann.walk([(b"\x1b", None)])
        self.assertEqual(ann.wait_exit(), 0)
        self.assertEqual(self.mailbox_files(), [])

    def test_a_hang_up_or_a_kill_while_reading_keeps_that_message_and_the_rest(self):
        self.send("Ann Walker", 1, b"2", b"One", b"first text")
        self.send("Ann Walker", 1, b"2", b"Two", b"second text")
        arguments = self.bbs.arguments(node=2) + ["/L"]
        arguments[arguments.index("--user") + 1] = "Carl Dorn"
        hung_up = self.keep(start_on_socket(arguments))
        hung_up.walk([(None, ANNOUNCEMENT), (b"\r", "first text")])
        self.assertEqual(hung_up.hang_up()[0], 0)
        self.assertEqual(len(self.mailbox_files()), 2, "both back in the mailbox")
        killed = self.caller("Carl Dorn", 2, ["/L"])
        killed.walk([(None, ANNOUNCEMENT), (b"\r", "first text")])
        killed.stop()  # killed at once: the next /L puts the claimed message back
        again = self.caller("CARL DORN", 2, ["/L"])
        again.walk([(None, "Message 1 of 2"), (b"\r", "first text"), (b"\x1b", "Message 2 of 2"),
                    (b"\r", "second text"), (b"\x1b", None)])
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(self.mailbox_files(), [])

    def test_names_that_tell_nobody_for_sure_go_by_line(self):
        # One that fills the list's 35 characters may have been cut there; one with a control
        # byte is no name. Either way the message is the line's, as by line.
        for name in (b"Alexander Maximilian von Hohenzollern-B", b"B\x01ob"):
            with self.subTest(name=name):
                with open(self.bbs.directory + "ONLINE.PRO", "wb") as online:
                    online.write(online_record(b"Ann Walker", b"Lyon") + online_record(name, b"Bonn"))
                self.send("Ann Walker", 1, b"2", b"Hi", b"for line 2")
                self.assertEqual(self.bbs.message_files(), ["VELDRIN.2"])
                self.assertEqual(self.mailbox_files(), ["VELDRIN.2"])
                os.unlink(self.bbs.directory + "VELDRIN/VELDRIN.2")


if __name__ == "__main__":
    unittest.main()
