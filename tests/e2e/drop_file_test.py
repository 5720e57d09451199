# SPDX-License-Identifier: MIT
"""veldrin started the ways BBS software starts a door: a DOOR32.SYS naming a socket, a
DOOR.SYS beside --stdio; a missing or malformed drop file or a bad option refuses the run
with one line on stderr and status 2 before anything reaches the caller."""

import os
import socket
import subprocess
import unittest

from veldrin_e2e import IAC, LINE_PROMPT, WILL, BbsTestCase, Run, VELDRIN


ANNOUNCEMENT = "Oh, here is a Online Message for you"


class DropFiles(BbsTestCase):
    def put_messages(self, lines):
        for line in lines:
            with open(self.bbs.directory + "VELDRIN/VELDRIN.%d" % line, "wb") as message:
                message.write(b"Ann Walker on Line 01\r\nHello\r\nA message for line %d." % line)

    def read_and_leave(self, run):
        """Reads the message announced on the caller's line and leaves, which removes it."""
        run.send(b"\r")
        run.wait_for_text("Press <ESC> to leave")
        run.send(b"\x1b")
        self.assertEqual(run.wait_exit(), 0)

    def write(self, name, lines):
        path = self.bbs.directory + name
        with open(path, "wb") as drop:
            drop.write(b"".join(line + b"\r\n" for line in lines))
        return path

    def test_door32_socket_handle_is_a_telnet_caller(self):
        caller, door = socket.socketpair()
        self.addCleanup(caller.close)
        handle = str(door.fileno()).encode()
        self.write("door32.sys", [b"2", handle, b"38400", b"Test BBS", b"7", b"Ann Walker", b"annie", b"20",
                                  b"60", b"1", b"5"])
        self.put_messages([1, 5])
        process = subprocess.Popen([VELDRIN, "--system-dir", self.bbs.directory, "--dropfile",
                                    self.bbs.directory + "DOOR32.SYS", "/L"], pass_fds=[door.fileno()],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        door.close()
        run = self.keep(Run(process, caller.fileno(), telnet=True))
        run.wait_for_text(ANNOUNCEMENT)
        self.assertIn(bytes([IAC, WILL, 1]), run.received)
        self.read_and_leave(run)
        self.assertEqual(self.bbs.message_files(), ["VELDRIN.1"], "the caller's line from the drop file")

    def test_refusals_come_before_any_output(self):
        door32 = self.write("DOOR32.SYS", [b"2", b"-1", b"38400"])
        telnet_not_socket = self.write("TELNET.SYS", [b"2", b"97", b"38400", b"Test BBS", b"7", b"Ann Walker",
                                                     b"", b"20", b"60", b"1", b"5"])
        cases = [(["--dropfile", self.bbs.directory + "MISSING.SYS"], b"cannot find the drop file"),
                 (["--dropfile", door32], b"3 lines, 11 are needed"),
                 (["--node", "0"], b"--node"),
                 (["--charset", "ebcdic"], b"--charset"),
                 (["--remote-fd", "97"], b"not an open file descriptor"),
                 (["--dropfile", telnet_not_socket], b"no open socket"),
                 (["-L"], b"unknown option '-L'"),
                 (["-V"], b"unknown option '-V'")]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([VELDRIN, "--system-dir", self.bbs.directory] + arguments,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertEqual(self.bbs.run_files(), {})

    def test_door_sys_beside_stdio_with_options_winning(self):
        lines = [b"0"] * 52
        lines[0], lines[3], lines[9], lines[14], lines[18], lines[20] = (b"COM1:", b"4", b"Carl Jung", b"5",
                                                                         b"60", b"24")
        path = self.write("DOOR.SYS", lines)
        master, slave = os.openpty()
        self.put_messages([2, 4])
        process = subprocess.Popen([VELDRIN, "--system-dir", self.bbs.directory, "--dropfile", path, "--node", "2",
                                    "/L"], stdin=slave, stdout=slave, start_new_session=True)
        os.close(slave)
        run = self.keep(Run(process, master))
        self.addCleanup(os.close, master)
        run.wait_for_text(ANNOUNCEMENT)
        self.read_and_leave(run)
        self.assertEqual(self.bbs.message_files(), ["VELDRIN.4"], "--node beside the drop file wins")

    def on_stdio_pty(self, arguments, environment=None):
        master, slave = os.openpty()
        env = dict(os.environ, **(environment or {}))
        process = subprocess.Popen([VELDRIN, "--system-dir", self.bbs.directory] + arguments, stdin=slave,
                                   stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True, env=env)
        os.close(slave)
        self.addCleanup(os.close, master)
        return self.keep(Run(process, master))

    def test_callers_without_ansi_get_one_plain_line(self):
        ascii_door32 = self.write("DOOR32.SYS", [b"1", b"-1", b"38400", b"Test BBS", b"7", b"Ann Walker", b"",
                                                 b"20", b"60", b"0", b"5"])
        cases = [["--stdio", "--dropfile", ascii_door32], ["--stdio", "--charset", "us-ascii"],
                 ["--stdio", "--charset", "petscii"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                run = self.on_stdio_pty(arguments)
                self.assertEqual(run.wait_exit(), 0)
                self.assertIn(b"needs an ANSI terminal", run.received)
                self.assertNotIn(b"\x1b", run.received)
                self.assertEqual(run.received.count(b"\n"), 1, run.received)
                self.assertEqual(self.bbs.run_files(), {})

    def test_node_from_the_environment_when_nothing_else_names_it(self):
        self.put_messages([1, 4])
        run = self.on_stdio_pty(["--stdio", "/L"], {"SBBSNNUM": "4"})
        run.wait_for_text(ANNOUNCEMENT)
        self.read_and_leave(run)
        self.assertEqual(self.bbs.message_files(), ["VELDRIN.1"])

    def test_name_option_picks_the_alias_of_door32(self):
        for choice, sender in [("real", b"Ann Walker on Line 05"), ("alias", b"annie on Line 05")]:
            with self.subTest(choice=choice):
                path = self.write("DOOR32.SYS", [b"1", b"-1", b"38400", b"Test BBS", b"7", b"Ann Walker", b"annie",
                                                 b"20", b"60", b"1", b"5"])
                run = self.on_stdio_pty(["--stdio", "--lines", "5", "--dropfile", path, "--name", choice])
                run.wait_for_text(LINE_PROMPT)
                run.send(b"2\r")
                run.wait_for_text("Please enter Msg Subject")
                run.send(b"Hi\r")
                run.wait_for_text("Press <ESC> for menu options")
                run.send(b"x\x1b")
                run.wait_for_text("<S> Save Message")
                run.send(b"S")
                self.assertEqual(run.wait_exit(), 0)
                with open(self.bbs.directory + "VELDRIN/VELDRIN.2", "rb") as message:
                    self.assertEqual(message.read().split(b"\r\n")[0], sender)

    def test_door_sys_page_length_sets_the_status_row_unless_screen_lines_is_given(self):
        cases = [("23", [], 20), ("25", [], 22), ("40", [], 22), ("25", ["--screen-lines", "23"], 20)]
        for page_length, options, status_row in cases:
            with self.subTest(page_length=page_length, options=options):
                lines = [b"0"] * 52
                lines[0], lines[3], lines[9], lines[14], lines[18], lines[20] = (
                    b"COM1:", b"1", b"Carl Jung", b"5", b"60", page_length.encode())
                path = self.write("DOOR.SYS", lines)
                run = self.on_stdio_pty(["--lines", "5", "--dropfile", path] + options)
                run.wait_for_text(LINE_PROMPT)
                run.send(b"2\r")
                run.wait_for_text("Please enter Msg Subject")
                run.send(b"Hi\r")
                run.wait_for_text("Press <ESC> for menu options")
                self.assertIn("Press <ESC> for menu options", run.screen.row_text(status_row))
                run.process.kill()

    def test_short_door_entry_with_its_options_in_the_start_directory(self):
        start = self.bbs.directory + "START/"
        os.mkdir(start)
        with open(start + "VELDRIN.INI", "wb") as ini:
            ini.write(b"SystemDir = %s\r\nLines = 4\r\nCharset = utf-8\r\nScreenLines = 25\r\n"
                      % self.bbs.directory.encode())
        path = self.write("DOOR32.SYS", [b"1", b"-1", b"38400", b"Test BBS", b"7", b"Ann Walker", b"", b"20", b"60",
                                         b"1", b"3"])
        master, slave = os.openpty()
        process = subprocess.Popen([VELDRIN, "--stdio", "--dropfile", path], stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, start_new_session=True, cwd=start)
        os.close(slave)
        self.addCleanup(os.close, master)
        run = self.keep(Run(process, master, "utf8"))
        run.wait_for_text(LINE_PROMPT)
        self.assertIn("─────────", run.screen.text(), "the box characters arrive as UTF-8")
        self.assertIn("  04    ", run.screen.text(), "four lines from the INI")
        self.assertNotIn("  05    ", run.screen.text())

    def test_sysop_hears_of_a_missing_message_directory_and_the_run_goes_on(self):
        os.rmdir(self.bbs.directory + "VELDRIN")
        with open(self.bbs.directory + "VELDRIN.INI", "ab") as ini:
            ini.write(b"IdleMinutes 5\r\n")
        master, slave = os.openpty()
        process = subprocess.Popen([VELDRIN, "--system-dir", self.bbs.directory, "--lines", "9", "--stdio"],
                                   stdin=slave, stdout=slave, stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        self.addCleanup(os.close, master)
        run = self.keep(Run(process, master))
        run.wait_for_text(LINE_PROMPT)
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)
        notes = process.stderr.read().decode().splitlines()
        self.assertEqual(notes, ["veldrin: warning: the directory %sVELDRIN/ is missing" % self.bbs.directory,
                                 "veldrin: warning: %sVELDRIN.INI line 4 is no \"Key = Value\" setting"
                                 % self.bbs.directory,
                                 "veldrin: warning: --lines 9 but ONLINE.PRO holds %d records" % self.bbs.lines])


if __name__ == "__main__":
    unittest.main()
