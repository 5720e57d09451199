#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How a telnet caller's run behaves in time: the CPU the door uses while it waits at the menu
prompt and in the editor (10 s each), and how long a lone ESC takes from the caller to the
door (until the menu line appears). Not a test: it prints figures.

    python3 bench/caller_timing.py [build/host/veldrin]"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
if len(sys.argv) > 1:
    os.environ["VELDRIN"] = sys.argv[1]

import veldrin_e2e  # noqa: E402

veldrin_e2e.VELDRIN = os.environ.get("VELDRIN", veldrin_e2e.VELDRIN)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_time_ns(pid):
    with open("/proc/%d/schedstat" % pid) as schedstat:
        return int(schedstat.read().split()[0])


def idle_share(run, seconds=10.0):
    pid = run.process.pid
    started_ns, started_cpu, started = run_time_ns(pid), cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    return (run_time_ns(pid) - started_ns) / 1e9 / elapsed, (cpu_seconds(pid) - started_cpu) / elapsed


def main():
    bbs = veldrin_e2e.Bbs(veldrin_e2e.SAMPLE_CALLERS)
    run = veldrin_e2e.start_on_socket(bbs.arguments(node=2))
    try:
        run.wait_for_text("Please Enter Linenumber to write")
        share, ticks = idle_share(run)
        print("idle at the menu prompt: %.3f %% of a core (%.2f %% by clock ticks)" % (share * 100, ticks * 100))
        run.send(b"3\r")
        run.wait_for_text("Please enter Msg Subject")
        run.send(b"timing\r")
        run.wait_for_text("Press <ESC> for menu options")
        run.read_for(1.0)
        share, ticks = idle_share(run)
        print("idle in the editor:      %.3f %% of a core (%.2f %% by clock ticks)" % (share * 100, ticks * 100))
        latencies = []
        for _ in range(10):
            run.read_for(0.5)
            started = time.monotonic()
            run.send(b"\x1b")
            run.wait_for_text("<I> Info")
            latencies.append((time.monotonic() - started) * 1000)
            run.send(b"\r")
            run.wait_for_text("Press <ESC> for menu options")
        latencies.sort()
        print("lone ESC to the door's menu: median %.0f ms, worst %.0f ms of %d" %
              (latencies[len(latencies) // 2], latencies[-1], len(latencies)))
    finally:
        run.stop()
        bbs.close()


if __name__ == "__main__":
    main()
