# SPDX-License-Identifier: MIT
"""veldrin --waiting: what a BBS script tests before it offers /L. It draws nothing, says by
its exit status whether a message waits for the caller (0 yes, 1 no, 2 bad options) and with
--count prints how many."""

import subprocess
import unittest

from veldrin_e2e import VELDRIN, BbsTestCase

MESSAGE = b"Ann Walker on Line 01\r\nHello\r\nSee you"


class Waiting(BbsTestCase):
    def ask(self, node, *extra, user="Test Caller"):
        arguments = self.bbs.arguments(node=node)
        arguments[arguments.index("--user") + 1] = user
        done = subprocess.run([VELDRIN, *arguments, *extra], capture_output=True, timeout=20,
                              stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout, done.stderr

    def place(self, name, content):
        with open(self.bbs.directory + "VELDRIN/" + name, "wb") as placed:
            placed.write(content)

    def settings(self, extra):
        with open(self.bbs.directory + "VELDRIN.INI", "ab") as ini:
            ini.write(extra)

    def test_exit_status_and_count_follow_what_waits(self):
        self.place("VELDRIN.3", MESSAGE)
        cases = [  # node, options, status, output
            (3, ["--waiting"], 0, b""),
            (3, ["--waiting", "--count"], 0, b"1\n"),
            (2, ["--waiting"], 1, b""),
            (2, ["--waiting", "--count"], 1, b"0\n"),
        ]
        for node, options, status, output in cases:
            with self.subTest(node=node, options=options):
                self.assertEqual(self.ask(node, *options)[:2], (status, output))
        self.assertEqual(self.bbs.message_files(), ["VELDRIN.3"], "asking takes nothing")

    def test_bad_options_exit_2_and_say_why(self):
        for options in (["--count"], ["--waiting", "--node", "x"], ["--waiting", "--nonsense"]):
            with self.subTest(options=options):
                status, output, error = self.ask(1, *options)
                self.assertEqual((status, output), (2, b""))
                self.assertTrue(error.startswith(b"veldrin: "), error)

    def test_by_name_a_message_for_someone_else_on_the_line_does_not_count(self):
        self.settings(b"Delivery = Name\r\n")
        self.place("VELDRIN.3", MESSAGE)
        self.place("VELDRIN.3.TO", b"Cleo Martin\r\n")
        self.assertEqual(self.ask(3, "--waiting", "--count", user="Boris Keller")[:2], (1, b"0\n"))
        self.assertEqual(self.ask(3, "--waiting", "--count", user="Cleo Martin")[:2], (0, b"1\n"))


if __name__ == "__main__":
    unittest.main()
