#!/usr/bin/env python3
"""Three hosts find each other by broadcast entry and answer and exchange messages with receipts:
two peers in this process, one run as a program in its namespace."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ipmsg_peer  # noqa: E402
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, BR_EXIT, RECVMSG, SENDCHECKOPT, SENDMSG  # noqa: E402

PEER_PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ipmsg_peer.py")


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


class Discovery(unittest.TestCase):
    def test_entry_answer_and_messages_with_receipts(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            alice = a.peer("alice", nickname="爱丽丝", group="研发部")
            bob = b.peer("bob")
            # carol runs as a program; her host name comes from the harness (the label "c").
            carol = c.run([sys.executable, PEER_PROGRAM, "--user", "carol", "--broadcast",
                           str(lan.broadcast), "entry", "wait", "0x03", "10",
                           "msg", a.address, "收到请回复", "wait", "0x21", "10",
                           "wait", "0x20", "10", "exit"])

            # carol's entry reaches both by broadcast; both answer her.
            entry = alice.wait_command(BR_ENTRY, source=c.address, timeout=10)
            self.assertEqual((entry.user, entry.host), ("carol", "c"))
            bob.wait_command(BR_ENTRY, source=c.address)

            # carol's message asks for a receipt; alice's automatic receipt names its packet number.
            message = alice.wait_command(SENDMSG, source=c.address)
            self.assertTrue(message.options & SENDCHECKOPT)
            self.assertEqual(message.text, "收到请回复")

            number = alice.broadcast_entry()
            answers = {alice.wait_command(ANSENTRY, source=host.address).user for host in (b, c)}
            self.assertEqual(answers, {"bob", "carol"})
            self.assertEqual(bob.wait_command(BR_ENTRY, source=a.address).packet_no, str(number))

            number = alice.send_message(b.address, "你好，鲍勃")
            received = bob.wait_command(SENDMSG, source=a.address)
            self.assertEqual(received.raw, b"1:%d:alice:a:%d:" % (number, SENDMSG | SENDCHECKOPT)
                             + "你好，鲍勃".encode("gbk") + b"\0")
            alice.wait_receipt(number)

            number = alice.send_message(c.address, "好的", receipt=False)
            bob.answer_receipts = False
            unanswered = alice.send_message(b.address, "不必回执")
            bob.wait_command(SENDMSG, where=lambda p: p.packet_no == str(unanswered))

            gone = alice.wait_command(BR_EXIT, source=c.address)
            self.assertEqual(gone.text, "carol")
            self.assertNotIn((c.address, ipmsg_peer.PORT), alice.members)
            self.assertIn((b.address, ipmsg_peer.PORT), alice.members)
            self.assertEqual(carol.wait(10), 0, carol.errors())
            with self.assertRaises(TimeoutError):
                alice.wait_receipt(unanswered, timeout=0.5)

            log = json_lines(carol.output())
            heard = [r["received"] for r in log if "received" in r and not r["received"]["own"]]
            answer_from_alice = next(r for r in heard if r["mode"] == ANSENTRY and r["user"] == "alice")
            self.assertEqual((answer_from_alice["text"], answer_from_alice["group"]), ("爱丽丝", "研发部"))
            sent = next(r["packet_no"] for r in log if r.get("sent") == "msg")
            receipt = next(r for r in heard if r["mode"] == RECVMSG)
            self.assertEqual(receipt["text"], str(sent))
            note = next(r for r in heard if r["mode"] == SENDMSG)
            self.assertEqual((note["packet_no"], note["text"]), (str(number), "好的"))
            self.assertTrue(os.path.isdir(a.home))
            namespaces, folder = list(lan.namespaces), lan.folder

        self.assertFalse(set(namespaces) & set(netlab.our_namespaces()))
        self.assertFalse(os.path.exists(folder))


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
