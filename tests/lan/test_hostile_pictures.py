#!/usr/bin/env python3
"""Picture chunks (0xc0) flooded at tovik by a listed host: chunks in flight stay within a few MB, a
picture is written only from the bytes received and never past the size its chunks can carry, and the
folder of received pictures keeps a bounded number of owner-only files; a normal peer's message is
acknowledged within a second during the flood and after it. A colleague's picture of the largest size
in the smallest chunks a sender uses is acknowledged chunk by chunk and kept whole."""

import os
import random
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
PICTURE_ACK = 0xc1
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


def file_chunk(peer, picture_id, picture, number, chunk_bytes):
    """Chunk number of a picture file's bytes, cut as a sender cuts them."""
    count = (len(picture) + chunk_bytes - 1) // chunk_bytes
    offset = (number - 1) * chunk_bytes
    data = picture[offset:offset + chunk_bytes]
    header = b"%08x|%d|%d|%d|%d|%d|%d|1|0|00000000#" % (
        picture_id, len(picture), offset, count, number, len(data), PICTURE_FILE)
    return build_packet(peer.next_packet_no(), peer.user, peer.host, PICTURE_CHUNK, header, peer.version) + b"\0" + data


def acknowledged(peer, picture_id):
    """The chunk numbers of that picture the peer has seen acknowledged."""
    numbers = set()
    for packet in list(peer.received):
        if packet.mode != PICTURE_ACK:
            continue
        picture, _, number = packet.raw.split(b":", 5)[5].split(b"#")[0].partition(b"|")
        if int(picture, 16) == picture_id:
            numbers.add(int(number))
    return numbers


def send_picture(peer, to, picture_id, picture, chunk_bytes, passes=10, period=5.0):
    """Sends a picture as a chat window does: a pass over every chunk not yet acknowledged, then again
    every period, at most passes times; the numbers acknowledged in the end."""
    count = (len(picture) + chunk_bytes - 1) // chunk_bytes
    for _ in range(passes + 1):
        acked = acknowledged(peer, picture_id)
        missing = [n for n in range(1, count + 1) if n not in acked]
        if not missing:
            break
        # A pass goes out at once, as a sender's does: the program's receive buffer holds it.
        for number in missing:
            peer.send_raw(to, file_chunk(peer, picture_id, picture, number, chunk_bytes))
        deadline = time.monotonic() + period
        while time.monotonic() < deadline and len(acknowledged(peer, picture_id)) < count:
            time.sleep(0.2)
    return acknowledged(peer, picture_id)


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

    def test_a_colleague_s_largest_picture_in_the_smallest_chunks_is_kept_whole(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol", host="PC3", extended_mac="00C0A0100007")
            program = start_tovik(a)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            time.sleep(1)  # carol's answer to the entry lists her
            picture = b"GIF89a" + random.Random(87).randbytes(4_000_000 - 6)
            picture_id = 0x7C0000A1
            began = time.monotonic()
            acked = send_picture(carol, a.address, picture_id, picture, 512)
            path = os.path.join(picture_folder(a) or "", "%08x.gif" % picture_id)
            netlab.wait_until(lambda: os.path.exists(path), 5, "the picture kept")
            with open(path, "rb") as kept:
                stored = kept.read()
            print(f"a 4,000,000-byte picture in 512-byte chunks: {len(acked)} of 7813 acknowledged, "
                  f"{len(stored)} bytes kept in {time.monotonic() - began:.1f} s", file=sys.stderr)
            self.assertEqual(len(acked), 7813)
            self.assertTrue(stored == picture, "the kept picture differs from the one sent")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
