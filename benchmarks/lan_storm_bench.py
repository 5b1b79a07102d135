#!/usr/bin/env python3
"""Presence at scale, measured on the simulated LAN with the real program (run by hand, as root).

    sudo TOVIK_BINARY=build/tovik python3 benchmarks/lan_storm_bench.py [--sizes 1000,5000,10000]
                                                                       [--steady 20000] [--runs 1]
                                                                       [--flood-rates 10000,20000,30000]

Entry storm: a crowd of hosts enters at once, each from its own address of 198.18.0.0/16; reported are
the hosts answered, the time from the first entry to the last answer and to 95 % of the answers (the
last few wait for the answer timer, whose delay grows to 4 s in a large network), the program's CPU
seconds over that time and the CPU cost per entry.

Steady stream: that many hosts enter over about 17 s while a normal peer sends a message with a
receipt request every quarter second; reported are the slowest receipt while the hosts enter and
until the program has answered them all, the receipts missing and the CPU seconds.

Forged flood: entries forged at each rate for 20 s, every one with a fresh packet number, user, host
and one of 8 ports, every other one with a fresh MAC text and the rest plain clients' (whose identity
comes from the ARP cache), from 2,500 addresses (that resolve), while a listed colleague and a marked buddy each
send a message with a receipt request every 0.2 s; reported are the entries sent, the median and
slowest receipt and those missing of each, and the program's CPU per entry.
"""

import argparse
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lan"))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, RECVMSG  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402
from test_hostile_host_lists import RawSender  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
ANSWER_WINDOW = 30.0
STEADY_SECONDS = 17.0
FLOOD_SECONDS = 20.0
FLOOD_ADDRESSES = 2500
FORGED_PORTS = [2425, 2426, 2525, 3000, 10001, 20002, 40404, 55555]
BUDDY_MAC = "00B0DD1E0079"
MESSAGE_EVERY = 0.2


def cpu_seconds(pid):
    """User and system time of the process (all its threads)."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_program(host):
    return host.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})


def answers_from(sender, address):
    return [p for p in list(sender.received) if p.mode == ANSENTRY and p.source[0] == address]


def entry_storm(count):
    with netlab.Lan() as lan:
        a = lan.add_host("a")
        crowd = lan.add_crowd(count, known_to=[a])
        sender = crowd.peer("crowd", answer_entries=False)
        program = start_program(a)
        sender.wait_command(BR_ENTRY, source=a.address, timeout=20)
        time.sleep(1.0)  # the start-up's second entry and its answers are past
        cpu_before = cpu_seconds(program.pid)
        started = time.monotonic()
        for i, address in enumerate(crowd.addresses):
            sender.broadcast_entry(source=address, user=f"u{i}", host=f"h{i}")
        expected = set(crowd.addresses)
        deadline = started + ANSWER_WINDOW
        answers = []
        while time.monotonic() < deadline:
            answers = answers_from(sender, a.address)
            if {p.destination for p in answers} >= expected:
                break
            time.sleep(0.05)
        cpu = cpu_seconds(program.pid) - cpu_before
        answered = {p.destination for p in answers} & expected
        times = sorted(p.received_at - started for p in answers)
        last = times[-1] if times else float("nan")
        # The answers that wait for the answer timer (up to 4 s in a large network) are the last few.
        most = times[int(len(times) * 0.95)] if times else float("nan")
        program.stop(grace=10)
        return len(answered), last, most, cpu


def steady_stream(count):
    with netlab.Lan() as lan:
        a, b = lan.add_host("a"), lan.add_host("b")
        crowd = lan.add_crowd(count, known_to=[a])
        sender = crowd.peer("crowd", answer_entries=False)
        # Bob only talks to the program: a peer answering thousands of entries overflows its own
        # neighbour table, and the simulated LAN then loses the program's answers as well.
        bob = b.peer("bob", answer_entries=False)
        program = start_program(a)
        sender.wait_command(BR_ENTRY, source=a.address, timeout=20)
        time.sleep(1.0)
        cpu_before = cpu_seconds(program.pid)
        started = time.monotonic()
        messages = []  # (packet number, sent at)
        next_message = started
        for i, address in enumerate(crowd.addresses):
            due = started + STEADY_SECONDS * i / count
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            sender.broadcast_entry(source=address, user=f"u{i}", host=f"h{i}")
            if time.monotonic() >= next_message:
                messages.append((bob.send_message(a.address, f"ping {len(messages)}"), time.monotonic()))
                next_message += 0.25
        entered = time.monotonic()
        expected = set(crowd.addresses)
        while time.monotonic() < entered + ANSWER_WINDOW:
            if {p.destination for p in answers_from(sender, a.address)} >= expected:
                break
            messages.append((bob.send_message(a.address, f"ping {len(messages)}"), time.monotonic()))
            time.sleep(0.25)
        time.sleep(1.0)
        cpu = cpu_seconds(program.pid) - cpu_before
        answered = len({p.destination for p in answers_from(sender, a.address)} & expected)
        receipts = {p.text.strip(): p.received_at for p in list(bob.received) if p.mode == RECVMSG}
        delays = [receipts[str(number)] - sent for number, sent in messages if str(number) in receipts]
        missing = len(messages) - len(delays)
        program.stop(grace=10)
        return answered, max(delays, default=float("nan")), missing, len(messages), cpu


def receipt_delays(peer, messages):
    """Seconds each message waited for its receipt, and how many got none."""
    receipts = {p.text.strip(): p.received_at for p in list(peer.received) if p.mode == RECVMSG}
    delays = [receipts[str(number)] - sent for number, sent in messages if str(number) in receipts]
    return delays, len(messages) - len(delays)


def forged_flood(rate):
    with netlab.Lan() as lan:
        a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
        crowd = lan.add_crowd(FLOOD_ADDRESSES, label="forger", known_to=[a])
        write_settings(a, {"memoNickNames": memo_names({BUDDY_MAC: "好友"}),
                           "memoAddresses": memo_addresses({BUDDY_MAC: d.address})})
        program = start_program(a)
        peers = {"colleague": c.peer("carol", host="PC3"),
                 "buddy": d.peer("dora", host="PCD", extended_mac=BUDDY_MAC)}
        for peer in peers.values():
            peer.wait_command(BR_ENTRY, source=a.address, timeout=20)
        time.sleep(2.0)
        sender = RawSender(crowd, a.address)
        sent = [0]

        def flood():
            started = time.monotonic()
            chunk = max(1, rate // 100)
            while time.monotonic() - started < FLOOD_SECONDS:
                for _ in range(chunk):
                    i = sent[0]
                    sent[0] += 1
                    # Every other one a plain client's, whose identity the program reads from the ARP cache.
                    head = b"1_qzh4_0#128#%012X#0#0#0#2.5a" % (0x02C000000000 + i) if i % 2 else b"1"
                    sender.send(crowd.addresses[i % FLOOD_ADDRESSES], FORGED_PORTS[i % len(FORGED_PORTS)],
                                head + b":%d:n%d:h%d:1:n\0\0" % (i + 1, i, i))
                time.sleep(max(0.0, started + sent[0] / rate - time.monotonic()))
        cpu_before = cpu_seconds(program.pid)
        thread = threading.Thread(target=flood)
        thread.start()
        messages = {name: [] for name in peers}
        while thread.is_alive():
            for name, peer in peers.items():
                messages[name].append((peer.send_message(a.address, "还在吗"), time.monotonic()))
            time.sleep(MESSAGE_EVERY)
        thread.join()
        time.sleep(3.0)
        cpu = cpu_seconds(program.pid) - cpu_before
        results = {name: receipt_delays(peer, messages[name]) for name, peer in peers.items()}
        program.stop(grace=10)
        sender.close()
        return sent[0], results, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1000,5000,10000")
    parser.add_argument("--steady", type=int, default=20000, help="0 leaves the steady stream out")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--flood-rates", default="10000,20000,30000", help="empty leaves the forged flood out")
    options = parser.parse_args()
    netlab.skip_unless_available()
    if "TOVIK_BINARY" not in os.environ:
        sys.exit("TOVIK_BINARY names the program to measure")

    per_entry = {}
    for count in (int(size) for size in options.sizes.split(",") if size):
        for run in range(options.runs):
            answered, last, most, cpu = entry_storm(count)
            per_entry.setdefault(count, []).append(cpu / count)
            print(f"entry storm {count:6d} hosts: {answered:6d} answered, last answer after {last:6.2f} s "
                  f"(95 % after {most:5.2f} s), {cpu:6.2f} s CPU ({cpu / count * 1000:.3f} ms per entry)",
                  flush=True)
    if len(per_entry) > 1:
        smallest, largest = min(per_entry), max(per_entry)
        ratio = min(per_entry[largest]) / max(min(per_entry[smallest]), 1e-9)
        print(f"CPU per entry, {largest} against {smallest} hosts: {ratio:.2f}x")
    if options.steady:
        answered, slowest, missing, sent, cpu = steady_stream(options.steady)
        print(f"steady stream {options.steady} hosts over {STEADY_SECONDS:.0f} s: {answered} answered, "
              f"slowest receipt {slowest:.2f} s, {missing} of {sent} receipts missing, {cpu:.2f} s CPU")
    for rate in (int(rate) for rate in options.flood_rates.split(",") if rate):
        sent, results, cpu = forged_flood(rate)
        figures = "; ".join(f"{name}: median {statistics.median(delays) * 1000:.0f} ms, slowest "
                            f"{max(delays) * 1000:.0f} ms, {missing} missing" if delays else f"{name}: none receipted"
                            for name, (delays, missing) in results.items())
        print(f"forged flood {rate} entries/s for {FLOOD_SECONDS:.0f} s ({sent / FLOOD_SECONDS:.0f}/s sent): "
              f"{figures}; {cpu:.2f} s CPU ({cpu / max(sent, 1) * 1e6:.1f} us per entry)", flush=True)


if __name__ == "__main__":
    main()
