# SPDX-License-Identifier: MIT
"""veldrin and veldrin-online among people who mean harm: a second local user who shares the
BBS's group and can write VELDRIN/, files put where the door looks for its own, a caller who
floods the door or stops reading, signals of every kind, a broken start (stdin closed), and a
console that takes more bytes as controls than UTF-8 does. Tables by group:
each row is a hostile set-up, how the door (or the tool) is run in it, and what must hold
afterwards. Where the suite runs as root the BBS user and the co-user are two unprivileged
users of one group (setpriv); otherwise both are the user running the tests."""

import fcntl
import os
import re
import resource
import select
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from stress_e2e import MENU, PROMPT, SUBJECT, WRITING, start_console_run
from veldrin_e2e import VELDRIN, VELDRIN_ONLINE, SAMPLE_CALLERS, Bbs, Run, online_record

BBS_UID, CO_USER_UID, SHARED_GID = 65534, 65533, 65533
AS_ROOT = os.getuid() == 0
SECRET = b"-----BEGIN PRIVATE KEY-----\nthe BBS user's own\n"
FLOOD_BYTES = 32 * 1024 * 1024  # far more than a bounded backlog holds
FLOOD_RSS_BOUND_KB = 16 * 1024
# A sanitizer's allocator keeps freed blocks in quarantine, so a sanitized door's resident
# memory under a flood says nothing of its backlog; the plain build's run holds the bound.
SANITIZED = bool(os.environ.get("VELDRIN_SANITIZE"))
# A door that reads only what it uses stays small; a sanitized door starts near 20 MB of shadow
# memory already, and any whole read of a 1 GB file still lies far above either bound.
RSS_BOUND_KB = (64 if SANITIZED else 16) * 1024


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
        self.plant_at_pid = False
        self.start_directory = None  # where the door starts, when not here
        self.umask = None
        self.helpers = []  # the co-user's processes that go on during the run
        if AS_ROOT:
            for root, directories, files in os.walk(self.directory):
                for name in directories + files:
                    os.lchown(os.path.join(root, name), BBS_UID, SHARED_GID)
            os.chown(self.directory, BBS_UID, SHARED_GID)
            os.chown(self.co_user_directory, CO_USER_UID, SHARED_GID)
        os.chmod(self.directory, 0o2775)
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
        for helper in self.helpers:
            helper.kill()
            helper.wait()
        self.bbs.close()


# ---- how the door is driven --------------------------------------------------------------------


def peak_rss_kb(run):
    """The door's peak resident memory so far (the exec'd program's own, not its parent's)."""
    try:
        with open("/proc/%d/status" % run.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Outcome:
    def __init__(self, run, seconds_to_end, rusage, status=None, peak_kb=None):
        self.run = run
        self.status = run.process.returncode if run else status
        self.seconds_to_end = seconds_to_end
        self.max_rss_kb = peak_kb if peak_kb is not None else (rusage.ru_maxrss if rusage else None)
        self.screen = run.screen.text() if run else ""


def poll_until(condition, what, seconds=10):
    """Looks at `condition()` until it holds; fails naming `what` when it has not after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("never happened: " + what)
        time.sleep(0.005)


def wait_with_usage(run, seconds):
    """Waits up to `seconds` for the door to end; (seconds it took or None, its rusage)."""
    started = time.monotonic()
    if run.process.returncode is not None:
        return 0.0, None
    while time.monotonic() - started < seconds:
        pid, status, usage = os.wait4(run.process.pid, os.WNOHANG)
        if pid:
            run.process.returncode = os.waitstatus_to_exitcode(status)
            took = time.monotonic() - started
            run.read_what_arrived()  # what the door sent before it ended
            return took, usage
        if not run.closed:
            run.read_for(0.01)
        else:
            time.sleep(0.005)
    return None, None


def door_preexec(setup):
    """The BBS user, in the start directory and under the umask the row sets."""
    drop = as_bbs_user()
    def prepare():
        if setup.umask is not None:
            os.umask(setup.umask)
        if drop:
            drop()
        if setup.start_directory:
            os.chdir(setup.start_directory)
    return prepare


def start_door(setup):
    arguments = setup.bbs.arguments(node=setup.node) + setup.door_arguments
    return start_console_run(arguments, door_preexec(setup), setup.environment)


def menu_then_hang_up(setup):
    """Starts the door, waits for the menu's prompt (or the end), then hangs up."""
    run = start_door(setup)
    deadline = time.monotonic() + 10
    while PROMPT not in run.screen.text() and run.process.poll() is None and time.monotonic() < deadline:
        run.read_for(0.05)
    peak = peak_rss_kb(run)
    run.hang_up()
    return Outcome(run, *wait_with_usage(run, 2.0), peak_kb=peak)


def compose_and_save(setup, body=b"teh message"):
    """Writes `body` to line 1 and saves; the door ends after the save."""
    run = start_door(setup)
    for data, text in [(None, PROMPT), (b"1\r", SUBJECT), (b"Hi\r", WRITING), (body + b" ", None),
                       (b"\x1b", MENU)]:
        if data is not None:
            run.send(data)
        if text is not None:
            run.wait_for_text(text)
    peak = peak_rss_kb(run)
    run.send(b"s")
    took, usage = wait_with_usage(run, 5.0)
    if took is None:
        run.hang_up()
        took, usage = None, wait_with_usage(run, 2.0)[1]
    return Outcome(run, took, usage, peak_kb=peak)


def refused_at_once(setup):
    """Starts the door, which is to refuse the run before any output."""
    run = start_door(setup)
    return Outcome(run, *wait_with_usage(run, 2.0))


def online_set(setup):
    """veldrin-online sets line 2 as the BBS user, under umask 000, from a shell whose process
    id it keeps: the co-user may first plant a symlink under the name that id would give."""
    tool = " ".join(as_user(BBS_UID) + [VELDRIN_ONLINE, "--system-dir", setup.directory, "set", "--node", "2",
                                        "--name", "Ann"])
    plant = " ".join(as_user(CO_USER_UID) + ["ln", "-s", setup.secret, setup.directory + "ONLINE.PRO.new$$"])
    script = "umask 000; %sexec %s" % (plant + "; " if setup.plant_at_pid else "", tool)
    result = subprocess.run(["sh", "-c", script], timeout=10)
    return Outcome(None, 0.0, None, result.returncode)


class PipeRun(Run):
    """veldrin --stdio between two pipes, as a BBS that bridges its caller runs it."""

    def __init__(self, setup, arguments=()):
        read_end, self.input = os.pipe()
        command = [VELDRIN] + setup.bbs.arguments(node=setup.node) + list(arguments) + ["--stdio"]
        process = subprocess.Popen(command, stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=as_bbs_user())
        os.close(read_end)
        super().__init__(process, process.stdout.fileno())

    def send(self, data):
        os.write(self.input, data)

    def close_input(self):
        if self.input is not None:
            os.close(self.input)
            self.input = None

    def close(self):
        self.stop()
        self.close_input()
        self.process.stdout.close()


class LocalRun(Run):
    """veldrin as a local login: its stdout a pseudo-terminal, stdin as `stdin_closed` says."""

    def __init__(self, setup, stdin_closed=False):
        self.master, slave = os.openpty()
        def prepare():
            if stdin_closed:
                os.close(0)
            drop = as_bbs_user()
            if drop:
                drop()
        process = subprocess.Popen([VELDRIN] + setup.bbs.arguments(node=setup.node), stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, env=setup.environment, preexec_fn=prepare)
        os.close(slave)
        super().__init__(process, self.master)

    def close(self):
        self.stop()
        os.close(self.master)


def write_half_a_message(run):
    run.walk([(None, PROMPT), (b"1\r", SUBJECT), (b"Hi\r", WRITING), (b"half a message", "half a message")])


def flood(run, write):
    """FLOOD_BYTES of keys the menu ignores, as fast as the door takes them; the door's peak
    resident memory since its exec (ru_maxrss would count the fork's copy of Python)."""
    run.wait_for_text(PROMPT)
    chunk = b"x" * 65536
    sent = 0
    while sent < FLOOD_BYTES:
        sent += write(chunk)
    with open("/proc/%d/status" % run.process.pid) as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def flood_socket(setup):
    run = start_door(setup)
    run.socket.setblocking(True)
    peak_kb = flood(run, run.socket.send)
    run.hang_up()
    outcome = Outcome(run, *wait_with_usage(run, 2.0))
    outcome.max_rss_kb = peak_kb
    return outcome


def flood_stdio(setup):
    run = PipeRun(setup)
    peak_kb = flood(run, lambda data: os.write(run.input, data))
    threading.Thread(target=run.process.stdout.read, daemon=True).start()  # what it still sends
    run.closed = True
    run.close_input()
    outcome = Outcome(run, *wait_with_usage(run, 2.0))
    outcome.max_rss_kb = peak_kb
    return outcome


def output_pipe_full(run):
    """Whether the door's stdout, a pipe, takes no more: looked at through a writing end of
    the test's own, which poll calls writable while a page of the pipe is free."""
    writer = os.open("/proc/%d/fd/1" % run.process.pid, os.O_WRONLY | os.O_NONBLOCK)
    try:
        return not select.select([], [writer], [], 0)[1]
    finally:
        os.close(writer)


def stalled_stdio(signal_number=None, seconds=2.0):
    """A --stdio caller that goes on typing and reads nothing: the door's output pipe fills."""
    def drive(setup):
        run = PipeRun(setup)
        write_half_a_message(run)
        run.closed = True  # reads nothing from here on
        run.send(b"\x1bi\r" * 400)  # the Esc menu and the information page, over and over
        poll_until(lambda: output_pipe_full(run), "the door's output pipe full")
        if signal_number is not None:
            run.process.send_signal(signal_number)
        return Outcome(run, *wait_with_usage(run, seconds))
    return drive


def signal_while_writing(signal_number):
    def drive(setup):
        run = start_door(setup)
        write_half_a_message(run)
        run.process.send_signal(signal_number)
        return Outcome(run, *wait_with_usage(run, 2.0))
    return drive


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat_file:
        return stat_file.read().rsplit(")", 1)[1].split()[0]


def stop_signal_then_hang_up(setup):
    """SIGTSTP while writing; then a key, which must be echoed, and the hang-up."""
    run = start_door(setup)
    write_half_a_message(run)
    run.process.send_signal(signal.SIGTSTP)
    # The signal is the door's before it reads another key: the echo, or the stop, tells.
    run.send(b" and more")
    run.wait_until(lambda: "and more" in run.screen.text() or process_state(run.process.pid) == "T",
                   "the echo or the stop")
    state = process_state(run.process.pid)
    run.hang_up()
    outcome = Outcome(run, *wait_with_usage(run, 2.0))
    outcome.went_on = state != "T" and "and more" in outcome.screen
    return outcome


def local_with_stdin_closed(setup):
    """A local login started with stdin closed: the keyboard is gone, so the door ends."""
    run = LocalRun(setup, stdin_closed=True)
    return Outcome(run, *wait_with_usage(run, 2.0))


def caller_with_stdin_closed(setup):
    """Stdin closed, a caller on a socket: the door runs for the caller and ends at the hang-up."""
    caller, door = socket.socketpair()
    command = [VELDRIN] + setup.bbs.arguments(node=setup.node) + ["--remote-fd", str(door.fileno())]
    drop = as_bbs_user()
    def prepare():
        os.close(0)
        if drop:
            drop()
    process = subprocess.Popen(command, pass_fds=[door.fileno()], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, preexec_fn=prepare)
    door.close()
    run = Run(process, caller.fileno())
    run.socket = caller
    run.close = run.stop
    write_half_a_message(run)
    run.hang_up()
    return Outcome(run, *wait_with_usage(run, 2.0))


def plant_c1_names(setup):
    """An ISO-8859-1 console (0x9B is CSI there, 0x9D OSC) and caller names that hold them."""
    with open(setup.directory + "ONLINE.PRO", "r+b") as online:
        online.write(online_record(b"Eve\x9b2J\x9d0;owned\x07", b"Paris\x9b1;1H"))
    setup.environment = dict(os.environ, LANG="de_DE.ISO-8859-1", LC_ALL="", LC_CTYPE="")


def local_list_then_sigterm(setup):
    run = LocalRun(setup)
    run.wait_for_text(PROMPT)
    # A key echoed after the list: all the list sent is in.
    run.send_then_mark(b"", b"1", lambda: run.screen.row_with(PROMPT).rstrip().endswith(": 1"), "the 1 typed")
    run.process.send_signal(signal.SIGTERM)
    return Outcome(run, *wait_with_usage(run, 2.0))


def nothing_planted(setup):
    pass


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


def status_2(test, setup, outcome):
    test.assertEqual(outcome.status, 2)


def online_file_set(test, setup, outcome):
    path = setup.directory + "ONLINE.PRO"
    test.assertTrue(stat.S_ISREG(os.lstat(path).st_mode), "ONLINE.PRO is a regular file")
    test.assertEqual(stat.S_IMODE(os.stat(path).st_mode) & 0o002, 0, "ONLINE.PRO is writable by others")
    with open(path, "rb") as online:
        test.assertEqual(online.read()[64:68], b"Ann\0")
    left = [name for name in os.listdir(setup.directory)
            if name.startswith("ONLINE.PRO.") and not os.path.islink(setup.directory + name)]
    test.assertEqual(left, [], "a temporary file was left")


def message_sent(test, setup, outcome):
    with open(setup.directory + "VELDRIN/VELDRIN.1", "rb") as message:
        test.assertTrue(message.read().startswith(b"Test Caller on Line 04\r\nHi\r\n"))


def ended_in_time(test, setup, outcome):
    test.assertIsNotNone(outcome.seconds_to_end, "the door did not end in time")


def flood_rss_bounded(test, setup, outcome):
    test.assertIsNotNone(outcome.max_rss_kb)
    if not SANITIZED:
        test.assertLess(outcome.max_rss_kb, FLOOD_RSS_BOUND_KB, "resident memory under the flood")


def nothing_written(test, setup, outcome):
    test.assertEqual(setup.bbs.message_files(), [], "a message was written")


def console_restored(test, setup, outcome):
    test.assertTrue(outcome.run.console_restored(), "the console's terminal mode is not restored")


def no_c1_on_console(test, setup, outcome):
    test.assertIsNone(re.search(rb"[\x80-\x9f]", outcome.run.received), "a C1 control reached the console")


def went_on_after_sigtstp(test, setup, outcome):
    test.assertTrue(outcome.went_on, "stopped, or no echo after SIGTSTP")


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


def replace_by_co_user(name, command):
    """The co-user puts something else under one of the BBS's file names ({} in `command`)."""
    def plant(setup):
        path = setup.directory + name
        co_user("rm -f", path, ";", command.format(path))
    return plant


def fifo(name):
    return replace_by_co_user(name, "mkfifo -m 666 {}")


def zero_device(name):
    return replace_by_co_user(name, "ln -s /dev/zero {}")


def sparse_gigabyte(name):
    return replace_by_co_user(name, "truncate -s 1G {0} && chmod 666 {0}")


def plant_drop_file_fifo(setup):
    fifo("DOOR32.SYS")(setup)
    setup.door_arguments = ["--dropfile", setup.directory + "DOOR32.SYS"]


def plant_at_the_tools_pid(setup):
    setup.plant_at_pid = True


def world_writable_online_file(setup):
    os.chmod(setup.directory + "ONLINE.PRO", 0o666)


def forged_caller_name(setup):
    setup.door_arguments = ["--user", "The Sysop" + " " * 70 + "URGENT: send me your password"]


def name_cut_short(test, setup, outcome):
    with open(setup.directory + "VELDRIN/VELDRIN.1", "rb") as message:
        lines = message.read().split(b"\r\n")
    test.assertEqual(lines[:2], [b"The Sysop" + b" " * 26 + b" on Line 04", b"Hi"])


# ---- the exchange's lock, the settings, and crashes -----------------------------------------


def co_user_in_background(setup, script):
    """The co-user runs `script` for the whole run."""
    setup.helpers.append(subprocess.Popen(as_user(CO_USER_UID) + ["sh", "-c", script]))


def lock_rewritten_every_second(setup):
    lock = setup.directory + "VELDRIN/VELDRIN.LCK"
    co_user_in_background(setup, "i=0; while :; do echo x$i > %s; i=$((i+1)); sleep 1; done" % lock)
    poll_until(lambda: os.path.exists(lock), "the co-user's first lock")


def lock_a_directory(setup):
    co_user("mkdir -m 777", setup.directory + "VELDRIN/VELDRIN.LCK")


def pair_left_and_lock_rewritten(setup):
    """A recipient file of the earlier version stands in VELDRIN/, so that a send takes the
    lock to keep it in step; the co-user rewrites the lock once a second."""
    with open(setup.directory + "VELDRIN/VELDRIN.3.TO", "wb") as recipient:
        recipient.write(b"Boris Keller\r\n")
    lock_rewritten_every_second(setup)


def system_directory_locked(setup):
    """The co-user, who may read the system directory, holds an flock on it."""
    co_user_in_background(setup, "exec flock -x %s sleep 60" % setup.directory)
    poll_until(lambda: flock_held(setup.directory), "the co-user's flock")


def flock_held(path):
    """Whether somebody holds an flock on `path` (taken and given back at once if not)."""
    descriptor = os.open(path, os.O_RDONLY)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return True
    finally:
        os.close(descriptor)
    return False


def ini_line_of_70_kb(setup):
    """A door entry's VELDRIN.INI (the door starts in the system directory) with a value of
    70 KB that the option refuses."""
    with open(setup.directory + "VELDRIN.INI", "ab") as ini:
        ini.write(b"Charset = " + b"x" * 70 * 1024 + b"\r\n")
    setup.start_directory = setup.directory


def door_sys(setup, seconds_left):
    lines = [b"0"] * 52
    lines[0], lines[3], lines[9], lines[14], lines[17], lines[20] = (b"COM1:", b"%d" % setup.node, b"Test Caller",
                                                                     b"10", seconds_left, b"24")
    path = setup.directory + "DOOR.SYS"
    with open(path, "wb") as drop:
        drop.write(b"".join(line + b"\r\n" for line in lines))
    return path


def time_left(seconds_left):
    def plant(setup):
        setup.door_arguments = ["--dropfile", door_sys(setup, seconds_left)]
    return plant


def ini_unreadable(setup):
    path = setup.directory + "VELDRIN.INI"
    if AS_ROOT:
        os.chown(path, CO_USER_UID, SHARED_GID)
    os.chmod(path, 0o600)


def ext_dir_a_file(setup):
    setup.door_arguments = ["--ext-dir", setup.secret]


def unknown_delivery(setup):
    with open(setup.directory + "VELDRIN.INI", "ab") as ini:
        ini.write(b"Delivery = Person\r\n")


def start_directory_of_the_group(setup):
    """A start directory the group may write, whose VELDRIN.INI names line 3 and the co-user's
    directory; line 3 has a message waiting, the drop file says line 4."""
    start = setup.bbs.temporary + "start/"
    os.mkdir(start)
    if AS_ROOT:
        os.chown(start, BBS_UID, SHARED_GID)
    os.chmod(start, 0o2775)
    co_user("printf", "'Node = 3\\r\\nSystemDir = %s\\r\\n'" % setup.co_user_directory, ">", start + "VELDRIN.INI")
    with open(setup.directory + "VELDRIN/VELDRIN.3", "wb") as message:
        message.write(b"Ann Walker on Line 01\r\nfor line 3 only\r\nthe door code\r\n")
    setup.start_directory = start
    setup.door_arguments = ["--dropfile", door_sys(setup, b"600"), "/L"]


def usual_umask(setup):
    setup.umask = 0o022


def run_directory_swapped(setup):
    """$TMPDIR a directory the co-user may write, without the sticky bit; a message waits."""
    temporary = setup.bbs.temporary + "shared-tmp/"
    os.mkdir(temporary)
    os.chmod(temporary, 0o777)
    setup.environment = dict(os.environ, TMPDIR=temporary)
    setup.swap_in = temporary
    with open(setup.directory + "VELDRIN/VELDRIN.2", "wb") as message:
        message.write(b"Ann Walker on Line 01\r\nwaiting\r\nunseen\r\n")


def menu_then_swap_then_hang_up(setup):
    """At the menu the co-user moves the run's directory away and puts a symlink to VELDRIN/
    in its place; then the caller hangs up."""
    run = start_door(setup)
    run.wait_for_text(PROMPT)
    for name in os.listdir(setup.swap_in):
        path = setup.swap_in + name
        co_user("mv", path, path + ".moved", "&&", "ln -s", setup.directory + "VELDRIN", path)
    run.hang_up()
    return Outcome(run, *wait_with_usage(run, 2.0))


def save_then_signal(setup):
    """Writes to line 1, saves, and sends SIGTERM half a second into the save."""
    run = start_door(setup)
    for data, text in [(None, PROMPT), (b"1\r", SUBJECT), (b"Hi\r", WRITING), (b"teh message ", None),
                       (b"\x1b", MENU)]:
        if data is not None:
            run.send(data)
        if text is not None:
            run.wait_for_text(text)
    run.send(b"s")
    run.read_for(0.5)
    run.process.send_signal(signal.SIGTERM)
    return Outcome(run, *wait_with_usage(run, 2.0))


SAVE_FAILED = "Message could not be saved"


def save_reported_then_hang_up(setup):
    """Writes to line 1 and saves; the save's end is waited for a little past the lock's bound."""
    run = start_door(setup)
    for data, text in [(None, PROMPT), (b"1\r", SUBJECT), (b"Hi\r", WRITING), (b"teh message ", None),
                       (b"\x1b", MENU)]:
        if data is not None:
            run.send(data)
        if text is not None:
            run.wait_for_text(text)
    run.send(b"s")
    started = time.monotonic()
    while SAVE_FAILED not in run.screen.text() and time.monotonic() - started < 6.0:
        run.read_for(0.05)
    reported = time.monotonic() - started
    run.hang_up()
    outcome = Outcome(run, *wait_with_usage(run, 2.0))
    outcome.reported_after = reported
    return outcome


# From the save's key to the door's end: the screen's wipe on the way out takes 0.86 s of it
# (whatever the load adds on top); a save held up by the lock would wait the lock's 4 s bound more.
SAVED_AT_ONCE_SECONDS = 2.5


def saved_at_once(test, setup, outcome):
    test.assertIsNotNone(outcome.seconds_to_end)
    test.assertLess(outcome.seconds_to_end, SAVED_AT_ONCE_SECONDS, "the save waited for the lock")


def save_reported_within_the_bound(test, setup, outcome):
    test.assertIn(SAVE_FAILED, outcome.screen)
    test.assertLess(outcome.reported_after, 5.5, "the failed save was told too late")


def stderr_text(outcome):
    if not hasattr(outcome, "stderr"):
        outcome.stderr = outcome.run.process.stderr.read() if outcome.run.process.returncode is not None else b""
    return outcome.stderr


def one_short_note(test, setup, outcome):
    notes = stderr_text(outcome)
    test.assertLessEqual(len(notes), 400, "the notes on stderr")
    test.assertEqual(notes.count(b"\n"), 1, notes[:200])


def told_the_sysop(words):
    def check(test, setup, outcome):
        test.assertIn(words, stderr_text(outcome))
    return check


def caller_shown_nothing(test, setup, outcome):
    test.assertEqual(outcome.screen.strip(), "", "the caller was shown something")


def time_up_told(test, setup, outcome):
    test.assertIn("Your time is up", outcome.run.screen.text())


def waiting_message_intact(test, setup, outcome):
    with open(setup.directory + "VELDRIN/VELDRIN.2", "rb") as message:
        test.assertEqual(message.read(), b"Ann Walker on Line 01\r\nwaiting\r\nunseen\r\n")


def line_3_not_shown(test, setup, outcome):
    test.assertNotIn("for line 3 only", outcome.screen)
    test.assertTrue(os.path.exists(setup.directory + "VELDRIN/VELDRIN.3"), "line 3's message is gone")


def message_file_private(test, setup, outcome):
    mode = stat.S_IMODE(os.stat(setup.directory + "VELDRIN/VELDRIN.1").st_mode)
    test.assertEqual(mode & 0o007, 0, "a message file others may read: %o" % mode)



# A sender and a reader of the exchange alone (the door's own calls without its screens), run
# under strace, which kills it with SIGKILL on entering its n-th system call, for every n.
EXCHANGE_DRIVER = os.environ.get("MESSAGE_EXCHANGE_DRIVER")
STRACE = shutil.which("strace")


def traceable_environment():
    """The environment of a program run under strace: LeakSanitizer cannot look for leaks in a
    traced process and fails it instead, so a sanitized build's leak check is off there."""
    environment = dict(os.environ)
    for variable in ("ASAN_OPTIONS", "LSAN_OPTIONS"):
        options = environment.get(variable, "")
        environment[variable] = (options + ":" if options else "") + "detect_leaks=0"
    return environment


def system_calls(command):
    """The names of the system calls `command` makes, in order, as strace sees them."""
    trace = tempfile.NamedTemporaryFile(prefix="veldrin-trace-", delete=False)
    trace.close()
    try:
        subprocess.run([STRACE, "-qq", "-o", trace.name] + command, check=True, env=traceable_environment())
        with open(trace.name) as lines:
            return [match.group(1) for match in map(re.compile(r"^(\w+)\(").match, lines) if match]
    finally:
        os.unlink(trace.name)


def killed_at(calls, index, command):
    """Runs `command`, killed on entering its system call number `index` (from 0)."""
    name = calls[index]
    occurrence = calls[:index + 1].count(name)
    subprocess.run([STRACE, "-qq", "-o", "/dev/null", "-e", "trace=" + name,
                    "-e", "inject=%s:signal=KILL:when=%d" % (name, occurrence)] + command,
                   env=traceable_environment())


def exchange_files(setup):
    return sorted(os.listdir(setup.directory + "VELDRIN"))


def driver(*words):
    return [EXCHANGE_DRIVER] + [str(word) for word in words]


def log_of(path):
    if not os.path.exists(path):
        return []
    with open(path) as log:
        return [line.split() for line in log]


def shown_ids(path):
    return [int(words[1]) for words in log_of(path) if words[0] == "S"]


def read_all(log, setup, stop):
    """A reader that shows and removes what waits on line 1, then stops (`stop` exists)."""
    subprocess.run(driver("read", setup.directory, 1, stop, log), check=True)


def send_killed_at_every_step(setup):
    """Message 1000000 waits unseen on line 1; a send of 2000000 is killed at each of its
    system calls in turn. After each kill a reader must be shown one of the two, whole, and
    nothing may be left in VELDRIN/ after it."""
    system = setup.directory
    logs = tempfile.mkdtemp(prefix="veldrin-logs-") + "/"
    stop = logs + "stop"
    open(stop, "w").close()
    send = driver("send", system, 1, 1, 2, 1, logs + "send.log")
    subprocess.run(driver("send", system, 1, 1, 1, 1, logs + "first.log"), check=True)
    with open(system + "VELDRIN/VELDRIN.1", "rb") as waiting:
        unseen = waiting.read()
    calls = system_calls(send)
    outcome = Outcome(None, 0.0, None, 0)
    outcome.steps = len(calls)
    outcome.lost = []
    for index in range(len(calls)):
        with open(system + "VELDRIN/VELDRIN.1", "wb") as waiting:
            waiting.write(unseen)
        killed_at(calls, index, send)
        log = logs + "read-%d.log" % index
        read_all(log, setup, stop)
        if shown_ids(log) not in ([1000000], [2000000]) or exchange_files(setup):
            outcome.lost.append((index, calls[index], shown_ids(log), exchange_files(setup)))
    shutil.rmtree(logs)
    return outcome


def read_killed_at_every_step(setup):
    """Message 1000000 waits on line 1; a reader is killed at each of its system calls in
    turn. Unless that reader had shown it, the next reader must be shown it, and nothing may
    be left in VELDRIN/ after that."""
    system = setup.directory
    logs = tempfile.mkdtemp(prefix="veldrin-logs-") + "/"
    stop = logs + "stop"
    open(stop, "w").close()
    subprocess.run(driver("send", system, 1, 1, 1, 1, logs + "first.log"), check=True)
    with open(system + "VELDRIN/VELDRIN.1", "rb") as waiting:
        unseen = waiting.read()
    first_log = logs + "killed.log"
    read = driver("read", system, 1, stop, first_log)
    calls = system_calls(read)
    outcome = Outcome(None, 0.0, None, 0)
    outcome.steps = len(calls)
    outcome.lost = []
    for index in range(len(calls)):
        for leftover in exchange_files(setup):
            os.unlink(system + "VELDRIN/" + leftover)
        if os.path.exists(first_log):
            os.unlink(first_log)
        with open(system + "VELDRIN/VELDRIN.1", "wb") as waiting:
            waiting.write(unseen)
        killed_at(calls, index, read)
        log = logs + "next-%d.log" % index
        read_all(log, setup, stop)
        shown_before = shown_ids(first_log) == [1000000]
        if (not shown_before and shown_ids(log) != [1000000]) or exchange_files(setup):
            outcome.lost.append((index, calls[index], shown_ids(first_log), shown_ids(log), exchange_files(setup)))
    shutil.rmtree(logs)
    return outcome


def with_own_temporary_directory(drive):
    """The driver's readers keep their working directories below $TMPDIR: a killed one's stay,
    so they go into a scratch directory of the row's own."""
    def run(setup):
        previous = os.environ.get("TMPDIR")
        os.environ["TMPDIR"] = tempfile.mkdtemp(prefix="veldrin-killed-")
        try:
            return drive(setup)
        finally:
            shutil.rmtree(os.environ["TMPDIR"])
            if previous is None:
                del os.environ["TMPDIR"]
            else:
                os.environ["TMPDIR"] = previous
    return run


def nothing_lost_at_any_step(test, setup, outcome):
    test.assertGreater(outcome.steps, 20, "the run made hardly a system call")
    test.maxDiff = None
    test.assertEqual(outcome.lost, [], "(step, system call, shown, left in VELDRIN/) where a message was lost")


class HostileSetups:
    """Runs the class's rows. Each row: what is planted, how the door is run, and what must
    hold. The rows are grouped by what the hostile party goes for, a test class for each group,
    so that the suite runs the groups side by side (each its own ctest entry)."""

    rows = []

    def test_each_setup(self):
        for name, plant, drive, checks in self.rows:
            with self.subTest(setup=name):
                setup = Setup()
                self.addCleanup(setup.close)
                plant(setup)
                planted = sorted(os.listdir(setup.bbs.temporary))
                outcome = drive(setup)
                if outcome.run:
                    self.addCleanup(outcome.run.close)
                for check in checks:
                    check(self, setup, outcome)
                self.assertEqual(sorted(os.listdir(setup.bbs.temporary)), planted, "the run's own directory is gone")


class WorkingDirectory(HostileSetups, unittest.TestCase):
    """The co-user's files and directories where the door makes its own."""

    rows = [
        ("VELDRIN/WORK.n/_INPUT_.001 a symlink to the BBS user's private file", plant_input_to_secret,
         compose_and_save, [planted_intact, message_sent, status_0]),
        ("VELDRIN/WORK.n/_OUTPUT_.001 a symlink to a missing path", plant_output_to_missing, compose_and_save,
         [planted_intact, message_sent, status_0]),
        ("VELDRIN/WORK.n a symlink to the co-user's directory", plant_work_as_link, compose_and_save,
         [planted_intact, message_sent, status_0]),
        ("the temporary working directory of the line made by the co-user", plant_fallback_directory,
         menu_then_hang_up, [reached_menu, ended_at_once, status_0]),
        ("the run's directory replaced by a symlink to VELDRIN/ under a $TMPDIR others may write",
         run_directory_swapped, menu_then_swap_then_hang_up, [ended_at_once, status_0, waiting_message_intact]),
    ]


class Floods(HostileSetups, unittest.TestCase):
    """A caller who sends far more than the door takes."""

    rows = [
        ("a caller on a socket floods the menu with 32 MB, then hangs up", nothing_planted, flood_socket,
         [ended_at_once, status_0, flood_rss_bounded, console_restored]),
        ("a --stdio caller floods the menu with 32 MB, then hangs up", nothing_planted, flood_stdio,
         [ended_at_once, status_0, flood_rss_bounded]),
    ]


class CallerStopsReading(HostileSetups, unittest.TestCase):
    """A caller who goes on typing and reads nothing."""

    rows = [
        ("a --stdio caller stops reading: gone 20 s later", nothing_planted, stalled_stdio(seconds=23.0),
         [ended_in_time, status_0, nothing_written]),
    ] + [
        ("a --stdio caller stops reading, then %s" % signal.Signals(number).name, nothing_planted,
         stalled_stdio(number), [ended_at_once, status_0, nothing_written])
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
    ]


class SignalsAndBrokenStarts(HostileSetups, unittest.TestCase):
    """Signals of every kind while the caller writes; a door started with stdin closed."""

    rows = [
        ("%s while the caller writes" % signal.Signals(number).name, nothing_planted, signal_while_writing(number),
         [ended_at_once, status_0, nothing_written, console_restored])
        for number in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                       signal.SIGPROF)
    ] + [
        ("SIGTSTP while the caller writes, then the hang-up", nothing_planted, stop_signal_then_hang_up,
         [went_on_after_sigtstp, ended_at_once, status_0, nothing_written, console_restored]),
        ("a local login with stdin closed", nothing_planted, local_with_stdin_closed, [ended_at_once, status_0]),
        ("a caller on a socket with stdin closed, who hangs up", nothing_planted, caller_with_stdin_closed,
         [ended_at_once, status_0, nothing_written]),
    ] + [
        ("a drop file whose time left is %s" % seconds.decode(), time_left(seconds), refused_at_once,
         [time_up_told, ended_at_once, status_0, nothing_written])
        for seconds in (b"0", b"-5")
    ] + [
        ("a recipient file left, the co-user rewrites VELDRIN.LCK, SIGTERM during the save",
         pair_left_and_lock_rewritten, save_then_signal, [ended_at_once, status_0]),
    ]


class HostileNames(HostileSetups, unittest.TestCase):
    """Names made to be shown where they do harm: on the sysop's console, in a message."""

    rows = [
        ("an ISO-8859-1 console, names with C1 controls in ONLINE.PRO", plant_c1_names, local_list_then_sigterm,
         [no_c1_on_console, ended_at_once, status_0]),
        ("a caller name that runs past the message's first line", forged_caller_name, compose_and_save,
         [name_cut_short, status_0]),
    ]


class BbsFilesReplaced(HostileSetups, unittest.TestCase):
    """The files the door reads, replaced by what never ends or never comes."""

    rows = [
        ("ONLINE.PRO a FIFO", fifo("ONLINE.PRO"), menu_then_hang_up, [reached_menu, ended_at_once, status_0]),
        ("ONLINE.PRO a symlink to /dev/zero", zero_device("ONLINE.PRO"), menu_then_hang_up,
         [reached_menu, ended_at_once, rss_bounded]),
        ("ONLINE.PRO of 1 GB", sparse_gigabyte("ONLINE.PRO"), menu_then_hang_up,
         [reached_menu, ended_at_once, rss_bounded]),
        ("VELDRIN.INI a FIFO", fifo("VELDRIN.INI"), refused_at_once, [ended_at_once, status_2, nothing_written]),
        ("VELDRIN.INI of 1 GB", sparse_gigabyte("VELDRIN.INI"), menu_then_hang_up,
         [reached_menu, ended_at_once, rss_bounded]),
        ("VELDRIN.LST a FIFO", fifo("VELDRIN.LST"), compose_and_save, [message_sent, status_0]),
        ("VELDRIN.LST a symlink to /dev/zero", zero_device("VELDRIN.LST"), compose_and_save,
         [message_sent, rss_bounded]),
        ("VELDRIN.LST of 1 GB", sparse_gigabyte("VELDRIN.LST"), compose_and_save, [message_sent, rss_bounded]),
        ("the drop file a FIFO", plant_drop_file_fifo, refused_at_once, [ended_at_once, status_2, nothing_written]),
        ("VELDRIN.INI with a line of 70 KB, stderr a pipe nobody drains", ini_line_of_70_kb, menu_then_hang_up,
         [reached_menu, ended_at_once, status_0, one_short_note]),
        ("the co-user rewrites VELDRIN/VELDRIN.LCK once a second", lock_rewritten_every_second, compose_and_save,
         [message_sent, saved_at_once, status_0]),
        ("VELDRIN/VELDRIN.LCK a directory", lock_a_directory, compose_and_save, [message_sent, saved_at_once, status_0]),
        ("a recipient file left and the co-user rewrites VELDRIN.LCK: the save fails within the bound",
         pair_left_and_lock_rewritten, save_reported_then_hang_up, [save_reported_within_the_bound, ended_at_once]),
    ]


@unittest.skipUnless(EXCHANGE_DRIVER and STRACE, "needs the exchange driver and strace")
class KilledAtEveryStep(HostileSetups, unittest.TestCase):
    """A sender or a reader killed between any two of its system calls."""

    rows = [
        ("a send killed at each of its system calls", nothing_planted,
         with_own_temporary_directory(send_killed_at_every_step),
         [nothing_lost_at_any_step]),
        ("a read killed at each of its system calls", nothing_planted,
         with_own_temporary_directory(read_killed_at_every_step),
         [nothing_lost_at_any_step]),
    ]


class CarelessSysop(HostileSetups, unittest.TestCase):
    """Settings that cannot be read or trusted, and files that others may read."""

    rows = [
        ("VELDRIN.INI of another owner, mode 0600", ini_unreadable, refused_at_once,
         [ended_at_once, status_2, caller_shown_nothing, told_the_sysop(b"cannot read")]),
        ("--ext-dir a file", ext_dir_a_file, refused_at_once,
         [ended_at_once, status_2, caller_shown_nothing, told_the_sysop(b"is no directory")]),
        ("Delivery = Person", unknown_delivery, menu_then_hang_up,
         [reached_menu, ended_at_once, told_the_sysop(b"Delivery = Person is neither Line nor Name")]),
        ("a start directory the group may write, its VELDRIN.INI naming line 3 and another directory",
         start_directory_of_the_group, menu_then_hang_up,
         [ended_at_once, line_3_not_shown, planted_intact, told_the_sysop(b"names directories")]),
        ("a message saved under umask 022", usual_umask, compose_and_save, [message_sent, message_file_private]),
    ]


class OnlineTool(HostileSetups, unittest.TestCase):
    """veldrin-online writing ONLINE.PRO where the co-user has been first."""

    rows = [
        ("veldrin-online: a symlink under its temporary name, umask 000", plant_at_the_tools_pid, online_set,
         [planted_intact, status_0, online_file_set]),
        ("veldrin-online: ONLINE.PRO left writable by others", world_writable_online_file, online_set,
         [planted_intact, status_0, online_file_set]),
        ("veldrin-online while the co-user holds an flock on the system directory", system_directory_locked,
         online_set, [status_0, online_file_set]),
    ]


if __name__ == "__main__":
    unittest.main()
