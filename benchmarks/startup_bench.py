#!/usr/bin/env python3
"""Start-up time of the program next to iptux's: from the start of the process to its first window on the
screen, on a fresh home and on a second start (run by hand, as root).

    sudo TOVIK_BINARY=build/tovik python3 benchmarks/startup_bench.py [--runs 5] [--no-iptux]

Both programs run on a simulated host of their own (a network namespace, so that their entries reach
nobody) against one Xvfb without a window manager; the time is taken when the X server reports the
window mapped. Each run starts each program on an empty home, ends it, and starts it again on the home
it left. iptux is a Debian package (`apt-get install iptux`); without it only the program is measured.
"""

import argparse
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "lan"))
import netlab  # noqa: E402
from x_display import WindowWatch, program_and_iptux, start_xvfb  # noqa: E402

DISPLAY = ":87"


def time_to_window(host, argv, env):
    """Seconds from starting argv on host to its first window, and the window's title."""
    watch = WindowWatch(DISPLAY)
    try:
        started = time.perf_counter()
        program = host.run(argv, env=env)
        shown, title = watch.wait_for(program.pid, 30)
        time.sleep(0.5)  # what the program does just after showing is not part of the next start
        program.stop(grace=10)
    finally:
        watch.close()
    if shown is None:
        sys.exit(f"{argv[0]} showed no window: {program.errors()[-2000:]}")
    return shown - started, title


def one_run(program, argv, env):
    """(fresh home, second start) in seconds."""
    with netlab.Lan() as lan:
        host = lan.add_host("a")
        fresh, title = time_to_window(host, argv, env)
        second, _ = time_to_window(host, argv, env)
    print(f"  {program}: fresh home {fresh * 1000:.0f} ms, second start {second * 1000:.0f} ms ({title!r})",
          flush=True)
    return fresh, second


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="the medians of this many runs are printed")
    parser.add_argument("--no-iptux", action="store_true", help="measure the program alone")
    options = parser.parse_args()
    netlab.skip_unless_available()
    tovik, iptux = program_and_iptux(options.no_iptux)
    # The default settings: the program's own captions, as a user sees them.
    common = {"DISPLAY": DISPLAY, "TOVIK_SYSTEM_CAPTIONS": ""}
    server = start_xvfb(DISPLAY)
    try:
        figures = {"tovik": [], "iptux": []}
        for _ in range(options.runs):
            figures["tovik"].append(one_run("tovik", [tovik], common))
            if iptux:
                figures["iptux"].append(one_run("iptux", [iptux], common))
    finally:
        server.terminate()
        server.wait()

    def medians(runs):
        return statistics.median(run[0] for run in runs), statistics.median(run[1] for run in runs)

    fresh, second = medians(figures["tovik"])
    print(f"tovik: fresh home {fresh * 1000:.0f} ms (limit 1500 ms), second start {second * 1000:.0f} ms")
    if iptux:
        iptux_fresh, iptux_second = medians(figures["iptux"])
        print(f"iptux: fresh home {iptux_fresh * 1000:.0f} ms, second start {iptux_second * 1000:.0f} ms")
        pairs = list(zip(figures["tovik"], figures["iptux"]))
        print(f"ratio tovik/iptux (median of the runs' ratios): fresh home "
              f"{statistics.median(t[0] / i[0] for t, i in pairs):.2f}x, second start "
              f"{statistics.median(t[1] / i[1] for t, i in pairs):.2f}x")
    with open("/proc/loadavg") as file:
        print(f"load average after: {' '.join(file.read().split()[:3])}")


if __name__ == "__main__":
    main()
