#!/usr/bin/env python3
"""Datagrams forged from addresses the program did not hear from, or from a buddy's address:

- bursts of strangers' entries, a quarter of them forged from a buddy's address on ever new ports: the
  buddy's messages are receipted within a second all the same, since a host's datagrams wait only behind
  its own (its address and port), never behind a forger's on another port;
- 8,000 entries a second forged from 2,500 addresses where no host answers, for a minute, each with a
  fresh packet number, MAC text and port, from addresses inside the program's subnet and beyond it on a
  route that puts them on its link: the program's answers to them wait in the kernel for addresses that
  never resolve, yet a listed colleague's and a marked buddy's messages are all receipted, each within a
  second, as answers to hosts the system's route and neighbour table do not show resolving keep to a
  part of the socket's send buffer."""

import os
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, build_packet, extended_version  # noqa: E402
from process_watch import answer_time  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402
from test_hostile_host_lists import RawSender  # noqa: E402

BUDDY_MAC = "00B0DD1E0079"
BURSTS, BURST = 12, 5000  # forged entries, sent as fast as they go, before each of the buddy's messages
FROM_BUDDY = 4  # every fourth forged from the buddy's address
ANSWER_WITHIN = 1.0  # a listed or marked host's receipt, however many forged datagrams wait
UNANSWERED = 2500  # addresses forged where no host answers the program's ARP requests
UNANSWERED_RATE = 8000  # entries a second
UNANSWERED_SECONDS = 60
FORGED_PORTS = [2425, 2426, 2525, 3000, 10001, 20002, 40404, 55555]


@dataclass
class UnansweredPlace:
    what: str
    subnet_prefix: int | None  # the program's own prefix; the LAN's /16 lies on its link either way


UNANSWERED_PLACES = [
    UnansweredPlace("forged addresses inside the program's subnet", None),
    UnansweredPlace("forged addresses beyond the program's /24 on an on-link route", 24),
]


def udp_counters(pid):
    """The UDP counters of the process's network namespace, by name."""
    with open(f"/proc/{pid}/net/snmp") as file:
        rows = [line.split() for line in file if line.startswith("Udp:")]
    return dict(zip(rows[0][1:], map(int, rows[1][1:])))


def unsent_bytes(pid, port=2425):
    """What the process's socket on that port holds unsent, as its send buffer counts it."""
    with open(f"/proc/{pid}/net/udp") as file:
        for line in file.readlines()[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                return int(fields[4].split(":")[0], 16)
    return 0


def start_beside_colleague_and_buddy(a, c, d):
    """The program on a, once a colleague on c and a buddy marked by its MAC text on d heard its entry."""
    carol = c.peer("carol", host="PC3")
    buddy = d.peer("dora", host="PCD", extended_mac=BUDDY_MAC)
    write_settings(a, {"memoNickNames": memo_names({BUDDY_MAC: "好友"}),
                       "memoAddresses": memo_addresses({BUDDY_MAC: d.address})})
    program = start_tovik(a, {})
    for peer in (carol, buddy):
        peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
    time.sleep(2)
    return program, carol, buddy


class ForgedSources(unittest.TestCase):
    def test_a_buddy_waits_behind_nothing_forged_on_other_ports(self):
        with netlab.Lan() as lan:
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            crowd = lan.add_crowd(200, label="strangers", known_to=[a])
            program, carol, buddy = start_beside_colleague_and_buddy(a, c, d)
            sender = RawSender(crowd, a.address)
            self.addCleanup(sender.close)
            slowest = {"buddy": 0.0, "carol": 0.0}
            sent = 0
            for _ in range(BURSTS):
                for i in range(BURST):
                    source = d.address if i % FROM_BUDDY == 0 else crowd.addresses[i % len(crowd.addresses)]
                    sent += 1
                    sender.send(source, 10000 + sent % 50000,
                                build_packet(sent, f"f{sent}", f"h{sent}", BR_ENTRY, b"f\0\0"))
                slowest["buddy"] = max(slowest["buddy"], answer_time(buddy, a.address))
                slowest["carol"] = max(slowest["carol"], answer_time(carol, a.address))
                time.sleep(0.3)
            print(f"{sent} forged entries, every {FROM_BUDDY}th from the buddy's address: its slowest receipt "
                  f"{slowest['buddy'] * 1000:.0f} ms, a listed colleague's {slowest['carol'] * 1000:.0f} ms",
                  file=sys.stderr)
            self.assertLess(slowest["buddy"], ANSWER_WITHIN)
            self.assertLess(slowest["carol"], ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_a_colleague_and_a_buddy_are_receipted_through_entries_forged_where_no_host_answers(self):
        for case in UNANSWERED_PLACES:
            with self.subTest(case.what), netlab.Lan() as lan:
                a = lan.add_host("a", subnet_prefix=case.subnet_prefix)
                c, d = lan.add_host("c"), lan.add_host("d")
                forger = lan.add_host("forger")
                # From the first addresses after the hosts' on, so inside a's /24 and beyond it.
                forged = lan.unanswered_addresses(UNANSWERED)
                program, carol, buddy = start_beside_colleague_and_buddy(a, c, d)
                self.assertLess(answer_time(carol, a.address), ANSWER_WITHIN)
                sender = RawSender(forger, a.address)
                self.addCleanup(sender.close)
                before = udp_counters(program.pid)
                halt = threading.Event()
                sent = [0]

                def flood():
                    # Every datagram new as a real forger makes it: its packet number, MAC text and port.
                    started = time.monotonic()
                    while not halt.is_set() and time.monotonic() - started < UNANSWERED_SECONDS:
                        i = sent[0]
                        entry = build_packet(i + 1, f"n{i}", f"h{i}", BR_ENTRY, b"n\0\0",
                                             version=extended_version(f"{0x02B000000000 + i:012X}"))
                        sender.send(forged[i % UNANSWERED], FORGED_PORTS[i % len(FORGED_PORTS)], entry)
                        sent[0] += 1
                        if i % 400 == 399:
                            time.sleep(max(0.0, started + sent[0] / UNANSWERED_RATE - time.monotonic()))
                thread = threading.Thread(target=flood)
                thread.start()
                times, unsent = {"carol": [], "buddy": []}, 0
                try:
                    while thread.is_alive():
                        for name, peer in (("carol", carol), ("buddy", buddy)):
                            times[name].append(answer_time(peer, a.address, timeout=3 * ANSWER_WITHIN))
                        unsent = max(unsent, unsent_bytes(program.pid))
                        time.sleep(0.5)
                finally:
                    halt.set()
                    thread.join()
                after = udp_counters(program.pid)
                grown = {name: after[name] - before[name] for name in ("SndbufErrors", "RcvbufErrors", "InErrors")}
                print(f"{case.what}: {sent[0]} fresh entries forged from {UNANSWERED} unanswered addresses in "
                      f"{UNANSWERED_SECONDS} s; {len(times['carol'])} messages each of a colleague and a buddy "
                      f"receipted, slowest {max(times['carol']) * 1000:.0f} and {max(times['buddy']) * 1000:.0f} ms;"
                      f" at most {unsent >> 10} KB unsent; UDP counters grew {grown}", file=sys.stderr)
                self.assertGreater(sent[0], UNANSWERED_RATE * UNANSWERED_SECONDS * 0.8, "the flood fell short")
                self.assertLess(max(times["carol"]), ANSWER_WITHIN)
                self.assertLess(max(times["buddy"]), ANSWER_WITHIN)
                self.assertTrue(program.running(), program.errors())
                self.assertEqual(program.stop(grace=10), 0, program.errors())

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
