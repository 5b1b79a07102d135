#!/usr/bin/env python3
"""What failed and killed automatic receives leave behind, against the real tovik with a folder per
sender and offer:

- two senders whose folder streams of empty folders fail at the bound leave no folder at all (theirs,
  the offer's or the stream's), and what went takes nothing from the hour's budget: a third sender's
  folder is still received automatically;
- a run killed inside a folder stream leaves empty folders and a partial file that the next start
  removes, the offer's and the sender's folders too; an earlier offer's file stays with its folders."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import FILE_DIR, FILE_REGULAR, FILE_RETPARENT, build_folder_stream  # noqa: E402
from test_hostile_files import AUTO_FOLDER, Senders, chat_log, file_item, notices, start_tovik, tree, write_settings  # noqa: E402

OVER_BOUND = "超出了自动接收的数量或大小限制".encode("gbk")
MAX_FILES = 20
SLOW_BYTES = 8 << 20
SLOW_RATE = 1 << 20


def folder_item(name, entries):
    return (name, 0, FILE_DIR, build_folder_stream([(name, FILE_DIR, b"")] + entries + [(b".", FILE_RETPARENT, b"")]))


def empty_folders(count):
    return [entry for i in range(count) for entry in ((b"e%d" % i, FILE_DIR, b""), (b".", FILE_RETPARENT, b""))]


class ReceiveLeftovers(unittest.TestCase):
    def test_failed_streams_leave_no_folder_and_cost_no_budget(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1, "AutoRecvMaxFiles": MAX_FILES})
            senders = Senders(lan, b, 3)
            program = start_tovik(b)
            senders.announce()
            base = os.path.join(b.home, AUTO_FOLDER)
            # Together the two would spend the automatic receive of everyone for the hour.
            for i in range(2):
                senders.offer(i, [folder_item(b"empty", empty_folders(10 * MAX_FILES))])
            try:
                netlab.wait_until(lambda: chat_log(b).count(OVER_BOUND) >= 2, 30, "both streams stopped")
            except TimeoutError:
                self.fail(f"the streams did not stop at the bound; the notices: {notices(b)[-6:]}")

            files = [(b"f%d.txt" % i, FILE_REGULAR, b"file %d\n" % i) for i in range(3)]
            senders.offer(2, [folder_item(b"wanted", files)])
            try:
                arrived = netlab.wait_until(lambda: [p for p in tree(base) if p.endswith("f2.txt")], 15,
                                            "the third sender's folder")
            except TimeoutError:
                self.fail(f"not received automatically; the notices: {notices(b)[-6:]}")
            with open(os.path.join(base, arrived[0]), "rb") as file:
                self.assertEqual(file.read(), b"file 2\n")
            third = arrived[0].split(os.sep)[0]
            self.assertEqual([path for path in tree(base) if path.split(os.sep)[0] != third], [],
                             "left by the failed streams")
            self.assertTrue(program.running(), program.errors())
            program.stop(grace=10)

    def test_the_next_start_removes_what_a_killed_receive_left_empty(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1})
            senders = Senders(lan, b, 2)
            program = start_tovik(b)
            senders.announce()
            base = os.path.join(b.home, AUTO_FOLDER)
            senders.offer(0, [file_item(b"kept.txt", b"an earlier offer\n")])
            netlab.wait_until(lambda: any(path.endswith("kept.txt") for path in tree(base)), 15, "the earlier offer")
            before = tree(base)

            entries = empty_folders(5) + [(b"sub", FILE_DIR, b""), (b"slow.bin", FILE_REGULAR, os.urandom(SLOW_BYTES)),
                                          (b".", FILE_RETPARENT, b"")]
            senders.offer(1, [folder_item(b"top", entries)], rate=SLOW_RATE)
            netlab.wait_until(lambda: any(path.endswith("slow.bin.tiq") for path in tree(base)), 15,
                              "the partial file of the stream")
            os.killpg(program.pid, signal.SIGKILL)
            program.wait(10)
            self.assertGreater(len(tree(base)), len(before) + 5, "the killed receive left nothing to remove")

            again = start_tovik(b)
            try:
                netlab.wait_until(lambda: tree(base) == before, 15, "the killed receive's leftovers removed")
            except TimeoutError:
                self.fail(f"left after the next start: {sorted(set(tree(base)) - set(before))}")
            self.assertTrue(again.running(), again.errors())
            self.assertEqual(again.stop(grace=10), 0, again.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
