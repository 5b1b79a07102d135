#!/usr/bin/env python3
"""Many hostile hosts of the LAN offering files to the real tovik at once, with automatic receive on:

- forty senders that hold their bytes for a few seconds, onto a small file system (a tmpfs mounted by
  the test): the free space, read every few milliseconds, never falls into the reserve and the part
  kept for marked hosts; the offers that do not fit are refused with a message and leave no folder;
- thirty senders that stall folder streams 63 folders deep, trickling a byte a second, against a
  program that may hold 1,024 descriptors: the receives hold a few descriptors each, another sender's
  folder arrives meanwhile, and the stalled streams are dropped by the minimum rate with a line in the
  chat, leaving nothing behind;
- twenty-four announced senders trickling 2 MB files hold every slot that listed hosts may hold: a new
  colleague's small file waits only until the slowest of them has had its period, then that one gives
  its place up (its file waits in the list again, and the chat says so);
- eight never-announced senders that send 59.4 MB each at once onto a 512 MiB file system and then
  trickle: they cannot take the part of the disk kept for marked hosts, and a buddy's 40 MB file sent
  meanwhile is received whole."""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import process_watch  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILE_DIR, FILE_REGULAR, FILE_RETPARENT, build_folder_stream  # noqa: E402
from test_hostile_files import (Senders, chat_log, file_item, memo_addresses, memo_names, notices,  # noqa: E402
                                small_file_system, start_tovik, write_settings)

DISK_FULL = "磁盘空间不足".encode("gbk")
TOO_SLOW = "发送得太慢".encode("gbk")
DISK_MB = 64
RESERVE_PERCENT = 5
MARKED_PERCENT = 25  # of a small disk, kept above the reserve for the receives of marked hosts
FILE_BYTES = 3 << 20
HOLDING_SENDERS = 40
HOLD_SECONDS = 4
# One fewer than the receives that listed hosts may hold at once (32, less the 8 kept for marked hosts),
# so that another listed sender still finds a slot.
STALLING_SENDERS = 23
DEPTH = 63
TRICKLED_BYTES = 600
DESCRIPTORS = 1024
# The minimum rate's period is 30 s: a stream that trickles goes within it and a second or two.
DROPPED_WITHIN = 60
# Listed hosts may hold 24 receives at once (32, less the 8 kept for marked hosts).
TRICKLING_SENDERS = 24
TRICKLED_FILE = 2 << 20
TRICKLE_RATE = 4096  # well above the minimum rate, far below the fair one
# The fair rate is measured over 30 s: a slot yields after its first period, and the newcomer runs.
NEWCOMER_WITHIN = 50
YIELDED = "接收暂停：对方发送得慢，已让位给等待接收的其他文件".encode("gbk")
CLASS_DISK_MB = 512
TRICKLERS = 8
TRICKLER_FAST = 59_400_000  # what each sends at once; then it trickles
TRICKLER_RATE = 4096  # bytes a second, above the minimum rate
BUDDY_FILE = 40 << 20
BUDDY_MAC = "00C0FFEE0078"


def files_below(folder, suffix=""):
    return [os.path.join(where, name) for where, _, names in os.walk(folder) for name in names if name.endswith(suffix)]


def sizes_below(folder, suffix=""):
    """The sizes of the files below folder whose names end in suffix; a file that goes while it is read
    (a receive ended or refused meanwhile) is left out."""
    sizes = []
    for path in files_below(folder, suffix):
        try:
            sizes.append(os.path.getsize(path))
        except FileNotFoundError:
            pass
    return sizes


def folders_below(folder):
    return sum(len(subfolders) for _, subfolders, _ in os.walk(folder))


def automatic_receiver(lan):
    """Host b, receiving automatically into the folder "recv" of its home; and that folder."""
    b = lan.add_host("b")
    base = os.path.join(b.home, "recv")
    os.makedirs(base)
    write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
    return b, base
def free_bytes(path):
    info = os.statvfs(path)
    return info.f_bavail * info.f_frsize


class Sampler:
    """Reads the free bytes of a file system every few milliseconds and keeps the least."""

    def __init__(self, path):
        self.path = path
        self.lowest = self.free()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def free(self):
        return free_bytes(self.path)

    def run(self):
        while not self.done.is_set():
            self.lowest = min(self.lowest, self.free())
            time.sleep(0.002)

    def stop(self):
        self.done.set()
        self.thread.join()
        return self.lowest


class ReceivesAtOnce(unittest.TestCase):
    def test_senders_holding_their_bytes_leave_the_reserve_free(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            small = os.path.join(b.folder, "small")
            with small_file_system(self, b, small, f"size={DISK_MB}m"):
                write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1, "IsCustomFilePath": 1,
                                   "CustomRecvPath": small})
                senders = Senders(lan, b, HOLDING_SENDERS)
                program = start_tovik(b)
                senders.announce()
                info = os.statvfs(small)
                # Listed senders: the reserve and the part kept for marked hosts stay free.
                reserve = info.f_blocks * info.f_frsize * (RESERVE_PERCENT + MARKED_PERCENT) // 100
                sampler = Sampler(small)
                data = os.urandom(FILE_BYTES)
                # Each receive sees an empty disk when it starts: the bytes come only later.
                for i in range(HOLDING_SENDERS):
                    senders.offer(i, [file_item(b"part.bin", data)], hold=HOLD_SECONDS)

                def arrived():
                    return [path for path in files_below(small, "part.bin") if os.path.getsize(path) == FILE_BYTES]

                def settled():
                    return len(arrived()) + chat_log(b).count(DISK_FULL) >= HOLDING_SENDERS
                try:
                    netlab.wait_until(settled, 90, "every offer received or refused")
                except TimeoutError:
                    self.fail(f"{len(arrived())} received; the notices: {notices(b)[-6:]}")
                time.sleep(1)
                lowest = sampler.stop()
                whole = len(arrived())
                print(f"{whole} of {HOLDING_SENDERS} received; least free {lowest} bytes, reserve {reserve}",
                      file=sys.stderr)
                self.assertGreaterEqual(lowest, reserve, "the receives together ate into the reserve")
                self.assertGreaterEqual(whole, ((DISK_MB << 20) - reserve) * 8 // 10 // FILE_BYTES, "too few received")
                self.assertEqual(files_below(small, ".tiq"), [], "partial files left")
                # Each offer received keeps its sender's folder and its own; a refused one leaves none.
                self.assertEqual(folders_below(small), 2 * whole, "folders of refused offers left")
                self.assertTrue(program.running(), program.errors())
                program.stop(grace=10)

    def test_stalled_deep_streams_hold_few_descriptors_and_are_dropped_by_the_minimum_rate(self):
        with netlab.Lan() as lan:
            b, base = automatic_receiver(lan)
            senders = Senders(lan, b, STALLING_SENDERS + 1)
            program = b.run(["prlimit", f"--nofile={DESCRIPTORS}:{DESCRIPTORS}", os.environ["TOVIK_BINARY"]],
                            env={"QT_QPA_PLATFORM": "offscreen"})
            senders.announce()
            idle = process_watch.descriptor_count(program.pid)
            # Each stream goes 63 folders deep at once; then its file's bytes come one a second.
            stream = build_folder_stream([(b"deep", FILE_DIR, b"")] + [(b"d", FILE_DIR, b"")] * DEPTH +
                                         [(b"slow.bin", FILE_REGULAR, b"x" * TRICKLED_BYTES)])
            started = time.monotonic()
            for i in range(STALLING_SENDERS):
                senders.offer(i, [(b"deep", 0, FILE_DIR, stream)], rate=1, fast=len(stream) - TRICKLED_BYTES)
            try:
                netlab.wait_until(lambda: len(files_below(base, "slow.bin.tiq")) >= STALLING_SENDERS, 20,
                                  "every stream at its depth")
            except TimeoutError:
                self.fail(f"{len(files_below(base, 'slow.bin.tiq'))} streams deep; the notices: {notices(b)[-6:]}")
            held = process_watch.descriptor_count(program.pid) - idle
            print(f"{STALLING_SENDERS} stalled streams hold {held} descriptors", file=sys.stderr)
            self.assertLessEqual(held, 6 * STALLING_SENDERS, "descriptors held by the stalled streams")

            # Another sender's folder arrives meanwhile.
            good = [(b"a.txt", FILE_REGULAR, b"first\n"), (b"sub", FILE_DIR, b""),
                    (b"b.txt", FILE_REGULAR, b"second\n"), (b".", FILE_RETPARENT, b"")]
            senders.offer(STALLING_SENDERS, [(b"good", 0, FILE_DIR, build_folder_stream(
                [(b"good", FILE_DIR, b"")] + good + [(b".", FILE_RETPARENT, b"")]))])
            arrived = os.path.join(base, "good", "sub", "b.txt")
            try:
                netlab.wait_until(lambda: os.path.exists(arrived), 15, "the folder of another sender")
            except TimeoutError:
                self.fail(f"another sender's folder did not arrive; the notices: {notices(b)[-6:]}")

            try:
                netlab.wait_until(lambda: chat_log(b).count(TOO_SLOW) >= STALLING_SENDERS,
                                  DROPPED_WITHIN - (time.monotonic() - started), "the stalled streams dropped")
            except TimeoutError:
                self.fail(f"{chat_log(b).count(TOO_SLOW)} stalled streams dropped; the notices: {notices(b)[-6:]}")
            print(f"dropped within {time.monotonic() - started:.1f} s", file=sys.stderr)
            netlab.wait_until(lambda: sorted(os.listdir(base)) == ["good"], 10, "the stalled streams' folders removed")
            self.assertTrue(program.running(), program.errors())
            program.stop(grace=10)

    def test_slow_senders_give_their_slots_up_to_a_newcomer(self):
        with netlab.Lan() as lan:
            b, base = automatic_receiver(lan)
            senders = Senders(lan, b, TRICKLING_SENDERS + 1)
            program = start_tovik(b)
            senders.announce()
            for i in range(TRICKLING_SENDERS):
                senders.offer(i, [(b"slow%d.bin" % i, TRICKLED_FILE, FILE_REGULAR, b"s" * TRICKLED_FILE)],
                              rate=TRICKLE_RATE)
            netlab.wait_until(lambda: len(files_below(base, ".tiq")) >= TRICKLING_SENDERS, 20, "every slot held")
            started = time.monotonic()
            senders.offer(TRICKLING_SENDERS, [(b"colleague.txt", 1000, FILE_REGULAR, b"c" * 1000)])
            arrived = os.path.join(base, "colleague.txt")
            try:
                netlab.wait_until(lambda: os.path.exists(arrived), NEWCOMER_WITHIN, "the colleague's file")
            except TimeoutError:
                self.fail(f"the colleague's file waited; the notices: {notices(b)[-6:]}")
            print(f"the colleague's file arrived after {time.monotonic() - started:.1f} s", file=sys.stderr)
            try:
                netlab.wait_until(lambda: YIELDED in chat_log(b), 10, "the line of the receive that gave its place up")
            except TimeoutError:
                self.fail(f"no receive gave its place up; the notices: {notices(b)[-6:]}")
            self.assertTrue(program.running(), program.errors())
            program.stop(grace=10)
    def test_strangers_bytes_in_flight_leave_a_buddy_s_file_received(self):
        with netlab.Lan() as lan:
            b, c = lan.add_host("b"), lan.add_host("c")
            small = os.path.join(b.folder, "small")
            with small_file_system(self, b, small, f"size={CLASS_DISK_MB}m"):
                write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1, "IsCustomFilePath": 1,
                                   "CustomRecvPath": small, "memoNickNames": memo_names({BUDDY_MAC: "卡罗尔"}),
                                   "memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
                strangers = Senders(lan, b, TRICKLERS)
                program = start_tovik(b)
                carol = c.peer("carol", host="PC3", extended_mac=BUDDY_MAC)
                carol.wait_command(BR_ENTRY, source=b.address, timeout=15)
                carol.broadcast_entry()
                # Never announced: each offers a file that comes at once up to TRICKLER_FAST, then slowly.
                trickled = os.urandom(TRICKLER_FAST + (8 << 20))
                for i in range(TRICKLERS):
                    strangers.offer(i, [file_item(b"flight.bin", trickled)], rate=TRICKLER_RATE, fast=TRICKLER_FAST)

                def in_flight():
                    return sizes_below(small, ".tiq")

                def settled():
                    return sum(size >= TRICKLER_FAST for size in in_flight()) + chat_log(b).count(DISK_FULL) >= TRICKLERS
                try:
                    netlab.wait_until(settled, 90, "every stranger's bytes in flight or refused")
                except TimeoutError:
                    self.fail(f"in flight: {in_flight()}; the notices: {notices(b)[-6:]}")
                print(f"{sum(in_flight()) / 1e6:.1f} MB of {len(in_flight())} strangers in flight, "
                      f"{chat_log(b).count(DISK_FULL)} refused for the disk; {free_bytes(small) / 1e6:.1f} MB free",
                      file=sys.stderr)

                content = os.urandom(BUDDY_FILE)
                carol.offer_raw(b.address, "文件", [file_item(b"buddy.bin", content)])

                def received():
                    return [path for path in files_below(small, "buddy.bin") if os.path.getsize(path) == BUDDY_FILE]
                try:
                    netlab.wait_until(received, 60, "the buddy's file")
                except TimeoutError:
                    self.fail(f"the buddy's file did not arrive; the notices: {notices(b)[-6:]}")
                with open(received()[0], "rb") as arrived:
                    self.assertEqual(arrived.read(), content)
                self.assertTrue(program.running(), program.errors())
                program.stop(grace=10)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
