#!/usr/bin/env python3
"""Hosts that announce the MAC text of a buddy the user filed (a memo name at the buddy's address), from
addresses of their own. Every host sends its MAC text in each entry, so anyone can copy it; the mark
holds only at the buddy's address:

- fifty copiers writing for seconds share one allowance of the chat log, and their records carry the
  names they announced, never the buddy's memo name; the buddy's own messages are all logged;
- copiers guessing the share password are checked as strangers are: no more wrong guesses a minute
  than the strangers' cap, where the buddy's exemption would have let each guess on its own delays;
- wrong passwords forged from the buddy's own address and port, 50 a second, leave the buddy's right
  password answered within 5 s each time it asks: its waits stay a short pause."""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, SENDCHECKOPT, SENDMSG, build_packet, extended_version, gbk  # noqa: E402
from test_hostile_files import chat_log, memo_addresses, memo_names, write_settings  # noqa: E402
import test_shares  # noqa: E402
from test_shares import ANSLIST, GETLISTPWD, PASSWORD, STRANGERS_WRONG_PER_MINUTE, WRONG, scramble  # noqa: E402

BUDDY_MAC = "00C0FFEE0042"
MEMO_NAME = "卡罗尔"
COPIERS = 50
COPIED_MESSAGES = 40  # from each copier
LISTED_SHARE = 600  # messages a minute the log takes from one listed sender (all copiers of a mark together)
BUDDY_MESSAGES = 700  # beyond a listed sender's share: a buddy's are all logged all the same
COPIER_NAME = "冒名者"
FORGED_EVERY = 0.02
ANSWERED_WITHIN = 5.0


class Copiers:
    """A crowd of addresses that announce the buddy's MAC text, each under a name of its own."""

    def __init__(self, lan, target, count):
        self.target = target
        self.crowd = lan.add_crowd(count, label="copiers", known_to=[target])
        self.peer = self.crowd.peer("copier", answer_entries=False, answer_receipts=False)
        self.version = extended_version(BUDDY_MAC)

    def send(self, i, command, body):
        data = build_packet(self.peer.next_packet_no(), f"m{i}", f"pc{i}", command, body, self.version)
        self.peer.send_raw(self.target.address, data, source=self.crowd.addresses[i])

    def announce(self):
        for i in range(len(self.crowd.addresses)):
            self.send(i, BR_ENTRY, gbk(f"{COPIER_NAME}{i}") + b"\0\0")


class HostileCopiers(unittest.TestCase):
    def test_copiers_share_one_log_allowance_and_do_not_show_as_the_buddy(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol", extended_mac=BUDDY_MAC)
            write_settings(a, {"memoNickNames": memo_names({BUDDY_MAC: MEMO_NAME}),
                               "memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            copiers = Copiers(lan, a, COPIERS)
            program = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            copiers.announce()
            time.sleep(1)
            for n in range(COPIED_MESSAGES):
                for i in range(COPIERS):
                    copiers.send(i, SENDMSG | SENDCHECKOPT, b"copied %d %d\0" % (i, n))
                time.sleep(0.02)
            numbers = [carol.send_message(a.address, f"buddy {n:04d}") for n in range(BUDDY_MESSAGES)]
            for number in numbers:
                carol.wait_receipt(number, timeout=10)
            self.assertEqual(program.stop(grace=10), 0, program.errors())  # the log is written whole

            log = chat_log(a)
            copied = log.count(b"copied ")
            missing = [n for n in range(BUDDY_MESSAGES) if f"buddy {n:04d}".encode() not in log]
            print(f"{COPIERS} copiers wrote {COPIERS * COPIED_MESSAGES} messages: {copied} logged; "
                  f"the buddy's {BUDDY_MESSAGES}: {BUDDY_MESSAGES - len(missing)} "
                  f"logged; log {len(log)} bytes", file=sys.stderr)
            self.assertGreater(copied, 0, "nothing of the copiers logged")
            self.assertLessEqual(copied, LISTED_SHARE)
            self.assertIn(gbk(COPIER_NAME), log, "the copiers' records carry the buddy's memo name")
            self.assertEqual(missing, [], "the buddy's messages missing from the log")
            self.assertIn(gbk(MEMO_NAME), log, "the buddy's records lost its memo name")

    def test_copiers_guess_share_passwords_as_strangers(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            copiers = Copiers(lan, a, 30)
            root = os.path.join(a.folder, "share root")
            test_shares.Shares.make_tree(self, root)
            shares = f"1::{root}/pub"
            write_settings(a, {"FileShareInfo": shares, "FileSharePwd": scramble(PASSWORD),
                               "memoNickNames": memo_names({BUDDY_MAC: MEMO_NAME}),
                               "memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            program = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            copiers.peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
            copiers.announce()
            time.sleep(1)
            began = time.monotonic()
            for r in range(16):
                for i in range(len(copiers.crowd.addresses)):
                    copiers.send(i, GETLISTPWD, gbk(scramble(f"g{r}_{i}")) + b"\0")
                time.sleep(0.5)
            time.sleep(1)
            told_wrong = [p for p in list(copiers.peer.received) if p.mode == ANSLIST and p.received_at > began
                          and p.raw.split(b":", 5)[5].rstrip(b"\0") == WRONG.encode()]
            print(f"30 copiers guessing for 8 s: {len(told_wrong)} guesses checked", file=sys.stderr)
            self.assertGreater(len(told_wrong), 0)
            self.assertLessEqual(len(told_wrong), STRANGERS_WRONG_PER_MINUTE)
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_wrong_passwords_forged_from_the_buddy_s_address_leave_it_answered(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            root = os.path.join(a.folder, "share root")
            test_shares.Shares.make_tree(self, root)
            write_settings(a, {"FileShareInfo": f"1::{root}/pub", "FileSharePwd": scramble(PASSWORD),
                               "memoNickNames": memo_names({BUDDY_MAC: MEMO_NAME}),
                               "memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            program = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            carol = c.peer("carol", extended_mac=BUDDY_MAC)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            time.sleep(1)
            # The forger sends from the buddy's address and port: nothing tells its datagrams apart.
            stop = threading.Event()

            def forge():
                n = 0
                while not stop.wait(FORGED_EVERY):
                    carol.send(a.address, GETLISTPWD, gbk(scramble(f"forged{n}")) + b"\0", user="forger")
                    n += 1
            forger = threading.Thread(target=forge, daemon=True)
            forger.start()
            self.addCleanup(forger.join)
            self.addCleanup(stop.set)
            time.sleep(5)  # past the free wrong answers and the first waits

            waits = []
            for _ in range(5):
                asked = time.monotonic()
                carol.send(a.address, GETLISTPWD, gbk(scramble(PASSWORD)) + b"\0")
                try:
                    carol.wait_command(ANSLIST, source=a.address, timeout=ANSWERED_WITHIN, where=lambda p: (
                        p.received_at > asked and p.raw.split(b":", 5)[5].startswith(b"1::pub::")))
                except TimeoutError:
                    self.fail(f"the buddy's right password unanswered for {ANSWERED_WITHIN} s; answered before: {waits}")
                waits.append(round(time.monotonic() - asked, 2))
                time.sleep(2)
            stop.set()
            print(f"the buddy's right password answered in {waits} s under forged wrong ones", file=sys.stderr)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
