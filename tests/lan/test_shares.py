#!/usr/bin/env python3
"""A peer browses tovik's shares on the simulated LAN: the share listing, a folder's listing and the
offer of requested files (downloaded over TCP, resent until the peer confirms it), with and without
the share password; a table of traversal attempts ("..", a sibling folder, a link leading out,
absolute paths, names with '/') gets no answer and reveals nothing outside the shares."""

import contextlib
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG, extended_version, gbk, parse_file_list  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402
from test_hostile_host_lists import RawSender  # noqa: E402

GETLIST, ANSLIST, GETLISTPWD, GETFILES = 0x90, 0x91, 0x92, 0x93
GETFOLDER, ANSFOLDER, GETFOLDERFILES = 0x98, 0x99, 0x97
PASSWORD = "secret42"
WRONG = "Error:Password not correct!"
FILLERS = 1100  # more addresses than the guard remembers
GUESSERS = 30
STRANGERS_WRONG_PER_MINUTE = 60  # wrong share passwords from strangers that are checked a minute
SHARE_WINDOWS_PER_MINUTE = 32  # hidden chat windows that download requests may make a minute
LARGE_FOLDER_FOLDERS = 5000
STRANGER_LISTINGS = 30
BUDDY_MAC = "00B0DD1E0079"
FORGED_LISTINGS_PER_SECOND = 200
COLLEAGUE_TRIES = 7
REQUESTED_FOLDERS = 4000  # a request of about 56 KB, past the 16 KB a datagram's record holds


def scramble(text):
    return "".join(chr(33 + (ord(c) - 33 + 47) % 94) if "!" <= c <= "~" else c for c in text)


def token(path):
    return time.strftime("%H:%M", time.localtime(os.stat(path).st_mtime))


class Shares(unittest.TestCase):
    def make_tree(self, root):
        pub = os.path.join(root, "pub")
        for folder in ("pub/sub", "secret", "pubsecret"):
            os.makedirs(os.path.join(root, folder))
        for name, text in (("pub/a.txt", "公开内容"), ("pub/sub/b.txt", "b"), ("secret/key.txt", "KEY"),
                           ("pubsecret/x.txt", "X"), ("note.txt", "共享文件")):
            with open(os.path.join(root, name), "w", encoding="gbk") as out:
                out.write(text)
        os.symlink(os.path.join(root, "secret"), os.path.join(pub, "out"))
        os.symlink(os.path.join(root, "secret", "key.txt"), os.path.join(pub, "key-link.txt"))
        return pub

    def start(self, host, root, password=""):
        data = os.path.join(host.home, ".local", "share", "tovik")
        os.makedirs(data, exist_ok=True)
        shares = f"1::{root}/pub||2::{root}/note.txt"
        with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
            out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<FileShareInfo>' + gbk(shares)
                      + b"</FileShareInfo>\r\n<FileSharePwd>" + gbk(scramble(password) if password else "")
                      + b"</FileSharePwd>\r\n</TovikConfig>\r\n")
        return host.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})

    def ask(self, peer, to, command, body, answer, timeout=3.0):
        """Sends an extended-header request; the answer of that command that follows it, or None."""
        number = peer.next_packet_no()
        asked = time.monotonic()
        peer.send_raw(to, b"1_qzh4_0#0#AABBCCDDEEF1#0#0#0#2.5a:%d:%s:%s:%d:" % (number, gbk(peer.user), gbk(peer.host), command)
                      + gbk(body) + b"\0")
        try:
            return peer.wait_command(answer, source=to, timeout=timeout,
                                     where=lambda p: p.received_at > asked)
        except TimeoutError:
            return None

    def start_before_crowd(self, lan, count, label):
        """tovik sharing with the password on host a, a crowd of addresses and a peer that sends from them."""
        a = lan.add_host("a")
        crowd = lan.add_crowd(count, label=label, known_to=[a])
        root = os.path.join(a.folder, "share root")
        self.make_tree(root)
        self.start(a, root, PASSWORD)
        peer = crowd.peer(label, answer_entries=False)
        peer.wait_command(BR_ENTRY, source=a.address, timeout=10)
        return a, crowd, root, peer

    def send_from(self, peer, to, source, command, body, user="guesser"):
        """Sends an extended-header request from one of a crowd's addresses; the moment before it left."""
        sent = time.monotonic()
        peer.send_raw(to, b"1_qzh4_0#0#AABBCCDDEEF1#0#0#0#2.5a:%d:%s:h:%d:" % (peer.next_packet_no(), gbk(user), command)
                      + gbk(body) + b"\0", source=source)
        return sent

    def listing(self, packet):
        return [entry.split("::") for entry in packet.raw.split(b":", 5)[5].rstrip(b"\0").decode("gbk").split("||")]

    def offered(self, peer, to, command, body):
        """The offer that answers the request and its files; an offer of nothing carries no file list."""
        offer = self.ask(peer, to, command, body, SENDMSG)
        self.assertIsNotNone(offer, body)
        if not offer.options & FILEATTACHOPT:
            return offer, []
        return offer, parse_file_list(offer.raw.split(b":", 5)[5].split(b"\0", 1)[1])

    def test_listing_download_and_traversal(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            root = os.path.join(a.folder, "share root")
            pub = self.make_tree(root)
            self.start(a, root)
            viewer = b.peer("viewer")
            viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)

            top = self.listing(self.ask(viewer, a.address, GETLIST, "", ANSLIST))
            self.assertEqual([(e[0], e[1], e[2]) for e in top], [("1", "pub", "0"), ("2", "note.txt", "1")])
            # The folder's size counts what lies inside it: not the file behind the link that leads out.
            self.assertEqual(top[0][3], str(len("公开内容".encode("gbk")) + len("b")))

            folder = self.ask(viewer, a.address, GETFOLDER, f"1::{token(pub)}::\\pub", ANSFOLDER)
            self.assertIsNotNone(folder)
            names = {entry[1]: entry for entry in self.listing(folder)}
            self.assertEqual(set(names), {"..", "a.txt", "sub"})
            self.assertEqual(names["a.txt"][2:4], ["1", str(len("公开内容".encode("gbk")))])

            # Traversal attempts, each with the right time of its target: no answer at all.
            attempts = [
                ("climbing out with ..", f"1::{token(root + '/secret')}::\\pub\\..\\secret"),
                ("a sibling folder", f"1::{token(root + '/secret')}::\\secret"),
                ("a sibling whose name begins like the share", f"1::{token(root + '/pubsecret')}::\\pubsecret"),
                ("a link leading out of the share", f"1::{token(root + '/secret')}::\\pub\\out"),
                ("an absolute path", f"1::{token('/etc')}::/etc"),
                ("a name with '/'", f"1::{token(root + '/secret')}::\\pub/../secret"),
                ("a drive path", f"1::{token(root + '/secret')}::C:\\secret"),
                ("a share that does not exist", f"7::{token(pub)}::\\pub"),
            ]
            for what, body in attempts:
                with self.subTest(what):
                    self.assertIsNone(self.ask(viewer, a.address, GETFOLDER, body, ANSFOLDER, timeout=1.0))

            # Downloads: a shared file, an item inside the shared folder, fetched over TCP.
            offer, files = self.offered(viewer, a.address, GETFILES, f"2_{token(root + '/note.txt')}")
            self.assertEqual([f["name"] for f in files], [b"note.txt"])
            data = viewer.fetch_file(a.address, offer.packet_no, files[0]["id"], size=files[0]["size"])
            self.assertEqual(data, "共享文件".encode("gbk"))
            offer, files = self.offered(viewer, a.address, GETFOLDERFILES,
                                        f"\\pub>1<{token(pub + '/a.txt')}<a.txt")
            self.assertEqual([f["name"] for f in files], [b"a.txt"])
            # Items that lead out of the share are left out of the offer.
            for what, body in [("..", f"\\pub>1<{token(root + '/secret/key.txt')}<..\\secret\\key.txt"),
                               ("a link", f"\\pub>1<{token(root + '/secret/key.txt')}<key-link.txt"),
                               ("a sibling", f"\\secret>1<{token(root + '/secret/key.txt')}<key.txt")]:
                with self.subTest(what):
                    _, files = self.offered(viewer, a.address, GETFOLDERFILES, body)
                    self.assertEqual(files, [])

    def test_password(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            root = os.path.join(a.folder, "share root")
            pub = self.make_tree(root)
            self.start(a, root, PASSWORD)
            viewer = b.peer("viewer")
            viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)

            def text(packet):
                return packet.raw.split(b":", 5)[5].rstrip(b"\0").decode("gbk")

            self.assertEqual(text(self.ask(viewer, a.address, GETLIST, "", ANSLIST)), "Error:Need Password!")
            self.assertEqual(text(self.ask(viewer, a.address, GETLISTPWD, PASSWORD, ANSLIST)),
                             "Error:Password not correct!")
            listing = self.listing(self.ask(viewer, a.address, GETLISTPWD, scramble(PASSWORD), ANSLIST))
            self.assertEqual([e[1] for e in listing], ["pub", "note.txt"])

            request = f"1::{token(pub)}::\\pub"
            self.assertIsNone(self.ask(viewer, a.address, GETFOLDER, request, ANSFOLDER, timeout=1.0))
            self.assertIsNone(self.ask(viewer, a.address, GETFOLDER, PASSWORD + "||" + request, ANSFOLDER,
                                       timeout=1.0))
            self.assertIsNotNone(self.ask(viewer, a.address, GETFOLDER, scramble(PASSWORD) + "||" + request,
                                          ANSFOLDER))

            download = f"2_{token(root + '/note.txt')}"
            self.assertIsNone(self.ask(viewer, a.address, GETFILES, download, SENDMSG, timeout=1.0))
            offer, files = self.offered(viewer, a.address, GETFILES, scramble(PASSWORD) + "||" + download)
            self.assertEqual(viewer.fetch_file(a.address, offer.packet_no, files[0]["id"], size=files[0]["size"]),
                             "共享文件".encode("gbk"))

            # The offer asks for a receipt: while none comes, the same offer comes again.
            viewer.answer_receipts = False
            offer, _ = self.offered(viewer, a.address, GETFILES, scramble(PASSWORD) + "||" + download)
            viewer.wait_command(SENDMSG, source=a.address, timeout=5,
                                where=lambda p: p.packet_no == offer.packet_no and p.received_at > offer.received_at)

    def test_wrong_passwords_are_limited(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            root = os.path.join(a.folder, "share root")
            pub = self.make_tree(root)
            self.start(a, root, PASSWORD)
            guesser, other = b.peer("guesser"), c.peer("other")
            guesser.wait_command(BR_ENTRY, source=a.address, timeout=10)
            other.wait_command(BR_ENTRY, source=a.address, timeout=10)

            def answer(peer, password, timeout=3.0):
                packet = self.ask(peer, a.address, GETLISTPWD, password, ANSLIST, timeout=timeout)
                return packet and packet.raw.split(b":", 5)[5].rstrip(b"\0").decode("gbk")

            for guess in ("guess1", "guess2"):
                self.assertEqual(answer(guesser, scramble(guess)), WRONG)
            # A wrong password inside a folder request counts as the third.
            request = f"1::{token(pub)}::\\pub"
            self.assertIsNone(self.ask(guesser, a.address, GETFOLDER, scramble("guess3") + "||" + request,
                                       ANSFOLDER, timeout=1.0))
            last_wrong = time.monotonic()
            # From then on the guesser waits: even the right password is not checked, and gets no answer,
            # so it is never called wrong.
            self.assertIsNone(answer(guesser, scramble(PASSWORD), timeout=0.8))
            self.assertIsNone(self.ask(guesser, a.address, GETFOLDER, scramble(PASSWORD) + "||" + request,
                                       ANSFOLDER, timeout=0.8))
            # Another requester is not held back by the guesses.
            self.assertTrue(answer(other, scramble(PASSWORD)).startswith("1::pub::0::"))
            # Once the delay has passed, the right password is served again.
            time.sleep(max(0.0, last_wrong + 2.2 - time.monotonic()))
            self.assertTrue(answer(guesser, scramble(PASSWORD)).startswith("1::pub::0::"))

    def test_a_stranger_s_listings_of_a_large_folder_leave_a_listed_host_answered(self):
        """A never-announced address asks 30 times for the listing of a shared folder of 5,000 folders; a
        listed host's message sent right after is receipted within a second, and another never-announced
        address's listing asked after them is answered within a few seconds, since the first address is
        charged for the time its listings take. A download request naming 4,000 of the folders (a 0x97 of
        about 56 KB) is answered with an offer of the first of them, whose text tells how many of how many
        it holds and how to ask for the rest; the rest asked for is offered."""
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            crowd = lan.add_crowd(2, label="lister", known_to=[a])
            root = os.path.join(a.folder, "share root")
            pub = self.make_tree(root)
            big = os.path.join(pub, "big")
            for i in range(LARGE_FOLDER_FOLDERS):
                os.makedirs(os.path.join(big, f"f{i}"))
            self.start(a, root)
            friend = b.peer("friend")
            friend.wait_command(BR_ENTRY, source=a.address, timeout=10)
            request = f"1::{token(big)}::\\pub\\big"
            self.assertIsNotNone(self.ask(friend, a.address, GETFOLDER, request, ANSFOLDER), "a listing answered")
            lister = crowd.peer("lister", answer_entries=False)
            for _ in range(STRANGER_LISTINGS):
                self.send_from(lister, a.address, crowd.addresses[0], GETFOLDER, request, user="lister")
            other_sent = self.send_from(lister, a.address, crowd.addresses[1], GETFOLDER, request, user="other")
            sent = time.monotonic()
            receipt = friend.wait_receipt(friend.send_message(a.address, "你好"), timeout=10)
            waited = receipt.received_at - sent
            other = lister.wait_for(lambda p: p.valid and p.mode == ANSFOLDER and p.source[0] == a.address
                                    and p.destination == crowd.addresses[1], timeout=30, what="the other's listing")
            other_waited = other.received_at - other_sent
            print(f"{STRANGER_LISTINGS} listings of {LARGE_FOLDER_FOLDERS} folders: the listed host's message "
                  f"receipted after {waited:.3f} s, another stranger's listing answered after {other_waited:.3f} s",
                  file=sys.stderr)
            self.assertLess(waited, 1.0)
            self.assertLess(other_waited, 3.0)

            items = [f"1<{token(os.path.join(big, f'f{i}'))}<f{i}" for i in range(REQUESTED_FOLDERS)]
            offer = self.ask(friend, a.address, GETFOLDERFILES, "\\pub\\big>" + ";".join(items), SENDMSG, timeout=10)
            self.assertIsNotNone(offer, "the request of many folders answered")
            text, listed = offer.raw.split(b":", 5)[5].split(b"\0", 1)
            files = parse_file_list(listed)
            print(f"a request of {REQUESTED_FOLDERS} folders ({len(';'.join(items))} bytes): {len(files)} offered",
                  file=sys.stderr)
            self.assertGreater(len(files), 0)
            # One offer holds fewer: the asker is told how many of how many, and how to ask for the rest;
            # the owner, who did nothing, reads no warning.
            self.assertEqual([f["name"] for f in files], [f"f{i}".encode() for i in range(len(files))])
            self.assertEqual(text.decode("gbk"),
                             f"您请求下载 {REQUESTED_FOLDERS} 项，一次只能提供其中 {len(files)} 项，这里是前 {len(files)} 项。"
                             f"其余 {REQUESTED_FOLDERS - len(files)} 项请在共享窗口中选中后再点“下载”。")
            rest = self.ask(friend, a.address, GETFOLDERFILES, "\\pub\\big>" + ";".join(items[len(files):]),
                            SENDMSG, timeout=10)
            self.assertIsNotNone(rest, "the rest asked for")
            self.assertEqual(parse_file_list(rest.raw.split(b":", 5)[5].split(b"\0", 1)[1])[0]["name"],
                             f"f{len(files)}".encode())
            log = os.path.join(a.home, ".local", "share", "tovik", "tovik.tql")
            with open(log, "rb") if os.path.exists(log) else open(os.devnull, "rb") as file:
                self.assertNotIn("超过缓冲区大小".encode("gbk"), file.read())

    def start_with_large_folder_and_buddy(self, lan):
        """tovik on a sharing a folder of 5,000 folders, a buddy marked on d and a colleague on c, both
        heard; returns a, d, the colleague, the buddy and the folder listing request of the large folder."""
        a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
        root = os.path.join(a.folder, "share root")
        big = os.path.join(self.make_tree(root), "big")
        for i in range(LARGE_FOLDER_FOLDERS):
            os.makedirs(os.path.join(big, f"f{i}"))
        write_settings(a, {"FileShareInfo": f"1::{root}/pub", "memoNickNames": memo_names({BUDDY_MAC: "好友"}),
                           "memoAddresses": memo_addresses({BUDDY_MAC: d.address})})
        start_tovik(a)
        colleague = c.peer("carol", host="PC3")
        buddy = d.peer("dora", host="PCD", extended_mac=BUDDY_MAC)
        for peer in (colleague, buddy):
            peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
        return a, d, colleague, buddy, f"1::{token(big)}::\\pub\\big"

    def test_listings_forged_from_the_buddy_s_place_leave_a_colleague_answered(self):
        """200 share lists a second of a share of 5,000 folders (each counts the share's size) forged from
        the buddy's address and port: the buddy's place is charged for them like any other, and the
        classes take turns, so a colleague's share list is answered each time."""
        with netlab.Lan() as lan:
            a, d, colleague, _, _ = self.start_with_large_folder_and_buddy(lan)
            forger = RawSender(lan.add_host("forger"), a.address)
            self.addCleanup(forger.close)
            halt = threading.Event()

            def flood():
                number = 0
                while not halt.is_set():
                    started = time.monotonic()
                    for _ in range(FORGED_LISTINGS_PER_SECOND // 10):
                        number += 1
                        forger.send(d.address, 2425, extended_version(BUDDY_MAC)
                                    + b":%d:dora:PCD:%d:\0" % (number, GETLIST))
                    halt.wait(max(0.0, started + 0.1 - time.monotonic()))
            thread = threading.Thread(target=flood)
            thread.start()
            waited = []
            try:
                time.sleep(2)
                for _ in range(COLLEAGUE_TRIES):
                    asked = time.monotonic()
                    answer = self.ask(colleague, a.address, GETLIST, "", ANSLIST, timeout=5.0)
                    waited.append(answer.received_at - asked if answer else None)
                    time.sleep(1)
            finally:
                halt.set()
                thread.join()
            print(f"{FORGED_LISTINGS_PER_SECOND} share lists a second of a share of {LARGE_FOLDER_FOLDERS} folders "
                  f"forged from the buddy's place: the colleague's {COLLEAGUE_TRIES} share lists answered after "
                  f"{', '.join('none' if w is None else f'{w:.3f}' for w in waited)} s", file=sys.stderr)
            self.assertNotIn(None, waited)

    def test_a_colleague_who_spent_its_share_work_is_told_why(self):
        """A colleague lists the large folder again and again: once its share work of 10 s is spent it is
        no longer answered with listings but told so, in one line, with the seconds to wait; the buddy,
        asking meanwhile, is answered."""
        with netlab.Lan() as lan:
            a, _, colleague, buddy, request = self.start_with_large_folder_and_buddy(lan)
            started = time.monotonic()
            told = None
            for _ in range(400):
                colleague.send_raw(a.address, b"1_qzh4_0#0#AABBCCDDEEF1#0#0#0#2.5a:%d:carol:PC3:%d:"
                                   % (colleague.next_packet_no(), GETFOLDER) + gbk(request) + b"\0")
                with contextlib.suppress(TimeoutError):
                    told = colleague.wait_for(lambda p: p.valid and p.mode == SENDMSG and p.source[0] == a.address,
                                              timeout=0.05, what="the line that says why")
                    break
            self.assertIsNotNone(told, "the colleague was told why")
            line = self.text(told)
            print(f"after {time.monotonic() - started:.1f} s of listings the colleague read: {line}", file=sys.stderr)
            self.assertIn("秒后再查看", line)
            self.assertIsNotNone(self.ask(buddy, a.address, GETFOLDER, request, ANSFOLDER, timeout=5.0),
                                 "the buddy's own listing answered")

    def test_guessing_addresses_leave_the_rightful_user_served(self):
        """Many addresses guess the password as fast as the delays let them; the user who gave the right
        password before keeps being served throughout, and a guess that was not checked is not answered."""
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            crowd = lan.add_crowd(GUESSERS, label="guessers", known_to=[a])
            root = os.path.join(a.folder, "share root")
            self.make_tree(root)
            self.start(a, root, PASSWORD)
            owner = b.peer("owner")
            guesser = crowd.peer("guesser", answer_entries=False)
            owner.wait_command(BR_ENTRY, source=a.address, timeout=10)
            served = self.ask(owner, a.address, GETLISTPWD, scramble(PASSWORD), ANSLIST)
            self.assertTrue(self.text(served).startswith("1::pub::0::"))

            began = time.monotonic()
            tries = served_tries = 0
            for r in range(12):
                for i, source in enumerate(crowd.addresses):
                    self.send_from(guesser, a.address, source, GETLISTPWD, scramble(f"g{r}_{i}"))
                time.sleep(0.3)
                tries += 1
                answer = self.ask(owner, a.address, GETLISTPWD, scramble(PASSWORD), ANSLIST, timeout=2.0)
                served_tries += answer is not None and self.text(answer).startswith("1::pub::0::")
            time.sleep(1)
            told_wrong = [p for p in list(guesser.received)
                          if p.mode == ANSLIST and p.received_at > began and self.text(p) == WRONG]
            print(f"{GUESSERS} guessing addresses: {len(told_wrong)} guesses called wrong; "
                  f"the rightful user served {served_tries} times of {tries}", file=sys.stderr)
            self.assertEqual(served_tries, tries)
            # No more guesses are checked (and so called wrong) than the strangers' cap a minute.
            self.assertLessEqual(len(told_wrong), STRANGERS_WRONG_PER_MINUTE)

    def test_guessing_from_more_addresses_than_are_remembered_never_unlocks(self):
        """A waiting address stays waiting while a crowd guesses from more addresses than the guard
        remembers, and strangers together are capped: the right password gets no answer from the waiting
        address nor from one that never guessed."""
        with netlab.Lan() as lan:
            a, crowd, root, peer = self.start_before_crowd(lan, FILLERS + 2, "guessers")
            locked, fillers, fresh = crowd.addresses[0], crowd.addresses[1:-1], crowd.addresses[-1]

            def send(source, command, password):
                return self.send_from(peer, a.address, source, command, password)

            def answer(source, password, timeout=5):
                asked = send(source, GETLISTPWD, password)
                try:
                    packet = peer.wait_command(ANSLIST, source=a.address, timeout=timeout,
                                               where=lambda p: p.destination == source and p.received_at > asked)
                except TimeoutError:
                    return None
                return self.text(packet)

            for i in range(3):
                self.assertEqual(answer(locked, scramble(f"guess{i}")), WRONG)
            began = time.monotonic()
            for i, source in enumerate(fillers):
                send(source, GETLISTPWD, scramble(f"filler{i}"))
                if i % 50 == 49:
                    time.sleep(0.05)  # no burst larger than the receiver's socket holds
            # Every filler has been taken once a request after them is answered.
            asked = send(fillers[-1], GETLIST, "")
            peer.wait_command(ANSLIST, source=a.address, timeout=20,
                              where=lambda p: p.destination == fillers[-1] and p.received_at > asked)
            told_wrong = [p for p in list(peer.received)
                          if p.mode == ANSLIST and p.received_at > began and self.text(p) == WRONG]
            self.assertLessEqual(len(told_wrong), STRANGERS_WRONG_PER_MINUTE)
            for what, source in (("the waiting address", locked), ("an address that never guessed", fresh)):
                with self.subTest(what):
                    self.assertIsNone(answer(source, scramble(PASSWORD), timeout=1.5))

    def test_wrong_passwords_spend_no_windows(self):
        """Download requests with a wrong password from more peers than may get a new window a minute
        leave the rightful request its window and its offer."""
        with netlab.Lan() as lan:
            a, crowd, root, peer = self.start_before_crowd(lan, SHARE_WINDOWS_PER_MINUTE + 9, "requesters")
            download = f"2_{token(root + '/note.txt')}"
            *wrong, rightful = crowd.addresses
            for i, source in enumerate(wrong):
                self.send_from(peer, a.address, source, GETFILES, scramble(f"wrong{i}") + "||" + download, f"r{i}")
                time.sleep(0.02)
            time.sleep(1)
            asked = self.send_from(peer, a.address, rightful, GETFILES, scramble(PASSWORD) + "||" + download,
                                   "rightful")
            answer = peer.wait_command(SENDMSG, source=a.address, timeout=5,
                                       where=lambda p: p.destination == rightful and p.received_at > asked)
            self.assertTrue(answer.options & FILEATTACHOPT, answer.raw)
            files = parse_file_list(answer.raw.split(b":", 5)[5].split(b"\0", 1)[1])
            self.assertEqual([f["name"] for f in files], [b"note.txt"])
            # The wrong ones were answered with nothing at all.
            self.assertFalse([p for p in list(peer.received) if p.mode == SENDMSG and p.destination in wrong])

    @staticmethod
    def text(packet):
        return packet.raw.split(b":", 5)[5].rstrip(b"\0").decode("gbk")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
