#!/usr/bin/env python3
"""Folders from a client that writes UTF-8, received automatically by the real tovik:

- the client says so in its entry and offers a folder whose stream writes every name in UTF-8, three
  levels deep below the top folder, with a GBK name among them and one that is text in neither
  encoding;
- a client that writes GBK offers a folder of Chinese names three levels deep.

Every name arrives right on disk (UTF-8 in the file system) and in the chat (the received folder's line
in the chat log); the name in neither encoding arrives under a safe name and the chat shows it escaped."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, FILE_DIR, FILE_REGULAR, FILE_RETPARENT, build_folder_stream  # noqa: E402
from test_hostile_files import notices, start_tovik, write_settings  # noqa: E402


def folder_offer(top, entries):
    """An offered folder (name bytes, size 0) whose stream carries the entries inside the top folder."""
    stream = build_folder_stream([(top, FILE_DIR, b"")] + entries + [(b".", FILE_RETPARENT, b"")])
    return (top, 0, FILE_DIR, stream)


def three_deep(encode, tag):
    """Entries of three nested folders with a file at each level, names made by encode."""
    return [
        (encode("深层"), FILE_DIR, b""), (encode("第一层.txt"), FILE_REGULAR, tag + b"1"),
        (encode("更深"), FILE_DIR, b""), (encode("第二层.txt"), FILE_REGULAR, tag + b"2"),
        (encode("最深处"), FILE_DIR, b""), (encode("报告 终稿.txt"), FILE_REGULAR, tag + b"3"),
        (b".", FILE_RETPARENT, b""), (b".", FILE_RETPARENT, b""), (b".", FILE_RETPARENT, b""),
    ]


def arrived(base, top, tag):
    """The files of three_deep below base/top, read back by their UTF-8 names."""
    root = os.path.join(base, top)
    paths = {"深层/第一层.txt": tag + b"1", "深层/更深/第二层.txt": tag + b"2",
             "深层/更深/最深处/报告 终稿.txt": tag + b"3"}
    found = {}
    for relative in paths:
        path = os.path.join(root, relative)
        if os.path.exists(path):
            with open(path, "rb") as file:
                found[relative] = file.read()
    return found if found == paths else None


class FoldersOfAUtf8Client(unittest.TestCase):
    def test_names_in_folder_streams_arrive_in_the_senders_encoding(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            base = os.path.join(a.home, "recv")
            os.makedirs(base)
            write_settings(a, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
            program = start_tovik(a)
            utf8 = b.peer(b"linux", host=b"box", answer_entries=False)
            utf8.wait_command(BR_ENTRY, source=a.address, timeout=15)
            utf8.send(a.address, ANSENTRY, "小李".encode() + b"\0" + "研发".encode() + b"\0icon.png\0utf-8\0")
            gbk = c.peer("old", nickname="老王")
            gbk.broadcast_entry()
            gbk.wait_command(ANSENTRY, source=a.address, timeout=10)

            bad = b"\xff\x80\xff.txt"  # no text in UTF-8, none in GBK
            inside = three_deep(lambda text: text.encode(), b"u") + [
                ("旧名字.txt".encode("gbk"), FILE_REGULAR, b"gbk among utf-8"),
                (bad, FILE_REGULAR, b"neither")]
            utf8.offer_raw(a.address, "文件夹".encode(), [folder_offer("资料".encode(), inside)])
            gbk.offer_raw(a.address, "文件夹", [folder_offer("文档".encode("gbk"),
                                                           three_deep(lambda text: text.encode("gbk"), b"g"))])

            try:
                netlab.wait_until(lambda: arrived(base, "资料", b"u") and arrived(base, "文档", b"g"), 20,
                                  "both folders")
            except TimeoutError:
                tree = sorted(os.path.relpath(os.path.join(folder, name), base)
                              for folder, folders, files in os.walk(base) for name in folders + files)
                self.fail(f"received {tree}; the notices: {notices(a)}")
            with open(os.path.join(base, "资料", "旧名字.txt"), "rb") as file:
                self.assertEqual(file.read(), b"gbk among utf-8")
            with open(os.path.join(base, "资料", "___.txt"), "rb") as file:
                self.assertEqual(file.read(), b"neither")
            # Nothing arrived under a name read in the wrong encoding.
            self.assertEqual(sorted(os.listdir(base)), ["文档", "资料"])
            self.assertEqual(sorted(os.listdir(os.path.join(base, "资料"))), ["___.txt", "旧名字.txt", "深层"])

            expected = {f"文件夹 资料 接收完成，保存路径: {os.path.join(base, '资料')}",
                        f"文件夹 文档 接收完成，保存路径: {os.path.join(base, '文档')}",
                        "对方发来的文件名“\\xFF\\x80\\xFF.txt”不能直接使用，已改名为“___.txt”。"}
            try:  # the chat log is written a moment later
                netlab.wait_until(lambda: expected <= set(notices(a)), 5, "the chat's lines")
            except TimeoutError:
                self.fail(f"missing {expected - set(notices(a))}; the notices: {notices(a)}")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
