#!/usr/bin/env python3
"""A crowd namespace enters from thousands of its addresses at once; a peer answers every one of
them, and each answer comes back to the address that entered."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402

CROWD = 5000


class Crowd(unittest.TestCase):
    def test_burst_of_entries_from_many_addresses(self):
        with netlab.Lan() as lan:
            a = lan.add_host("a")
            crowd = lan.add_crowd(CROWD, known_to=[a])
            self.assertEqual(len(set(crowd.addresses)), CROWD)
            self.assertNotIn(a.address, crowd.addresses)
            listener = a.peer("alice")
            sender = crowd.peer("crowd", answer_entries=False)

            for i, address in enumerate(crowd.addresses):
                sender.broadcast_entry(source=address, user=f"u{i}", host=f"h{i}")

            deadline = time.monotonic() + 30
            expected = set(crowd.addresses)
            while time.monotonic() < deadline:
                answered = {p.destination for p in list(sender.received) if p.mode == ANSENTRY}
                if answered >= expected:
                    break
                time.sleep(0.1)
            entries = [p for p in list(listener.received) if p.mode == BR_ENTRY]
            self.assertEqual({p.source[0] for p in entries}, expected)
            self.assertEqual(entries[-1].host, f"h{CROWD - 1}")
            self.assertEqual(answered, expected)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
