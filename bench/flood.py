#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A caller who floods the door: MB of keys the menu ignores, as fast as the door takes them, on
a socket and on --stdio (a pipe each way). Reports the door's resident memory (sampled while
the flood runs, and its peak from the kernel), the CPU it used and the rate it drew the bytes.

    VELDRIN=build-release/host/veldrin python3 bench/flood.py [--megabytes 500]
"""

import argparse
import os
import re
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from veldrin_e2e import SAMPLE_CALLERS, VELDRIN, Bbs, Run, LINE_PROMPT as PROMPT  # noqa: E402



def memory_kb(pid, field="VmRSS"):
    """VmRSS now, or VmHWM: the peak since the exec (the fork's copy of Python not counted)."""
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(field + r":\s+(\d+)", status.read()).group(1))


def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def on_socket(bbs):
    caller, door = socket.socketpair()
    process = subprocess.Popen([VELDRIN] + bbs.arguments(node=2) + ["--remote-fd", str(door.fileno())],
                               pass_fds=[door.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    door.close()
    run = Run(process, caller.fileno())
    run.wait_for_text(PROMPT)
    return process, caller.sendall, caller.close


def on_stdio(bbs):
    read_end, write_end = os.pipe()
    process = subprocess.Popen([VELDRIN] + bbs.arguments(node=2) + ["--stdio"], stdin=read_end,
                               stdout=subprocess.PIPE)
    os.close(read_end)
    run = Run(process, process.stdout.fileno())
    run.wait_for_text(PROMPT)
    threading.Thread(target=process.stdout.read, daemon=True).start()

    def write(data):
        while data:
            data = data[os.write(write_end, data):]
    return process, write, lambda: os.close(write_end)


def flood(start, megabytes):
    bbs = Bbs(SAMPLE_CALLERS)
    process, write, hang_up = start(bbs)
    chunk = b"x" * (1 << 20)
    cpu_before = cpu_seconds(process.pid)
    started = time.monotonic()
    samples = []
    for _ in range(megabytes):
        write(chunk)
        samples.append(memory_kb(process.pid))
    seconds = time.monotonic() - started
    cpu = cpu_seconds(process.pid) - cpu_before
    peak = memory_kb(process.pid, "VmHWM")
    hang_up()
    hung_up = time.monotonic()
    process.wait()
    ended = time.monotonic() - hung_up
    bbs.close()
    return {"rss_max_kb": max(samples), "peak_kb": peak, "seconds": seconds, "cpu": cpu,
            "rate": megabytes / seconds, "ended": ended}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=int, default=500)
    options = parser.parse_args()
    print("| connection | MB | RSS while flooded (max of samples) | peak RSS | CPU | CPU / wall | MB/s | end after hang-up |")
    print("|---|---|---|---|---|---|---|---|")
    for name, start in (("socket", on_socket), ("--stdio pipes", on_stdio)):
        result = flood(start, options.megabytes)
        print("| %s | %d | %.1f MB | %.1f MB | %.1f s | %.0f %% | %.1f | %.0f ms |" % (
            name, options.megabytes, result["rss_max_kb"] / 1024, result["peak_kb"] / 1024, result["cpu"],
            100 * result["cpu"] / result["seconds"], result["rate"], result["ended"] * 1000))


if __name__ == "__main__":
    main()
