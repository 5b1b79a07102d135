#!/usr/bin/env python3
"""Floods on the plug-in data port (the messenger port with its two bytes swapped) from hostile hosts of
the LAN, each against a running tovik with the test plug-in and the Reversi game loaded, none of which
may cost it more than a bound or deafen it:

- large sets left untaken, one after the other from one host: the memory tovik gains stays under
  GROWTH_LIMIT (one sender's sets hold at most 10 MiB, the oldest give way);
- sets made of tiny items, whose parsed form is many times their wire size: refused while they are
  read, the memory likewise;
- sets with tips from SENDERS addresses: the test plug-in finds at most HELD_LIMIT of them left (one
  tip per sender and plug-in; a tip goes with its set);
- sixteen connections from one host that trickle a byte every few seconds: only SERVED_PER_ADDRESS of
  them are served at once (each newer one takes the place of the host's oldest), another host's set reaches the plug-in and a Reversi invitation is taken in while
  they go on, and each is closed within seconds by the minimum rate, long before the set's deadline;
- four strangers' addresses with four trickling connections each, reopened as soon as they are dropped:
  every set of a listed host is taken (strangers share a few of the connections served at once), and
  no trickle is served longer than TRICKLE_SERVED_LIMIT.

A normal IPMSG peer is answered within a second during every flood and after it."""

import os
import shutil
import socket
import struct
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, PORT  # noqa: E402
from process_watch import answer_time, rss_bytes, wait_idle  # noqa: E402
from test_hostile_host import closed_by_peer, start_tovik  # noqa: E402

PLUGIN_PORT = socket.htons(PORT)
CLASS_A = "{5A1E0001-0000-4000-8000-00000000000A}"
GAME_CLASS = "{C1C9FC9E-12CB-4E99-B213-F3EEB83EB96D}"
VT_I4, VT_BSTR, VT_BYTES = 3, 8, 0x2011
GROWTH_LIMIT = 64 << 20
SENDERS = 1000
HELD_LIMIT = 32
ANSWER_WITHIN = 1.0
TRICKLERS = 16
SERVED_PER_ADDRESS = 4
SET_DEADLINE = 30  # seconds
TRICKLE_SERVED_LIMIT = 10  # seconds; the minimum rate drops a trickle after about two
STRANGER_ADDRESSES = 4
LISTED_SETS = 20


def text_field(value):
    data = value.encode("gbk") + b"\0"
    return struct.pack("<I", len(data)) + data


def item(key, kind, value):
    out = text_field(key) + struct.pack("<H", kind)
    if kind == VT_BSTR:
        return out + text_field(value)
    if kind == VT_I4:
        return out + struct.pack("<i", value)
    return out + struct.pack("<I", len(value)) + value


def image(items):
    return struct.pack("<I", len(items)) + b"".join(item(*entry) for entry in items)


def tip_set(key, clsid=CLASS_A, blob=b""):
    return image([("TK_ModuleClsID", VT_BSTR, clsid), ("TK_Key", VT_BSTR, key),
                  ("TK_TipTitle", VT_BSTR, "点我"), ("TK_TipContent", VT_BSTR, "x" * 200),
                  ("TK_TipYesButtonName", VT_BSTR, "好"), ("TK_TipNoButtonName", VT_BSTR, "不"),
                  ("blob", VT_BYTES, blob)])


def tiny_items_set(wire_bytes):
    """A set of about wire_bytes whose items are 16 bytes each on the wire."""
    head = item("TK_ModuleClsID", VT_BSTR, CLASS_A) + item("TK_Key", VT_BSTR, "keep")
    count = (wire_bytes - len(head)) // 16
    body = b"".join(struct.pack("<I", 6) + b"%05d\0" % (i % 100000) + struct.pack("<Hi", VT_I4, i)
                    for i in range(count))
    return struct.pack("<I", count + 2) + head + body


def send_set(host, address, clsid, data, source=None):
    """Names the plug-in, and after "OKDLL" sends the image and closes; returns the answer."""
    with host.inside():
        connection = socket.socket()
        connection.settimeout(20)
        if source:
            connection.bind((source, 0))
        connection.connect((address, PLUGIN_PORT))
    with connection:
        connection.sendall(clsid.encode().ljust(40, b"\0"))
        answer = connection.recv(6)
        if answer == b"OKDLL\0":
            connection.sendall(data)
            connection.shutdown(socket.SHUT_WR)
            connection.recv(1)  # the receiver closes once it has the image
    return answer


class HostilePluginData(unittest.TestCase):
    def start(self, lan):
        a, b = lan.add_host("a"), lan.add_host("b")
        plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
        os.makedirs(plugins)
        shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
        shutil.copy(os.environ["TOVIK_PELORIN_GAME"], os.path.join(plugins, "PelorinGame.so"))
        self.log = os.path.join(a.folder, "plugin.log")
        self.watcher = b.peer("watcher")
        self.program = start_tovik(a, env={"TOVIK_TEST_PLUGIN_LOG": self.log})
        self.watcher.wait_command(BR_ENTRY, source=a.address, timeout=15)
        netlab.wait_until(lambda: "A Init" in self.lines(), 10, "the plug-in's Init")
        self.assertTrue(wait_idle(self.program.pid, 20))
        return a, b

    def lines(self):
        try:
            with open(self.log, encoding="utf-8") as read:
                return read.read().splitlines()
        except FileNotFoundError:
            return []

    def held(self, host, address, key):
        """How many untaken sets of the key the test plug-in still finds (it takes them all)."""
        probe = "take-count-" + key
        self.assertEqual(send_set(host, address, CLASS_A, image([("TK_ModuleClsID", VT_BSTR, CLASS_A),
                                                                   ("TK_Key", VT_BSTR, probe)])), b"OKDLL\0")
        found = netlab.wait_until(lambda: [line for line in self.lines() if line.startswith(f"A counted ")
                                           and line.endswith(" " + key)], 10, "the plug-in's count")
        return int(found[-1].split()[2])

    def answered_during(self, flood, address):
        """Runs the flood on a thread and times a normal peer's message meanwhile; returns the times."""
        errors = []

        def run():
            try:
                flood()
            except Exception as error:  # noqa: BLE001 - reported below
                errors.append(error)

        worker = threading.Thread(target=run)
        worker.start()
        times = []
        while worker.is_alive():
            times.append(answer_time(self.watcher, address))
            time.sleep(0.1)
        worker.join()
        self.assertFalse(errors, errors)
        return times

    def test_floods_stay_within_their_bounds(self):
        cases = [
            ("large sets from one sender", self.large_sets),
            ("sets of tiny items", self.tiny_items),
            ("tips from many senders", self.many_senders),
            ("trickling connections", self.trickle),
            ("trickles from strangers, reopened", self.reopened_trickles),
        ]
        for what, case in cases:
            with self.subTest(what), netlab.Lan() as lan:
                a, b = self.start(lan)
                before = rss_bytes(self.program.pid)
                times = case(lan, a, b)
                self.assertTrue(self.program.running(), self.program.errors())
                wait_idle(self.program.pid, 30)
                grown = rss_bytes(self.program.pid) - before
                self.assertLess(grown, GROWTH_LIMIT, f"{what}: memory grew by {grown >> 20} MiB")
                after = answer_time(self.watcher, a.address)
                print(f"{what}: memory grew by {grown / (1 << 20):.1f} MiB, slowest answer "
                      f"{max(times + [after]):.3f} s, {len(times)} answers during", file=sys.stderr)
                self.assertLess(max(times + [after]), ANSWER_WITHIN, f"{what}: answer times {times}, {after}")
                self.assertEqual(self.program.stop(grace=10), 0, self.program.errors())

    def large_sets(self, lan, a, b):
        big = tip_set("keep", blob=b"x" * ((4 << 20) - 4096))

        def flood():
            for _ in range(40):
                self.assertEqual(send_set(b, a.address, CLASS_A, big), b"OKDLL\0")

        times = self.answered_during(flood, a.address)
        held = self.held(b, a.address, "keep")
        print(f"large sets: {held} held", file=sys.stderr)
        self.assertLessEqual(held, 4)
        return times

    def tiny_items(self, lan, a, b):
        tiny = tiny_items_set(4 << 20)

        def flood():
            for _ in range(12):
                self.assertEqual(send_set(b, a.address, CLASS_A, tiny), b"OKDLL\0")

        times = self.answered_during(flood, a.address)
        self.assertEqual(self.held(b, a.address, "keep"), 0)
        self.assertNotIn("A event 1 keep", self.lines())
        return times

    def many_senders(self, lan, a, b):
        crowd = lan.add_crowd(SENDERS, known_to=[a])

        def flood():
            for source in crowd.addresses:
                self.assertEqual(send_set(crowd, a.address, CLASS_A, tip_set("keep"), source=source), b"OKDLL\0")

        times = self.answered_during(flood, a.address)
        self.assertEqual(self.lines().count("A event 1 keep"), SENDERS)
        held = self.held(b, a.address, "keep")
        print(f"many senders: {held} held", file=sys.stderr)
        self.assertLessEqual(held, HELD_LIMIT)
        return times

    def trickle(self, lan, a, b):
        slow = lan.add_host("slow")
        opened = []
        with slow.inside():
            for _ in range(TRICKLERS):
                connection = socket.create_connection((a.address, PLUGIN_PORT), timeout=10)
                connection.sendall(CLASS_A.encode().ljust(40, b"\0"))
                opened.append(connection)
        began = time.monotonic()
        for connection in opened:
            self.addCleanup(connection.close)
        def answer(connection):
            try:
                return connection.recv(6)
            except OSError:
                return b""  # closed unread: reset

        answers = [answer(connection) for connection in opened]
        # SERVED_PER_ADDRESS at once: each newer one cut the host's oldest off.
        self.assertGreaterEqual(answers.count(b"OKDLL\0"), SERVED_PER_ADDRESS, answers)
        netlab.wait_until(lambda: sum(not closed_by_peer(connection) for connection in opened) <= SERVED_PER_ADDRESS,
                          5, "the host's older connections cut off")
        stop = threading.Event()

        def drip():
            body = tip_set("keep")
            for i in range(len(body)):
                for connection in opened:
                    try:
                        connection.send(body[i:i + 1])
                    except OSError:
                        pass  # closed by tovik
                if stop.wait(4):
                    return

        dripping = threading.Thread(target=drip)
        dripping.start()
        try:
            def flood():
                time.sleep(2)  # the trickle has begun
                invitation = image([("TK_ModuleClsID", VT_BSTR, GAME_CLASS), ("TK_Key", VT_BSTR, "PELORIN_KEY_ASKCOMEGAME"),
                                    ("TK_TipTitle", VT_BSTR, "黑白棋"), ("TK_TipContent", VT_BSTR, "邀请你下棋"),
                                    ("TK_TipYesButtonName", VT_BSTR, "接受"), ("TK_TipNoButtonName", VT_BSTR, "拒绝")])
                self.assertEqual(send_set(b, a.address, GAME_CLASS, invitation), b"OKDLL\0")
                self.assertEqual(send_set(b, a.address, CLASS_A, image([("TK_ModuleClsID", VT_BSTR, CLASS_A),
                                                                          ("TK_Key", VT_BSTR, "take-1")])), b"OKDLL\0")
                netlab.wait_until(lambda: f"A took take-1 from {b.address}" in self.lines(), 5, "the set at the plug-in")
                time.sleep(6)  # two more drips

            times = self.answered_during(flood, a.address)
            # However slowly it comes, a set has its deadline: then the connection is closed.
            netlab.wait_until(lambda: all(closed_by_peer(connection) for connection in opened),
                              began + SET_DEADLINE + 10 - time.monotonic(), "the trickling connections closed")
        finally:
            stop.set()
            dripping.join()
        return times

    def reopened_trickles(self, lan, a, b):
        crowd = lan.add_crowd(STRANGER_ADDRESSES, known_to=[a])
        stop = threading.Event()
        served = []  # how long each trickle was served

        def trickle(source):
            body = tip_set("keep")
            while not stop.is_set():
                try:
                    with crowd.inside():
                        connection = socket.socket()
                        connection.settimeout(5)
                        connection.bind((source, 0))
                        connection.connect((a.address, PLUGIN_PORT))
                    with connection:
                        connection.sendall(CLASS_A.encode().ljust(40, b"\0"))
                        if connection.recv(6) != b"OKDLL\0":
                            stop.wait(0.1)
                            continue
                        began = time.monotonic()
                        for i in range(len(body)):
                            if stop.is_set() or closed_by_peer(connection):
                                break
                            connection.send(body[i:i + 1])
                            stop.wait(1)
                        served.append(time.monotonic() - began)
                except OSError:
                    stop.wait(0.1)  # refused or reset: open it again

        tricklers = [threading.Thread(target=trickle, args=(source,))
                     for source in crowd.addresses for _ in range(4)]
        for thread in tricklers:
            thread.start()
        answers = []
        try:
            def flood():
                time.sleep(3)  # the trickles hold what they can
                for i in range(LISTED_SETS):
                    try:
                        answers.append(send_set(b, a.address, CLASS_A, image([("TK_ModuleClsID", VT_BSTR, CLASS_A),
                                                                                ("TK_Key", VT_BSTR, f"take-{i}")])))
                    except OSError:
                        answers.append(b"")
                    time.sleep(0.3)

            times = self.answered_during(flood, a.address)
        finally:
            stop.set()
            for thread in tricklers:
                thread.join()
        taken = [i for i in range(LISTED_SETS) if f"A took take-{i} from {b.address}" in self.lines()]
        print(f"trickles from strangers: {answers.count(b'OKDLL' + bytes(1))} of {LISTED_SETS} sets answered, "
              f"{len(taken)} taken, {len(served)} trickles served, the longest {max(served, default=0):.1f} s",
              file=sys.stderr)
        self.assertEqual(answers, [b"OKDLL\0"] * LISTED_SETS)
        netlab.wait_until(lambda: all(f"A took take-{i} from {b.address}" in self.lines() for i in range(LISTED_SETS)),
                          10, "every listed set at the plug-in")
        self.assertTrue(served)
        self.assertLess(max(served), TRICKLE_SERVED_LIMIT)
        return times


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
