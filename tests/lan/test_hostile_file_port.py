#!/usr/bin/env python3
"""Connections to tovik's file port (TCP 2425) from hosts it offered files to, opened by the hundred
and left silent: tovik keeps a few per host and a bounded number in all, closes the others at once and
the kept ones after a few seconds without a request, and at its descriptor limit takes waiting
connections off the queue instead of spinning. Its CPU stays idle, a normal peer's message is
acknowledged within a second throughout, and a normal download works once the silent ones are gone."""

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
from test_hostile_host import closed_by_peer, start_tovik  # noqa: E402
from test_shares import token  # noqa: E402

GETFILES = 0x93
PER_HOST, IN_ALL = 8, 64
REQUEST_WAIT = 5.0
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


def share_file(host):
    """tovik's settings with one shared file, whose path is returned."""
    data = os.path.join(host.home, ".local", "share", "tovik")
    os.makedirs(data, exist_ok=True)
    path = os.path.join(host.folder, "note.txt")
    with open(path, "wb") as out:
        out.write(CONTENT)
    with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<FileShareInfo>'
                  + gbk(f"2::{path}") + b"</FileShareInfo>\r\n</TovikConfig>\r\n")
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

        # Past the time for a request every silent connection is closed, and the port serves again.
        netlab.wait_until(lambda: all(closed_by_peer(connection) for connection in opened), REQUEST_WAIT + 5,
                          "the close of every silent connection")
        self.assertLess(answer_time(normal, a.address), ANSWER_WITHIN, "a message afterwards")
        self.assertEqual(download(), CONTENT, "a download afterwards")
        self.assertTrue(program.running(), program.errors())
        self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
