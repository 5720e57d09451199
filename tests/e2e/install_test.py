"""cmake --install puts the programs, the manual page and the sample configuration in place."""

import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("VELDRIN_BUILD", "build")


class Install(unittest.TestCase):
    def test_install_puts_every_file_in_place(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
            for path in ("bin/veldrin", "bin/veldrin-online", "share/man/man1/veldrin.1",
                         "share/veldrin/VELDRIN.INI", "share/veldrin/VELDRIN.LST"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            for program in ("bin/veldrin", "bin/veldrin-online"):
                self.assertTrue(os.access(os.path.join(prefix, program), os.X_OK), program)
            with open(os.path.join(prefix, "share/veldrin/VELDRIN.LST"), "rb") as replacements:
                lines = replacements.read().split(b"\r\n")
            self.assertEqual(lines[-1], b"", "CR LF after every line")
            self.assertEqual(len(lines[:-1]) % 2, 0, "words and replacements in pairs")
            version = subprocess.run([os.path.join(prefix, "bin/veldrin"), "--version"], capture_output=True)
            self.assertEqual(version.returncode, 0)


if __name__ == "__main__":
    unittest.main()
