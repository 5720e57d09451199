# SPDX-License-Identifier: MIT
"""What the end-to-end tests of the veldrin binary share: a small BBS on disk, the caller's
screen as a terminal would show it, and runs of the binary in a pseudo-terminal, on a socket
pair or on a pty behind --stdio."""

import fcntl
import os
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import termios
import tty
import time
import unittest

VELDRIN = os.environ.get("VELDRIN", "build/host/veldrin")
VELDRIN_ONLINE = os.environ.get("VELDRIN_ONLINE", "build/tools/veldrin-online")

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254

LINE_PROMPT = "Please Enter Linenumber to write"  # the menu's prompt: the door is ready for keys
# The texts that tell which screen a run has reached.
SUBJECT = "Please enter Msg Subject"
WRITING = "Press <ESC> for menu options"
MENU = "<I> Info"
INFO_PAGE = "Copyright (c) 2026 The Veldrin Authors"
HELP_PAGE = "Help page for"
SAVE_FAILED = "ERROR: Message could not be saved"
ANNOUNCEMENT = "Oh, here is a Online Message for you"
READING = "Press <ESC> to leave"
# What SyncTERM answers to the door's device-attributes query (CTerm's answer).
SYNCTERM_ATTRIBUTES = b"\x1b[=67;84;101;114;109;49;46;49;48c"

# ---- the BBS on disk ---------------------------------------------------------------------


def online_record(name, city):
    return name[:35].ljust(36, b"\0") + city[:27].ljust(28, b"\0")


class Bbs:
    """A system directory with ONLINE.PRO, VELDRIN.INI and VELDRIN/, removed with close().
    The runs started while it exists make their working directories in its TMP/ (as $TMPDIR)."""

    def __init__(self, callers, settings=b"Language = 1\r\nScrollMode = 0\r\nUserLevel = 0\r\n"):
        self.directory = tempfile.mkdtemp(prefix="veldrin-e2e-") + "/"
        self.temporary = self.directory + "TMP/"
        os.mkdir(self.temporary)
        self.temporary_before = os.environ.get("TMPDIR")
        os.environ["TMPDIR"] = self.temporary
        with open(self.directory + "ONLINE.PRO", "wb") as online:
            for name, city in callers:
                online.write(online_record(name, city))
        with open(self.directory + "VELDRIN.INI", "wb") as ini:
            ini.write(settings)
        os.mkdir(self.directory + "VELDRIN")
        self.lines = len(callers)

    def message_files(self):
        return sorted(name for name in os.listdir(self.directory + "VELDRIN") if name.startswith("VELDRIN."))

    def arguments(self, node=1, level=10):
        return ["--system-dir", self.directory, "--lines", str(self.lines), "--node", str(node),
                "--user", "Test Caller", "--level", str(level)]

    def run_files(self):
        """Every run directory that is left, each with the files in it."""
        return {name: sorted(os.listdir(self.temporary + name)) for name in os.listdir(self.temporary)}

    def close(self):
        if self.temporary_before is None:
            os.environ.pop("TMPDIR", None)
        else:
            os.environ["TMPDIR"] = self.temporary_before
        shutil.rmtree(self.directory, ignore_errors=True)


SAMPLE_CALLERS = [(b"Ann Walker", b"Lyon"), (b"", b""), (b"Boris Keller", b"Hamburg"),
                  (b"", b""), (b"Cleo Martin", b"Oslo"), (b"", b""), (b"", b""), (b"", b"")]

# ---- the caller's screen -----------------------------------------------------------------


def without_telnet_commands(data):
    """The data a telnet client shows: commands dropped, IAC IAC as one 0xFF."""
    shown = bytearray()
    index = 0
    while index < len(data):
        byte = data[index]
        if byte != IAC:
            shown.append(byte)
            index += 1
        elif index + 1 < len(data) and data[index + 1] == IAC:
            shown.append(IAC)
            index += 2
        elif index + 1 < len(data) and data[index + 1] in (WILL, WONT, DO, DONT):
            index += 3
        elif index + 1 < len(data) and data[index + 1] == SB:
            end = data.find(bytes([IAC, SE]), index)
            index = len(data) if end < 0 else end + 2
        else:
            index += 2
    return bytes(shown)


class Screen:
    """An 80 x 25 terminal that understands what the encoder sends."""

    ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

    def __init__(self, charset="cp437"):
        self.charset = charset
        self.rows = [[" "] * 80 for _ in range(25)]
        self.attributes = [[0x07] * 80 for _ in range(25)]  # PC attributes, as the door set them
        self.attribute = 0x07
        self.column, self.row, self.pending = 1, 1, False
        self.autowrap = True
        self.undecoded = b""

    def feed(self, data):
        data = self.undecoded + data
        self.undecoded = b""
        index = 0
        while index < len(data):
            byte = data[index]
            if byte == 0x1B:
                end = self._sequence_end(data, index)
                if end is None:
                    self.undecoded = data[index:]
                    return
                self._sequence(data[index + 2:end], chr(data[end]))
                index = end + 1
            elif byte < 0x20:
                self._control(byte)
                index += 1
            elif self.charset == "utf8" and byte >= 0x80:
                length = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if index + length > len(data):
                    self.undecoded = data[index:]
                    return
                self._glyph(data[index:index + length].decode("utf-8"))
                index += length
            else:
                self._glyph(bytes([byte]).decode("cp437" if self.charset == "cp437" else "latin-1"))
                index += 1

    @staticmethod
    def _sequence_end(data, index):
        if index + 1 >= len(data):
            return None
        if data[index + 1] != ord("["):
            return index + 1
        for end in range(index + 2, len(data)):
            if 0x40 <= data[end] <= 0x7E:
                return end
        return None

    def _sequence(self, parameters, final):
        text = parameters.decode("ascii")
        if text.startswith("?"):
            if text == "?7":
                self.autowrap = final == "h"
            return
        numbers = [int(part) if part else 0 for part in text.split(";")] if text else []
        first = numbers[0] if numbers and numbers[0] else 1
        self.pending = False
        if final == "H":
            self.row = min(max(first, 1), 25)
            self.column = min(max(numbers[1] if len(numbers) > 1 and numbers[1] else 1, 1), 80)
        elif final == "A":
            self.row = max(self.row - first, 1)
        elif final == "B":
            self.row = min(self.row + first, 25)
        elif final == "C":
            self.column = min(self.column + first, 80)
        elif final == "D":
            self.column = max(self.column - first, 1)
        elif final == "J" and numbers == [2]:
            self.rows = [[" "] * 80 for _ in range(25)]
            self.attributes = [[self.attribute & 0x70] * 80 for _ in range(25)]
        elif final == "K":
            for column in range(self.column, 81):
                self.rows[self.row - 1][column - 1] = " "
                self.attributes[self.row - 1][column - 1] = self.attribute & 0x70
        elif final == "m":
            self._graphic_rendition(numbers or [0])

    def _graphic_rendition(self, numbers):
        for number in numbers:
            if number == 0:
                self.attribute = 0x07
            elif number == 1:
                self.attribute |= 0x08
            elif number == 5:
                self.attribute |= 0x80
            elif 30 <= number <= 37:
                self.attribute = (self.attribute & 0xF8) | self.ANSI_TO_PC[number - 30]
            elif 40 <= number <= 47:
                self.attribute = (self.attribute & 0x8F) | (self.ANSI_TO_PC[number - 40] << 4)

    def _control(self, byte):
        if byte == 0x0D:
            self.column, self.pending = 1, False
        elif byte == 0x0A:
            self.pending = False
            if self.row == 25:
                self.rows = self.rows[1:] + [[" "] * 80]
                self.attributes = self.attributes[1:] + [[self.attribute & 0x70] * 80]
            else:
                self.row += 1
        elif byte == 0x08:
            self.column, self.pending = max(self.column - 1, 1), False

    def _glyph(self, character):
        if self.pending:
            self.column, self.pending = 1, False
            self._control(0x0A)
        self.rows[self.row - 1][self.column - 1] = character
        self.attributes[self.row - 1][self.column - 1] = self.attribute
        if self.column < 80:
            self.column += 1
        elif self.autowrap:
            self.pending = True

    def text(self):
        return "\n".join("".join(row) for row in self.rows)

    def row_text(self, row):
        return "".join(self.rows[row - 1])

    def row_with(self, text):
        """The first row that shows `text`, trailing blanks and all; "" where none does."""
        return next((row for row in self.text().split("\n") if text in row), "")

    def as_ans(self):
        """The screen as one CP437 ANSI picture (for ansilove): each row placed, colours set."""
        picture = bytearray(b"\x1b[0m\x1b[2J")
        pc_to_ansi = [0, 4, 2, 6, 1, 5, 3, 7]
        for row in range(25):
            picture += b"\x1b[%d;1H" % (row + 1)
            shown = None
            for column in range(80):
                attribute = self.attributes[row][column]
                if attribute != shown:
                    parts = ["0"] + (["1"] if attribute & 0x08 else []) + (["5"] if attribute & 0x80 else [])
                    parts += [str(30 + pc_to_ansi[attribute & 7]), str(40 + pc_to_ansi[(attribute >> 4) & 7])]
                    picture += b"\x1b[" + ";".join(parts).encode() + b"m"
                    shown = attribute
                picture += self.rows[row][column].encode("cp437", errors="replace")
        return bytes(picture + b"\x1b[0m")


# ---- runs of the binary --------------------------------------------------------------------


class Run:
    """The binary with the test as its caller; `received` keeps every byte it sent."""

    def __init__(self, process, caller_fd, charset="cp437", telnet=False):
        self.process = process
        self.caller_fd = caller_fd
        self.received = b""
        self.screen = Screen(charset)
        self.telnet = telnet
        self.closed = False

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while True:
            remaining = end - time.monotonic()
            if remaining <= 0 or self.closed:
                return
            ready, _, _ = select.select([self.caller_fd], [], [], remaining)
            if not ready:
                return
            self._read_once()

    def read_what_arrived(self):
        """Reads what has arrived already, waiting for nothing more."""
        while not self.closed and select.select([self.caller_fd], [], [], 0)[0]:
            self._read_once()

    def _read_once(self):
        try:
            data = os.read(self.caller_fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return
        self.received += data
        self.screen.feed(without_telnet_commands(data) if self.telnet else data)

    def wait_for_text(self, text, seconds=10):
        end = time.monotonic() + seconds
        while text not in self.screen.text():
            if time.monotonic() > end or self.closed:
                raise AssertionError("not on the screen: %r\n%s" % (text, self.screen.text()))
            self.read_for(0.05)

    def wait_until(self, condition, what, seconds=10):
        """Reads until `condition()` holds; fails naming `what` when it has not after `seconds`."""
        end = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > end or self.closed:
                raise AssertionError("never happened: %s\n%s" % (what, self.screen.text()))
            self.read_for(0.05)

    def send(self, data):
        os.write(self.caller_fd, data)

    def send_then_mark(self, data, marker, marked, what):
        """Sends `data`, then `marker`, keys whose effect `marked()` tells apart from all that
        `data` alone may show, and reads until that effect shows. The door takes keys in order,
        so by then all that `data` did has arrived, and so has anything it wrongly did: what the
        test then looks at is final, also where it must find something missing."""
        self.send(data)
        self.send(marker)
        self.wait_until(marked, what)

    def walk(self, steps):
        """Each step's bytes sent (None: nothing), then its text awaited (None: nothing)."""
        for data, text in steps:
            if data is not None:
                self.send(data)
            if text is not None:
                self.wait_for_text(text)

    def wait_exit(self, seconds=10):
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            self.read_for(0.02)
        self.read_what_arrived()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            raise AssertionError("veldrin did not end")
        return self.process.returncode

    def hang_up(self):
        """Closes the caller's socket; returns the exit code and the seconds until the end."""
        started = time.monotonic()
        self.socket.close()
        self.closed = True
        code = self.wait_exit(seconds=5)
        return code, time.monotonic() - started

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stderr,):
            if stream is not None:
                stream.close()


def start_in_pty(arguments, environment=None, pass_fds=(), size=(25, 80)):
    """veldrin on a pseudo-terminal of its own (rows, columns), as a sysop runs it; returns
    (run, slave fd)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[0], size[1], 0, 0))
    modes = termios.tcgetattr(slave)
    env = dict(os.environ, **(environment or {}))
    process = subprocess.Popen([VELDRIN] + arguments, stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True, env=env, close_fds=True, pass_fds=pass_fds,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    run = Run(process, master, "utf8" if "UTF-8" in env.get("LANG", "C.UTF-8") else "cp437")
    run.modes_before = modes
    return run, slave


def start_on_socket(arguments, charset="cp437", telnet=True, typed_before=b""):
    """veldrin with a connected socket, as a telnet listener starts it; `typed_before` is on
    the line before the door starts."""
    caller, door = socket.socketpair()
    caller.sendall(typed_before)
    command = [VELDRIN] + arguments + ["--remote-fd", str(door.fileno())]
    if telnet:
        command.append("--telnet")
    if charset == "utf8":
        command += ["--charset", "utf8"]
    process = subprocess.Popen(command, pass_fds=[door.fileno()], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    door.close()
    run = Run(process, caller.fileno(), charset, telnet)
    run.socket = caller
    return run


def answer_as_syncterm(run):
    """Answers the door's device-attributes question as SyncTERM does, once the door has read
    away what was typed before its first screen."""
    run.wait_until(lambda: b"\x1b[2J" in run.received, "the first screen")
    run.send(SYNCTERM_ATTRIBUTES)


def start_on_stdio_pty(arguments, charset="cp437", typed_before=b""):
    """veldrin behind --stdio on a pty that the test bridges, as a BBS runs a stdio door;
    `typed_before` waits in the pty's input queue (raw, as a bridge keeps it) when it starts."""
    master, slave = os.openpty()
    if typed_before:
        tty.setraw(slave)
        os.write(master, typed_before)
    command = [VELDRIN] + arguments + ["--stdio"]
    if charset == "utf8":
        command += ["--charset", "utf8"]
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                               start_new_session=True)
    os.close(slave)
    return Run(process, master, charset)


class BbsTestCase(unittest.TestCase):
    callers = SAMPLE_CALLERS

    def setUp(self):
        self.bbs = Bbs(self.callers)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        self.bbs.close()

    def keep(self, run):
        self.runs.append(run)
        return run
