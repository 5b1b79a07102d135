#!/usr/bin/env python3
"""Received messages at speed, measured on the simulated LAN with the real program next to iptux (run by
hand, as root).

    sudo TOVIK_BINARY=build/tovik python3 benchmarks/message_rate_bench.py [--messages 1000]
        [--senders 10] [--runs 3] [--no-iptux] [--storm 10000] [--strace FILE]

The program runs with its default settings (notice popup, sound and chat log on) on host a, on an Xvfb;
plain IPMSG senders on host b, each known to the program by its entry, send messages that ask for a
receipt. Each run then does the same with iptux (a Debian package: `apt-get install iptux`; without it,
or with --no-iptux, the program is measured alone) on a LAN of its own, and the ratios of the medians
are printed. The burst is held against its limit: the last receipt within 0.5 s.

Sequential: one sender sends the messages one after the other, each after the receipt of the one
before; reported are the median and the 99th percentile from the send to the receipt, the messages
per second and the program's CPU seconds per 1,000 messages.

Burst: every sender sends its messages at once, without waiting; reported are the receipts returned,
the time from the first send to the last receipt and the CPU seconds per 1,000 messages.

Storm (with --storm N): the entry storm of lan_storm_bench.py with N hosts.

With --strace the program runs under `strace -c -f` and the system-call summary of both cases goes to
FILE (the timings are then those of a traced program).
"""

import argparse
import os
import select
import socket
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lan"))
import netlab  # noqa: E402
from x_display import program_and_iptux, start_xvfb  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, PORT, RECVMSG, SENDCHECKOPT, SENDMSG, SO_RCVBUFFORCE, Packet, build_packet  # noqa: E402

DISPLAY = ":88"
BURST_LIMIT_S = 0.5


def cpu_seconds(pid):
    """Time on a processor of the process's threads, to the nanosecond (the scheduler's own count)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as file:
                total += int(file.read().split()[0])
        except FileNotFoundError:  # a thread that has just ended
            pass
    return total / 1e9


class Sender:
    """A plain IPMSG client on one address of host b, without a thread of its own."""

    def __init__(self, host, address, number):
        self.user, self.host_name = f"sender{number}", f"bench{number}"
        self.packet_no = 1000 * number
        with host.inside():
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 8 << 20)
        self.sock.bind((address, PORT))

    def send(self, to, command, extra=b""):
        self.packet_no += 1
        self.sock.sendto(build_packet(self.packet_no, self.user, self.host_name, command, extra), (to, PORT))
        return self.packet_no

    def receive(self):
        """The next datagram as a Packet, or None when nothing waits."""
        try:
            data, source = self.sock.recvfrom(65536, socket.MSG_DONTWAIT)
        except BlockingIOError:
            return None
        return Packet(data, source, received_at=time.perf_counter())

    def wait_for(self, predicate, timeout):
        deadline = time.perf_counter() + timeout
        while True:
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            if not select.select([self.sock], [], [], left)[0]:
                continue
            packet = self.receive()
            if packet is not None and packet.valid and predicate(packet):
                return packet


def start_program(host, program, strace_file):
    argv = [program]
    if strace_file:
        argv = ["strace", "-c", "-f", "-o", strace_file] + argv
    # The program's own captions, as a user has them.
    return host.run(argv, env={"DISPLAY": DISPLAY, "TOVIK_SYSTEM_CAPTIONS": ""})


def introduce_until_answered(sender, program_address, program, timeout=30.0):
    """Enters again and again until the started program answers."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        sender.send(program_address, BR_ENTRY, f"{sender.user}\0".encode())
        if sender.wait_for(lambda p: p.mode == ANSENTRY, 1.0) is not None:
            return
    sys.exit(f"the program did not answer: {program.errors()}")


def introduce(senders, program_address):
    """Each sender enters; the program knows them all before the first message."""
    for sender in senders:
        sender.send(program_address, BR_ENTRY, f"{sender.user}\0".encode())
    time.sleep(2.0)
    for sender in senders:
        while sender.receive() is not None:
            pass


def sequential(sender, to, count):
    delays = []
    started = time.perf_counter()
    for i in range(count):
        sent_at = time.perf_counter()
        number = sender.send(to, SENDMSG | SENDCHECKOPT, f"sequential message {i}".encode())
        receipt = sender.wait_for(lambda p, n=str(number): p.mode == RECVMSG and p.text.strip() == n, 5.0)
        if receipt is None:
            sys.exit(f"no receipt for message {i}")
        delays.append(receipt.received_at - sent_at)
    return delays, time.perf_counter() - started


def burst(senders, to, count, timeout=30.0, quiet=3.0):
    """Sends count messages from every sender at once; the time of the last receipt and how many came.
    Waiting ends after timeout, or after quiet seconds without a receipt (a receiver that drops)."""
    waiting = {sender.sock.fileno(): set() for sender in senders}
    by_fd = {sender.sock.fileno(): sender for sender in senders}
    started = time.perf_counter()
    for i in range(count):
        for sender in senders:
            waiting[sender.sock.fileno()].add(str(sender.send(to, SENDMSG | SENDCHECKOPT, f"burst message {i}".encode())))
    last = None
    deadline = started + timeout
    while any(waiting.values()) and time.perf_counter() < min(deadline, (last or started) + quiet):
        ready = select.select(list(by_fd), [], [], 0.2)[0]
        for fd in ready:
            while (packet := by_fd[fd].receive()) is not None:
                if packet.valid and packet.mode == RECVMSG and packet.text.strip() in waiting[fd]:
                    waiting[fd].discard(packet.text.strip())
                    last = packet.received_at
    returned = len(senders) * count - sum(len(left) for left in waiting.values())
    return returned, (last - started) if last is not None else float("nan")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def one_run(options, program):
    with netlab.Lan() as lan:
        a = lan.add_host("a")
        b = lan.add_crowd(options.senders, label="b", known_to=[a])
        senders = [Sender(b, address, n + 1) for n, address in enumerate(b.addresses)]
        program = start_program(a, program, options.strace)
        first = senders[0]
        introduce_until_answered(first, a.address, program)
        time.sleep(1.0)  # the start-up's second entry is past
        introduce(senders, a.address)

        pid = program.pid
        cpu_before = cpu_seconds(pid)
        delays, elapsed = sequential(first, a.address, options.messages)
        sequential_cpu = cpu_seconds(pid) - cpu_before
        time.sleep(1.0)

        cpu_before = cpu_seconds(pid)
        returned, last = burst(senders, a.address, options.messages)
        time.sleep(0.5)
        burst_cpu = cpu_seconds(pid) - cpu_before
        program.stop(grace=10)
        if options.strace:
            time.sleep(1.0)
        return {
            "p50_us": statistics.median(delays) * 1e6,
            "p99_us": percentile(delays, 0.99) * 1e6,
            "rate": options.messages / elapsed,
            "seq_cpu_per_1000": sequential_cpu * 1000 / options.messages,
            "burst_total": options.messages * options.senders,
            "burst_returned": returned,
            "burst_last_s": last,
            "burst_cpu_per_1000": burst_cpu * 1000 / (options.messages * options.senders),
        }


def report(name, options, figure):
    print(f"{name}: sequential {options.messages} messages: p50 {figure['p50_us']:.0f} us, "
          f"p99 {figure['p99_us']:.0f} us, {figure['rate']:.0f} messages/s, "
          f"{figure['seq_cpu_per_1000']:.3f} s CPU per 1,000; burst {options.senders} x {options.messages}: "
          f"{figure['burst_returned']:.0f} of {figure['burst_total']:.0f} receipts, last after "
          f"{figure['burst_last_s']:.2f} s, {figure['burst_cpu_per_1000']:.3f} s CPU per 1,000", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--messages", type=int, default=1000, help="per sender")
    parser.add_argument("--senders", type=int, default=10, help="senders of the burst")
    parser.add_argument("--runs", type=int, default=3, help="the medians of this many runs are printed")
    parser.add_argument("--no-iptux", action="store_true", help="measure the program alone")
    parser.add_argument("--storm", type=int, default=0, help="hosts of an entry storm (0: none)")
    parser.add_argument("--strace", help="write the program's system-call summary here")
    options = parser.parse_args()
    netlab.skip_unless_available()
    tovik, iptux = program_and_iptux(options.no_iptux)
    server = start_xvfb(DISPLAY)
    runs = {"tovik": [], "iptux": []}
    try:
        for _ in range(options.runs):
            runs["tovik"].append(one_run(options, tovik))
            report("  tovik", options, runs["tovik"][-1])
            if iptux:
                runs["iptux"].append(one_run(options, iptux))
                report("  iptux", options, runs["iptux"][-1])
    finally:
        server.terminate()
        server.wait()
    figures = {name: {key: statistics.median(run[key] for run in done) for key in done[0]}
               for name, done in runs.items() if done}
    print(f"medians of {options.runs} runs:")
    for name, figure in figures.items():
        report(name, options, figure)
    tovik_figure = figures["tovik"]
    if "iptux" in figures:
        # Side by side in each run, so that the load of the moment weighs on both alike.
        pairs = list(zip(runs["tovik"], runs["iptux"]))
        p50 = statistics.median(t["p50_us"] / i["p50_us"] for t, i in pairs)
        cpu = statistics.median(t["seq_cpu_per_1000"] / i["seq_cpu_per_1000"] for t, i in pairs)
        print(f"ratio tovik/iptux (median of the runs' ratios): p50 {p50:.2f}x, CPU per 1,000 {cpu:.2f}x")
    print(f"burst: last receipt {tovik_figure['burst_last_s']:.2f} s, "
          f"{tovik_figure['burst_last_s'] / BURST_LIMIT_S:.2f}x the limit of {BURST_LIMIT_S} s")
    if options.storm:
        import lan_storm_bench  # noqa: E402 -- beside this script
        answered, last, most, cpu = lan_storm_bench.entry_storm(options.storm)
        print(f"entry storm {options.storm} hosts: {answered} answered, last answer after {last:.2f} s, "
              f"{cpu:.2f} s CPU")
    with open("/proc/loadavg") as file:
        print(f"load average after: {' '.join(file.read().split()[:3])}")


if __name__ == "__main__":
    main()
