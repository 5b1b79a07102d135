#!/usr/bin/env python3
"""Shakes (0xd1) flooded at tovik: a shake adds no host, so one from a host that is not listed goes
unanswered and leaves the host list as it was, however many ports it comes from; listed hosts that
shake get their shake answered at most once in five seconds each, and the windows the network can make
for them stay within the bound of unseen senders, so memory stays small; a normal peer's message is
acknowledged within a second during the flood and after it."""

import os
import resource
import socket
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, PORT, build_packet, extended_version  # noqa: E402
from process_watch import answer_time, rss_bytes, wait_idle  # noqa: E402
from test_hostile_host import listed, start_tovik  # noqa: E402

SHAKE, SHAKE_DELIVERED = 0xd1, 0xd2
SHAKE_GAP = 5.0
RSS_LIMIT = 150 << 20
ANSWER_WITHIN = 1.0


@dataclass
class Case:
    what: str
    hosts: int  # shaking hosts, each an address of a crowd
    listed: bool  # the hosts announced themselves first
    shakes: int  # per host
    ports: bool  # each shake from a port of its own


CASES = [
    Case("an unlisted host shakes from 2000 ports", 1, False, 2000, True),
    Case("300 listed hosts shake 5 times each", 300, True, 5, False),
    Case("a listed host shakes 2000 times", 1, True, 2000, False),
]


class Shakers:
    def __init__(self, lan, target, count):
        self.crowd = lan.add_crowd(count, label="shakers", known_to=[target])
        self.peer = self.crowd.peer("s", answer_entries=False)
        self.target = target

    def datagram(self, i, command, extra=b""):
        return build_packet(self.peer.next_packet_no(), f"s{i}", f"sh{i}", command, extra,
                            extended_version(f"AABBDD{i:06X}"))

    def announce(self):
        for i, address in enumerate(self.crowd.addresses):
            self.peer.send_raw(self.target.address, self.datagram(i, ANSENTRY, b"s%d\0\0" % i), source=address)

    def shake(self, shakes, ports):
        self.sockets = []
        for round_ in range(shakes):
            for i, address in enumerate(self.crowd.addresses):
                if ports:
                    # Kept open, so that an answer to it would be seen.
                    with self.crowd.inside():
                        one = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    one.bind((address, 0))
                    one.sendto(self.datagram(i, SHAKE), (self.target.address, PORT))
                    self.sockets.append(one)
                else:
                    self.peer.send_raw(self.target.address, self.datagram(i, SHAKE), source=address)
            if round_ % 100 == 99 or len(self.crowd.addresses) > 1:
                time.sleep(0.01)

    def answers(self):
        answers = [p for p in list(self.peer.received)
                   if p.valid and p.mode == SHAKE_DELIVERED and p.source[0] == self.target.address]
        for one in getattr(self, "sockets", []):
            try:
                answers.append(one.recv(65535, socket.MSG_DONTWAIT))
            except BlockingIOError:
                pass
            one.close()
        return answers


class HostileShakes(unittest.TestCase):
    def test_shakes_add_no_host_and_keep_windows_bounded(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))  # a socket per port
        for case in CASES:
            with self.subTest(case.what), netlab.Lan() as lan:
                self.run_case(lan, case)

    def run_case(self, lan, case):
        a, c = lan.add_host("a"), lan.add_host("c")
        dump = os.path.join(a.folder, "hosts.txt")
        shakers = Shakers(lan, a, case.hosts)
        normal = c.peer("carol", host="PC3")
        program = start_tovik(a, {"TOVIK_HOST_LIST_DUMP": dump})
        normal.wait_command(BR_ENTRY, source=a.address, timeout=10)
        if case.listed:
            shakers.announce()
        time.sleep(2)
        before = listed(dump)

        started = time.monotonic()
        flood = threading.Thread(target=shakers.shake, args=(case.shakes, case.ports))
        flood.start()
        slowest = 0.0
        while flood.is_alive():
            slowest = max(slowest, answer_time(normal, a.address))
            self.assertLess(slowest, ANSWER_WITHIN, "a message during the shakes")
            time.sleep(0.2)
        flood.join()
        elapsed = time.monotonic() - started
        self.assertTrue(wait_idle(program.pid, 30), "tovik still busy after the shakes")
        slowest = max(slowest, answer_time(normal, a.address))
        self.assertLess(slowest, ANSWER_WITHIN, "a message after the shakes")

        rss = rss_bytes(program.pid)
        answers = shakers.answers()
        print(f"{case.what}: {rss >> 20} MB, {len(answers)} answers, {len(listed(dump)) - len(before):+d} hosts listed, "
              f"slowest message {slowest:.2f} s", file=sys.stderr)
        self.assertLess(rss, RSS_LIMIT, f"{rss >> 20} MB")
        if not case.listed:
            self.assertEqual(answers, [])
            self.assertEqual(listed(dump), before, "a shake added a host")
        else:
            per_host = int(elapsed / SHAKE_GAP) + 1
            self.assertLessEqual(len(answers), case.hosts * per_host)
            self.assertGreaterEqual(len(answers), case.hosts)
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
