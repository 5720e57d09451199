# SPDX-License-Identifier: MIT
"""Both programs at a sysop's shell: the usage fits 79 columns and -h shows it too, and output
to stdout that cannot be written (a full disk, /dev/full) ends with status 1 and says so."""

import os
import subprocess
import tempfile
import unittest

from veldrin_e2e import VELDRIN, VELDRIN_ONLINE


def run(program, *arguments, stdout=subprocess.PIPE):
    return subprocess.run([program] + list(arguments), stdout=stdout, stderr=subprocess.PIPE, timeout=10)


class CommandLine(unittest.TestCase):
    def test_usage_fits_79_columns_and_h_shows_it(self):
        for program in (VELDRIN, VELDRIN_ONLINE):
            for option in ("--help", "-h"):
                with self.subTest(program=os.path.basename(program), option=option):
                    result = run(program, option)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(result.stdout.startswith(b"Usage: "))
                    self.assertEqual([line for line in result.stdout.decode().splitlines() if len(line) > 79], [])

    def test_a_failed_write_to_stdout_is_status_1_with_a_message(self):
        with tempfile.TemporaryDirectory() as directory:
            self.assertEqual(run(VELDRIN_ONLINE, "--system-dir", directory, "set", "--node", "2", "--name",
                                 "Ann Walker").returncode, 0)
            cases = [(VELDRIN, ["--help"]), (VELDRIN, ["--version"]), (VELDRIN_ONLINE, ["--help"]),
                     (VELDRIN_ONLINE, ["--version"]), (VELDRIN_ONLINE, ["--system-dir", directory, "list"])]
            for program, arguments in cases:
                name = os.path.basename(program)
                with self.subTest(program=name, arguments=arguments), open("/dev/full", "wb") as full:
                    result = run(program, *arguments, stdout=full)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(),
                                     "%s: cannot write to standard output: No space left on device\n" % name)


if __name__ == "__main__":
    unittest.main()
