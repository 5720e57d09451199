#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Benchmarks of the real binary, on a pseudo-terminal behind --stdio as a BBS runs a stdio
door: the typing job's bytes end to end, the CPU used while the door waits, the echo latency
of a key in the editor, and a message sent to 255 lines.

    VELDRIN=build-release/host/veldrin python3 bench/real_binary.py [--job typing-job.json] [--quick]
"""

import argparse
import json
import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from veldrin_e2e import (  # noqa: E402
    SAMPLE_CALLERS, Bbs, start_on_stdio_pty, LINE_PROMPT as PROMPT, SUBJECT, WRITING, MENU,
    ANNOUNCEMENT)

KEYS = {"up": b"\x1b[A", "down": b"\x1b[B", "right": b"\x1b[C", "left": b"\x1b[D", "home": b"\x1b[H",
        "end": b"\x1b[K", "bs": b"\x08"}
WIPE_PAUSES_SECONDS = 0.86


def cpu_seconds(pid):
    """CPU time the process has run, from the scheduler's nanosecond count."""
    with open("/proc/%d/schedstat" % pid) as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def read_once(run, timeout):
    """One read of what has come, waiting at most `timeout` seconds; the time it came."""
    ready, _, _ = select.select([run.caller_fd], [], [], timeout)
    if not ready:
        return None
    data = os.read(run.caller_fd, 65536)
    arrived = time.monotonic()
    run.received += data
    run.screen.feed(data)
    return arrived


def drain(run, quiet=0.05):
    """Reads until nothing has come for `quiet` seconds; the bytes read."""
    before = len(run.received)
    while True:
        size = len(run.received)
        run.read_for(quiet)
        if len(run.received) == size:
            return len(run.received) - before


def start_writing(bbs, arguments=(), line=b"5"):
    run = start_on_stdio_pty(bbs.arguments(node=2) + list(arguments))
    run.wait_for_text(PROMPT)
    run.send(line + b"\r")
    run.wait_for_text(SUBJECT)
    run.send(b"Bench\r")
    run.wait_for_text(WRITING)
    drain(run)
    return run


def typing_job(bbs, steps):
    run = start_writing(bbs)
    per_step = []
    for category, key in steps:
        run.send(KEYS.get(key, key.encode("cp437")))
        per_step.append((category, drain(run, 0.03)))
    run.stop()
    typed = [count for category, count in per_step if category == "type"]
    return sum(count for _, count in per_step), statistics.median(typed)


def idle_cpu(run, seconds, settle):
    """Per cent of a core over `seconds`, from `settle` seconds after the last key."""
    drain(run)
    run.read_for(settle)
    start = cpu_seconds(run.process.pid)
    began = time.monotonic()
    run.read_for(seconds)
    return 100.0 * (cpu_seconds(run.process.pid) - start) / (time.monotonic() - began)


def idle_states(bbs, seconds, settle):
    results = {}
    run = start_on_stdio_pty(bbs.arguments(node=2))
    run.wait_for_text(PROMPT)
    results["line prompt"] = idle_cpu(run, seconds, settle)
    run.send(b"5\r")
    run.wait_for_text(SUBJECT)
    run.send(b"Bench\r")
    run.wait_for_text(WRITING)
    run.send(b"Some text to save.")
    results["editor"] = idle_cpu(run, seconds, settle)
    run.send(b"\x1b")
    run.wait_for_text(MENU)
    results["Esc menu"] = idle_cpu(run, seconds, settle)
    run.send(b"S")
    run.wait_exit()
    reader = start_on_stdio_pty(bbs.arguments(node=5) + ["/L"])
    reader.wait_for_text(ANNOUNCEMENT)
    results["announcement"] = idle_cpu(reader, seconds, settle)
    reader.stop()
    return results


def echo_latency(bbs, text_bytes, keys):
    """Milliseconds from a typed key to its echo, with `text_bytes` of text before it."""
    run = start_writing(bbs)
    line = b"lorem ipsum dolor sit amet consectetur adipiscing elit sed do\r"
    text = (line * (text_bytes // len(line) + 1))[:text_bytes]
    for start in range(0, len(text), 512):
        run.send(text[start:start + 512])
        drain(run, 0.02)
    run.send(b"\r")
    drain(run, 0.2)
    samples = []
    for index in range(keys):
        if index % 40 == 39:
            run.send(b"\r")  # a new row before the row fills, so that every echo is one character
            drain(run, 0.05)
            continue
        sent = time.monotonic()
        run.send(b"x")
        arrived = read_once(run, 5.0)
        if arrived is None:
            raise AssertionError("no echo within 5 s")
        samples.append(1000.0 * (arrived - sent))
        drain(run, 0.005)
    run.stop()
    samples.sort()
    return statistics.median(samples), samples[int(len(samples) * 0.99) - 1]


def send_to_all_lines(lines):
    bbs = Bbs([(b"", b"")] * lines)
    try:
        run = start_writing(bbs, line=b"999")
        run.send(b"A message to every line.")
        drain(run)
        run.send(b"\x1b")
        run.wait_for_text(MENU)
        drain(run)
        sent = time.monotonic()
        run.send(b"S")
        run.wait_exit(30)
        elapsed = time.monotonic() - sent
        written = len(bbs.message_files())
    finally:
        bbs.close()
    return elapsed, written


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--job", default=os.path.join(here, "typing-job.json"))
    parser.add_argument("--quick", action="store_true", help="1 s idle windows, fewer latency keys")
    options = parser.parse_args()
    with open(options.job) as job:
        steps = json.load(job)["steps"]
    bbs = Bbs(SAMPLE_CALLERS)
    try:
        total, median = typing_job(bbs, steps)
        print("Typing job over --stdio (CP437, ANSI-BBS keys): %d bytes, typed character median %d" % (total, median))
        seconds = 1 if options.quick else 10
        # Right after the last key the host polls briefly for a while (a lone ESC must be
        # prompt), then settles into longer waits; both are shown.
        for settle in (0, 2):
            for state, percent in idle_states(bbs, seconds, settle).items():
                print("Idle CPU over %d s from %d s after the last key, %-13s %.2f %% of a core"
                      % (seconds, settle, state + ":", percent))
        keys = 100 if options.quick else 400
        for size in (1024, 64000):  # the window takes a little under 65,535 bytes
            median_ms, p99_ms = echo_latency(bbs, size, keys)
            print("Echo latency with %5d bytes of text: median %.2f ms, 99th percentile %.2f ms" % (size, median_ms, p99_ms))
    finally:
        bbs.close()
    elapsed, written = send_to_all_lines(255)
    print("Send to all of 255 lines: %d files; S to exit %.0f ms, %.0f ms without the wipe's pauses"
          % (written, 1000 * elapsed, 1000 * (elapsed - WIPE_PAUSES_SECONDS)))


if __name__ == "__main__":
    main()
