#!/usr/bin/env python3
"""The host-list exchange with a hostile host. A host that tovik knows, or one forging its address,
asking for the list again and again gets it once per offer, and tovik offers it once in ten seconds;
a host that answers tovik's own request with a list of invented hosts gets none of them listed, since
every host a list names is asked itself and only those that answer are listed, while lists from hosts
tovik did not ask are not read at all. A normal peer's message is acknowledged within a second during
the requests and after them."""

import os
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, build_packet  # noqa: E402
from process_watch import answer_time  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402
from test_hostile_host import listed, start_tovik  # noqa: E402

BR_ISGETLIST2, OKGETLIST, GETLIST, ANSLIST = 0x18, 0x11, 0x12, 0x13
KNOWN_HOSTS = 150  # enough for a list that fills a datagram
PERIOD = 10.0
INVENTED = 200
ANSWER_WITHIN = 1.0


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


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
