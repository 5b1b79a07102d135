#!/usr/bin/env python3
"""The fuzz of mutated captured datagrams (captured_fuzz.py) from 4 addresses on 4 ports each, at the real
program on a private X server with a window manager, with files offered received automatically: each
second the chat windows it shows without the user asking stay within the README's bound (8 in all, 2 per
address), its other windows within its own few, and a normal peer is answered within a second.

The test command runs it for 150 s; the 5-minute run (or any other) by hand:

    sudo TOVIK_BINARY=... tests/lan/test_hostile_captured_fuzz.py --seconds 300 [--seed N]

The seed is printed; the same seed sends the same datagrams."""

import argparse
import collections
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import captured_fuzz  # noqa: E402
import netlab  # noqa: E402
import soak_traffic  # noqa: E402
import test_group_rooms as rooms  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from process_watch import answer_time, rss_bytes  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

POPPED_IN_ALL, POPPED_PER_ADDRESS = 8, 2  # "chat windows popped up unasked" in the README's table
# The main window and the notice popup, one question of each kind at a time (assistance asked, agreed,
# control agreed, a voice call) and "4 boxes at once" of hosts' answers that they are away.
OWN_WINDOWS = 2 + 4 + 4
SENDERS, PORTS_EACH = 4, 4
RATE = 400  # datagrams a second


def options():
    parser = argparse.ArgumentParser(description="The fuzz of mutated captured datagrams.")
    parser.add_argument("--seed", default=os.environ.get("TOVIK_FUZZ_SEED", ""))
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("TOVIK_FUZZ_SECONDS", 150)))
    known, rest = parser.parse_known_args()
    return known, [sys.argv[0]] + rest


OPTIONS, UNITTEST_ARGS = options()


class CapturedFuzz(unittest.TestCase):
    start = rooms.GroupRoomsWithASecondTovik.start

    def test_windows_stay_within_their_bound(self):
        seed = soak_traffic.seed_from(OPTIONS.seed)
        print(f"\ncaptured fuzz: seed {seed}, {OPTIONS.seconds:.0f} s", file=sys.stderr)
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, n = lan.add_host("a"), lan.add_host("n")
            crowd = lan.add_crowd(SENDERS, known_to=[a])
            received = os.path.join(a.folder, "received")
            os.makedirs(received)
            program = self.start(a, desk, b"<AutoRecvFile>1</AutoRecvFile>\r\n<AutoRecvPath>0</AutoRecvPath>\r\n"
                                          b"<IsCustomFilePath>1</IsCustomFilePath>\r\n<CustomRecvPath>%s"
                                          b"</CustomRecvPath>\r\n" % received.encode())
            normal = n.peer("carol", host="PC3")
            normal.wait_command(BR_ENTRY, source=a.address, timeout=20)  # the program is up
            normal.broadcast_entry()
            normal.wait_command(ANSENTRY, source=a.address, timeout=20)
            senders = [(address, port) for address in crowd.addresses
                       for port in [soak_traffic.PORT] + [3000 + i for i in range(PORTS_EACH - 1)]]
            sockets = soak_traffic.Sockets(crowd)
            fuzz = captured_fuzz.CapturedFuzz(seed, sockets, senders, a.address)
            halt = threading.Event()
            until = time.monotonic() + OPTIONS.seconds
            sender = threading.Thread(target=fuzz.run, args=(halt, until, RATE), daemon=True)
            rss, began = rss_bytes(program.pid), time.monotonic()
            worst, breaches = collections.Counter(), []
            sender.start()
            try:
                while time.monotonic() < until:
                    self.assertTrue(program.running(), program.errors()[-4000:])
                    chats, others = desk.shown_windows(program.pid)
                    try:
                        answer = answer_time(normal, a.address, timeout=3)
                    except TimeoutError:
                        answer = None
                    figures = {"chat windows": sum(chats.values()), "at one address": max(chats.values(), default=0),
                               "other windows": len(others), "rss MB": (rss_bytes(program.pid) - rss) >> 20}
                    for name, value in figures.items():
                        worst[name] = max(worst[name], value)
                    when = f"at {time.monotonic() - began:.0f} s: {figures} {dict(chats)} {others}"
                    if figures["chat windows"] > POPPED_IN_ALL or figures["at one address"] > POPPED_PER_ADDRESS:
                        breaches.append("chat windows " + when)
                    if figures["other windows"] > OWN_WINDOWS:
                        breaches.append("other windows " + when)
                    if answer is None or answer >= 1.0:
                        breaches.append(f"the normal peer answered in {answer} s " + when)
                    time.sleep(0.5)
            finally:
                halt.set()
                sender.join(timeout=30)
                sockets.close()
                # Each time the sound device is opened and found missing, the sound library prints lines.
                alsa = sum(line.startswith("ALSA lib") for line in program.errors().splitlines())
                print(f"captured fuzz: seed {seed}, sent {sum(fuzz.sent.values())}: {dict(fuzz.sent)}; "
                      f"worst {dict(worst)}; lines of the sound library {alsa}", file=sys.stderr)
                desk.shot("hostile-captured-fuzz")
            self.assertFalse(breaches, f"seed {seed}: {len(breaches)} breaches, the first and last:\n" +
                             "\n".join(breaches[:3] + breaches[-3:]))
            self.assertEqual(program.stop(grace=15), 0, program.errors()[-4000:])


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main(argv=UNITTEST_ARGS)
