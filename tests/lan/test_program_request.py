#!/usr/bin/env python3
"""A peer of the program's own kind asks tovik for a copy of the program (0xc3): tovik offers its
running executable as the file of an automatic message, and the peer fetches it whole; a second ask
within the minute goes unanswered, and so does an ask for the graphics library (0xc4), which this
system does not have. A host that was not listed is added and gets the offer the same way."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG, parse_file_list  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402

GET_PROGRAM, GET_LIBRARY = 0xc3, 0xc4
AUTOMATIC = 0x8000000
OFFER_TEXT = "[系统自动发送对方最新版本]"


def offers(peer, source):
    return [p for p in list(peer.received)
            if p.valid and not p.own and p.mode == SENDMSG and p.source[0] == source and p.options & FILEATTACHOPT]


class ProgramRequest(unittest.TestCase):
    def test_the_program_is_offered_and_arrives_whole(self):
        with open(os.environ["TOVIK_BINARY"], "rb") as file:
            program = file.read()
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            tovik = start_tovik(a)
            li = b.peer("xiaoli", host="PC2", extended_mac="AABBCCDDEE02")
            li.wait_command(BR_ENTRY, source=a.address, timeout=10)
            li.broadcast_entry()
            time.sleep(1)

            li.send(a.address, GET_PROGRAM)
            offer = li.wait_command(SENDMSG, source=a.address, timeout=10, where=lambda p: p.options & FILEATTACHOPT)
            self.assertTrue(offer.options & AUTOMATIC, hex(offer.command))
            self.assertEqual(offer.text, OFFER_TEXT)
            listed = parse_file_list(offer.extra.split(b"\0", 1)[1])
            self.assertEqual(len(listed), 1, listed)
            self.assertEqual(listed[0]["name"], os.path.basename(os.environ["TOVIK_BINARY"]).encode())
            self.assertEqual(listed[0]["size"], len(program))
            data = li.fetch_file(a.address, offer.packet_no, listed[0]["id"], size=len(program))
            self.assertEqual(data, program)

            # Asked again at once, and for the library: nothing more comes.
            li.send(a.address, GET_PROGRAM)
            li.send(a.address, GET_LIBRARY)
            time.sleep(2)
            self.assertEqual(len(offers(li, a.address)), 1)

            # A host tovik has not listed yet is added by its ask and offered the program too.
            carol = c.peer("carol", host="PC3", extended_mac="AABBCCDDEE03", answer_entries=False)
            carol.send(a.address, GET_PROGRAM)
            offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                       where=lambda p: p.options & FILEATTACHOPT)
            self.assertEqual(offer.text, OFFER_TEXT)
            self.assertTrue(tovik.running(), tovik.errors())
            self.assertEqual(tovik.stop(grace=10), 0, tovik.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
