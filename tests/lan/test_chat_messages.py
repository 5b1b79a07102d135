#!/usr/bin/env python3
"""The one-to-one chat's message flow between the real program and test peers on the simulated LAN:

- a plain IPMSG peer's plain, sealed and enciphered messages to an open chat window are each
  confirmed with a receipt, reach the window readable and are written to the chat log (tovik.tql);
- every message of a burst is confirmed and in the chat log after a normal quit, and after a kill -9
  that comes later than the log's flush interval (0.1 s) after the last receipt;
- a peer speaking the extended header shakes the program's chat: the shake is answered with 0xd2 once,
  and a second shake within five seconds is not; a typing query is answered "stopped" while the user
  types nothing.

What the program hands its chat windows is read from the file that TOVIK_RECEIVED_MESSAGE_DUMP names."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import (ANSENTRY, BR_ENTRY, ENCRYPTOPT, READCHECKOPT, SECRETOPT, SENDCHECKOPT,  # noqa: E402
                        SENDMSG)
from test_receive_message import read_messages  # noqa: E402
import test_hostile_files as hostile  # noqa: E402

CAROL_MAC = "00C0A0100001"  # the MAC text in carol's header, which her memo name is kept under
TYPING, STOPPED_TYPING, SHAKE, SHAKE_DELIVERED, TYPING_QUERY = 0x79, 0x7A, 0xD1, 0xD2, 0xD3


def chat_log(host):
    """The bytes of the host's chat log file, empty while there is none."""
    for folder, _, files in os.walk(host.folder):
        if "tovik.tql" in files:
            with open(os.path.join(folder, "tovik.tql"), "rb") as file:
                return file.read()
    return b""


class ChatMessages(unittest.TestCase):
    def start_tovik(self, host):
        dump = os.path.join(host.folder, "received.txt")
        host.run([os.environ["TOVIK_BINARY"]],
                 env={"TOVIK_RECEIVED_MESSAGE_DUMP": dump, "QT_QPA_PLATFORM": "offscreen"})
        return dump

    def meet(self, peer, host):
        peer.wait_command(BR_ENTRY, source=host.address, timeout=10)
        peer.broadcast_entry()
        peer.wait_command(ANSENTRY, source=host.address, timeout=5)

    def test_plain_sealed_and_enciphered_messages_are_confirmed_shown_and_logged(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            dump = self.start_tovik(a)
            self.meet(carol, a)
            # A file offer pops the chat window up (the default), so the messages below reach the
            # window itself rather than the record kept for a sender whose chat was never opened.
            offered = os.path.join(c.folder, "附件.txt")
            with open(offered, "w") as file:
                file.write("data")
            carol.wait_receipt(carol.offer_files(a.address, "附件", [offered]), timeout=5)
            netlab.wait_until(lambda: read_messages(dump), 5, "the offer in a's chat window")
            first = len(read_messages(dump))

            sent = [
                ("普通消息 plain", carol.send_message(a.address, "普通消息 plain"), 0),
                ("密封消息 sealed", carol.send_message(a.address, "密封消息 sealed",
                                                      options=SECRETOPT | READCHECKOPT), SECRETOPT),
                ("加密消息 secret", carol.send_encrypted_message(a.address, "加密消息 secret"), ENCRYPTOPT),
            ]
            for text, number, _ in sent:
                carol.wait_receipt(number, timeout=5)
            received = netlab.wait_until(lambda: len(read_messages(dump)) >= first + 3 and read_messages(dump)[first:],
                                         5, "three messages in a's chat window")
            for (text, _, option), (address, command, readable, shown) in zip(sent, received):
                self.assertEqual(address, c.address)
                self.assertEqual(command & 0xFF, SENDMSG)
                self.assertTrue(command & SENDCHECKOPT)
                if option:
                    self.assertTrue(command & option, hex(command))
                self.assertTrue(readable, shown)
                self.assertEqual(shown.rstrip("\0"), text)
            # Every shown message reaches the log, header and body.
            for text, _, _ in sent:
                netlab.wait_until(lambda: text.encode("gbk") in chat_log(a), 5, f"{text!r} in the chat log")

    def test_a_burst_is_logged_whole_at_a_quit_and_at_a_kill_after_the_flush_interval(self):
        for stop, signal_name in ((lambda program: program.stop(grace=10), "a normal quit"),
                                  (lambda program: os.killpg(program.pid, signal.SIGKILL), "a kill -9")):
            with self.subTest(signal_name), netlab.Lan() as lan:
                a, c = lan.add_host("a"), lan.add_host("c")
                # A buddy the user gave a memo name at her address: the log takes all of her messages (a
                # sender the user did not mark has a budget a minute).
                carol = c.peer("carol", extended_mac=CAROL_MAC)
                hostile.write_settings(a, {"memoNickNames": hostile.memo_names({CAROL_MAC: "卡罗尔"}),
                                           "memoAddresses": hostile.memo_addresses({CAROL_MAC: c.address})})
                program = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
                self.meet(carol, a)
                texts = [f"连发 burst {i:04d}" for i in range(1000)]
                numbers = [carol.send_message(a.address, text) for text in texts]
                for number in numbers:
                    carol.wait_receipt(number, timeout=10)
                time.sleep(0.5)  # the flush interval, with room for a loaded machine
                stop(program)
                program.wait(10)
                log = chat_log(a)
                missing = [text for text in texts if text.encode("gbk") not in log]
                self.assertEqual(missing, [], f"missing from the log after {signal_name}")

    def test_shakes_and_typing_queries_from_an_extended_peer(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            dora = c.peer("dora", extended_mac="0A0B0C0D0E0F")
            self.start_tovik(a)
            self.meet(dora, a)
            dora.send_message(a.address, "你好")  # a chat window for dora now exists

            asked = time.monotonic()
            dora.send(a.address, SHAKE)
            dora.wait_command(SHAKE_DELIVERED, source=a.address, timeout=5,
                              where=lambda packet: packet.received_at > asked)
            again = time.monotonic()
            dora.send(a.address, SHAKE)
            time.sleep(1.0)
            self.assertFalse([p for p in dora.received if p.mode == SHAKE_DELIVERED and p.received_at > again],
                             "a second shake within five seconds was answered")

            dora.send(a.address, TYPING)
            queried = time.monotonic()
            dora.send(a.address, TYPING_QUERY)
            dora.wait_command(STOPPED_TYPING, source=a.address, timeout=5,
                              where=lambda packet: packet.received_at > queried)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
