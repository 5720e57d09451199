# SPDX-License-Identifier: MIT
"""A whole exchange as callers make it: a telnet caller on line 2 writes to line 5, the caller
on line 5 reads it with /L. The editing keys of both dialects give the same text, a key
sequence split across writes is one key, and a hang-up in the editor writes nothing."""

import os
import signal
import time
import unittest

from veldrin_e2e import IAC, BbsTestCase, start_on_socket, start_on_stdio_pty, answer_as_syncterm, LINE_PROMPT


SUBJECT = "Please enter Msg Subject"
WRITING = "Press <ESC> for menu options"
MENU = "<I> Info"

# The same edit typed the xterm way and the SyncTERM way: "abcd", Left, Left, Backspace,
# Delete, Home, "X", End, "Y", Up, Down, Right: the text "XadY", the cursor after it.
EDIT_KEYS = {
    "xterm": [b"abcd", b"\x1bOD", b"\x1b[D", b"\x7f", b"\x1b[3~", b"\x1b[1~", b"X", b"\x1b[4~", b"Y",
              b"\x1bOA", b"\x1bOB", b"\x1b[C"],
    "ansi-bbs": [b"abcd", b"\x1b[D", b"\x1b[D", b"\x08", b"\x7f", b"\x1b[H", b"X", b"\x1b[K", b"Y",
                 b"\x1b[A", b"\x1b[B", b"\x1b[C"],
}


class MessageExchange(BbsTestCase):
    def message_path(self, line):
        return self.bbs.directory + "VELDRIN/VELDRIN.%d" % line

    def compose(self, run, line, subject):
        run.wait_for_text(LINE_PROMPT)
        run.send(line + b"\r")
        run.wait_for_text(SUBJECT)
        run.send(subject + b"\r")
        run.wait_for_text(WRITING)

    def type_then_mark(self, run, keys):
        """The keys, each as a write of its own, then a Z typed where the cursor ended: once the
        Z shows beside the text, every key before it has done all it will."""
        for key in keys[:-1]:
            run.send(key)
        run.send_then_mark(keys[-1], b"Z", lambda: "Z" in run.screen.row_with("Xad"),
                           "the Z typed after the edit")

    def save(self, run):
        run.send(b"\x1b")
        run.wait_for_text(MENU)
        run.send(b"s")
        self.assertEqual(run.wait_exit(), 0)

    def test_telnet_caller_writes_and_the_other_line_reads_it(self):
        writer = self.keep(start_on_socket(self.bbs.arguments(node=2)))
        self.addCleanup(writer.socket.close)
        self.compose(writer, b"5", b"Hi J\x94rg")
        # IAC IAC is the 0xFF key, which text does not take; the bytes around it stay whole.
        writer.send(b"Hello " + bytes([IAC, IAC]) + b"there\rab")
        writer.send(b"\x1b")
        time.sleep(0.01)
        writer.send(b"[D")  # Left, split across two writes 10 ms apart
        writer.send(b"X")
        self.save(writer)
        with open(self.message_path(5), "rb") as message:
            self.assertEqual(message.read(), b"Test Caller on Line 02\r\nHi J\x94rg\r\nHello there\r\naXb")

        reader = self.keep(start_on_socket(self.bbs.arguments(node=5) + ["/L"], charset="utf8"))
        self.addCleanup(reader.socket.close)
        reader.wait_for_text("Oh, here is a Online Message for you")
        reader.send(b"\r")
        reader.wait_for_text("Hello there")
        self.assertIn("Hi Jörg", reader.screen.text())
        self.assertIn("Test Caller on Line 02", reader.screen.text())
        reader.send(b"\x1b")
        self.assertEqual(reader.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.message_path(5)), "a message is shown once")

    def test_editing_keys_of_both_dialects_give_the_same_text(self):
        screens = {}
        for dialect, charset in (("xterm", "utf8"), ("ansi-bbs", "cp437")):
            with self.subTest(dialect=dialect):
                run = self.keep(start_on_stdio_pty(self.bbs.arguments(node=1), charset))
                if dialect == "ansi-bbs":
                    answer_as_syncterm(run)
                self.compose(run, b"3", b"keys")
                self.type_then_mark(run, EDIT_KEYS[dialect])
                screens[dialect] = run.screen.text()
                self.save(run)
                with open(self.message_path(3), "rb") as message:
                    self.assertEqual(message.read().split(b"\r\n")[2:], [b"XadYZ"])
                os.remove(self.message_path(3))
        self.assertEqual(screens["xterm"], screens["ansi-bbs"])

    def test_without_keys_given_both_kinds_of_caller_on_a_cp437_line_edit_alike(self):
        screens = {}
        for dialect in ("xterm", "ansi-bbs"):
            with self.subTest(dialect=dialect):
                run = self.keep(start_on_stdio_pty(self.bbs.arguments(node=1), "cp437"))
                if dialect == "ansi-bbs":
                    answer_as_syncterm(run)
                self.compose(run, b"3", b"keys")
                self.type_then_mark(run, EDIT_KEYS[dialect])
                screens[dialect] = (run.screen.text(), run.screen.column, run.screen.row)
                self.save(run)
                with open(self.message_path(3), "rb") as message:
                    self.assertEqual(message.read().split(b"\r\n")[2:], [b"XadYZ"])
                os.remove(self.message_path(3))
        self.assertEqual(screens["xterm"], screens["ansi-bbs"])

    def test_a_utf8_callers_letters_reach_subject_and_text_as_cp437(self):
        run = self.keep(start_on_stdio_pty(self.bbs.arguments(node=1), "utf8"))
        self.compose(run, b"3", "Schöne Grüße".encode())
        # Control bytes without an editing key type nothing.
        run.send("Schöne Grüße: é ½ £".encode() + b"\x01\x1c!")
        run.wait_for_text("Schöne Grüße: é ½ £!")
        self.save(run)
        with open(self.message_path(3), "rb") as message:
            lines = message.read().split(b"\r\n")
        self.assertEqual(lines[1:], ["Schöne Grüße".encode("cp437"), "Schöne Grüße: é ½ £!".encode("cp437")])

    def test_on_a_cp437_line_utf8_letters_and_cp437_bytes_both_arrive(self):
        # A BBS that turns the door's CP437 into UTF-8 passes the caller's UTF-8 on as it is.
        run = self.keep(start_on_stdio_pty(self.bbs.arguments(node=1), "cp437"))
        self.compose(run, b"3", "Café ü".encode())
        run.send("Grüße ".encode() + b"J\x94rg \xc4\xc4")
        run.wait_for_text("Grüße Jörg ──")
        self.save(run)
        with open(self.message_path(3), "rb") as message:
            lines = message.read().split(b"\r\n")
        self.assertEqual(lines[1:], [b"Caf\x82 \x81", b"Gr\x81\xe1e J\x94rg \xc4\xc4"])

    def test_hang_up_in_the_editor_ends_the_run_and_writes_nothing(self):
        run = self.keep(start_on_socket(self.bbs.arguments(node=2)))
        self.compose(run, b"999", b"to everyone")
        run.send(b"half a message")
        run.wait_for_text("half a message")
        code, seconds = run.hang_up()
        self.assertEqual(code, 0)
        self.assertLess(seconds, 1.0)
        self.assertEqual(self.bbs.message_files(), [])
        self.assertEqual(self.bbs.run_files(), {}, "the windows' files are gone")

    def test_a_signal_in_the_editor_ends_the_run_and_writes_nothing(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                run = self.keep(start_on_stdio_pty(self.bbs.arguments(node=4)))
                self.compose(run, b"1", b"interrupted")
                run.send(b"never sent")
                run.wait_for_text("never sent")
                self.assertNotEqual(list(self.bbs.run_files().values()), [[]], "the windows' files")
                run.process.send_signal(signal_number)
                self.assertEqual(run.wait_exit(seconds=5), 0)
                self.assertEqual(self.bbs.message_files(), [])
                self.assertEqual(self.bbs.run_files(), {}, "deleted on the way out")


if __name__ == "__main__":
    unittest.main()
