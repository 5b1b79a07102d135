#!/usr/bin/env python3
"""Picture chunks (0xc0) flooded at tovik by a listed host: what a sender announces takes no memory
before its chunks come, chunks in flight stay within a few MB, a picture is written only from the bytes
received and never past the size its chunks can carry, and the folder of received pictures keeps a
bounded number of owner-only files; a normal peer's message is acknowledged within a second during the
flood and after it."""

import os
import stat
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, build_packet  # noqa: E402
from process_watch import answer_time, rss_bytes, wait_idle  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402

PICTURE_CHUNK = 0xc0 | 0x200000  # the raw-extension bit: the chunk's bytes follow the header
PICTURE_FILE = 2  # the chunks are a file's bytes, written as they are
MB = 1 << 20
RSS_GROWTH_LIMIT = 32 * MB
FILE_LIMIT = 2000  # the folder's cap on received pictures
ANSWER_WITHIN = 1.0


@dataclass
class Case:
    what: str
    pictures: int
    announced: int  # bytes
    chunk_count: int
    chunks_sent: int  # per picture, from the first
    chunk_bytes: int


CASES = [
    Case("8 unfinished pictures announced at 131 MB", 8, 131 * MB, 8000, 300, 15000),
    Case("8 unfinished pictures of 4 MB", 8, 4_000_000, 267, 266, 15000),
    Case("one 90-byte datagram announcing 131 MB", 1, 131 * MB, 1, 1, 0),
    Case("10,000 small pictures", 10_000, 60, 1, 1, 60),
]


def chunk_datagram(peer, picture_id, case, number):
    offset = (number - 1) * case.chunk_bytes
    data = bytes([number & 0xff]) * case.chunk_bytes
    header = b"%08x|%d|%d|%d|%d|%d|%d|0|0|00000000#" % (
        picture_id, case.announced, offset, case.chunk_count, number, len(data), PICTURE_FILE)
    return build_packet(peer.next_packet_no(), peer.user, peer.host, PICTURE_CHUNK, header, peer.version) + b"\0" + data


def send_pictures(peer, to, case):
    sent = 0
    for picture in range(case.pictures):
        for number in range(1, case.chunks_sent + 1):
            peer.send_raw(to, chunk_datagram(peer, 0x50000000 + picture, case, number))
            sent += 1
            if sent % 40 == 0:
                time.sleep(0.01)


def picture_folder(host):
    for root, folders, _ in os.walk(host.folder):
        if os.path.basename(root) == "RecvFace":
            return root
    return None


def folder_figures(folder):
    files = [os.path.join(folder, name) for name in os.listdir(folder)] if folder else []
    sizes = [os.lstat(path).st_size for path in files]
    loose = [path for path in files if stat.S_IMODE(os.lstat(path).st_mode) & 0o077]
    folder_mode = stat.S_IMODE(os.stat(folder).st_mode) if folder else 0o700
    return len(files), sum(sizes), max(sizes, default=0), loose, folder_mode


class HostilePictures(unittest.TestCase):
    def test_pictures_keep_memory_and_disk_bounded(self):
        for case in CASES:
            with self.subTest(case.what), netlab.Lan() as lan:
                self.run_case(lan, case)

    def run_case(self, lan, case):
        a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
        sender = b.peer("mallory", host="PC2", extended_mac="AABBCCDDEE02")
        normal = c.peer("carol", host="PC3")
        program = start_tovik(a)
        normal.wait_command(BR_ENTRY, source=a.address, timeout=10)
        sender.wait_command(BR_ENTRY, source=a.address, timeout=10)
        time.sleep(1)  # the sender's answer to the entry makes it a listed host
        self.assertTrue(wait_idle(program.pid, 30), "tovik busy after its start")
        rss_before = rss_bytes(program.pid)

        flood = threading.Thread(target=send_pictures, args=(sender, a.address, case))
        flood.start()
        slowest = 0.0
        peak = rss_before
        while flood.is_alive():
            slowest = max(slowest, answer_time(normal, a.address))
            peak = max(peak, rss_bytes(program.pid))
            self.assertLess(slowest, ANSWER_WITHIN, "a message during the pictures")
            time.sleep(0.2)
        flood.join()
        self.assertTrue(wait_idle(program.pid, 60), "tovik still busy after the pictures")
        peak = max(peak, rss_bytes(program.pid))
        slowest = max(slowest, answer_time(normal, a.address))
        self.assertLess(slowest, ANSWER_WITHIN, "a message after the pictures")

        count, total, largest, loose, folder_mode = folder_figures(picture_folder(a))
        growth = peak - rss_before
        print(f"{case.what}: +{growth / MB:.1f} MB, {count} files of {total} bytes (largest {largest}), "
              f"folder {folder_mode:o}, slowest message {slowest:.2f} s", file=sys.stderr)
        self.assertLess(growth, RSS_GROWTH_LIMIT, f"+{growth >> 20} MB")
        self.assertLessEqual(count, FILE_LIMIT)
        self.assertLessEqual(largest, 4 * MB, "a picture file past what any chunks carried")
        self.assertEqual(loose, [], "picture files others can read")
        self.assertEqual(folder_mode, 0o700)
        if case.chunks_sent < case.chunk_count or case.chunk_bytes == 0:
            self.assertEqual(count, 0, "a file of a picture never received whole")
        else:
            self.assertGreater(count, 0, "no picture kept")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
