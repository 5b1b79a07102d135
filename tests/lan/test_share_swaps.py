#!/usr/bin/env python3
"""What is checked is what is served: tovik shares a folder on the simulated LAN while a local process
swaps what lies in it, and a peer that knows the password asks for it.

- The exchange race: a local process exchanges the shared file x.txt with a link to a file outside the
  share (renameat2 RENAME_EXCHANGE, in a loop with seeded pauses) while the peer asks for x.txt inside
  the folder (0x97) and fetches each offer (GETFILEDATA), a fixed number of times: not one byte of the
  outside file is served.
- The top-level link: the shared folder is moved away and a link to an outside folder put in its
  place: the share list leaves it out, its folder listing (0x98) gets no answer and a download of it
  (0x93, or an item inside it with 0x97) offers nothing.
- The listing race: the shared folder's sub-folder is exchanged with a link to an outside folder in a
  loop while the peer asks for its listing: no answer names what lies outside.
- Offer records from one peer: every download request makes an offer record; a peer that asks a
  hundred times keeps only its newest ones (the oldest go first), and those are still served.
- The share's own path: the folder above a share (a team folder) is swapped for a link to a folder
  holding an item of the share's name, or the shared folder itself for another folder of its name.
  Nothing of the stand-in is listed, offered or served, by an offer made before the swap neither, and
  the user is told in a notice; shares stored as the root folder or whose item became a link are told
  at the start.
- A folder swapped while it is served: a sub-folder of the shared folder is moved away or replaced by
  a link while the stream waits on a slow receiver, and the shared folder itself is exchanged with
  another folder or a link in a loop while the peer fetches it. Each fetch's end line in the sharer's
  chat is read: "发送完成" is said only for a fetch that brought the whole folder, and a folder that is no
  longer the one listed is told as refused.
"""

import contextlib
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_shares as shares_test  # noqa: E402
from ipmsg_peer import (BR_ENTRY, FILEATTACHOPT, GETDIRFILES, SENDMSG, build_packet,  # noqa: E402
                        parse_file_list, read_folder_stream, receive_exactly)

GETLIST, ANSLIST, GETLISTPWD, GETFILES = 0x90, 0x91, 0x92, 0x93
GETFOLDER, ANSFOLDER, GETFOLDERFILES = 0x98, 0x99, 0x97
PASSWORD = shares_test.PASSWORD
SEED = 68
EXCHANGE_REQUESTS = 300
LISTING_REQUESTS = 110
OFFER_REQUESTS = 100
OFFERS_KEPT_PER_PEER = 64  # the bound of offer records one asking peer holds
REFUSED_SHARE = "共享已停止提供"  # the notice that tells the user of a share that is no longer served
DATA = os.path.join(".local", "share", "tovik")
SERVED_SWAP_FETCHES = 150  # per kind of swap
AHEAD = 16 << 20  # a file ahead of the sub-folder, more than the sockets' buffers hold
SENT, REFUSED = "发送完成!", "已拒绝发送。"

# The swapper: a local process that exchanges two entries of one folder for as long as it runs, with
# pauses drawn from its seed.
SWAPPER = r"""
import ctypes, os, random, sys, time
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
a, b, seed = sys.argv[1].encode(), sys.argv[2].encode(), int(sys.argv[3])
pace = random.Random(seed)
if libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0:
    sys.exit(ctypes.get_errno())
print("swapping", flush=True)
while True:
    libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
    time.sleep(pace.random() * 0.0005)
"""


scramble = shares_test.scramble
INSIDE = b"inside the share\n" * 64
OUTSIDE = b"OUTSIDE-SECRET"
# What the tree below the share root holds before each test: the shared folder's file, the file
# outside the share, and a shared file beside the folder.
TREE = {"pub/x.txt": INSIDE, "outside/secret.txt": OUTSIDE * 100, "note.txt": b"note"}


class ShareSwaps(unittest.TestCase):
    helper = shares_test.Shares()

    def start(self, lan, shares, tree=TREE):
        """tovik sharing on host a with the password (shares stored as older settings did, without
        pins; a path beginning with "/" is stored as it is); a peer on host b that has seen it."""
        a, b = lan.add_host("a"), lan.add_host("b")
        root = os.path.join(a.folder, "share root")
        os.makedirs(os.path.join(root, "pub"))
        os.makedirs(os.path.join(root, "outside"))
        for name, data in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "wb") as out:
                out.write(data)
        data = os.path.join(a.home, ".local", "share", "tovik")
        os.makedirs(data, exist_ok=True)
        listed = "||".join(f"{n}::{p}" if p.startswith("/") else f"{n}::{root}/{p}" for n, p in shares)
        with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
            out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<FileShareInfo>'
                      + listed.encode("gbk") + b"</FileShareInfo>\r\n<FileSharePwd>"
                      + scramble(PASSWORD).encode() + b"</FileSharePwd>\r\n</TovikConfig>\r\n")
        a.held_dump = os.path.join(a.folder, "held.txt")
        a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", "TOVIK_HELD_DUMP": a.held_dump})
        viewer = b.peer("viewer")
        viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)
        return a, root, viewer

    def swapper(self, first, second):
        process = subprocess.Popen([sys.executable, "-c", SWAPPER, first, second, str(SEED)], stdout=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        # The requests start once it swaps.
        self.assertEqual(process.stdout.readline(), b"swapping\n")
        return process

    def ask(self, viewer, a, command, body, answer, timeout=2.0):
        return self.helper.ask(viewer, a.address, command, scramble(PASSWORD) + "||" + body, answer, timeout)

    def offered_files(self, viewer, a, command, body):
        offer = self.ask(viewer, a, command, body, SENDMSG)
        if offer is None or not offer.options & FILEATTACHOPT:
            return offer, []
        return offer, parse_file_list(offer.raw.split(b":", 5)[5].split(b"\0", 1)[1])

    def test_the_exchange_race_serves_nothing_from_outside(self):
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(1, "pub")])
            pub, outside = os.path.join(root, "pub"), os.path.join(root, "outside")
            os.symlink(os.path.join(outside, "secret.txt"), os.path.join(pub, "x.link"))
            # The outside file carries the shared file's time: a check that follows the link passes.
            same = os.stat(os.path.join(pub, "x.txt")).st_mtime
            os.utime(os.path.join(outside, "secret.txt"), (same, same))
            request = f"\\pub>1<{shares_test.token(os.path.join(pub, 'x.txt'))}<x.txt"
            self.swapper(os.path.join(pub, "x.txt"), os.path.join(pub, "x.link"))

            pace = random.Random(SEED)
            offered = served = outside_bytes = 0
            for _ in range(EXCHANGE_REQUESTS):
                offer, files = self.offered_files(viewer, a, GETFOLDERFILES, request)
                if not files:
                    continue
                offered += 1
                time.sleep(pace.random() * 0.002)
                # Asked with the offered size: an offer that followed the link lists the outside file's.
                data = fetched(lambda: viewer.fetch_file(a.address, offer.packet_no, files[0]["id"],
                                                         size=files[0]["size"]))
                served += bool(data)
                outside_bytes += len(data) if OUTSIDE in data else 0
                if data:
                    self.assertEqual(data, INSIDE)
            print(f"exchange race: {EXCHANGE_REQUESTS} requests, {offered} offered, {served} served, "
                  f"{outside_bytes} outside bytes", file=sys.stderr)
            self.assertEqual(outside_bytes, 0)
            self.assertGreater(served, 0)

    def test_a_link_put_where_the_share_was_is_refused(self):
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(1, "pub"), (2, "note.txt")])
            pub, outside = os.path.join(root, "pub"), os.path.join(root, "outside")
            os.rename(pub, pub + ".real")
            os.symlink(outside, pub)
            listing = self.helper.listing(self.helper.ask(viewer, a.address, GETLISTPWD, scramble(PASSWORD),
                                                          ANSLIST))
            self.assertEqual([entry[1] for entry in listing], ["note.txt"])
            self.assertIsNone(self.ask(viewer, a, GETFOLDER, f"1::{shares_test.token(outside)}::\\pub", ANSFOLDER,
                                       timeout=1.0))
            for what, command, body in (
                    ("the shared folder", GETFILES, f"1_{shares_test.token(outside)}"),
                    ("a file inside it", GETFOLDERFILES,
                     f"\\pub>1<{shares_test.token(os.path.join(outside, 'secret.txt'))}<secret.txt")):
                with self.subTest(what):
                    offer, files = self.offered_files(viewer, a, command, body)
                    self.assertEqual(files, [])
            # The share itself is still served once the folder is back.
            os.remove(pub)
            os.rename(pub + ".real", pub)
            _, files = self.offered_files(viewer, a, GETFOLDERFILES,
                                          f"\\pub>1<{shares_test.token(os.path.join(pub, 'x.txt'))}<x.txt")
            self.assertEqual([f["name"] for f in files], [b"x.txt"])

    def test_the_listing_race_names_nothing_outside(self):
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(1, "pub")])
            pub, outside = os.path.join(root, "pub"), os.path.join(root, "outside")
            os.makedirs(os.path.join(pub, "sub"))
            with open(os.path.join(pub, "sub", "b.txt"), "wb") as out:
                out.write(b"b")
            os.symlink(outside, os.path.join(pub, "sub.link"))
            same = os.stat(os.path.join(pub, "sub")).st_mtime
            os.utime(outside, (same, same))
            request = f"1::{shares_test.token(os.path.join(pub, 'sub'))}::\\pub\\sub"
            self.swapper(os.path.join(pub, "sub"), os.path.join(pub, "sub.link"))

            answered = outside_names = 0
            for _ in range(LISTING_REQUESTS):
                answer = self.ask(viewer, a, GETFOLDER, request, ANSFOLDER, timeout=0.5)
                if answer is None:
                    continue
                answered += 1
                names = {entry[1] for entry in self.helper.listing(answer)}
                outside_names += len(names & {"secret.txt"})
                self.assertLessEqual(names, {"..", "b.txt"})
            print(f"listing race: {LISTING_REQUESTS} requests, {answered} answered, {outside_names} outside names",
                  file=sys.stderr)
            self.assertEqual(outside_names, 0)
            self.assertGreater(answered, 0)

    def test_offer_records_from_one_peer_are_bounded(self):
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(2, "note.txt")])
            request = f"2_{shares_test.token(os.path.join(root, 'note.txt'))}"
            offers = []
            for _ in range(OFFER_REQUESTS):
                offer, files = self.offered_files(viewer, a, GETFILES, request)
                self.assertEqual([f["name"] for f in files], [b"note.txt"])
                offers.append((offer.packet_no, files[0]["id"]))
            served = [fetched(lambda: viewer.fetch_file(a.address, number, file_id, size=len(b"note"))) == b"note"
                      for number, file_id in offers]
            print(f"offer records: {OFFER_REQUESTS} requests, {sum(served)} offers still served", file=sys.stderr)
            self.assertLessEqual(sum(served), OFFERS_KEPT_PER_PEER)
            self.assertFalse(served[0], "the oldest offer went first")
            self.assertTrue(all(served[-OFFERS_KEPT_PER_PEER:]), "the newest offers are kept")

    def test_the_share_s_path_swapped_serves_nothing_and_is_told(self):
        tree = dict(TREE, **{"team/pub/x.txt": INSIDE, "private/pub/x.txt": OUTSIDE * 100})
        for kind in ("the folder above it for a link", "the shared folder for another"):
            with self.subTest(kind), netlab.Lan() as lan:
                a, root, viewer = self.start(lan, [(1, "team/pub")], tree)
                team, private = os.path.join(root, "team"), os.path.join(root, "private")
                shared, stand_in = os.path.join(team, "pub"), os.path.join(private, "pub")
                # The private item carries the shared one's time: a check that follows the link passes.
                for path in ("pub", "pub/x.txt"):
                    same = os.stat(os.path.join(team, path)).st_mtime
                    os.utime(os.path.join(private, path), (same, same))
                request = f"\\pub>1<{shares_test.token(os.path.join(shared, 'x.txt'))}<x.txt"
                early, early_files = self.offered_files(viewer, a, GETFOLDERFILES, request)
                self.assertEqual([f["name"] for f in early_files], [b"x.txt"])
                early_folder, early_folders = self.offered_files(viewer, a, GETFILES,
                                                                 f"1_{shares_test.token(shared)}")
                self.assertEqual([f["name"] for f in early_folders], [b"pub"])

                if kind == "the shared folder for another":
                    os.rename(shared, shared + ".real")
                    os.rename(stand_in, shared)
                    # The early file offer opens x.txt in the shared folder it held: the shared file still.
                    early_served = (b"", INSIDE)
                else:
                    os.rename(team, team + ".real")
                    os.symlink(private, team)
                    early_served = (b"",)
                listing = self.helper.listing(self.helper.ask(viewer, a.address, GETLISTPWD, scramble(PASSWORD),
                                                              ANSLIST))
                self.assertNotIn("pub", [entry[1] for entry in listing if len(entry) > 1])
                self.assertIsNone(self.ask(viewer, a, GETFOLDER, f"1::{shares_test.token(shared)}::\\pub",
                                           ANSFOLDER, timeout=1.0))
                for what, command, body in (("the share", GETFILES, f"1_{shares_test.token(shared)}"),
                                            ("a file inside it", GETFOLDERFILES, request)):
                    with self.subTest(what):
                        self.assertEqual(self.offered_files(viewer, a, command, body)[1], [])
                data = fetched(lambda: viewer.fetch_file(a.address, early.packet_no, early_files[0]["id"],
                                                         size=len(OUTSIDE) * 100))
                self.assertIn(data, early_served, "the file offer made before the swap serves nothing outside")
                destination = os.path.join(a.folder, "fetched")
                os.makedirs(destination)
                fetched(lambda: viewer.fetch_folder(a.address, early_folder.packet_no, early_folders[0]["id"],
                                                    destination))
                self.assertEqual(tree_of(destination), {}, "the folder offer made before the swap serves 0 bytes")
                netlab.wait_until(lambda: refused_share_notices(a) >= 1, 5, "the user told of the refused share")
                self.assertEqual(refused_share_notices(a), 1, "told once")

                # Once the folder is back the share is served again.
                if kind == "the shared folder for another":
                    os.rename(shared, stand_in)
                    os.rename(shared + ".real", shared)
                else:
                    os.remove(team)
                    os.rename(team + ".real", team)
                self.assertEqual([f["name"] for f in self.offered_files(viewer, a, GETFOLDERFILES, request)[1]],
                                 [b"x.txt"])

    def test_shares_stored_as_the_root_folder_or_through_a_link_are_told_at_the_start(self):
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(1, "/"), (2, "pub.link"), (3, "note.txt")],
                                         dict(TREE, **{"pub.link": b""}))
            os.remove(os.path.join(root, "pub.link"))
            os.symlink(os.path.join(root, "pub"), os.path.join(root, "pub.link"))
            listing = self.helper.listing(self.helper.ask(viewer, a.address, GETLISTPWD, scramble(PASSWORD),
                                                          ANSLIST))
            self.assertEqual([entry[1] for entry in listing], ["note.txt"])
            netlab.wait_until(lambda: refused_share_notices(a) >= 2, 5, "the user told of both refused shares")
            self.assertEqual(refused_share_notices(a), 2)

    def fetch_then_report(self, a, viewer, destination, fetch):
        """Runs one fetch of the shared folder into destination (emptied first); returns what it wrote
        and the end line the sharer's chat shows for it."""
        shutil.rmtree(destination, ignore_errors=True)
        os.makedirs(destination)
        ended = len(end_lines(a))
        with contextlib.suppress(ConnectionError, ValueError, OSError):
            fetch()
        try:
            netlab.wait_until(lambda: len(end_lines(a)) > ended, 5, "the fetch's end line in the sharer's chat")
        except TimeoutError:
            self.fail(f"no end line for the fetch; the sharer's chat: {chat_lines(a)[-6:]}")
        lines = end_lines(a)
        self.assertEqual(len(lines), ended + 1, "one end line a fetch")
        return tree_of(destination), lines[-1]

    def test_a_sub_folder_swapped_while_served_is_reported_refused(self):
        tree = dict(TREE, **{"pub/a.bin": b"a" * AHEAD, "pub/sub/b.txt": b"b"})
        with netlab.Lan() as lan:
            a, root, viewer = self.start(lan, [(1, "pub")], tree)
            pub, outside = os.path.join(root, "pub"), os.path.join(root, "outside")
            destination = os.path.join(a.folder, "fetched")
            whole = tree_of(root, "pub")
            for kind, swap, undo in (
                    ("moved away", lambda sub: os.rename(sub, sub + ".away"),
                     lambda sub: os.rename(sub + ".away", sub)),
                    ("a link", lambda sub: (os.rename(sub, sub + ".away"), os.symlink(outside, sub)),
                     lambda sub: (os.remove(sub), os.rename(sub + ".away", sub)))):
                with self.subTest(kind):
                    offer, files = self.offered_files(viewer, a, GETFILES, f"1_{shares_test.token(pub)}")
                    self.assertEqual([f["name"] for f in files], [b"pub"])
                    sub = os.path.join(pub, "sub")

                    def fetch():
                        # The receiver reads the stream's start, then stops until the sub-folder is swapped:
                        # the sender, held by the file ahead of it, has listed the folder but not entered it.
                        with viewer.home():
                            conn = socket.socket()
                        with conn:
                            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                            conn.settimeout(30)
                            conn.connect((a.address, viewer.port))
                            conn.sendall(build_packet(viewer.next_packet_no(), viewer.user, viewer.host, GETDIRFILES,
                                                      b"%x:%x:" % (int(offer.packet_no), files[0]["id"])))
                            start = receive_exactly(conn, 65536)
                            time.sleep(0.5)
                            swap(sub)
                            read_folder_stream(Prefixed(conn, bytes(start)), destination)

                    got, line = self.fetch_then_report(a, viewer, destination, fetch)
                    undo(sub)
                    self.assertNotEqual(sorted(got), sorted(whole))
                    self.assertNotIn(SENT, line)
                    self.assertIn(REFUSED, line, "told as refused")

    def test_the_shared_folder_swapped_in_a_loop_is_said_sent_only_when_whole(self):
        tree = dict(TREE, **{f"pub/a{i:02}.txt": b"a" * 512 for i in range(50)}, **{"pub/sub/b.txt": b"b",
                                                                                  "other/y.txt": b"y"})
        for kind in ("another folder", "a link"):
            with self.subTest(kind), netlab.Lan() as lan:
                a, root, viewer = self.start(lan, [(1, "pub")], tree)
                pub = os.path.join(root, "pub")
                whole = tree_of(root, "pub")
                stand_in = os.path.join(root, "pub.other")
                if kind == "a link":
                    os.symlink(os.path.join(root, "other"), stand_in)
                else:
                    os.rename(os.path.join(root, "other"), stand_in)
                request = f"1_{shares_test.token(pub)}"
                self.swapper(pub, stand_in)
                destination = os.path.join(a.folder, "fetched")
                said_sent = whole_trees = refused = offered = 0
                for _ in range(SERVED_SWAP_FETCHES):
                    offer, files = self.offered_files(viewer, a, GETFILES, request)
                    if not files:
                        continue
                    offered += 1
                    got, line = self.fetch_then_report(
                        a, viewer, destination,
                        lambda: viewer.fetch_folder(a.address, offer.packet_no, files[0]["id"], destination))
                    whole_trees += got == whole
                    refused += REFUSED in line
                    # The shared folder is pinned itself: what stands in its place is never served.
                    self.assertNotIn("pub/y.txt", got)
                    if SENT in line:
                        said_sent += 1
                        self.assertEqual(sorted(got), sorted(whole), "said sent, so the whole folder arrived")
                        self.assertEqual(got, whole)
                print(f"shared folder exchanged with {kind}: {offered} offers fetched, {whole_trees} whole, "
                      f"{said_sent} said sent, {refused} refused", file=sys.stderr)
                self.assertGreater(said_sent, 0)


class Prefixed:
    """A connection whose first bytes were read already: recv hands those out first."""

    def __init__(self, conn, start):
        self.conn, self.start = conn, start

    def recv(self, count):
        if not self.start:
            return self.conn.recv(count)
        taken, self.start = self.start[:count], self.start[count:]
        return taken


def tree_of(folder, below=""):
    """The files below folder/below with their bytes, by path relative to folder."""
    found = {}
    for at, _, names in os.walk(os.path.join(folder, below)):
        for name in names:
            path = os.path.join(at, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = file.read()
    return found


def chat_lines(host):
    """The notice lines of the sharer's chat log, oldest first."""
    with contextlib.suppress(FileNotFoundError), open(os.path.join(host.home, DATA, "tovik.tql"), "rb") as file:
        return re.findall(r"/<V> ([^\n]*)", file.read().decode("gbk", "replace"))
    return []


def end_lines(host):
    """The end lines of served folders in the sharer's chat, oldest first, each with the refusal that
    follows it."""
    ends = []
    for line in chat_lines(host):
        if re.match(r"文件夹? .*/pub (发送|已取消)", line):
            ends.append(line)
        elif ends and line.endswith(REFUSED):
            ends[-1] += line
    return ends


def refused_share_notices(host):
    """How many notices the sharer holds that tell of a share no longer served."""
    with contextlib.suppress(FileNotFoundError), open(host.held_dump, encoding="utf-8") as file:
        return sum(line.split("\t")[:2] == ["notice", REFUSED_SHARE] for line in file.read().splitlines())
    return 0


def fetched(fetch):
    """What a fetch brought: nothing when the sender refused it and closed the connection."""
    try:
        return fetch()
    except (ConnectionError, ValueError, OSError):
        return b""


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
