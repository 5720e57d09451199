# SPDX-License-Identifier: MIT
"""Faults from outside while veldrin runs for a caller on a socket: the carrier dropped, SIGHUP
and SIGTERM in every state of the door; a file-size limit, a full disk and SIGKILL during a
save; the message directory missing or not writable; ONLINE.PRO unreadable, a directory, or
replaced while the list is drawn. After each: the process ended at once, the sysop's console
is restored, nothing half-written is left and the message that waited is kept."""

import os
import random
import resource
import shutil
import subprocess
import threading
import time
import unittest

from stress_e2e import (ANNOUNCEMENT, HELP_PAGE, MENU, PROMPT, READING, SAVE_FAILED, STATES, SUBJECT,
                        WAITING_MESSAGE, WRITING, end_by, message_bytes, open_to_all, put_message,
                        start_console_run, unprivileged)
from veldrin_e2e import SAMPLE_CALLERS, Bbs

ENDS = ("hang-up", "SIGHUP", "SIGTERM")


class FaultTestCase(unittest.TestCase):
    def setUp(self):
        self.bbs = Bbs(SAMPLE_CALLERS)
        self.addCleanup(self.bbs.close)
        put_message(self.bbs, 5, WAITING_MESSAGE)

    def start(self, line, reading=False, preexec_fn=None):
        arguments = self.bbs.arguments(node=line) + (["/L"] if reading else [])
        run = start_console_run(arguments, preexec_fn)
        self.addCleanup(run.close)
        return run

    def compose(self, run, subject=b"Hi there", body=b"half a message", last_shown=None):
        """To line 5; `last_shown` is what the body's end shows as (by default its last line)."""
        run.wait_for_text(PROMPT)
        run.send(b"5\r")
        run.wait_for_text(SUBJECT)
        run.send(subject + b"\r")
        run.wait_for_text(WRITING)
        run.send(body)
        run.wait_for_text(last_shown or body.rstrip(b"\r").split(b"\r")[-1].decode())

    def save(self, run):
        run.send(b"\x1b")
        run.wait_for_text(MENU)
        run.send(b"s")

    def assert_ended_cleanly(self, run, within=1.0, stderr=b""):
        took = run.wait_end(within)
        self.assertIsNotNone(took, "veldrin still runs %.1f s later" % within)
        self.assertEqual(run.process.returncode, 0)
        self.assertTrue(run.console_restored(), "the console's terminal mode is not restored")
        self.assertEqual(run.process.stderr.read(), stderr)

    def message_directory(self):
        return sorted(os.listdir(self.bbs.directory + "VELDRIN"))

    def save_note(self, cause):
        """The sysop's note of a save to line 5 that failed."""
        return b"veldrin: warning: cannot save the message %sVELDRIN/VELDRIN.5: %s\n" % (
            self.bbs.directory.encode(), cause)


class EveryStateEnds(FaultTestCase):
    """A hang-up, SIGHUP or SIGTERM in each state ends the run within a second; a compose
    that ends this way writes nothing, a message being shown stays for the next time."""

    def test_each_state_and_each_end(self):
        for state, (line, reading, steps) in STATES.items():
            for how in ENDS:
                with self.subTest(state=state, end=how):
                    run = self.start(line, reading)
                    run.walk(steps)
                    end_by(run, how)
                    self.assert_ended_cleanly(run)
                    self.assertEqual(message_bytes(self.bbs, 5), WAITING_MESSAGE)
                    self.assertEqual(self.bbs.message_files(), ["VELDRIN.5"])
                    self.assertEqual(self.bbs.run_files(), {}, "the windows' files are gone")


class SaveFaults(FaultTestCase):
    """A save that cannot complete says so and keeps the message that waited; a save killed
    at any moment leaves the old message or the new one, never a part."""

    def assert_save_refused(self, run, cause):
        self.save(run)
        run.wait_for_text(SAVE_FAILED)
        run.send(b"\r")
        self.assert_ended_cleanly(run, within=5, stderr=self.save_note(cause))
        self.assertEqual(message_bytes(self.bbs, 5), WAITING_MESSAGE)
        self.assertEqual(self.message_directory(), ["VELDRIN.5"], "a new file was left beside the message")

    def test_file_size_limit(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (60, 60))
        run = self.start(2, preexec_fn=limit)
        self.compose(run, body=b"A message longer than the sixty bytes that this run may write.",
                     last_shown="write.")  # wrapped
        self.assert_save_refused(run, b"File too large")

    def test_full_disk(self):
        directory = self.bbs.directory + "VELDRIN"
        if os.getuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", directory],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("mounting a small file system needs root")
        self.addCleanup(subprocess.run, ["umount", "-l", directory])
        put_message(self.bbs, 5, WAITING_MESSAGE)
        run = self.start(2)
        self.compose(run)
        try:
            with open(directory + "/filler", "wb") as filler:
                while True:
                    filler.write(b"\0" * 4096)
                    filler.flush()
        except OSError:
            pass
        self.assertTrue(os.path.exists(directory + "/filler"))
        self.save(run)
        run.wait_for_text(SAVE_FAILED)
        run.send(b"\r")
        self.assert_ended_cleanly(run, within=5, stderr=self.save_note(b"No space left on device"))
        self.assertEqual(message_bytes(self.bbs, 5), WAITING_MESSAGE)
        self.assertEqual(self.message_directory(), ["VELDRIN.5", "filler"])

    def test_sigkill_at_random_moments_of_a_save(self):
        body = b"".join(b"line %03d of the message that replaces the earlier one\r" % n for n in range(25))
        expected_new = (b"Test Caller on Line 02\r\nkilled\r\n" + body.replace(b"\r", b"\r\n"))
        generator = random.Random(7)
        outcomes = {"old": 0, "new": 0, "left": 0}
        for attempt in range(int(os.environ.get("VELDRIN_KILL_ATTEMPTS", "30"))):
            with self.subTest(attempt=attempt):
                put_message(self.bbs, 5, WAITING_MESSAGE)
                run = self.start(2)
                self.compose(run, subject=b"killed", body=body)
                self.save(run)
                time.sleep(generator.uniform(0, 0.012))
                run.process.kill()
                run.process.wait()
                found = message_bytes(self.bbs, 5)
                self.assertIn(found, (WAITING_MESSAGE, expected_new), "a part of a message was left")
                outcomes["old" if found == WAITING_MESSAGE else "new"] += 1
                # A killed writer cannot remove its new file; it must never be taken for a message.
                for name in self.message_directory():
                    if name != "VELDRIN.5":
                        outcomes["left"] += 1
                        os.remove(self.bbs.directory + "VELDRIN/" + name)
        print("SIGKILL during a save: %(old)d left the old message, %(new)d the new one, %(left)d a new file beside it"
              % outcomes)


class DirectoryAndListFaults(FaultTestCase):
    def test_missing_message_directory_fails_the_save(self):
        shutil.rmtree(self.bbs.directory + "VELDRIN")
        run = self.start(2)
        self.compose(run)
        self.save(run)
        run.wait_for_text(SAVE_FAILED)
        run.send(b"\r")
        # The sysop's log heard of it at the start, and of the save that failed.
        self.assert_ended_cleanly(run, within=5, stderr=b"veldrin: warning: the directory %sVELDRIN/ is missing\n"
                                  % self.bbs.directory.encode() + self.save_note(b"No such file or directory"))
        self.assertFalse(os.path.exists(self.bbs.directory + "VELDRIN"))

    def test_message_directory_removed_while_writing(self):
        run = self.start(2)
        self.compose(run)
        shutil.rmtree(self.bbs.directory + "VELDRIN")
        self.save(run)
        run.wait_for_text(SAVE_FAILED)
        run.send(b"\r")
        self.assert_ended_cleanly(run, within=5, stderr=self.save_note(b"No such file or directory"))
        self.assertFalse(os.path.exists(self.bbs.directory + "VELDRIN"))

    def test_message_directory_not_writable(self):
        open_to_all(self.bbs.directory)
        run = self.start(2, preexec_fn=unprivileged())
        self.compose(run)
        os.chmod(self.bbs.directory + "VELDRIN", 0o555)
        self.addCleanup(os.chmod, self.bbs.directory + "VELDRIN", 0o777)
        self.save(run)
        run.wait_for_text(SAVE_FAILED)
        run.send(b"\r")
        self.assert_ended_cleanly(run, within=5, stderr=self.save_note(b"Permission denied"))
        self.assertEqual(message_bytes(self.bbs, 5), WAITING_MESSAGE)

    def assert_menu_without_callers(self, run, stderr):
        run.wait_for_text(PROMPT)
        for row in range(4, 12):
            self.assertIn("No User Online...", run.screen.row_text(row))
        run.send(b"3\r")
        run.wait_for_text(SUBJECT)
        run.send(b"x\r")
        run.wait_for_text(WRITING)
        self.assertIn("Next User on Line 03", run.screen.text())
        run.send(b"\x1b")
        run.wait_for_text(MENU)
        run.send(b"a")
        self.assert_ended_cleanly(run, within=5, stderr=stderr)

    def online_note(self, cause):
        return b"veldrin: warning: cannot read %sONLINE.PRO: %s\n" % (self.bbs.directory.encode(), cause)

    def test_online_file_unreadable(self):
        open_to_all(self.bbs.directory)
        os.chmod(self.bbs.directory + "ONLINE.PRO", 0)
        run = self.start(2, preexec_fn=unprivileged())
        self.assert_menu_without_callers(run, self.online_note(b"Permission denied"))

    def test_online_file_is_a_directory(self):
        os.remove(self.bbs.directory + "ONLINE.PRO")
        os.mkdir(self.bbs.directory + "ONLINE.PRO")
        run = self.start(2)
        run.wait_for_text(PROMPT)
        for row in range(4, 12):
            self.assertIn("No User Online...", run.screen.row_text(row))
        run.send(b"998\r")
        self.assert_ended_cleanly(run, within=5, stderr=self.online_note(b"Is a directory"))

    def test_online_file_replaced_while_the_list_is_drawn(self):
        path = self.bbs.directory + "ONLINE.PRO"
        names = {"No User Online..."}
        contents = []
        for generation in ("Amber", "Birch"):
            records = b""
            for line in range(8):
                name = b"%s Caller %d" % (generation.encode(), line + 1) if line % 3 != 1 else b""
                names.add(name.decode())
                records += name.ljust(36, b"\0") + b"City".ljust(28, b"\0")
            contents.append(records)
        stop = threading.Event()

        def replace():
            generation = 0
            while not stop.is_set():
                with open(path + ".new", "wb") as new:
                    new.write(contents[generation % 2])
                os.rename(path + ".new", path)
                generation += 1

        writer = threading.Thread(target=replace)
        writer.start()
        self.addCleanup(writer.join)
        self.addCleanup(stop.set)
        run = self.start(2)
        for draw in range(40):
            run.wait_for_text(PROMPT)
            for row in range(4, 12):
                name = run.screen.row_text(row)[8:47].rstrip()
                self.assertIn(name, names, "row %d of draw %d" % (row, draw))
            run.send(b"99\r")
            run.wait_for_text("Wrong Entry")
            run.send(b"\r")
            run.wait_until(lambda: "Wrong Entry" not in run.screen.text(), "the list drawn again")
        stop.set()
        run.wait_for_text(PROMPT)
        run.send(b"998\r")
        self.assert_ended_cleanly(run, within=5)


if __name__ == "__main__":
    unittest.main()
