# SPDX-License-Identifier: MIT
"""veldrin-online as a BBS's logon and logoff events call it, and what the door then lists."""

import os
import subprocess
import unittest

from veldrin_e2e import VELDRIN_ONLINE, BbsTestCase, start_on_socket, LINE_PROMPT


class VeldrinOnline(BbsTestCase):
    callers = []

    def tool(self, *arguments, environment=None):
        return subprocess.run([VELDRIN_ONLINE, "--system-dir", self.bbs.directory] + list(arguments),
                              capture_output=True, timeout=10, env=dict(os.environ, **(environment or {})))

    def test_set_clear_list_and_the_door_shows_it(self):
        self.assertEqual(self.tool("set", "--node", "3", "--name", "Ann Walker", "--city", "Lyon").returncode, 0)
        self.assertEqual(self.tool("set", "--node", "1", "--name", "Bob\x1b[2J", "--city", "Rome").returncode, 0)
        self.assertEqual(self.tool("set", "--node", "2", "--name", "Gone Soon").returncode, 0)
        self.assertEqual(self.tool("clear", "--node", "2").returncode, 0)
        self.assertEqual(os.path.getsize(self.bbs.directory + "ONLINE.PRO"), 3 * 64)
        listed = self.tool("list").stdout.decode()
        self.assertEqual(listed.splitlines(), ["  1  " + "Bob[2J".ljust(35) + " Rome", "  2  -",
                                               "  3  " + "Ann Walker".ljust(35) + " Lyon"])
        self.bbs.lines = 3
        run = self.keep(start_on_socket(self.bbs.arguments()))
        self.addCleanup(run.socket.close)
        run.wait_for_text(LINE_PROMPT)
        self.assertIn("03    Ann Walker", run.screen.text())
        self.assertIn("02    No User Online", run.screen.text())
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_clear_all_frees_every_line_and_keeps_the_records(self):
        for line, name in (("1", "Ann Walker"), ("4", "Carl Dorn")):
            self.assertEqual(self.tool("set", "--node", line, "--name", name).returncode, 0)
        self.assertEqual(self.tool("clear", "--all").returncode, 0)
        self.assertEqual(self.tool("list").stdout.decode().splitlines(), ["  %d  -" % line for line in range(1, 5)])

    def test_utf8_names_and_cities_are_stored_as_cp437(self):
        cases = [(["--name", "Zoë Ünal", "--city", "Köln"], b"Zo\x89 \x9anal", b"K\x94ln"),
                 (["--name=Jörg", "--city=Mañana"], b"J\x94rg", b"Ma\xa4ana"),
                 (["--name", "Euro € Sign", "--city", "😀"], b"Euro ? Sign", b"?")]
        for line, (arguments, name, city) in enumerate(cases, start=1):
            with self.subTest(arguments=arguments):
                self.assertEqual(self.tool("set", "--node", str(line), *arguments).returncode, 0)
                with open(self.bbs.directory + "ONLINE.PRO", "rb") as online:
                    online.seek((line - 1) * 64)
                    record = online.read(64)
                self.assertEqual(record[:36].rstrip(b"\0"), name)
                self.assertEqual(record[36:].rstrip(b"\0"), city)
        listed = self.tool("list", environment={"LANG": "C.UTF-8"}).stdout.decode()
        self.assertEqual(listed.splitlines()[0], "  1  " + "Zoë Ünal".ljust(35) + " Köln")
        self.bbs.lines = len(cases)
        run = self.keep(start_on_socket(self.bbs.arguments(), charset="utf8"))
        self.addCleanup(run.socket.close)
        run.wait_for_text(LINE_PROMPT)
        self.assertIn("01    Zoë Ünal", run.screen.text())
        self.assertIn("Köln", run.screen.text())
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_refusals(self):
        for arguments in (["set", "--node", "1"], ["set", "--node", "0", "--name", "A"], ["clear"], ["frob"], [],
                          ["clear", "--all", "--node", "2"], ["set", "--all", "--node", "2", "--name", "A"],
                          ["set", "--node", "1", "--name", "   "], ["set", "--node", "1", "--name", " \t \r"],
                          ["set", "--node", "1", "--name"], ["list", "--all=yes"]):
            with self.subTest(arguments=arguments):
                result = self.tool(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"veldrin-online: ", result.stderr)
        self.assertEqual(os.path.getsize(self.bbs.directory + "ONLINE.PRO"), 0)

    def test_options_end_at_a_double_dash(self):
        self.assertEqual(self.tool("set", "--node", "2", "--name", "Ann Walker").returncode, 0)
        listed = self.tool("--", "list")
        self.assertEqual((listed.returncode, listed.stdout.decode().splitlines()[1]), (0, "  2  Ann Walker"))
        refused = self.tool("list", "--", "x")
        self.assertEqual((refused.returncode, refused.stderr.splitlines()[0]),
                         (2, b"veldrin-online: unexpected argument 'x'"))

    def test_a_list_it_cannot_read_whole_is_status_1_with_the_path_and_the_cause(self):
        path = self.bbs.directory + "ONLINE.PRO"
        record = b"Ann Walker".ljust(64, b"\0")
        cases = [("missing", lambda: None, "No such file or directory", []),
                 ("a directory", lambda: os.mkdir(path), "Is a directory", []),
                 ("cut inside a record", lambda: open(path, "wb").write(record + b"Bob\0"),
                  "ends 4 bytes into record 2", ["  1  Ann Walker"])]
        if os.geteuid() != 0:
            cases.append(("unreadable", lambda: (open(path, "wb").write(record), os.chmod(path, 0)),
                          "Permission denied", []))
        for what, plant, cause, listed in cases:
            with self.subTest(what):
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.exists(path):
                    os.remove(path)
                plant()
                result = self.tool("list")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode().splitlines(), listed)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(path.encode(), result.stderr)
                self.assertIn(cause.encode(), result.stderr)


if __name__ == "__main__":
    unittest.main()
