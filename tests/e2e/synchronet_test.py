"""veldrin under Synchronet with VELDRIN.INI naming Synchronet's ctrl and data directories:
the menu lists who is on Synchronet's nodes now, whatever ONLINE.PRO said before."""

import os
import struct
import unittest

from veldrin_e2e import LINE_PROMPT, BbsTestCase, online_record, start_on_socket


def node(status, user):
    return struct.pack("<BBBHHHHI", status, 0, 0, user, 0, 0, 0, 0)


def user(alias, real_name, location):
    fields = [b"0", alias, real_name, alias, b"", b"", b"", b"", b"", location]
    return b"\t".join(fields).ljust(999, b"\t") + b"\n"


class Synchronet(BbsTestCase):
    # What a logon and logoff event list left behind: Carl logged off long ago.
    callers = [(b"", b""), (b"Carl Dorn", b"Cork"), (b"", b"")]

    def test_the_menu_shows_the_callers_on_synchronets_nodes(self):
        sbbs = self.bbs.directory + "sbbs/"
        for folder in ("", "ctrl", "data", "data/user"):
            os.mkdir(sbbs + folder)
        with open(sbbs + "ctrl/node.dab", "wb") as nodes:
            nodes.write(node(3, 2) + node(0, 1) + node(4, 1) + node(5, 0))
        with open(sbbs + "data/user/name.dat", "wb") as names:
            names.write(b"".join(alias.ljust(25, b"\x03") + b"\r\n" for alias in (b"carl", b"annw")))
        with open(sbbs + "data/user/user.tab", "wb") as users:
            users.write(user(b"carl", b"Carl Dorn", b"Cork") + user(b"annw", b"Ann Walker", b"Lyon"))
        with open(self.bbs.directory + "VELDRIN.INI", "ab") as settings:
            settings.write(b"SbbsCtrl = sbbs/ctrl\r\nSbbsData = %sdata\r\n" % sbbs.encode())
        arguments = self.bbs.arguments(node=1)
        del arguments[2:4]  # without --lines: one line per node of Synchronet's
        run = self.keep(start_on_socket(arguments))
        self.addCleanup(run.socket.close)
        run.wait_for_text(LINE_PROMPT)
        text = run.screen.text()
        for shown in ("01    Ann Walker", "02    No User Online", "03    Carl Dorn", "04    No User Online"):
            self.assertIn(shown, text)
        self.assertNotIn("05    ", text)
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)
        with open(self.bbs.directory + "ONLINE.PRO", "rb") as online:
            self.assertEqual(online.read(), online_record(b"Ann Walker", b"Lyon") + online_record(b"", b"")
                             + online_record(b"Carl Dorn", b"Cork") + online_record(b"", b""))


if __name__ == "__main__":
    unittest.main()
