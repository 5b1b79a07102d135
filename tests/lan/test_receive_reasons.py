#!/usr/bin/env python3
"""What the real tovik tells the user when it receives files automatically from hostile hosts:

- Names that hide what they are: bidi controls and zero-width characters (U+202E, U+200B) in offered
  names and in the names of a folder stream, from a client that writes GBK (GB18030) and from one that
  writes UTF-8, arrive under a safe form, and the chat names them escaped.
- A receive that fails says why: a sender that goes quiet (dropped by the minimum rate), a folder stream whose
  bytes after an entry are no header, and a stream that found no descriptor left."""

import os
import resource
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_hostile_files as hostile  # noqa: E402
from ipmsg_peer import (FILE_DIR, FILE_REGULAR, FILE_RETPARENT, FILEATTACHOPT, RAW_MTIME, SENDCHECKOPT, SENDMSG,  # noqa: E402
                        build_file_list, build_folder_stream)

UTF8OPT = 0x800000
RLO, ZWSP = "\u202e", "\u200b"
IDLE_SECONDS = 120  # the longest a quiet sender is waited for (the minimum rate drops it sooner)


def gb(text):
    return text.encode("gb18030")


def said(host, text):
    return text.encode("gbk") in hostile.chat_log(host)


def offer_utf8(senders, i, items):
    """The offer of senders.offer, from a client that writes UTF-8 and says so in the message."""
    peer = senders.peer
    packet_no = peer.next_packet_no()
    peer.raw_offers[packet_no] = ({k: body for k, (_, _, _, body) in enumerate(items)}, None, 0, 0)
    peer._listen()
    entries = [(k, name, size, RAW_MTIME, attr) for k, (name, size, attr, _) in enumerate(items)]
    peer.send(senders.target.address, SENDMSG | SENDCHECKOPT | FILEATTACHOPT | UTF8OPT,
              b"files\0" + build_file_list(entries) + b"\0", source=senders.crowd.addresses[i],
              user=f"m{i}", host=f"h{i}", packet_no=packet_no)


def start_receiving(test, lan, count):
    b = lan.add_host("b")
    base = os.path.join(b.home, "recv", "in")
    os.makedirs(base)
    hostile.write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
    senders = hostile.Senders(lan, b, count)
    program = hostile.start_tovik(b)
    senders.announce()
    return b, base, senders, program


class ReceivedNames(unittest.TestCase):
    def test_bidi_and_zero_width_characters_get_the_safe_form_and_the_chat_says_so(self):
        with netlab.Lan() as lan:
            b, base, senders, program = start_receiving(self, lan, 2)
            data = {label: hostile.content(label) for label in ("gbk", "utf", "gbk-in", "utf-in")}
            for i, (encode, prefix) in enumerate(((gb, "gbk"), (lambda t: t.encode("utf-8"), "utf"))):
                items = [hostile.file_item(encode(f"{prefix}{RLO}txt.exe"), data[prefix]),
                         hostile.folder_item(encode(f"{prefix}{ZWSP}dir"),
                                             [(encode(f"in{ZWSP}{RLO}.txt"), FILE_REGULAR, data[prefix + "-in"])])]
                if prefix == "gbk":
                    senders.offer(i, items)
                else:
                    offer_utf8(senders, i, items)
            expected = ["gbk_dir", "gbk_dir/in__.txt", "gbk_txt.exe", "utf_dir", "utf_dir/in__.txt", "utf_txt.exe"]
            try:
                netlab.wait_until(lambda: hostile.tree(base) == expected, 15, "the offers received")
            except TimeoutError:
                self.fail(f"received {hostile.tree(base)}; the notices: {hostile.notices(b)}")
            for path, label in (("gbk_txt.exe", "gbk"), ("utf_txt.exe", "utf"), ("gbk_dir/in__.txt", "gbk-in"),
                                ("utf_dir/in__.txt", "utf-in")):
                with open(os.path.join(base, path), "rb") as file:
                    self.assertEqual(file.read(), data[label], path)
            # Each renamed item is named with its hidden characters escaped (the names inside a folder once
            # its receive has ended), so that the line shows them.
            shown = ("gbk\\u202Etxt.exe", "utf\\u202Etxt.exe", "gbk\\u200Bdir", "in\\u200B\\u202E.txt")

            def log():
                return hostile.chat_log(b).decode("gb18030", "replace")
            try:
                netlab.wait_until(lambda: all(log().count(text) >= (2 if text.startswith("in") else 1)
                                              for text in shown), 10, "the notices of renamed items")
            except TimeoutError:
                self.fail(f"the notices: {hostile.notices(b)}")
            self.assertNotIn(RLO, log())
            self.assertNotIn(ZWSP, log())
            self.assertTrue(program.running(), program.errors())


def two_more_descriptors(pid):
    """The descriptors the program holds at rest (in each of a second's looks: one a thread holds for a
    moment is not counted) and the limit that leaves it two free numbers below it, as the limit bounds
    the numbers and a gap below the highest one held is free too."""
    held = None
    for _ in range(10):
        now = {int(name) for name in os.listdir(f"/proc/{pid}/fd")}
        held = now if held is None else held & now
        time.sleep(0.1)
    free = 0
    for number in range(len(held) + 3):
        if number not in held:
            free += 1
            if free == 2:
                return len(held), number + 1


class FailureReasons(unittest.TestCase):
    def test_a_failed_receive_says_why(self):
        with netlab.Lan() as lan:
            b, base, senders, program = start_receiving(self, lan, 3)
            # A sender that sends one byte of ten, then stays quiet past the idle limit.
            senders.offer(0, [(b"quiet.bin", 10, FILE_REGULAR, b"qq")], rate=1 / (IDLE_SECONDS + 10))
            quiet_from = time.monotonic()

            # A folder stream with bytes after its file that are no header.
            stream = build_folder_stream([(b"bad", FILE_DIR, b""), (b"f.txt", FILE_REGULAR, b"whole")])
            senders.offer(1, [(b"bad", 0, FILE_DIR, stream + b"garbage! not a header at all")])
            with self.subTest("no header after an entry"):
                netlab.wait_until(lambda: said(b, "不是文件夹条目"), 15, "the message of a broken stream")

            # A receive that finds no descriptor left: the program may open only two more than it holds,
            # and a receive needs its socket, its save folder and the folder it fills. The quiet receive
            # holds its own first (its partial file is the last of them), or they would eat the two.
            netlab.wait_until(lambda: os.path.exists(os.path.join(base, "quiet.bin.tiq")), 15,
                              "the partial file of the quiet sender")
            held, limit = two_more_descriptors(program.pid)
            limits = resource.prlimit(program.pid, resource.RLIMIT_NOFILE)
            resource.prlimit(program.pid, resource.RLIMIT_NOFILE, (limit, limits[1]))
            try:
                deep = [(b"d%d" % level, FILE_DIR, b"") for level in range(40)]
                deep += [(b"bottom.txt", FILE_REGULAR, b"bottom")] + [(b".", FILE_RETPARENT, b"")] * 40
                senders.offer(2, [hostile.folder_item(b"deep", deep)])
                with self.subTest("no descriptor left"):
                    try:
                        netlab.wait_until(lambda: said(b, "打开的文件和连接太多") or not program.running(), 15,
                                          "the message of no descriptors")
                    except TimeoutError:
                        self.fail(f"held {held}, now {len(os.listdir(f'/proc/{program.pid}/fd'))}; "
                                  f"received {hostile.tree(base)}; the notices: {hostile.notices(b)}")
                    self.assertTrue(program.running(), program.errors())
            finally:
                resource.prlimit(program.pid, resource.RLIMIT_NOFILE, limits)

            with self.subTest("the sender went quiet"):
                left = IDLE_SECONDS + 15 - (time.monotonic() - quiet_from)
                # Its one byte came in the minimum rate's first period, so the chat may call it too slow.
                netlab.wait_until(lambda: said(b, "接收超时") or said(b, "发送得太慢"), max(left, 1),
                                  "the message of a timed-out receive")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual([name for name in hostile.tree(base) if name.endswith(".tiq")], [])


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
