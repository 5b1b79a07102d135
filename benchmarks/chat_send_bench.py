#!/usr/bin/env python3
"""Send to receipt between two programs on the simulated LAN (run by hand, as root).

    sudo TOVIK_BINARY=build/tovik TOVIK_CHAT_BENCH=build/chat_send_bench \\
        python3 benchmarks/chat_send_bench.py [--messages 1000]

Host a runs the real program; host b runs chat_send_bench, the engine with one chat window, which
sends the messages one after the other as the Send button does (each after the previous one's
receipt) and reports the median and 99th-percentile time from Send to the receipt and the messages
per second that the window sustains. The messages are enciphered, so each one includes its key
request and answer.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lan"))
import netlab  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--messages", type=int, default=1000)
    args = parser.parse_args()
    netlab.skip_unless_available()
    with netlab.Lan() as lan:
        a, b = lan.add_host("a"), lan.add_host("b")
        a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
        bench = b.run([os.environ["TOVIK_CHAT_BENCH"], a.address, str(args.messages), "300"],
                      env={"QT_QPA_PLATFORM": "offscreen"})
        code = bench.wait(timeout=600)
        output = bench.output()
        if code != 0:
            sys.exit(f"chat_send_bench ended with {code}: {bench.errors()}")
        figures = dict(line.split(" ", 1) for line in output.splitlines() if not line.startswith("latency_us"))
        print(f"messages {args.messages}, lost {figures.get('lost')}")
        print(f"send to receipt: median {int(figures['median_us']) / 1000:.3f} ms, "
              f"99th percentile {int(figures['p99_us']) / 1000:.3f} ms")
        print(f"one window sustains {figures['messages_per_second']} messages per second")


if __name__ == "__main__":
    main()
