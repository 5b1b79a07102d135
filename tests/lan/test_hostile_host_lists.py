#!/usr/bin/env python3
"""The host-list exchange with a hostile host. A host that tovik knows, or one forging its address,
asking for the list again and again gets it once per offer, and tovik offers it once in ten seconds;
a host that answers tovik's own request with a list of invented hosts gets none of them listed, since
every host a list names is asked itself and only those that answer are listed, while lists from hosts
tovik did not ask are not read at all. Entries from one address on ten thousand ports, a hundred
thousand from a few addresses, or entries from more addresses than the host list keeps, list only a few
hosts per address and ten thousand in all, leave a buddy that talks listed and keep memory small. A
normal peer's message is acknowledged within a second during the requests and floods and after them."""

import os
import socket
import struct
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, build_packet  # noqa: E402
from process_watch import answer_time, rss_bytes  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402
from test_hostile_host import listed, start_tovik  # noqa: E402

BR_ISGETLIST2, OKGETLIST, GETLIST, ANSLIST = 0x18, 0x11, 0x12, 0x13
KNOWN_HOSTS = 150  # enough for a list that fills a datagram
PERIOD = 10.0
INVENTED = 200
ANSWER_WITHIN = 1.0
HOSTS_PER_ADDRESS = 8  # the program's bound: several clients on one machine are real
FLOOD_GROWTH = 60 << 20  # memory a flood may add, generously (10,000 hosts take about 20 MiB)


@dataclass
class Flood:
    what: str
    addresses: int
    entries: int  # in all, from each address in turn, each from a port of its own
    seconds: float  # spread over about this long


HOSTS_IN_ALL = 10000
SILENT_COLLEAGUES = 50

FLOODS = [
    Flood("one address on 10,000 ports", 1, 10000, 5),
    Flood("100,000 entries from 4 addresses", 4, 100000, 20),
    Flood("12,000 addresses, beyond the bound in all", 12000, 36000, 15),
]


class RawSender:
    """Datagrams from any address of the crowd and any port, their IP and UDP headers written here: one
    socket for every address, which receives nothing."""

    def __init__(self, crowd, target):
        self.target = target
        with crowd.inside():
            self.socket = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)

    def send(self, source, port, data):
        udp = struct.pack("!HHHH", port, 2425, 8 + len(data), 0) + data  # no UDP checksum
        # The kernel fills in the IP checksum and identification left 0.
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, socket.IPPROTO_UDP, 0,
                         socket.inet_aton(source), socket.inet_aton(self.target))
        self.socket.sendto(ip + udp, (self.target, 0))

    def close(self):
        self.socket.close()


@dataclass
class Asking:
    what: str
    offer_each_time: bool  # the asker sends 0x18 before every request


ASKING = [
    Asking("a known host asks for the list without end", False),
    Asking("a known host asks for an offer and the list without end", True),
]


class HostileHostLists(unittest.TestCase):
    def test_a_known_source_gets_one_list_per_offer(self):
        for case in ASKING:
            with self.subTest(case.what), netlab.Lan() as lan:
                a, c = lan.add_host("a"), lan.add_host("c")
                known = lan.add_crowd(KNOWN_HOSTS, label="known", known_to=[a])
                peers = known.peer("known", answer_entries=False)
                normal = c.peer("carol", host="PC3")
                program = start_tovik(a)
                normal.wait_command(BR_ENTRY, source=a.address, timeout=10)
                for i, address in enumerate(known.addresses):
                    peers.answer_entry(a.address, source=address, user=f"k{i}", host="kh")
                time.sleep(4)  # tovik offers lists only once its own entry is a few seconds old

                asker = known.addresses[0]
                started = time.monotonic()

                def ask():
                    while time.monotonic() - started < 6:
                        if case.offer_each_time:
                            peers.send_raw(a.address, build_packet(1, "k0", "kh", BR_ISGETLIST2), source=asker)
                        peers.send_raw(a.address, build_packet(2, "k0", "kh", GETLIST, b"0"), source=asker)
                        time.sleep(0.05)
                flood = threading.Thread(target=ask)
                flood.start()
                while flood.is_alive():
                    self.assertLess(answer_time(normal, a.address), ANSWER_WITHIN, "a message during the requests")
                    time.sleep(0.2)
                flood.join()
                time.sleep(0.5)
                lists = [p for p in list(peers.received)
                         if p.valid and p.mode == ANSLIST and p.source[0] == a.address and p.destination == asker]
                offers = [p for p in list(peers.received)
                          if p.valid and p.mode == OKGETLIST and p.source[0] == a.address and p.destination == asker]
                print(f"{case.what}: {len(offers)} offer(s), {len(lists)} list(s) in 6 s", file=sys.stderr)
                self.assertLessEqual(len(offers), 1)
                self.assertEqual(len(lists), len(offers), f"{len(lists)} lists for {len(offers)} offers")
                self.assertTrue(program.running(), program.errors())
                self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_listed_hosts_are_asked_before_they_are_listed(self):
        with netlab.Lan() as lan:
            a, b, c, d = lan.add_host("a"), lan.add_host("b"), lan.add_host("c"), lan.add_host("d")
            dump = os.path.join(a.folder, "hosts.txt")
            invented = [f"198.18.200.{i}" for i in range(1, INVENTED + 1)]
            named = [("carol", "PC3", c.address)] + [(f"fake{i}", "PCF", address) for i, address in enumerate(invented)]
            lines = "".join(f"{user}\a{host}\a0\a{address}\a30985\a{user}\a\b\a" for user, host, address in named)
            body = f"    0\a{len(named):5d}\a{lines}".encode() + b"\0"

            def answer(packet):
                # Offers its list at once when tovik asks who has one, and answers the request with it.
                if packet.valid and packet.source[0] == a.address and packet.mode == BR_ISGETLIST2:
                    liar.send(a.address, OKGETLIST)
                elif packet.valid and packet.source[0] == a.address and packet.mode == GETLIST:
                    liar.send(a.address, ANSLIST, body)
            liar = b.peer("mallory", host="PCM", answer_entries=False, on_packet=answer)
            stranger = d.peer("eve", host="PCE", answer_entries=False)
            carol = c.peer("carol", host="PC3")  # answers the entry tovik sends it
            write_settings(a, {"LISTGET_STR": 1})

            def addresses():
                return {line.split()[0] for line in listed(dump)}
            program = start_tovik(a, {"TOVIK_HOST_LIST_DUMP": dump})
            liar.wait_command(BR_ISGETLIST2, source=a.address, timeout=10)
            # A list nobody asked for, naming the invented hosts too.
            stranger.send(a.address, ANSLIST, body)
            liar.wait_command(GETLIST, source=a.address, timeout=5)
            netlab.wait_until(lambda: c.address in addresses(), 10, "carol, asked and answering, in the host list")
            time.sleep(2)
            self.assertEqual(len(addresses() & set(invented)), 0, "invented hosts listed")
            self.assertFalse(addresses() & {b.address, d.address})
            self.assertLess(answer_time(carol, a.address), ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


    def test_silent_colleagues_listed_before_a_flood_keep_their_places(self):
        """Colleagues send their entry once and are silent since (as a colleague is until it leaves);
        20,000 entries from 2,500 addresses, 8 ports each, then fill the list: every colleague stays
        listed, and the flood's later hosts take places only from addresses holding more."""
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            colleagues = lan.add_crowd(SILENT_COLLEAGUES, label="colleagues", known_to=[a])
            crowd = lan.add_crowd(2500, label="flood", known_to=[a])
            dump = os.path.join(a.folder, "hosts.txt")
            carol = c.peer("carol", host="PC3")
            program = start_tovik(a, {"TOVIK_HOST_LIST_DUMP": dump})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10)

            def addresses():
                return {line.split()[0] for line in listed(dump)}
            quiet = RawSender(colleagues, a.address)
            self.addCleanup(quiet.close)
            for i, source in enumerate(colleagues.addresses):
                quiet.send(source, 2425, build_packet(i + 1, f"col{i}", f"pc{i}", BR_ENTRY, b"col\0\0"))
            netlab.wait_until(lambda: set(colleagues.addresses) <= addresses(), 10, "the colleagues listed")
            sender = RawSender(crowd, a.address)
            self.addCleanup(sender.close)
            slowest = 0.0
            for i in range(20000):
                source = crowd.addresses[i % len(crowd.addresses)]
                sender.send(source, 1024 + i // len(crowd.addresses),
                            build_packet(i + 1, f"u{i}", f"h{i}", BR_ENTRY, b"u\0\0"))
                if i % 500 == 499:
                    time.sleep(0.2)
                    slowest = max(slowest, answer_time(carol, a.address))
            time.sleep(2)
            slowest = max(slowest, answer_time(carol, a.address))
            now = addresses()
            gone = set(colleagues.addresses) - now
            print(f"20,000 entries after {SILENT_COLLEAGUES} silent colleagues: {len(listed(dump))} listed, "
                  f"{len(gone)} colleagues gone, slowest answer {slowest:.3f} s", file=sys.stderr)
            self.assertFalse(gone, "silent colleagues listed before the flood went")
            self.assertLessEqual(len(listed(dump)), HOSTS_IN_ALL)
            self.assertLess(slowest, ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_entries_on_many_ports_list_a_few_hosts_per_address(self):
        for case in FLOODS:
            with self.subTest(case.what), netlab.Lan() as lan:
                a, c = lan.add_host("a"), lan.add_host("c")
                crowd = lan.add_crowd(case.addresses, label="flood", known_to=[a])
                dump = os.path.join(a.folder, "hosts.txt")
                carol = c.peer("carol", host="PC3")
                program = start_tovik(a, {"TOVIK_HOST_LIST_DUMP": dump})
                carol.wait_command(BR_ENTRY, source=a.address, timeout=10)

                def per_address():
                    counts = {}
                    for line in listed(dump):
                        counts[line.split()[0]] = counts.get(line.split()[0], 0) + 1
                    return counts
                netlab.wait_until(lambda: c.address in per_address(), 10, "carol in the host list")
                time.sleep(1)
                rss_before = rss_bytes(program.pid)
                sender = RawSender(crowd, a.address)
                self.addCleanup(sender.close)
                halt = threading.Event()

                def flood():
                    pace = case.seconds / case.entries
                    started = time.monotonic()
                    for i in range(case.entries):
                        if halt.is_set():
                            return
                        source = crowd.addresses[i % case.addresses]
                        port = 1024 + i // case.addresses
                        sender.send(source, port, build_packet(i + 1, f"u{i}", f"h{i}", BR_ENTRY, b"u\0\0"))
                        if i % 200 == 199:
                            time.sleep(max(0.0, started + i * pace - time.monotonic()))
                thread = threading.Thread(target=flood)
                thread.start()
                slowest, largest, most = 0.0, {}, 0
                try:
                    while thread.is_alive():
                        slowest = max(slowest, answer_time(carol, a.address))
                        self.assertLess(slowest, ANSWER_WITHIN, "a message during the flood")
                        counts = per_address()
                        most = max(most, sum(counts.values()))
                        for address, count in counts.items():
                            largest[address] = max(largest.get(address, 0), count)
                        time.sleep(0.2)
                finally:
                    halt.set()
                    thread.join()
                for _ in range(5):
                    slowest = max(slowest, answer_time(carol, a.address))
                    self.assertLess(slowest, ANSWER_WITHIN, "a message after the flood")
                    time.sleep(0.5)
                counts = per_address()
                most = max(most, sum(counts.values()))
                for address, count in counts.items():
                    largest[address] = max(largest.get(address, 0), count)
                grown = rss_bytes(program.pid) - rss_before
                print(f"{case.what}: at most {most} hosts listed, {max(largest.values())} at an address, slowest answer "
                      f"{slowest:.3f} s, memory grew by {grown / (1 << 20):.1f} MiB", file=sys.stderr)
                self.assertLessEqual(max(largest.get(address, 0) for address in crowd.addresses), HOSTS_PER_ADDRESS)
                self.assertLessEqual(most, HOSTS_IN_ALL)
                self.assertIn(c.address, per_address(), "carol, listed before the flood, went")
                self.assertLess(grown, FLOOD_GROWTH, f"memory grew by {grown >> 20} MiB")
                self.assertTrue(program.running(), program.errors())
                self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
