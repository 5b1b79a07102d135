#!/usr/bin/env python3
"""A sender or a receiver killed mid-transfer, 50 times at random moments, between two real file hosts
(file_host.cpp) on the simulated LAN:

- no file under its final name ever differs from the source;
- the program that survives still works: a receiver takes the next offer of a new sender, a sender
  serves its offer to a new receiver, and that transfer arrives whole with no partial file left.

The sender's link is slowed so that a transfer lasts about half a second and the kills land inside
it. TOVIK_KILL_SEED repeats a run's moments."""

import os
import random
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_file_transfer import digest  # noqa: E402

ROUNDS = 50
FILE_BYTES = 20 << 20
LINK_RATE = "320mbit"  # about 0.5 s for the file
HOST_SECONDS = "40"
NAME = "big.bin"
PARTIAL = NAME + ".tiq"


class KilledMidTransfer(unittest.TestCase):
    def start(self, host, mode, peer, path):
        return host.run([os.environ["TOVIK_FILE_HOST"], mode, peer.address, HOST_SECONDS, path],
                        env={"QT_QPA_PLATFORM": "offscreen"})

    def assert_no_wrong_file(self, save, expected, when):
        final = os.path.join(save, NAME)
        if os.path.exists(final):
            self.assertEqual(digest(final), expected, f"{when}: {final} differs from the source")
        self.assertEqual(set(os.listdir(save)) - {NAME, PARTIAL}, set(), when)

    def test_kills_at_random_moments(self):
        seed = int(os.environ.get("TOVIK_KILL_SEED", time.time_ns() % 1000000))
        rng = random.Random(seed)
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            shaped = a.execute(["tc", "qdisc", "add", "dev", "eth0", "root", "tbf", "rate", LINK_RATE,
                                "burst", "256kb", "latency", "200ms"])
            self.assertEqual(shaped.returncode, 0, shaped.stderr)
            source = os.path.join(a.folder, NAME)
            with open(source, "wb") as out:
                out.write(os.urandom(FILE_BYTES))
            expected = digest(source)
            kills = {"sender": 0, "receiver": 0, "mid-transfer": 0, "followed": 0}
            for round_no in range(ROUNDS):
                when = f"round {round_no} (seed {seed})"
                save = os.path.join(b.folder, f"save{round_no}")
                os.makedirs(save)
                receiver = self.start(b, "--receive-again", a, save)
                sender = self.start(a, "--offer", b, source)
                round_started = time.monotonic()
                netlab.wait_until(lambda: os.listdir(save) or not receiver.running(), 20, f"{when}: a transfer")
                time.sleep(rng.uniform(0.0, 0.6))
                victim = rng.choice(("sender", "receiver"))
                killed = sender if victim == "sender" else receiver
                was_partial = os.path.exists(os.path.join(save, PARTIAL))
                os.killpg(killed.pid, signal.SIGKILL)
                killed.wait(10)
                kills[victim] += 1
                kills["mid-transfer"] += was_partial and not os.path.exists(os.path.join(save, NAME))
                self.assert_no_wrong_file(save, expected, when)

                final, partial = os.path.join(save, NAME), os.path.join(save, PARTIAL)
                if victim == "sender":
                    # The receiver has every byte (its file takes its name) or fails and waits again.
                    netlab.wait_until(lambda: os.path.exists(final) or not os.path.exists(partial), 10,
                                      f"{when}: the receiver settling")
                    partner = None
                    if not os.path.exists(final):
                        partner = self.start(a, "--offer", b, source)
                    self.assertEqual(receiver.wait(30), 0, f"{when}: the surviving receiver failed\n{receiver.errors()}")
                    if partner is not None:
                        self.assertEqual(partner.wait(30), 0, f"{when}: the new sender failed\n{partner.errors()}")
                        kills["followed"] += 1
                elif os.path.exists(final):  # killed after its file was whole
                    self.assertEqual(sender.wait(30), 0, f"{when}: the surviving sender failed\n{sender.errors()}")
                else:
                    partner = self.start(b, "--receive-again", a, save)
                    self.assertEqual(sender.wait(30), 0, f"{when}: the surviving sender failed\n{sender.errors()}")
                    try:
                        self.assertEqual(partner.wait(10), 0, f"{when}: the new receiver failed\n{partner.errors()}")
                        kills["followed"] += 1
                    except subprocess.TimeoutExpired:
                        # Its last bytes were on their way when the receiver died: the sender ended the
                        # offer and the new receiver hears of none. Nothing may carry the final name then.
                        partner.stop()
                        self.assertFalse(os.path.exists(final), when)
                        self.assert_no_wrong_file(save, expected, when)
                        continue
                self.assertEqual(os.listdir(save), [NAME], when)
                self.assertEqual(digest(final), expected, when)
                print(f"{when}: {victim} killed, {time.monotonic() - round_started:.1f} s", file=sys.stderr)
            print(f"seed {seed}: {kills}", file=sys.stderr)
            self.assertGreater(kills["mid-transfer"], ROUNDS // 4, f"too few kills landed mid-transfer: {kills}")
            self.assertGreater(kills["followed"], ROUNDS // 2, f"too few survivors were put to work: {kills}")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
