# SPDX-License-Identifier: MIT
"""veldrin under Synchronet with VELDRIN.INI naming Synchronet's ctrl and data directories:
the menu lists who is on Synchronet's nodes now, whatever ONLINE.PRO said before."""

import os
import struct
import unittest

from veldrin_e2e import LINE_PROMPT, MENU, SUBJECT, WRITING, BbsTestCase, online_record, start_on_socket


def node(status, user, misc=0):
    return struct.pack("<BBBHHHHI", status, 0, 0, user, 0, misc, 0, 0)


def user(alias, real_name, location):
    fields = [b"0", alias, real_name, alias, b"", b"", b"", b"", b"", location]
    return b"\t".join(fields).ljust(999, b"\t") + b"\n"


def door32(bbs_name, real_name, alias):
    """DOOR32.SYS as Synchronet writes it for a stdio door on node 1."""
    lines = [b"0", b"-1", b"38400", bbs_name, b"2", real_name, alias, b"50", b"60", b"1", b"1"]
    return b"\r\n".join(lines) + b"\r\n"


class Synchronet(BbsTestCase):
    # What a logon and logoff event list left behind: Carl logged off long ago.
    callers = [(b"", b""), (b"Carl Dorn", b"Cork"), (b"", b"")]

    def board(self):
        """Node 1: Ann in use; 2: Carl logged off (useron kept); 3: Carl, quiet; 4: offline;
        5: Dora, anonymous."""
        sbbs = self.bbs.directory + "sbbs/"
        for folder in ("", "ctrl", "data", "data/user"):
            os.mkdir(sbbs + folder)
        with open(sbbs + "ctrl/node.dab", "wb") as nodes:
            nodes.write(node(3, 2) + node(0, 1) + node(4, 1) + node(5, 0) + node(3, 3, misc=0x0001))
        with open(sbbs + "data/user/name.dat", "wb") as names:
            names.write(b"".join(alias.ljust(25, b"\x03") + b"\r\n" for alias in (b"carl", b"annw", b"dora")))
        with open(sbbs + "data/user/user.tab", "wb") as users:
            users.write(user(b"carl", b"Carl Dorn", b"Cork") + user(b"annw", b"Ann Walker", b"Lyon")
                        + user(b"dora", b"Dora Fenn", b"Bath"))
        with open(self.bbs.directory + "VELDRIN.INI", "ab") as settings:
            settings.write(b"SbbsCtrl = sbbs/ctrl\r\nSbbsData = %sdata\r\n" % sbbs.encode())

    def test_the_menu_shows_the_callers_on_synchronets_nodes_as_synchronet_shows_them(self):
        self.board()
        drop_file = self.bbs.directory + "DOOR32.SYS"
        cases = [
            # (what, DOOR32.SYS or None, extra options, name on line 1)
            ("aliases by default", None, [], b"annw"),
            ("the alias the drop file gives", door32(b"Synchronet BBS for Linux Version 3.22", b"Ann Walker",
                                                     b"annw"), [], b"annw"),
            ("the program set to real names", door32(b"Synchronet BBS for Linux Version 3.22", b"Ann Walker",
                                                     b"Ann Walker"), [], b"Ann Walker"),
            ("--name real", None, ["--name", "real"], b"Ann Walker"),
            ("--name alias beside real names", door32(b"Synchronet BBS for Linux Version 3.22", b"Ann Walker",
                                                      b"Ann Walker"), ["--name", "alias"], b"annw"),
        ]
        for what, drop_file_bytes, options, shown_name in cases:
            with self.subTest(what):
                arguments = self.bbs.arguments(node=1) + options
                del arguments[2:4]  # without --lines: one line per node of Synchronet's
                if drop_file_bytes is not None:
                    with open(drop_file, "wb") as written:
                        written.write(drop_file_bytes)
                    arguments += ["--dropfile", drop_file]
                run = self.keep(start_on_socket(arguments))
                self.addCleanup(run.socket.close)
                run.wait_for_text(LINE_PROMPT)
                text = run.screen.text()
                expected = ["01    " + shown_name.decode(), "02    No User Online", "03    No User Online",
                            "04    No User Online", "05    No User Online"]
                for shown in expected:
                    self.assertIn(shown, text)
                self.assertNotIn("06    ", text)
                run.send(b"\r")
                self.assertEqual(run.wait_exit(), 0)
                with open(self.bbs.directory + "ONLINE.PRO", "rb") as online:
                    self.assertEqual(online.read(), online_record(shown_name, b"Lyon")
                                     + online_record(b"", b"") * 4)


    def test_a_message_to_a_caller_online_is_a_telegram_at_once(self):
        # Ann, on node 1, writes to Carl, whom the list shows on node 3 once he is in use.
        self.board()
        sbbs = self.bbs.directory + "sbbs/"
        os.mkdir(sbbs + "data/msgs")
        with open(sbbs + "ctrl/node.dab", "r+b") as nodes:
            nodes.seek(2 * 15)
            nodes.write(node(3, 1))
        with open(self.bbs.directory + "VELDRIN.INI", "rb") as settings:
            board_settings = settings.read()
        # By line into line 3's file, by name into Carl's mailbox.
        for delivery, line in ((b"Line", b"3"), (b"Name", b"3")):
            with self.subTest(delivery=delivery):
                with open(self.bbs.directory + "VELDRIN.INI", "wb") as settings:
                    settings.write(b"Delivery = %s\r\n" % delivery + board_settings)
                arguments = self.bbs.arguments(node=1)
                del arguments[2:4]
                arguments[arguments.index("--user") + 1] = "annw"
                run = self.keep(start_on_socket(arguments))
                self.addCleanup(run.socket.close)
                run.walk([(None, LINE_PROMPT), (line + b"\r", SUBJECT), (b"Lunch?\r", WRITING),
                          (b"At noon.", None), (b"\x1b", MENU), (b"s", None)])
                self.assertEqual(run.wait_exit(), 0)
                with open(sbbs + "data/msgs/0001.msg", "rb") as telegram:
                    self.assertEqual(telegram.read(),
                                     b"Veldrin: annw sent you a message - read it with Veldrin Inbox.\r\n")
                with open(sbbs + "ctrl/node.dab", "rb") as nodes:
                    records = nodes.read()
                misc = [struct.unpack_from("<H", records, at * 15 + 7)[0] for at in range(5)]
                self.assertEqual(misc, [0, 0, 0x0008, 0, 0x0001], "Carl's node flagged, nobody else's")
                os.unlink(sbbs + "data/msgs/0001.msg")
                with open(sbbs + "ctrl/node.dab", "r+b") as nodes:
                    nodes.seek(2 * 15)
                    nodes.write(node(3, 1))
                mailboxes = [name for name in os.listdir(self.bbs.directory + "VELDRIN")
                             if name.startswith("MAILBOX.")]
                self.assertEqual(len(mailboxes), 0 if delivery == b"Line" else 1, mailboxes)


if __name__ == "__main__":
    unittest.main()
