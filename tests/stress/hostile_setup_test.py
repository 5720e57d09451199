"""veldrin and veldrin-online among people who mean harm: a second local user who shares the
BBS's group and can write VELDRIN/, and files put where the door looks for its own. One table:
each row is a hostile set-up, how the door (or the tool) is run in it, and what must hold
afterwards. Where the suite runs as root the BBS user and the co-user are two unprivileged
users of one group (setpriv); otherwise both are the user running the tests."""

import os
import resource
import shutil
import stat
import subprocess
import time
import unittest

from stress_e2e import MENU, PROMPT, SUBJECT, WRITING, start_console_run
from veldrin_e2e import VELDRIN_ONLINE, SAMPLE_CALLERS, Bbs

BBS_UID, CO_USER_UID, SHARED_GID = 65534, 65533, 65533
AS_ROOT = os.getuid() == 0
SECRET = b"-----BEGIN PRIVATE KEY-----\nthe BBS user's own\n"
RSS_BOUND_KB = 64 * 1024


# ---- the two users ---------------------------------------------------------------------------


def as_user(uid):
    """setpriv's words that run a command as `uid` in the shared group (nothing as non-root)."""
    if not AS_ROOT:
        return []
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % SHARED_GID, "--clear-groups"]


def as_bbs_user():
    """A preexec function that makes the door the BBS user, in the shared group."""
    if not AS_ROOT:
        return None
    def drop():
        os.setgroups([])
        os.setgid(SHARED_GID)
        os.setuid(BBS_UID)
    return drop


def co_user(*command):
    """Runs a shell command as the co-user; the test fails if it does."""
    subprocess.run(as_user(CO_USER_UID) + ["sh", "-c", " ".join(command)], check=True)


class Setup:
    """One hostile set-up: a BBS owned by the BBS user with a VELDRIN/ the group may write, a
    private file of the BBS user's, and what the row plants."""

    def __init__(self):
        self.bbs = Bbs(SAMPLE_CALLERS)
        self.directory = self.bbs.directory
        self.secret = self.directory + "private.key"
        with open(self.secret, "wb") as secret:
            secret.write(SECRET)
        os.chmod(self.secret, 0o600)
        self.missing = self.directory + "made-by-nobody"
        self.co_user_directory = self.bbs.temporary + "co-user/"
        os.mkdir(self.co_user_directory)
        self.node = 4
        self.door_arguments = []
        self.environment = None
        if AS_ROOT:
            for root, directories, files in os.walk(self.directory):
                for name in directories + files:
                    os.lchown(os.path.join(root, name), BBS_UID, SHARED_GID)
            os.chown(self.directory, BBS_UID, SHARED_GID)
            os.chown(self.co_user_directory, CO_USER_UID, SHARED_GID)
        os.chmod(self.directory, 0o755)
        os.chmod(self.directory + "VELDRIN", 0o2775)
        os.chmod(self.bbs.temporary, 0o1777)
        self.before = self.state()

    def state(self):
        """What the rows check is left alone: the private file, the missing path, the co-user's
        directory."""
        with open(self.secret, "rb") as secret:
            content = secret.read()
        return (content, stat.S_IMODE(os.stat(self.secret).st_mode), os.path.lexists(self.missing),
                sorted(os.listdir(self.co_user_directory)))

    def close(self):
        self.bbs.close()


# ---- how the door is driven --------------------------------------------------------------------


class Outcome:
    def __init__(self, run, seconds_to_end, rusage):
        self.run = run
        self.status = run.process.returncode
        self.seconds_to_end = seconds_to_end
        self.max_rss_kb = rusage.ru_maxrss if rusage else None
        self.screen = run.screen.text()


def wait_with_usage(run, seconds):
    """Waits up to `seconds` for the door to end; (seconds it took or None, its rusage)."""
    started = time.monotonic()
    if run.process.returncode is not None:
        return 0.0, None
    while time.monotonic() - started < seconds:
        pid, status, usage = os.wait4(run.process.pid, os.WNOHANG)
        if pid:
            run.process.returncode = os.waitstatus_to_exitcode(status)
            return time.monotonic() - started, usage
        if not run.closed:
            run.read_for(0.01)
        else:
            time.sleep(0.005)
    return None, None


def start_door(setup):
    arguments = setup.bbs.arguments(node=setup.node) + setup.door_arguments
    return start_console_run(arguments, as_bbs_user(), setup.environment)


def menu_then_hang_up(setup):
    """Starts the door, waits for the menu's prompt (or the end), then hangs up."""
    run = start_door(setup)
    deadline = time.monotonic() + 10
    while PROMPT not in run.screen.text() and run.process.poll() is None and time.monotonic() < deadline:
        run.read_for(0.05)
    run.hang_up()
    return Outcome(run, *wait_with_usage(run, 2.0))


def compose_and_save(setup, body=b"teh message"):
    """Writes `body` to line 1 and saves; the door ends after the save."""
    run = start_door(setup)
    for data, text in [(None, PROMPT), (b"1\r", SUBJECT), (b"Hi\r", WRITING), (body + b" ", None),
                       (b"\x1b", MENU), (b"s", None)]:
        if data is not None:
            run.send(data)
        if text is not None:
            run.wait_for_text(text)
    took, usage = wait_with_usage(run, 5.0)
    if took is None:
        run.hang_up()
        took, usage = None, wait_with_usage(run, 2.0)[1]
    return Outcome(run, took, usage)


# ---- what must hold ----------------------------------------------------------------------------


def planted_intact(test, setup, outcome):
    test.assertEqual(setup.state(), setup.before, "the private file, the missing path or the co-user's files")


def ended_at_once(test, setup, outcome):
    test.assertIsNotNone(outcome.seconds_to_end, "the door did not end within 2 s of the hang-up")


def status_0(test, setup, outcome):
    test.assertEqual(outcome.status, 0)


def rss_bounded(test, setup, outcome):
    test.assertIsNotNone(outcome.max_rss_kb)
    test.assertLess(outcome.max_rss_kb, RSS_BOUND_KB, "resident memory")


def reached_menu(test, setup, outcome):
    test.assertIn(PROMPT, outcome.screen)


def message_sent(test, setup, outcome):
    with open(setup.directory + "VELDRIN/VELDRIN.1", "rb") as message:
        test.assertTrue(message.read().startswith(b"Test Caller on Line 04\r\nHi\r\n"))


# ---- the hostile set-ups -----------------------------------------------------------------------


def work_directory(setup):
    """The co-user's VELDRIN/WORK.<n> for the door's line."""
    path = setup.directory + "VELDRIN/WORK.%d" % setup.node
    co_user("mkdir -m 777", path)
    return path + "/"


def plant_input_to_secret(setup):
    co_user("ln -s", setup.secret, work_directory(setup) + "_INPUT_.001")


def plant_output_to_missing(setup):
    co_user("ln -s", setup.missing, work_directory(setup) + "_OUTPUT_.001")


def plant_work_as_link(setup):
    co_user("ln -s", setup.co_user_directory, setup.directory + "VELDRIN/WORK.%d" % setup.node)


def plant_fallback_directory(setup):
    # VELDRIN/WORK.<n> cannot be made, and the co-user has made the place the door went next.
    co_user("touch", setup.directory + "VELDRIN/WORK.%d" % setup.node)
    co_user("mkdir -m 700", setup.bbs.temporary + "veldrin-%d-line%d" % (BBS_UID if AS_ROOT else os.getuid(),
                                                                            setup.node))


# Each row: what is planted, how the door is run, and what must hold.
ROWS = [
    ("VELDRIN/WORK.n/_INPUT_.001 a symlink to the BBS user's private file", plant_input_to_secret,
     compose_and_save, [planted_intact, message_sent, status_0]),
    ("VELDRIN/WORK.n/_OUTPUT_.001 a symlink to a missing path", plant_output_to_missing, compose_and_save,
     [planted_intact, message_sent, status_0]),
    ("VELDRIN/WORK.n a symlink to the co-user's directory", plant_work_as_link, compose_and_save,
     [planted_intact, message_sent, status_0]),
    ("the temporary working directory of the line made by the co-user", plant_fallback_directory,
     menu_then_hang_up, [reached_menu, ended_at_once, status_0]),
]


class HostileSetups(unittest.TestCase):
    def test_each_setup(self):
        for name, plant, drive, checks in ROWS:
            with self.subTest(setup=name):
                setup = Setup()
                self.addCleanup(setup.close)
                plant(setup)
                planted = sorted(os.listdir(setup.bbs.temporary))
                outcome = drive(setup)
                self.addCleanup(outcome.run.close)
                for check in checks:
                    check(self, setup, outcome)
                self.assertEqual(sorted(os.listdir(setup.bbs.temporary)), planted, "the run's own directory is gone")


if __name__ == "__main__":
    unittest.main()
