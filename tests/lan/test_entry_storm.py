#!/usr/bin/env python3
"""Five thousand hosts enter at once, each from its own address: the program loses none of their
entries, lists every one of them and answers every one. After a storm of 9,500 hosts, more than the
host list keeps of hosts the user did not mark, a host that comes later is not listed, yet its message
is receipted and handed to its chat: a message needs no place in the host list."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

CROWD = 5000
STORM = 9500
UNMARKED_PLACES = 9000  # the host list's places for hosts the user did not mark


def listed_addresses(path):
    try:
        with open(path, encoding="utf-8") as file:
            return {line.split("\t", 1)[0] for line in file.read().splitlines()}
    except FileNotFoundError:
        return set()


class EntryStorm(unittest.TestCase):
    def test_every_entry_is_listed_and_answered(self):
        with netlab.Lan() as lan:
            a = lan.add_host("a")
            crowd = lan.add_crowd(CROWD, known_to=[a])
            sender = crowd.peer("crowd", answer_entries=False)
            dump = os.path.join(a.folder, "hosts.txt")
            program = a.run([os.environ["TOVIK_BINARY"]],
                            env={"TOVIK_HOST_LIST_DUMP": dump, "QT_QPA_PLATFORM": "offscreen"})
            sender.wait_command(BR_ENTRY, source=a.address, timeout=10)

            for i, address in enumerate(crowd.addresses):
                sender.broadcast_entry(source=address, user=f"u{i}", host=f"h{i}")

            expected = set(crowd.addresses)
            deadline = time.monotonic() + 40
            answered, listed = set(), set()
            while time.monotonic() < deadline:
                answered = {p.destination for p in list(sender.received)
                            if p.mode == ANSENTRY and p.source[0] == a.address}
                listed = listed_addresses(dump)
                if answered >= expected and listed >= expected:
                    break
                time.sleep(0.2)
            self.assertEqual(len(expected - listed), 0, "entries missing from the host list")
            self.assertEqual(len(expected - answered), 0, "entries left unanswered")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_a_host_after_a_storm_writes_though_the_list_is_full(self):
        with netlab.Lan() as lan:
            a, d = lan.add_host("a"), lan.add_host("d")
            crowd = lan.add_crowd(STORM, known_to=[a])
            sender = crowd.peer("crowd", answer_entries=False)
            hosts, received = os.path.join(a.folder, "hosts.txt"), os.path.join(a.folder, "received.txt")
            program = a.run([os.environ["TOVIK_BINARY"]],
                            env={"TOVIK_HOST_LIST_DUMP": hosts, "TOVIK_RECEIVED_MESSAGE_DUMP": received,
                                 "QT_QPA_PLATFORM": "offscreen"})
            sender.wait_command(BR_ENTRY, source=a.address, timeout=10)
            for i, address in enumerate(crowd.addresses):
                sender.broadcast_entry(source=address, user=f"u{i}", host=f"h{i}")
                if i % 500 == 499:
                    time.sleep(0.05)
            netlab.wait_until(lambda: len(listed_addresses(hosts)) >= UNMARKED_PLACES, 60, "the list filled")

            dora = d.peer("dora", host="PCD")
            dora.broadcast_entry()
            dora.wait_command(ANSENTRY, source=a.address, timeout=10)
            number = dora.send_message(a.address, "风暴之后")
            dora.wait_receipt(number, timeout=5)
            netlab.wait_until(lambda: any(m[0] == d.address and m[3] == "风暴之后" for m in read_messages(received)),
                              5, "the newcomer's message handed to its chat")
            print(f"after {STORM} hosts: {len(listed_addresses(hosts))} listed, the newcomer "
                  f"{'listed' if d.address in listed_addresses(hosts) else 'not listed'}, its message receipted",
                  file=sys.stderr)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
