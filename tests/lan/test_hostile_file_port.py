#!/usr/bin/env python3
"""Connections to tovik's file port (TCP 2425) from hosts it offered files to:

- opened by the hundred and left silent: tovik keeps a few per host and a bounded number in all, closes
  the others at once and the kept ones after a few seconds without a request, and at its descriptor
  limit takes waiting connections off the queue instead of spinning. Its CPU stays idle, a normal peer's
  message is acknowledged within a second throughout, and a normal download works once the silent ones
  are gone;
- 8 never-announced addresses asking for 64 fetches that they read a kilobyte every 20 s: they hold at
  most the strangers' part, a buddy's fetch meanwhile is served in full, and the slow ones are dropped
  by the minimum rate."""

import os
import socket
import subprocess
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, PORT, SENDMSG, build_packet, extended_version, gbk, parse_file_list  # noqa: E402,E501
from process_watch import answer_time, cpu_share, descriptor_count  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402
from test_shares import token  # noqa: E402

GETFILES, GETFILEDATA = 0x93, 0x60
PER_HOST, IN_ALL = 8, 64
STRANGERS_IN_ALL = 32  # the strangers' part of the serving connections
SLOW_ADDRESSES = 8
SLOW_BYTES = 1024
SLOW_EVERY = 20
BIG_FILE = 8 << 20
BUDDY_MAC = "00C0FFEE0077"
# The minimum rate's period is 30 s: the kernel's buffers carry a slow fetch through the first, not the second.
DROPPED_WITHIN = 90
REQUEST_WAIT = 5.0
HANDSHAKE_RETRIES = 31
IDLE_SHARE = 0.05
ANSWER_WITHIN = 1.0
CONTENT = "共享文件".encode("gbk")


@dataclass
class Case:
    what: str
    hosts: int  # hosts with an offer that open silent connections
    connections: int  # per host
    spare_descriptors: int  # descriptors left to tovik above those it holds idle; 0: its own limit


CASES = [
    Case("one host opens 1000 silent connections", 1, 1000, 0),
    Case("ten hosts open 20 each at the descriptor limit", 10, 20, 12),
]


def share_file(host, content=CONTENT, **settings):
    """tovik's settings with one shared file (and the other settings given), whose path is returned."""
    path = os.path.join(host.folder, "note.txt")
    with open(path, "wb") as out:
        out.write(content)
    write_settings(host, {"FileShareInfo": f"2::{path}", **settings})
    return path


class Requesters:
    """Hosts that ask for the shared file: each address of a namespace with a MAC text of its own."""

    def __init__(self, host_or_crowd, target, mac_prefix, peer=None):
        self.host, self.target, self.mac_prefix = host_or_crowd, target, mac_prefix
        self.peer = peer or host_or_crowd.peer("r", answer_entries=False)

    def request_offers(self, path):
        """Asks from every address; returns the new offers, by address: (packet number, file id)."""
        asked = time.monotonic()
        for i, address in enumerate(self.host.addresses):
            body = gbk(f"2_{token(path)}") + b"\0"
            self.peer.send_raw(self.target.address, build_packet(self.peer.next_packet_no(), f"r{i}", f"rh{i}", GETFILES,
                                                                 body, extended_version(f"{self.mac_prefix}{i:06X}")),
                               source=address)
        offers = {}

        def collect():
            for packet in list(self.peer.received):
                if (packet.valid and packet.received_at > asked and packet.mode == SENDMSG
                        and packet.options & FILEATTACHOPT):
                    files = parse_file_list(packet.raw.split(b":", 5)[5].split(b"\0", 1)[1])
                    offers[packet.destination or self.host.address] = (packet.packet_no, files[0]["id"])
            return len(offers) == len(self.host.addresses)
        netlab.wait_until(collect, 10, "an offer to every requester")
        return offers

    def open_silent(self, per_address):
        opened = []
        with self.host.inside():
            for _ in range(per_address):
                for address in self.host.addresses:
                    connection = socket.socket()
                    connection.setblocking(False)
                    connection.bind((address, 0))
                    connection.connect_ex((self.target.address, PORT))
                    opened.append(connection)
                    time.sleep(0.004)  # the listener's queue is short
        return opened


def slow_fetch(address, i, target, packet_no, file_id):
    """A fetch of the offered file by requester i from address that reads little (its receive buffer
    kept small); None when tovik refuses the connection."""
    connection = socket.socket()
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    connection.bind((address, 0))
    try:
        connection.settimeout(5)
        connection.connect((target, PORT))
        connection.sendall(build_packet(1, f"r{i}", f"rh{i}", GETFILEDATA, b"%x:%x:0:" % (int(packet_no), file_id)))
        connection.setblocking(False)
    except OSError:
        connection.close()
        return None
    return connection


def served_connections(host):
    """The connections to the file port that tovik on host holds open."""
    listing = host.execute(["ss", "-Htn", "state", "established", f"( sport = :{PORT} )"])
    return len(listing.stdout.splitlines())


class SlowReaders:
    """Reads a kilobyte from every connection every SLOW_EVERY seconds."""

    def __init__(self, connections):
        self.connections = connections
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.done.wait(SLOW_EVERY):
            for connection in self.connections:
                try:
                    connection.recv(SLOW_BYTES, socket.MSG_DONTWAIT)
                except OSError:
                    pass

    def close(self):
        self.done.set()
        self.thread.join()
        for connection in self.connections:
            connection.close()


class HostileFilePort(unittest.TestCase):
    def test_silent_connections_are_capped_and_timed_out(self):
        for case in CASES:
            with self.subTest(case.what), netlab.Lan() as lan:
                self.run_case(lan, case)

    def run_case(self, lan, case):
        a, c = lan.add_host("a"), lan.add_host("c")
        flooders = Requesters(lan.add_host("b") if case.hosts == 1 else
                              lan.add_crowd(case.hosts, label="flooders", known_to=[a]), a, "AABBE1")
        path = share_file(a)
        program = start_tovik(a)
        normal = c.peer("carol", host="PC3")
        normal.wait_command(BR_ENTRY, source=a.address, timeout=10)
        downloader = Requesters(c, a, "AABBE2", normal)

        def download():
            (packet_no, file_id), = downloader.request_offers(path).values()
            return normal.fetch_file(a.address, packet_no, file_id, size=len(CONTENT))
        flooders.request_offers(path)
        time.sleep(1)
        idle = descriptor_count(program.pid)
        if case.spare_descriptors:
            limit = idle + case.spare_descriptors
            subprocess.run(["prlimit", f"--pid={program.pid}", f"--nofile={limit}:{limit}"], check=True)

        opened = flooders.open_silent(case.connections)
        self.addCleanup(lambda: [connection.close() for connection in opened])
        time.sleep(1)
        waiting = answer_time(normal, a.address)
        self.assertLess(waiting, ANSWER_WITHIN, "a message while the connections wait")
        held = descriptor_count(program.pid) - idle
        share = cpu_share(program.pid, 3)
        print(f"{case.what}: {held:+d} descriptors, {share:.1%} of a core, message answered in {waiting:.2f} s",
              file=sys.stderr)
        self.assertLessEqual(held, min(case.hosts * PER_HOST, IN_ALL) + 4)
        self.assertLess(share, IDLE_SHARE, f"{share:.0%} of a core with the connections waiting")
        if not case.spare_descriptors:
            self.assertEqual(download(), CONTENT, "a download while one host holds its connections")

        # Past the time for a request tovik holds none of them, and the port serves again. Counted on its
        # side: the listener's queue is short, so on a busy machine the kernel takes some connections in
        # only after its handshake retries (1 + 2 + 4 + 8 + 16 s) and drops others unseen by the program,
        # which the silent side never hears of.
        waited = time.monotonic()
        netlab.wait_until(lambda: served_connections(a) == 0, REQUEST_WAIT + 5 + HANDSHAKE_RETRIES,
                          "the close of every silent connection")
        print(f"{case.what}: every silent connection closed {time.monotonic() - waited:.1f} s later", file=sys.stderr)
        self.assertLess(answer_time(normal, a.address), ANSWER_WITHIN, "a message afterwards")
        self.assertEqual(download(), CONTENT, "a download afterwards")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_slow_fetches_of_strangers_leave_a_buddy_s_fetch_served(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            crowd = lan.add_crowd(SLOW_ADDRESSES, label="slow", known_to=[a])
            content = os.urandom(BIG_FILE)
            path = share_file(a, content, memoNickNames=memo_names({BUDDY_MAC: "卡罗尔"}),
                              memoAddresses=memo_addresses({BUDDY_MAC: c.address}))
            program = start_tovik(a)
            carol = c.peer("carol", host="PC3", extended_mac=BUDDY_MAC)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
            carol.broadcast_entry()
            # One offer for each fetch: a host fetches an offered file once at a time.
            strangers = Requesters(crowd, a, "AABBE3")
            offers = [strangers.request_offers(path) for _ in range(PER_HOST)]

            started = time.monotonic()
            with crowd.inside():
                opened = [slow_fetch(address, i, a.address, *offered[address])
                          for offered in offers for i, address in enumerate(crowd.addresses)]
            slow = SlowReaders([connection for connection in opened if connection is not None])
            self.addCleanup(slow.close)
            time.sleep(2)
            held = served_connections(a)
            print(f"{len(opened)} slow fetches asked, {held} held", file=sys.stderr)

            # The buddy asks for the file and fetches it while the slow ones hold their connections.
            asked = time.monotonic()
            carol.send(a.address, GETFILES, gbk(f"2_{token(path)}") + b"\0")
            offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                       where=lambda p: p.received_at > asked and p.options & FILEATTACHOPT)
            packet_no, file_id = offer.packet_no, parse_file_list(offer.raw.split(b":", 5)[5].split(b"\0", 1)[1])[0]["id"]
            self.assertEqual(carol.fetch_file(a.address, packet_no, file_id, size=BIG_FILE), content,
                             "the buddy's fetch")
            self.assertLess(answer_time(carol, a.address), ANSWER_WITHIN)
            self.assertLessEqual(held, STRANGERS_IN_ALL, "the strangers' fetches beyond their part")

            netlab.wait_until(lambda: served_connections(a) == 0, started + DROPPED_WITHIN - time.monotonic(),
                              "the slow fetches dropped by the minimum rate")
            print(f"slow fetches dropped within {time.monotonic() - started:.0f} s", file=sys.stderr)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
