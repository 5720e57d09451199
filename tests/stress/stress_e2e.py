# SPDX-License-Identifier: MIT
"""What the fault-injection tests share, on top of the end-to-end helpers: veldrin on a caller's
socket with a pseudo-terminal as the sysop's console (so that its restoration can be checked),
run as an unprivileged user when the test needs permissions to hold, and the states of the
door that a test can drive it into."""

import os
import pwd
import signal
import socket
import stat
import subprocess
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from veldrin_e2e import (  # noqa: E402
    VELDRIN, Bbs, Run, LINE_PROMPT as PROMPT, SUBJECT, WRITING, MENU, INFO_PAGE, HELP_PAGE,
    SAVE_FAILED, ANNOUNCEMENT, READING)


WAITING_MESSAGE = b"Ann Walker on Line 01\r\nThe earlier one\r\nIt waited here first.\r\nSecond line."

# Each state: the caller's line, whether it reads (/L), and the steps from the start: bytes
# to send, then the text to wait for.
SENDER_STEPS = [(None, PROMPT), (b"5\r", SUBJECT), (b"Hi there\r", WRITING), (b"half a message", "half a message"),
                (b"\x1b", MENU), (b"i", INFO_PAGE), (b"\r", WRITING), (b"\x1b", MENU), (b"h", HELP_PAGE)]
STATES = {
    "menu prompt": (2, False, SENDER_STEPS[:1]),
    "subject prompt": (2, False, SENDER_STEPS[:2]),
    "writing": (2, False, SENDER_STEPS[:4]),
    "writing to all lines": (2, False, [(None, PROMPT), (b"999\r", SUBJECT), (b"To all\r", WRITING),
                                        (b"half a message", "half a message")]),
    "Esc menu": (2, False, SENDER_STEPS[:5]),
    "info page": (2, False, SENDER_STEPS[:6]),
    "help page": (2, False, SENDER_STEPS[:9]),
    "announcement": (5, True, [(None, ANNOUNCEMENT)]),
    "reading": (5, True, [(None, ANNOUNCEMENT), (b"\r", READING)]),
}

NOBODY = 65534


def unprivileged():
    """Runs the child as nobody when the tests run as root, so that permissions hold."""
    if os.getuid() != 0:
        return None
    def drop():
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
    return drop


def open_to_all(directory):
    """Lets an unprivileged door read and write the whole BBS."""
    for root, directories, files in os.walk(directory):
        for name in directories + files:
            os.chmod(os.path.join(root, name), 0o777)
    os.chmod(directory, 0o777)


class ConsoleRun(Run):
    """A run whose stdin and stdout are a pseudo-terminal, drained in the background."""

    def __init__(self, process, caller, console_master, console_slave, console_before):
        super().__init__(process, caller.fileno(), "cp437", telnet=False)
        self.socket = caller
        self.console_master = console_master
        self.console_slave = console_slave
        self.console_before = console_before
        self.drain = threading.Thread(target=self._drain_console, daemon=True)
        self.drain.start()

    def _drain_console(self):
        while True:
            try:
                if not os.read(self.console_master, 65536):
                    return
            except OSError:
                return

    def console_restored(self):
        return termios.tcgetattr(self.console_slave) == self.console_before

    def hang_up(self):
        self.socket.close()
        self.closed = True

    def wait_end(self, seconds):
        """Seconds until the process ended, or None if it did not within `seconds`."""
        started = time.monotonic()
        while self.process.poll() is None and time.monotonic() - started < seconds:
            if not self.closed:
                self.read_for(0.01)
            else:
                time.sleep(0.005)
        return None if self.process.poll() is None else time.monotonic() - started

    def close(self):
        self.stop()
        self.socket.close()
        os.close(self.console_slave)
        self.drain.join(1)
        os.close(self.console_master)


def start_console_run(arguments, preexec_fn=None, environment=None):
    """veldrin for a caller on a socket (ANSI-BBS keys, CP437), its console on a pty."""
    caller, door = socket.socketpair()
    master, slave = os.openpty()
    before = termios.tcgetattr(slave)  # before the door can change it
    command = [VELDRIN] + arguments + ["--remote-fd", str(door.fileno())]
    process = subprocess.Popen(command, pass_fds=[door.fileno()], stdin=slave, stdout=slave,
                               stderr=subprocess.PIPE, preexec_fn=preexec_fn, env=environment)
    door.close()
    return ConsoleRun(process, caller, master, slave, before)


def end_by(run, how):
    """Ends the run the way `how` names: the caller hangs up, or a signal comes."""
    if how == "hang-up":
        run.hang_up()
    else:
        run.process.send_signal({"SIGHUP": signal.SIGHUP, "SIGTERM": signal.SIGTERM}[how])


def message_bytes(bbs, line):
    path = bbs.directory + "VELDRIN/VELDRIN.%d" % line
    if not os.path.exists(path):
        return None
    with open(path, "rb") as message:
        return message.read()


def put_message(bbs, line, data):
    with open(bbs.directory + "VELDRIN/VELDRIN.%d" % line, "wb") as message:
        message.write(data)


def is_regular(path):
    return stat.S_ISREG(os.stat(path).st_mode)


def nobody_exists():
    try:
        pwd.getpwuid(NOBODY)
        return True
    except KeyError:
        return os.getuid() == 0
