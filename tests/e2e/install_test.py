# SPDX-License-Identifier: MIT
"""cmake --install puts the programs, the manual pages, the sample configuration and the BBS glue
in place, and the programs name the project's version."""

import gzip
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("VELDRIN_BUILD", "build")
VERSION = os.environ.get("VELDRIN_VERSION", "").encode()


class Install(unittest.TestCase):
    def test_install_puts_every_file_in_place(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
            for path in ("bin/veldrin", "bin/veldrin-online", "share/man/man1/veldrin.1.gz",
                         "share/man/man1/veldrin-online.1.gz", "share/veldrin/VELDRIN.INI",
                         "share/veldrin/VELDRIN.LST", "share/veldrin/enigma/veldrin/veldrin.js",
                         "share/veldrin/synchronet/install-xtrn.ini"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            for program in ("bin/veldrin", "bin/veldrin-online"):
                self.assertTrue(os.access(os.path.join(prefix, program), os.X_OK), program)
            with open(os.path.join(prefix, "share/veldrin/VELDRIN.LST"), "rb") as replacements:
                lines = replacements.read().split(b"\r\n")
            self.assertEqual(lines[-1], b"", "CR LF after every line")
            self.assertEqual(len(lines[:-1]) % 2, 0, "words and replacements in pairs")
            for page in ("veldrin.1.gz", "veldrin-online.1.gz"):
                with gzip.open(os.path.join(prefix, "share/man/man1", page), "rb") as manual:
                    self.assertTrue(manual.read().startswith(b".TH "), page)
            for program in ("veldrin", "veldrin-online"):
                version = subprocess.run([os.path.join(prefix, "bin", program), "--version"], capture_output=True)
                self.assertEqual((version.returncode, version.stdout), (0, b"%s %s\n" % (program.encode(), VERSION)))

    def test_synchronets_installer_makes_the_writer_the_reader_and_the_logon_event(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
            with open(os.path.join(prefix, "share/veldrin/synchronet/install-xtrn.ini")) as installer:
                sections, section = {}, None
                for line in installer:
                    line = line.strip()
                    if line.startswith("[prog:"):
                        section = sections.setdefault(line[6:-1], {})
                    elif section is not None and "=" in line and not line.startswith(";"):
                        key, value = line.split("=", 1)
                        section[key.strip()] = value.strip()
        self.assertEqual(sorted(sections), ["VELDRIN", "VELDRINL", "VELDRINR"])
        for code, entry in sections.items():
            # Synchronet cuts a longer command line without a word.
            self.assertLessEqual(len(entry["cmd"]), 100, code)
            self.assertIn("XTRN_BIN", entry["settings"], code)
            self.assertIn("--charset %>", entry["cmd"], code)
        self.assertFalse(sections["VELDRIN"]["cmd"].endswith("/L"))
        self.assertTrue(sections["VELDRINR"]["cmd"].endswith(" /L"))
        logon = sections["VELDRINL"]
        self.assertEqual(logon["event"], "EVENT_LOGON")
        self.assertIn("XTRN_SH", logon["settings"], "the shell runs the test before /L")
        self.assertRegex(logon["cmd"], r"^veldrin --waiting .*&& veldrin .* /L$")

    def test_the_installed_texts_name_the_paths_of_the_prefix_and_uninstall_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
            with open(os.path.join(prefix, "share/veldrin/enigma/veldrin/veldrin.js")) as module:
                self.assertIn("const DefaultOnlineTool = '%s/bin/veldrin-online';" % prefix, module.read())
            with open(os.path.join(prefix, "share/doc/veldrin/README.md")) as guide:
                text = guide.read()
            self.assertIn("### Under Synchronet", text)
            self.assertNotIn("### Installing", text)
            self.assertIn("cp %s/share/veldrin/VELDRIN.INI" % prefix, text)
            self.assertNotIn("/usr/", text.replace(prefix, "PREFIX"))
            with open(os.path.join(BUILD, "install_manifest.txt")) as manifest:
                for path in manifest.read().splitlines():
                    os.remove(path)
            self.assertEqual([files for _, _, files in os.walk(prefix) if files], [])


if __name__ == "__main__":
    unittest.main()
