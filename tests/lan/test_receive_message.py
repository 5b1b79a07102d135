#!/usr/bin/env python3
"""Messages between real programs on the simulated LAN, each confirmed by its receipt:

- a plain IPMSG peer's GBK message with a receipt request reaches tovik's chat window readable and
  is confirmed with 0x21, and the same datagram again is confirmed again but handed over once; a
  read notice asking for an answer gets 0x32;
- the send host (send_host.cpp, the engine with one chat window) enciphers a message for a tovik
  after the key exchange; tovik reads it and its receipt ends the sender's wait;
- the send host gives a plain IPMSG peer plain GBK text with a receipt request, and the peer's
  receipt ends the wait;
- a restarted tovik answers key requests with the same public key;
- a sealed message with a read check, opened at the send host, gets the read notice 0x30 with its
  packet number.

What tovik hands its chat windows is read from the file that TOVIK_RECEIVED_MESSAGE_DUMP names."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, ENCRYPTOPT, RECVMSG, SECRETOPT, SENDCHECKOPT, SENDMSG  # noqa: E402

READMSG, ANSREADMSG, READCHECKOPT = 0x30, 0x32, 0x100000
GETPUBKEY, ANSPUBKEY = 0x72, 0x73
RSA_CAPABILITIES = b"21003"
SEND_HOST_CONFIRMED = 0
SEND_HOST_PROCESS_TIMEOUT = 30


def read_messages(path):
    """The dumped hand-overs: (sender address, command word, readable, text) in arrival order."""
    try:
        with open(path, encoding="utf-8") as file:
            lines = file.read().splitlines()
    except FileNotFoundError:
        return []
    result = []
    for line in lines:
        address, command, readable, text = line.split("\t", 3)
        result.append((address, int(command), readable == "1", text.replace("\\r", "\r").replace("\\n", "\n")))
    return result


def message_from(path, address):
    found = [entry for entry in read_messages(path) if entry[0] == address]
    return found[-1] if found else None


class ReceiveMessage(unittest.TestCase):
    def start_tovik(self, host):
        dump = os.path.join(host.folder, "received.txt")
        host.run([os.environ["TOVIK_BINARY"]],
                 env={"TOVIK_RECEIVED_MESSAGE_DUMP": dump, "QT_QPA_PLATFORM": "offscreen"})
        return dump

    def send_from_host(self, host, to, text):
        sender = host.run([os.environ["TOVIK_SEND_HOST"], to, text, "15"],
                          env={"QT_QPA_PLATFORM": "offscreen"})
        return sender.wait(timeout=30)

    def public_key(self, peer, host):
        asked = time.monotonic()
        peer.send(host.address, GETPUBKEY, RSA_CAPABILITIES)
        return peer.wait_command(ANSPUBKEY, source=host.address, timeout=5,
                                 where=lambda packet: packet.received_at > asked).text

    def test_messages_and_receipts_between_programs(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol")
            dump = self.start_tovik(a)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=5)

            # A plain message asking for a receipt: confirmed with its number, handed over readable
            # (lines end in LF on the wire, CR LF inside the program).
            number = carol.send_message(a.address, "你好，世界\n第二行")
            carol.wait_receipt(number, timeout=5)
            _, command, readable, text = netlab.wait_until(lambda: message_from(dump, c.address), 5,
                                                          "carol's message in a's chat window")
            self.assertEqual(command & 0xFF, SENDMSG)
            self.assertTrue(command & SENDCHECKOPT)
            self.assertTrue(readable)
            self.assertEqual(text, "你好，世界\r\n第二行")

            # The same datagram again, as a sender whose receipt went missing repeats it: answered
            # again, handed to the window only once.
            carol.send_message(a.address, "你好，世界\n第二行", packet_no=number)
            netlab.wait_until(lambda: len([p for p in list(carol.received) if p.source[0] == a.address and
                                           p.mode == RECVMSG and p.text.strip() == str(number)]) == 2,
                              5, "the repeated message's receipt")
            time.sleep(0.3)
            self.assertEqual(len([entry for entry in read_messages(dump) if entry[0] == c.address]), 1)

            # A read notice that asks for an answer is answered with its own number.
            notice = carol.send(a.address, READMSG | READCHECKOPT, b"")
            answer = carol.wait_command(ANSREADMSG, source=a.address, timeout=5)
            self.assertEqual(answer.text.strip(), str(notice))

            # Another program's enciphered message: key exchange, readable at a, receipt to the sender.
            self.assertEqual(self.send_from_host(b, a.address, "密文测试 secret"), SEND_HOST_CONFIRMED,
                             b.processes[-1].errors())
            _, command, readable, text = netlab.wait_until(lambda: message_from(dump, b.address), 5,
                                                          "b's message in a's chat window")
            self.assertTrue(command & ENCRYPTOPT, hex(command))
            self.assertTrue(readable)
            self.assertTrue(text.startswith("密文测试 secret"), text)

            # A plain IPMSG client gets plain GBK text with a receipt request; its receipt confirms it.
            self.assertEqual(self.send_from_host(b, c.address, "纯文本 plain"), SEND_HOST_CONFIRMED,
                             b.processes[-1].errors())
            received = carol.wait_command(SENDMSG, source=b.address, timeout=5)
            self.assertFalse(received.options & ENCRYPTOPT)
            self.assertTrue(received.options & SENDCHECKOPT)
            self.assertTrue(received.text.startswith("纯文本 plain"), received.text)
            self.assertFalse([p for p in carol.received if p.source[0] == b.address and p.mode == GETPUBKEY],
                             "a key request went to a plain client")

            # The key pair outlives a restart.
            key = self.public_key(carol, a)
            self.assertRegex(key, r"^[0-9A-F]+:[0-9A-F]+-[0-9a-fA-F]{128,}$")
            self.assertEqual(a.processes[0].stop(grace=5), 0, a.processes[0].errors())
            restarted = time.monotonic()
            self.start_tovik(a)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10,
                               where=lambda packet: packet.received_at > restarted)
            self.assertEqual(self.public_key(carol, a), key)

    def test_opened_sealed_message_gets_its_read_notice(self):
        with netlab.Lan() as lan:
            b, c = lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol")
            opener = b.run([os.environ["TOVIK_SEND_HOST"], "--open-sealed", c.address, "15"],
                           env={"QT_QPA_PLATFORM": "offscreen"})
            carol.wait_command(BR_ENTRY, source=b.address, timeout=10)
            carol.broadcast_entry()
            number = carol.send_message(b.address, "密封 sealed", options=SECRETOPT | READCHECKOPT)
            carol.wait_receipt(number, timeout=5)
            self.assertEqual(opener.wait(timeout=SEND_HOST_PROCESS_TIMEOUT), SEND_HOST_CONFIRMED,
                             opener.errors())
            notice = carol.wait_command(READMSG, source=b.address, timeout=5)
            self.assertTrue(notice.options & READCHECKOPT, hex(notice.options))
            self.assertEqual(notice.text.strip("\0"), str(number))

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
