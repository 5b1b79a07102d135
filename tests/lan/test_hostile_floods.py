#!/usr/bin/env python3
"""Floods that a hostile host of the LAN aims at what the network makes in a running tovik, each while
a normal peer's messages must still be acknowledged within a second, during the flood and after it:

- file offers under ever new user names (from one socket, or from many hosts) pop up at most one chat
  window per address and port and eight in all, on a private X server with a window manager; the
  rest wait in the unread queue, and memory stays small;
- hosts that ask for the program or for shared files and never acknowledge the answer the program
  sends by itself: when its resends give up, no window shows for a host that never announced itself,
  and the others share the bound of windows nobody opened, leaving a buddy's file offer room to pop up;
- a thousand offers of one small file each from one sender in a second: a bounded number waits in
  its chat (listed, and behind the listed ones), the rest are released at the sender;
- messages from hundreds of made-up senders reach the chat log at a bounded rate (strangers get 30
  messages a minute from each address and 300 all together; listed hosts 600 and 3,000);
- an asker whom the user agreed to help sends desktop pictures of 64 million pixels, or just under
  the viewer's bound, each second: they are decoded away from the windows' thread, one at a time,
  and the first are never decoded at all.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import socket
import struct
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import (BR_ENTRY, FILE_REGULAR, FILEATTACHOPT, RAW_MTIME, RECVMSG, RELEASEFILES,  # noqa: E402
                        SENDCHECKOPT, SENDMSG, build_file_list, build_packet, extended_version)
from process_watch import answer_time, rss_bytes  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402

ANSWER_WITHIN = 1.0
POPPED_WINDOWS = 8  # chat windows that messages may pop up at once
RSS_LIMIT = 300 << 20
STRANGERS_LOGGED = 300  # messages of strangers that the chat log takes a minute
LISTED_LOGGED = 3000  # and of listed hosts
LOG_RECORD_ROOM = 400  # bytes of one log record with a short text, generously
WAITING_OFFERS = 32 + 96  # offers of one sender that wait in its chat at once: listed, and behind those
GET_PROGRAM, GET_SHARED_FILES = 0xc3, 0x93  # requests the program answers with a message of its own
AUTOMATIC_ASKERS = 20  # hosts that never announce themselves, and as many that do
AUTOMATIC_GIVE_UP = 1.5 * 5  # seconds until the last of the default resends (every 1.5 s, 3 times) is over
BUDDY_MAC = "00B0DD1E0002"  # the MAC text the buddy's memo name is kept under
ASSIST_PORT = 2426
ASK, AGREED, CONFIRMED = 0xb0, 0xb1, 0xb3
ACK, FRAME = 3, 17


def shots_folder():
    return os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))


def watch(test, flood, normal, target, every=0.2, probe=None):
    """Runs flood(halt) on a thread while the normal peer's messages are timed; then once more after
    it. probe() is called between the messages; the slowest answer is returned. A failure halts the
    flood before the LAN goes."""
    halt = threading.Event()
    thread = threading.Thread(target=flood, args=(halt,))
    thread.start()
    slowest = 0.0
    try:
        while thread.is_alive():
            slowest = max(slowest, answer_time(normal, target))
            test.assertLess(slowest, ANSWER_WITHIN, "a message during the flood")
            if probe:
                probe()
            time.sleep(every)
    finally:
        halt.set()
        thread.join()
    time.sleep(1)
    slowest = max(slowest, answer_time(normal, target))
    test.assertLess(slowest, ANSWER_WITHIN, "a message after the flood")
    return slowest


class Senders:
    """Hosts that send under names of their own: b alone (one socket), or each address of a crowd."""

    def __init__(self, lan, target, count):
        self.target = target
        host = lan.add_host("b") if count == 1 else lan.add_crowd(count, label="senders", known_to=[target])
        self.addresses = host.addresses if count > 1 else [host.address]
        self.peer = host.peer("flood", answer_entries=False, answer_receipts=False)

    def send(self, i, name, command, body, version=b"1"):
        source = self.addresses[i] if len(self.addresses) > 1 else None
        data = build_packet(self.peer.next_packet_no(), name, f"h{i}", command, body, version)
        self.peer.send_raw(self.target.address, data, source=source)


def start_tovik(host, env):
    return host.run([os.environ["TOVIK_BINARY"]], env=env)


@dataclass
class OfferCase:
    what: str
    hosts: int
    offers: int  # per host, each under a new name
    windows: int  # at most this many popped up


OFFER_CASES = [
    OfferCase("1,000 offers from one socket, each under a new name", 1, 1000, 1),
    OfferCase("100 hosts offer 10 times each under new names", 100, 10, POPPED_WINDOWS),
]


@dataclass
class LogCase:
    what: str
    hosts: int
    messages: int  # per host
    names: int  # names each host sends under, in turn
    announced: bool = False  # each name sends an entry before its messages


LOG_CASES = [
    LogCase("200 senders write for seconds", 200, 40, 1),
    LogCase("200 senders that announced themselves first write for seconds", 200, 40, 1, announced=True),
    LogCase("one socket writes under 500 names", 1, 4000, 500),
]


@dataclass
class FrameCase:
    what: str
    width: int
    height: int
    rss_limit: int  # one picture of this size decoded at a time, in its few forms


FRAME_CASES = [
    FrameCase("8000x8000 pictures each second, beyond any desktop", 8000, 8000, RSS_LIMIT),
    FrameCase("7680x2160 pictures each second, at the viewer's bound", 7680, 2160, RSS_LIMIT + (300 << 20)),
]


def busy_jpeg(width, height):
    """A grey baseline JPEG whose every block codes all its coefficients (a DC difference of 0, then 63
    AC values of -1, each in two bits): a few megabytes that cost as much to decode as a real picture."""
    def segment(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body
    one_code = bytes([1] + [0] * 15)  # one symbol, coded as the bit 0
    bits = 127 * ((width + 7) // 8) * ((height + 7) // 8)
    data = bytearray(bits // 8)
    if bits % 8:
        data.append(0xFF >> (bits % 8))  # the last byte padded with ones
    return (b"\xFF\xD8" + segment(0xDB, b"\x00" + b"\x01" * 64)
            + segment(0xC0, struct.pack(">BHHBBBB", 8, height, width, 1, 1, 0x11, 0))
            + segment(0xC4, b"\x00" + one_code + b"\x00") + segment(0xC4, b"\x10" + one_code + b"\x01")
            + segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0])) + bytes(data) + b"\xFF\xD9")


def receive_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


class PictureServer:
    """The asker's side of the assistance port: it takes the viewer's two connections and answers
    every picture request with the same picture; counts the requests it answered."""

    def __init__(self, host, picture, width, height):
        self.picture, self.size = picture, (width, height)
        self.served = 0
        self.stopped = False
        with host.inside():
            self.listener = socket.socket()
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind((host.address, ASSIST_PORT))
            self.listener.listen(4)
        self.listener.settimeout(0.5)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def accept(self):
        while not self.stopped:
            try:
                conn, _ = self.listener.accept()
                conn.settimeout(None)
                return conn
            except socket.timeout:
                continue
        raise ConnectionError("stopped")

    def serve(self):
        try:
            while not self.stopped:
                commands = self.accept()
                commands.sendall(bytes([ACK]))
                images = self.accept()
                commands.sendall(b"\x01Connect is OK.\0")
                threading.Thread(target=self.drain, args=(commands,), daemon=True).start()
                try:
                    while not self.stopped:
                        receive_exactly(images, 8)
                        header = struct.pack("<BIII", FRAME, len(self.picture), *self.size)
                        images.sendall(header + self.picture)
                        self.served += 1
                except OSError:
                    pass
        except OSError:
            pass

    @staticmethod
    def drain(conn):
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass

    def stop(self):
        self.stopped = True
        self.listener.close()


class HostileFloods(unittest.TestCase):
    def test_file_offers_pop_up_few_windows(self):
        with x_server() as display:
            desk = Desktop(display, shots_folder())
            for case in OFFER_CASES:
                with self.subTest(case.what), netlab.Lan() as lan:
                    self.run_offer_case(lan, desk, case)

    def run_offer_case(self, lan, desk, case):
        a, c = lan.add_host("a"), lan.add_host("c")
        senders = Senders(lan, a, case.hosts)
        normal = c.peer("carol", host="PC3")
        program = start_tovik(a, {"DISPLAY": desk.display})
        normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
        time.sleep(2)

        def flood(halt):
            for n in range(case.offers):
                if halt.is_set():
                    return
                for i in range(case.hosts):
                    senders.send(i, f"o{i}_{n}", SENDMSG | SENDCHECKOPT | FILEATTACHOPT, b"files\0")
                time.sleep(0.005 if case.hosts == 1 else 0.05)

        most = [0]

        def count_windows():
            most[0] = max(most[0], len(desk.visible("对话中")))
        slowest = watch(self, flood, normal, a.address, probe=count_windows)
        time.sleep(2)
        count_windows()
        rss = rss_bytes(program.pid)
        desk.shot("offer-flood-" + str(case.hosts))
        print(f"{case.what}: {most[0]} windows at most, {rss >> 20} MB, slowest message {slowest:.2f} s",
              file=sys.stderr)
        self.assertLessEqual(most[0], case.windows)
        self.assertGreaterEqual(most[0], 1, "no offer popped a window up")
        self.assertLess(rss, RSS_LIMIT, f"{rss >> 20} MB")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_one_sender_s_offer_flood_waits_bounded(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            sender = b.peer("mallory", host="PCM", answer_entries=False)
            normal = c.peer("carol", host="PC3")
            program = start_tovik(a, {"QT_QPA_PLATFORM": "offscreen"})
            normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
            time.sleep(2)
            files = build_file_list([(0, b"a.txt", 1, RAW_MTIME, FILE_REGULAR)])
            sent = []

            def flood(halt):
                for n in range(1000):
                    if halt.is_set():
                        return
                    sent.append(sender.send(a.address, SENDMSG | SENDCHECKOPT | FILEATTACHOPT,
                                            b"f%d\0" % n + files + b"\0"))
                    time.sleep(0.001)

            slowest = watch(self, flood, normal, a.address)
            time.sleep(2)

            def numbers(command):
                return {int(p.raw.split(b":", 5)[5].split(b"\0")[0] or 0) for p in list(sender.received)
                        if p.mode == command}
            taken, released = numbers(RECVMSG) & set(sent), numbers(RELEASEFILES) & set(sent)
            print(f"1,000 offers from one sender: {len(taken)} taken in, {len(released)} released, "
                  f"slowest message {slowest:.2f} s", file=sys.stderr)
            self.assertGreater(len(taken), WAITING_OFFERS)
            self.assertEqual(len(taken - released), WAITING_OFFERS)
            self.assertTrue(program.running(), program.errors())

    def test_failed_automatic_sends_pop_up_no_windows(self):
        """Hosts ask for the program and for shared files and never acknowledge what the program sends
        them by itself: when its resends give up, no window shows for a host that never announced
        itself, and those that did share the bound of windows nobody opened. A buddy's file offer still
        pops up its window then."""
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            senders = Senders(lan, a, 2 * AUTOMATIC_ASKERS)
            normal = c.peer("carol", host="PC3")
            buddy = d.peer("dora", host="PCD", extended_mac=BUDDY_MAC)
            write_settings(a, {"memoNickNames": memo_names({BUDDY_MAC: "好友"}),
                               "memoAddresses": memo_addresses({BUDDY_MAC: d.address})})
            program = start_tovik(a, {"DISPLAY": desk.display})
            normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
            time.sleep(2)
            announced = senders.addresses[::2]  # every other asker announces itself first
            # The messenger's own clients ask so: in the extended header, each with its MAC text.
            versions = [extended_version("00AA0000%04X" % i) for i in range(len(senders.addresses))]
            for i, address in enumerate(senders.addresses):
                if address in announced:
                    senders.send(i, f"q{i}", BR_ENTRY, b"q\0\0", versions[i])
                for command in (GET_PROGRAM, GET_SHARED_FILES):
                    senders.send(i, f"q{i}", command, b"\0", versions[i])
            most, strangers = 0, set()
            deadline = time.monotonic() + AUTOMATIC_GIVE_UP + 10
            while time.monotonic() < deadline:
                shown = [desk.run("getwindowname", window) for window in desk.visible("对话中")]
                most = max(most, len(shown))
                strangers |= {name for name in shown if not any(f"(IP:{address})" in name for address in announced)}
                time.sleep(0.5)
            desk.shot("failed-automatic-sends")
            print(f"failed automatic sends: {most} windows at most, {len(strangers)} of hosts that never announced",
                  file=sys.stderr)
            self.assertFalse(strangers, "windows of hosts that never announced themselves")
            self.assertLessEqual(most, POPPED_WINDOWS)
            self.assertGreaterEqual(most, 1, "no failed send of an announced host showed its window")
            self.assertLess(answer_time(normal, a.address), ANSWER_WITHIN)

            offered = os.path.join(d.folder, "给你的.txt")
            with open(offered, "wb") as file:
                file.write(b"for you\n")
            buddy.offer_files(a.address, "给你的文件", [offered])
            desk.wait_visible(f"对话中 \\(IP:{d.address}\\)", timeout=10)
            desk.shot("failed-automatic-sends-buddy-offer")
            self.assertLessEqual(len(desk.visible("对话中")), POPPED_WINDOWS)
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_a_chat_log_flood_is_bounded(self):
        for case in LOG_CASES:
            with self.subTest(case.what), netlab.Lan() as lan:
                a, c = lan.add_host("a"), lan.add_host("c")
                senders = Senders(lan, a, case.hosts)
                normal = c.peer("carol", host="PC3")
                log = os.path.join(a.home, ".local", "share", "tovik", "tovik.tql")
                program = start_tovik(a, {"QT_QPA_PLATFORM": "offscreen"})
                normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
                time.sleep(2)
                before = os.path.getsize(log) if os.path.exists(log) else 0

                def flood(halt):
                    if case.announced:
                        for n in range(case.names):
                            for i in range(case.hosts):
                                senders.send(i, f"w{i}_{n}", BR_ENTRY, f"w{i}_{n}".encode() + b"\0")
                        time.sleep(1)
                    for n in range(case.messages):
                        if halt.is_set():
                            return
                        for i in range(case.hosts):
                            senders.send(i, f"w{i}_{n % case.names}", SENDMSG | SENDCHECKOPT,
                                         f"flood message {n}".encode() + b"\0")
                        if n % max(1, 200 // case.hosts) == 0:
                            time.sleep(0.02)

                slowest = watch(self, flood, normal, a.address)
                time.sleep(2)
                grown = (os.path.getsize(log) if os.path.exists(log) else 0) - before
                sent = case.hosts * case.messages
                print(f"{case.what}: {sent} messages, the log grew {grown} bytes, slowest message {slowest:.2f} s",
                      file=sys.stderr)
                # A heading and a text a message, the normal peer's few besides.
                logged = LISTED_LOGGED if case.announced else STRANGERS_LOGGED
                self.assertLess(grown, 2 * (logged + 20) * LOG_RECORD_ROOM)
                self.assertGreater(grown, 0, "nothing logged")
                self.assertTrue(program.running(), program.errors())
                self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_huge_desktop_pictures_leave_the_helper_answering(self):
        with x_server() as display:
            desk = Desktop(display, shots_folder())
            for case in FRAME_CASES:
                with self.subTest(case.what), netlab.Lan() as lan:
                    self.run_frame_case(lan, desk, case)

    def run_frame_case(self, lan, desk, case):
        a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
        asker = b.peer("mallory", host="PCM", extended_mac="AABBCCDDEE0B")
        normal = c.peer("carol", host="PC3")
        program = start_tovik(a, {"DISPLAY": desk.display})
        normal.wait_command(BR_ENTRY, source=a.address, timeout=15)
        asker.wait_command(BR_ENTRY, source=a.address, timeout=5)
        time.sleep(2)
        server = PictureServer(b, busy_jpeg(case.width, case.height), case.width, case.height)
        self.addCleanup(server.stop)

        # The asker asks for help; the user agrees on the screen; the asker confirms.
        asker.send(a.address, ASK)
        box = desk.wait_visible("远程协助请求:", timeout=15)
        desk.run("windowactivate", "--sync", box)
        time.sleep(0.3)
        desk.run("key", "--clearmodifiers", "Return")
        asker.wait_command(AGREED, source=a.address, timeout=10)
        asker.send(a.address, CONFIRMED)
        desk.wait_visible("远程协助中", timeout=20)
        netlab.wait_until(lambda: server.served > 0, 20, "the viewer's first picture request")

        def flood(halt):
            halt.wait(12)  # the viewer pulls a picture a second meanwhile
        slowest = watch(self, flood, normal, a.address)
        rss = rss_bytes(program.pid)
        desk.shot(f"viewer-flood-{case.width}x{case.height}")
        print(f"{case.what}: {server.served} pictures served, {rss >> 20} MB, slowest message {slowest:.2f} s",
              file=sys.stderr)
        self.assertLess(rss, case.rss_limit, f"{rss >> 20} MB")
        self.assertTrue(desk.visible("远程协助中"), "the viewer closed")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
