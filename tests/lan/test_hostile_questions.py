#!/usr/bin/env python3
"""Requests that ask the user, flooded at tovik on a private X server with a window manager: however
many remote-assistance or voice requests arrive, from one host or from many, at most one question of
each kind is up, it is not modal, memory and descriptors stay small, the requests beyond a host's few
per period go unanswered, and a normal peer's message is acknowledged within a second during the
flood and after it. The open question is then answered on the screen, and the asker hears the answer.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import math
import os
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, build_packet, extended_version  # noqa: E402
from process_watch import answer_time, descriptor_count, rss_bytes  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

ASSIST, ASSIST_REFUSED = 0xb0, 0xb2
VOICE, VOICE_REFUSED = 0xa0, 0xa3
QUESTIONS_PER_PERIOD, PERIOD = 5, 10.0  # a host's requests that ask the user, per period
RSS_LIMIT = 200 << 20
EXTRA_DESCRIPTORS = 40
ANSWER_WITHIN = 1.0


@dataclass
class Case:
    what: str
    command: int
    refused: int  # what the asker hears when the user says no
    senders: int  # 1: the host b, else that many addresses of a crowd, each listed
    requests: int  # per sender
    question: str  # the caption the question's box begins with


CASES = [
    Case("one host asks for assistance 3000 times", ASSIST, ASSIST_REFUSED, 1, 3000, "远程协助请求"),
    Case("200 listed hosts ask for assistance 10 times each", ASSIST, ASSIST_REFUSED, 200, 10, "远程协助请求"),
    # Without a sound device a call is refused before any question; the answers stay few all the same.
    Case("one host calls 3000 times", VOICE, VOICE_REFUSED, 1, 3000, "语音对话请求"),
]


class Askers:
    """The hosts that flood: b alone, or each address of a crowd announced under a name of its own."""

    def __init__(self, lan, target, count):
        self.target = target
        if count == 1:
            host = lan.add_host("b")
            self.addresses = [host.address]
            self.peer = host.peer("bob", host="PCB", extended_mac="AABBCCDDEE0B")
        else:
            crowd = lan.add_crowd(count, label="askers", known_to=[target])
            self.addresses = crowd.addresses
            self.peer = crowd.peer("m", answer_entries=False)

    def send(self, i, command, extra=b""):
        if len(self.addresses) == 1:
            self.peer.send(self.target.address, command, extra)
            return
        # Each address a host of its own, with its own MAC text.
        version = extended_version(f"AABBCC{i:06X}")
        self.peer.send_raw(self.target.address, build_packet(self.peer.next_packet_no(), f"m{i}", f"h{i}", command,
                                                             extra, version), source=self.addresses[i])

    def announce(self):
        if len(self.addresses) == 1:
            return  # b answers the program's entry itself
        for i in range(len(self.addresses)):
            self.send(i, ANSENTRY, b"m%d\0\0" % i)

    def flood(self, command, requests):
        for round_ in range(requests):
            for i in range(len(self.addresses)):
                self.send(i, command)
            if round_ % max(1, 200 // len(self.addresses)) == 0:
                time.sleep(0.02)

    def answers(self):
        """The datagrams the program sent to each asker."""
        counts = {}
        for packet in list(self.peer.received):
            if packet.valid and not packet.own and packet.source[0] == self.target.address:
                key = packet.destination if len(self.addresses) > 1 else self.addresses[0]
                counts[key] = counts.get(key, 0) + 1
        return counts


class HostileQuestions(unittest.TestCase):
    def test_questions_stay_one_per_kind_and_the_program_answers_on(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display:
            desk = Desktop(display, shots)
            for case in CASES:
                with self.subTest(case.what), netlab.Lan() as lan:
                    self.run_case(lan, desk, case)

    def run_case(self, lan, desk, case):
        a, c = lan.add_host("a"), lan.add_host("c")
        askers = Askers(lan, a, case.senders)
        normal = c.peer("carol", host="PC3")
        program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": desk.display})
        normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
        askers.announce()
        time.sleep(2)
        descriptors = descriptor_count(program.pid)

        started = time.monotonic()
        flood = threading.Thread(target=askers.flood, args=(case.command, case.requests))
        flood.start()
        boxes, slowest = 0, 0.0
        while flood.is_alive():
            slowest = max(slowest, answer_time(normal, a.address))
            self.assertLess(slowest, ANSWER_WITHIN, "a message during the flood")
            boxes = max(boxes, len(desk.visible(case.question)))
            time.sleep(0.2)
        flood.join()
        elapsed = time.monotonic() - started
        time.sleep(1)
        slowest = max(slowest, answer_time(normal, a.address))
        self.assertLess(slowest, ANSWER_WITHIN, "a message after the flood")

        rss = rss_bytes(program.pid)
        self.assertLess(rss, RSS_LIMIT, f"{rss >> 20} MB")
        self.assertLess(descriptor_count(program.pid), descriptors + EXTRA_DESCRIPTORS)
        # Each request handled gets two answers (delivered, then busy, refused or no device).
        handled = QUESTIONS_PER_PERIOD * (math.ceil(elapsed / PERIOD) + 1)
        for address, count in askers.answers().items():
            self.assertLessEqual(count, 2 * handled, f"{count} answers to {address}")
        shown = desk.visible(case.question)
        boxes = max(boxes, len(shown))
        print(f"{case.what}: {rss >> 20} MB, {descriptor_count(program.pid) - descriptors:+d} descriptors, "
              f"{max(askers.answers().values(), default=0)} answers to one asker, {boxes} question(s) up, "
              f"slowest message {slowest:.2f} s", file=sys.stderr)
        self.assertLessEqual(boxes, 1, f"{boxes} questions up at once")
        if shown:
            desk.shot(f"hostile-question-{case.command:x}-{case.senders}")
            # The question is answered on the screen; its asker is told.
            desk.run("windowactivate", "--sync", shown[0])
            desk.run("key", "Escape")
            askers.peer.wait_command(case.refused, source=a.address, timeout=5)
            netlab.wait_until(lambda: not desk.visible(case.question), 5, "the question gone")
        else:
            self.assertNotEqual(case.command, ASSIST, "no question about assistance")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
