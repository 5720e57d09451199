#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A whole board at once: N doors, each a --stdio caller on its own pty, all idle in one waiting
state; their total CPU over a window of quiet (the scheduler's run time, in nanoseconds), how
often each woke (its voluntary context switches), their resident memory, and, while they idle,
the echo latency and the lone-ESC time of one more caller in the editor.

    VELDRIN=build-release/host/veldrin python3 bench/idle_board.py [--doors 50 250] [--states ...]
"""

import argparse
import os
import re
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from veldrin_e2e import (  # noqa: E402
    Bbs, start_on_stdio_pty, LINE_PROMPT as PROMPT, SUBJECT, WRITING, MENU, INFO_PAGE, ANNOUNCEMENT,
    READING)

MESSAGE = b"Ann Walker on Line 01\r\nWaiting\r\nA message that waits to be read.\r\n"

TO_EDITOR = [(None, PROMPT), (b"1\r", SUBJECT), (b"Bench\r", WRITING), (b"Some text", None)]
# Each state: whether the door runs /L, and the steps there: bytes to send, the text to wait for.
STATES = {
    "line prompt": (False, TO_EDITOR[:1]),
    "subject": (False, TO_EDITOR[:2]),
    "editor": (False, TO_EDITOR),
    "Esc menu": (False, TO_EDITOR + [(b"\x1b", MENU)]),
    "info page": (False, TO_EDITOR + [(b"\x1b", MENU), (b"i", INFO_PAGE)]),
    "announcement": (True, [(None, ANNOUNCEMENT)]),
    "reading": (True, [(None, ANNOUNCEMENT), (b"\r", READING)]),
}


def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def wakes(pid):
    """Each time the process slept and woke again: a wait in ppoll() or poll() that ended."""
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status.read(), re.M).group(1))


def drain_all(runs, seconds):
    """Reads whatever any door sends for `seconds`."""
    end = time.monotonic() + seconds
    fds = {run.caller_fd: run for run in runs if not run.closed}
    while fds and time.monotonic() < end:
        ready, _, _ = select.select(list(fds), [], [], max(0.0, end - time.monotonic()))
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if not data:
                fds.pop(fd).closed = True
            else:
                fds[fd].received += data
                fds[fd].screen.feed(data)


def walk(runs, steps):
    for data, text in steps:
        if data is not None:
            for run in runs:
                run.send(data)
        if text is not None:
            for run in runs:
                run.wait_for_text(text, seconds=60)


def echo_latency(run, keys):
    samples = []
    for index in range(keys):
        if index % 40 == 39:
            run.send(b"\r")
            run.read_for(0.05)
            continue
        sent = time.monotonic()
        run.send(b"x")
        ready, _, _ = select.select([run.caller_fd], [], [], 5.0)
        if not ready:
            raise AssertionError("no echo within 5 s")
        samples.append(1000.0 * (time.monotonic() - sent))
        run.screen.feed(os.read(run.caller_fd, 65536))
        run.read_for(0.005)
    samples.sort()
    return statistics.median(samples), samples[int(len(samples) * 0.99) - 1]


def lone_escape_ms(run):
    """From a lone ESC to the Esc menu on the screen, after two quiet seconds."""
    run.read_for(2.0)
    sent = time.monotonic()
    run.send(b"\x1b")
    while MENU not in run.screen.text():
        if time.monotonic() - sent > 5:
            raise AssertionError("no Esc menu")
        run.read_for(0.001)
    return 1000.0 * (time.monotonic() - sent)


def board(doors, state, settle, seconds, keys):
    reading, steps = STATES[state]
    bbs = Bbs([(b"", b"")] * (doors + 2))
    runs = []
    try:
        for line in range(1, doors + 1):
            if reading:
                with open(bbs.directory + "VELDRIN/VELDRIN.%d" % line, "wb") as message:
                    message.write(MESSAGE)
            runs.append(start_on_stdio_pty(bbs.arguments(node=line) + (["/L"] if reading else [])))
        walk(runs, steps)
        caller = start_on_stdio_pty(bbs.arguments(node=doors + 1))
        walk([caller], TO_EDITOR)
        drain_all(runs + [caller], settle)
        before = {run.process.pid: cpu_seconds(run.process.pid) for run in runs}
        woken = {run.process.pid: wakes(run.process.pid) for run in runs}
        began = time.monotonic()
        drain_all(runs + [caller], seconds)
        elapsed = time.monotonic() - began
        used = sum(cpu_seconds(pid) - start for pid, start in before.items())
        wake_rate = sum(wakes(pid) - start for pid, start in woken.items()) / elapsed / doors
        rss = statistics.mean(rss_kb(run.process.pid) for run in runs)
        median_ms, p99_ms = echo_latency(caller, keys)
        escape_ms = lone_escape_ms(caller)
        caller.stop()
        return 100.0 * used / elapsed, wake_rate, rss / 1024, median_ms, p99_ms, escape_ms
    finally:
        for run in runs:
            run.stop()
            os.close(run.caller_fd)
        bbs.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doors", type=int, nargs="+", default=[50, 250])
    parser.add_argument("--states", nargs="+", default=list(STATES))
    parser.add_argument("--settle", type=float, default=3.0, help="seconds from the last key to the window")
    parser.add_argument("--seconds", type=float, default=10.0, help="the window of quiet")
    parser.add_argument("--keys", type=int, default=200, help="keys the extra caller types")
    options = parser.parse_args()
    print("| doors | waiting state | CPU of all, % of a core | per door | wakes a second per door | RSS per door"
          " | echo median | echo 99th | lone ESC |")
    print("|---|---|---|---|---|---|---|---|---|")
    for doors in options.doors:
        for state in options.states:
            cpu, wake_rate, rss, median_ms, p99_ms, escape_ms = board(doors, state, options.settle,
                                                                      options.seconds, options.keys)
            print("| %d | %s | %.3f %% | %.5f %% | %.2f | %.1f MiB | %.2f ms | %.2f ms | %.0f ms |" % (
                doors, state, cpu, cpu / doors, wake_rate, rss, median_ms, p99_ms, escape_ms), flush=True)


if __name__ == "__main__":
    main()
