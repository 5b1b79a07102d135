#!/usr/bin/env python3
"""Offers from hostile hosts of the LAN that would fill the user's disk with no click, against the real
tovik with automatic receive on:

- a table of folder streams (100,000 empty folders, a folder nested 80 levels deep, empty folders past
  a lowered bound) each stops at its bound with a line in the chat and leaves no empty folder behind;
- on a small home (a tmpfs with few entries, mounted by the test) streams of empty files and folders
  leave the reserve of entries free, and a later offer of another sender is received or refused with a
  message (and then makes no folder of its own);
- a link planted where the sender's folder goes leaves its target untouched, and the chat says that
  the offer's folder could not be made."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import FILE_DIR, FILE_REGULAR, FILE_RETPARENT, build_folder_stream  # noqa: E402
from test_hostile_files import (AUTO_FOLDER, Senders, chat_log, file_item, notices, start_tovik,  # noqa: E402
                                write_settings)

OVER_BOUND = "超出了自动接收的数量或大小限制".encode("gbk")
TOO_DEEP = "层次太深".encode("gbk")
DISK_FULL = "磁盘空间不足".encode("gbk")
NO_FOLDER = "无法创建自动接收文件的文件夹".encode("gbk")
HOME_ENTRIES = 4000
ENTRY_RESERVE = HOME_ENTRIES * 5 // 100


def stream_item(name, entries):
    """A folder offered under name whose raw stream is its header, the entries and its return."""
    return (name, 0, FILE_DIR, build_folder_stream([(name, FILE_DIR, b"")] + entries + [(b".", FILE_RETPARENT, b"")]))


def empty_folders(count):
    return [entry for i in range(count) for entry in ((b"e%d" % i, FILE_DIR, b""), (b".", FILE_RETPARENT, b""))]


def empty_files(count):
    return [(b"f%d" % i, FILE_REGULAR, b"") for i in range(count)]


def nested(depth):
    return [(b"d", FILE_DIR, b"")] * depth + [(b".", FILE_RETPARENT, b"")] * depth


def folders_below(folder):
    return sum(len(subfolders) for _, subfolders, _ in os.walk(folder))


class HostileReceiveBounds(unittest.TestCase):
    def wait_for_line(self, host, text, count=1, timeout=90):
        try:
            netlab.wait_until(lambda: chat_log(host).count(text) >= count, timeout, text.decode("gbk"))
        except TimeoutError:
            self.fail(f"no line with {text.decode('gbk')}; the notices: {notices(host)[-6:]}")

    def test_streams_of_empty_folders_stop_at_their_bounds(self):
        # (label, settings, stream entries, the chat line, most folders there may be at any time or None)
        cases = [
            ("100,000 empty folders", {}, empty_folders(100000), OVER_BOUND, None),
            ("empty folders past a bound of five entries", {"AutoRecvMaxFiles": 5}, empty_folders(3000),
             OVER_BOUND, 5),
            ("a folder nested 80 levels deep", {}, nested(80), TOO_DEEP, 64),
        ]
        for label, settings, entries, line, most in cases:
            with self.subTest(label), netlab.Lan() as lan:
                b = lan.add_host("b")
                base = os.path.join(b.home, "recv")
                os.makedirs(base)
                write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1,
                                   "CustomRecvPath": base, **settings})
                senders = Senders(lan, b, 1)
                program = start_tovik(b)
                senders.announce()
                started = time.monotonic()
                made = [0]

                def said():
                    if most is not None:
                        made.append(folders_below(base))
                    return chat_log(b).count(line) >= 1
                senders.offer(0, [stream_item(b"top", entries)])
                try:
                    netlab.wait_until(said, 90, line.decode("gbk"))
                except TimeoutError:
                    self.fail(f"no line with {line.decode('gbk')}; the notices: {notices(b)[-6:]}")
                netlab.wait_until(lambda: folders_below(base) == 0, 30, "the empty folders removed")
                print(f"{label}: stopped and cleaned up in {time.monotonic() - started:.1f} s", file=sys.stderr)
                if most is not None:
                    self.assertLessEqual(max(made), most, "folders made past the bound")
                self.assertTrue(program.running(), program.errors())
                program.stop(grace=10)

    def test_a_small_home_keeps_its_reserve_of_entries(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            # Mounted before tovik starts: its namespace gets a copy of the mounts of that moment.
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size=64m,nr_inodes={HOME_ENTRIES},mode=0700",
                                      "tmpfs", b.home], capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest(f"no tmpfs: {mounted.stderr.strip()}")
            try:
                write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1})
                senders = Senders(lan, b, 3)
                program = start_tovik(b)
                senders.announce()
                # The folders go again when their stream fails; the files stay and hold their entries.
                cases = [("empty folders", 0, empty_folders(HOME_ENTRIES)),
                         ("empty files", 1, empty_files(HOME_ENTRIES))]
                for label, sender, entries in cases:
                    with self.subTest(label):
                        before = chat_log(b).count(DISK_FULL)
                        senders.offer(sender, [stream_item(b"fill", entries)])
                        self.wait_for_line(b, DISK_FULL, before + 1, timeout=60)
                        free = os.statvfs(b.home).f_favail
                        self.assertGreaterEqual(free, ENTRY_RESERVE - 3, "the reserve of entries was used")
                # Another sender's offer: received, or refused with a message in the chat.
                data = b"a later offer\n"
                lines = chat_log(b).count(DISK_FULL) + chat_log(b).count(NO_FOLDER)
                senders.offer(2, [file_item(b"later.txt", data)])
                sender_folder = os.path.join(b.home, AUTO_FOLDER, f"m2({senders.crowd.addresses[2]})")

                def arrived():
                    for folder, _, names in os.walk(sender_folder):
                        if "later.txt" in names:
                            with open(os.path.join(folder, "later.txt"), "rb") as file:
                                return file.read() == data
                    return False

                def settled():
                    return arrived() or chat_log(b).count(DISK_FULL) + chat_log(b).count(NO_FOLDER) > lines
                try:
                    netlab.wait_until(settled, 20, "the later offer received or refused")
                except TimeoutError:
                    self.fail(f"the later offer was neither received nor refused; the notices: {notices(b)[-6:]}")
                if not arrived():
                    self.assertFalse(os.path.exists(sender_folder), "a refused offer made a folder in the reserve")
                self.assertTrue(program.running(), program.errors())
                program.stop(grace=10)
            finally:
                for process in b.processes:
                    process.stop()
                subprocess.run(["umount", b.home], capture_output=True)

    def test_a_link_in_place_of_the_sender_folder_is_not_followed(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 1})
            senders = Senders(lan, b, 1)
            target = os.path.join(lan.folder, "target")
            os.makedirs(target)
            base = os.path.join(b.home, AUTO_FOLDER)
            os.makedirs(base)
            os.symlink(target, os.path.join(base, f"m0({senders.crowd.addresses[0]})"))
            program = start_tovik(b)
            senders.announce()
            senders.offer(0, [file_item(b"planted.txt", b"through the link\n")])
            self.wait_for_line(b, NO_FOLDER, timeout=20)
            time.sleep(1)
            self.assertEqual(os.listdir(target), [], "written through the planted link")
            self.assertTrue(program.running(), program.errors())
            program.stop(grace=10)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
