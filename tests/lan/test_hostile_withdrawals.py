#!/usr/bin/env python3
"""A stranger cannot end a buddy's receive: tovik receives a buddy's 20 MB file automatically on the
simulated LAN while "files withdrawn" datagrams forged from the buddy's own address and port (fresh
packet numbers each, naming the offer's packet number and the 50 either side of it) arrive in the
middle of it. The file arrives whole, and the chat tells of no withdrawal."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_hostile_files import Senders, file_item, notices, start_tovik, write_settings  # noqa: E402

FILES_WITHDRAWN = 0xD4
BIG_BYTES = 20 << 20
RATE = 4 << 20  # bytes per second: the receive takes about five seconds
AROUND = 50  # packet numbers either side of the offer's


class ForgedWithdrawals(unittest.TestCase):
    def test_forged_withdrawals_leave_a_buddy_s_receive_whole(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            base = os.path.join(b.home, "recv")
            os.makedirs(base)
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
            buddy = Senders(lan, b, 1)
            program = start_tovik(b)
            buddy.announce()
            data = os.urandom(BIG_BYTES)
            offer = buddy.offer(0, [file_item(b"big.bin", data)], rate=RATE)
            partial = os.path.join(base, "big.bin.tiq")
            netlab.wait_until(lambda: os.path.exists(partial) and os.path.getsize(partial) > 0, 15,
                              "the receive under way")
            for number in range(offer - AROUND, offer + AROUND + 1):
                buddy.peer.send(b.address, FILES_WITHDRAWN, b"%d" % number, source=buddy.crowd.addresses[0],
                                user="m0", host="h0")
            time.sleep(0.5)
            self.assertTrue(os.path.exists(partial), "the receive goes on")
            arrived = os.path.join(base, "big.bin")
            try:
                netlab.wait_until(lambda: os.path.exists(arrived) and not os.path.exists(partial), 30,
                                  "the file to arrive")
            except TimeoutError:
                self.fail(f"the file did not arrive; the notices: {notices(b)}")
            with open(arrived, "rb") as file:
                self.assertEqual(file.read(), data, "whole")
            self.assertFalse([line for line in notices(b) if "取消发送" in line], notices(b))
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
