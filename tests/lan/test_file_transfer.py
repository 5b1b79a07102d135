#!/usr/bin/env python3
"""Files and folders between real programs on the simulated LAN, checked byte for byte:

- the file host (file_host.cpp, the engine with its file server) offers files and a folder to a
  plain IPMSG peer, which fetches them with GETFILEDATA and GETDIRFILES: 0 and 1 byte, 100 MB, a GBK
  name, a tree of 10,000 small files, and a sparse file over 4 GiB read from an offset past 4 GiB;
  requests for an offset past the end or from a host that is no destination get nothing;
- the IPMSG peer offers files and folders, and the file host receives them;
- one file host offers to another, which receives.
Both receiving directions take the same set: 0 and 1 byte, a GBK name, 100 MB, a small tree and a
folder of 10,000 small files, each with its time."""

import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, FILEATTACHOPT, SENDMSG, parse_file_list  # noqa: E402

DONE = 0
HOST_SECONDS = "60"
CHINESE = "报告 数据.txt"


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as source:
        while chunk := source.read(1 << 20):
            sha.update(chunk)
    return sha.hexdigest()


def whole_seconds(path):
    """The modification time's whole seconds, as the C side truncates them: int() of the float st_mtime
    rounds a time within a few hundred nanoseconds of the next second up to it."""
    return os.stat(path).st_mtime_ns // 10**9


def tree(root):
    """relative path -> (sha256, mtime) of every file, and the relative folders."""
    files, folders = {}, set()
    for folder, subfolders, names in os.walk(root):
        for name in subfolders:
            folders.add(os.path.relpath(os.path.join(folder, name), root))
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, root)] = (digest(path), whole_seconds(path))
    return files, folders


def make_files(folder):
    """The set every direction sends: names -> paths."""
    os.makedirs(folder, exist_ok=True)
    made = {}
    for name, data in (("empty", b""), ("one", b"x"), (CHINESE, os.urandom(300000))):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (1600000000, 1600000000))
        made[name] = path
    top = os.path.join(folder, "树")
    os.makedirs(os.path.join(top, "sub", "empty"))
    for i in range(20):
        with open(os.path.join(top, "sub" if i % 2 else "", f"f{i}.txt"), "wb") as out:
            out.write(os.urandom(i * 100))
    made["树"] = top
    big = os.path.join(folder, "big.bin")
    with open(big, "wb") as out:
        for _ in range(100):
            out.write(os.urandom(1 << 20))
    made["big.bin"] = big
    many = os.path.join(folder, "many")
    os.makedirs(many)
    for i in range(10000):
        with open(os.path.join(many, f"{i:05d}.txt"), "w") as out:
            out.write(str(i))
    made["many"] = many
    return made


def assert_arrived(test, made, save):
    """Every file and folder of make_files arrived byte for byte with its time."""
    for name in ("empty", "one", CHINESE, "big.bin"):
        path = os.path.join(save, name)
        test.assertEqual(digest(path), digest(made[name]), name)
        test.assertEqual(whole_seconds(path), whole_seconds(made[name]), name)
    for name in ("树", "many"):
        test.assertEqual(tree(os.path.join(save, name)), tree(made[name]), name)


class FileTransfer(unittest.TestCase):
    def start_host(self, host, mode, peer_address, *paths):
        return host.run([os.environ["TOVIK_FILE_HOST"], mode, peer_address, HOST_SECONDS, *paths],
                        env={"QT_QPA_PLATFORM": "offscreen"})

    def test_host_offers_and_plain_peer_fetches(self):
        with netlab.Lan() as lan:
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            carol = c.peer("carol")
            source = os.path.join(a.folder, "source")
            made = make_files(source)
            big, many = made["big.bin"], made["many"]
            huge = os.path.join(source, "huge.sparse")
            with open(huge, "wb") as out:
                out.truncate((4 << 30) + (1 << 20))
                out.seek((4 << 30) + 4096)
                out.write(b"past four gigabytes")
            paths = [made["empty"], made["one"], made[CHINESE], big, huge, made["树"], many]

            offerer = self.start_host(a, "--offer", c.address, *paths)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
            carol.broadcast_entry()
            offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                       where=lambda p: p.options & FILEATTACHOPT)
            listed = parse_file_list(offer.extra.split(b"\0", 1)[1])
            names = [entry["name"].decode("gbk") for entry in listed]
            self.assertEqual(names, ["empty", "one", CHINESE, "big.bin", "huge.sparse", "树", "many"])
            self.assertEqual(listed[4]["size"], (4 << 30) + (1 << 20))
            ids = {name: entry["id"] for name, entry in zip(names, listed)}
            sizes = {name: entry["size"] for name, entry in zip(names, listed)}

            fetched = os.path.join(c.folder, "fetched")
            os.makedirs(fetched)
            with c.inside():
                # Nothing past the end of a file; the refusal leaves the file to be fetched again.
                self.assertEqual(carol.fetch_file(a.address, offer.packet_no, ids["one"], offset=2), b"")
                for name in ("empty", "one", CHINESE, "big.bin"):
                    data = carol.fetch_file(a.address, offer.packet_no, ids[name], size=sizes[name])
                    self.assertEqual(hashlib.sha256(data).hexdigest(), digest(os.path.join(source, name)), name)
                tail = carol.fetch_file(a.address, offer.packet_no, ids["huge.sparse"], offset=4 << 30,
                                        size=sizes["huge.sparse"])
                self.assertEqual(len(tail), 1 << 20)
                self.assertEqual(tail[4096:4096 + 19], b"past four gigabytes")
                carol.fetch_folder(a.address, offer.packet_no, ids["树"], fetched)
                carol.fetch_folder(a.address, offer.packet_no, ids["many"], fetched)
            # A host that is no destination gets nothing.
            stranger = d.peer("carol", "c")
            with d.inside():
                try:  # closed at once: a request still unread makes the close a reset
                    self.assertEqual(stranger.fetch_file(a.address, offer.packet_no, ids["one"]), b"")
                except ConnectionResetError:
                    pass
            self.assertEqual(tree(os.path.join(fetched, "树")), tree(made["树"]))
            self.assertEqual(tree(os.path.join(fetched, "many")), tree(many))
            self.assertEqual(offerer.wait(timeout=30), DONE, offerer.errors())

    def test_plain_peer_offers_and_host_receives(self):
        with netlab.Lan() as lan:
            b, c = lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol")
            made = make_files(os.path.join(c.folder, "source"))
            save = os.path.join(b.folder, "save")
            os.makedirs(save)
            receiver = self.start_host(b, "--receive", c.address, save)
            carol.wait_command(BR_ENTRY, source=b.address, timeout=10)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=b.address, timeout=5)
            with c.inside():
                carol.offer_files(b.address, "文件", list(made.values()))
            self.assertEqual(receiver.wait(timeout=90), DONE, receiver.errors())
            assert_arrived(self, made, save)

    def test_host_to_host(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            made = make_files(os.path.join(a.folder, "source"))
            save = os.path.join(b.folder, "save")
            os.makedirs(save)
            receiver = self.start_host(b, "--receive", a.address, save)
            offerer = self.start_host(a, "--offer", b.address, *made.values())
            self.assertEqual(receiver.wait(timeout=90), DONE, receiver.errors())
            self.assertEqual(offerer.wait(timeout=30), DONE, offerer.errors())
            assert_arrived(self, made, save)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
