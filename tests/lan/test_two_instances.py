#!/usr/bin/env python3
"""Two tovik programs on the simulated LAN find each other by broadcast, list each other with the
names, icon, status and MAC text of their headers, answer a plain IPMSG peer, ignore the program's
own commands from it, and drop each other when one of them quits.

The host list is read from the file that tovik writes when TOVIK_HOST_LIST_DUMP names one."""

import os
import pwd
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, BR_EXIT  # noqa: E402

GETINFO, SENDINFO = 0x40, 0x41
GETABSENCEINFO, SENDABSENCEINFO = 0x50, 0x51
PERSONAL_TEXT_REQUEST = 0x77
PLAIN_CLIENTS_ONLY = 0x2000000


def read_hosts(path):
    """The dumped host list: dotted address -> its fields."""
    try:
        with open(path, encoding="utf-8") as file:
            lines = file.read().splitlines()
    except FileNotFoundError:
        return {}
    names = ("address", "port", "user", "host", "display", "group", "icon", "status", "identity", "level")
    return {fields[0]: dict(zip(names, fields)) for fields in (line.split("\t") for line in lines)}


def extended_fields(packet):
    """Icon, status and MAC text of a header written by the program ("1_qzh4_icon#status#mac#...")."""
    extended = packet.version.split("_qzh", 1)[1].split("_", 1)[1].split("#")
    return int(extended[0]), int(extended[1]) & 0xFFFFFFFF, extended[2]


class TwoInstances(unittest.TestCase):
    def test_discovery_answers_and_exit(self):
        user = pwd.getpwuid(os.getuid()).pw_name
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol")
            dumps = {host.label: os.path.join(host.folder, "hosts.txt") for host in (a, b)}
            programs = {host.label: host.run([os.environ["TOVIK_BINARY"]],
                                             env={"TOVIK_HOST_LIST_DUMP": dumps[host.label],
                                                  "QT_QPA_PLATFORM": "offscreen"})
                        for host in (a, b)}

            # Both announce themselves by broadcast; the plain peer answers each of them.
            entries = {host.label: carol.wait_command(BR_ENTRY, source=host.address, timeout=10)
                       for host in (a, b)}
            for label, entry in entries.items():
                self.assertEqual((entry.user, entry.host, entry.text), (user, label, user))
                self.assertTrue(entry.version.startswith("1_qzh4_"), entry.version)

            # Each lists the other with the fields its header carried, within the answer delay.
            for me, other in ((a, b), (b, a)):
                listed = netlab.wait_until(lambda: read_hosts(dumps[me.label]).get(other.address), 5,
                                    f"{other.label} in {me.label}'s host list")
                icon, status, mac = extended_fields(entries[other.label])
                self.assertEqual((listed["user"], listed["host"], listed["display"]), (user, other.label, user))
                self.assertEqual((int(listed["icon"]), int(listed["status"])), (icon, status))
                self.assertEqual(listed["identity"], mac)
                self.assertEqual(mac, other.mac.replace(":", "").upper())
                self.assertEqual(listed["level"], "4")

            # A plain IPMSG entry is answered in a form an IPMSG client reads, and listed.
            carol.broadcast_entry()
            for host in (a, b):
                answer = carol.wait_command(ANSENTRY, source=host.address, timeout=5)
                self.assertTrue(answer.valid)
                self.assertEqual(int(answer.version.split("_", 1)[0]), 1)
                self.assertEqual((answer.user, answer.host, answer.text), (user, host.label, user))
                listed = netlab.wait_until(lambda: read_hosts(dumps[host.label]).get(c.address), 5, "carol")
                self.assertEqual((listed["user"], listed["host"], listed["level"]), ("carol", "c", "0"))

            # Information requests of IPMSG are answered with their fixed texts.
            carol.send(a.address, GETINFO)
            self.assertEqual(carol.wait_command(SENDINFO, source=a.address).text, "Win32  ")
            carol.send(a.address, GETABSENCEINFO)
            self.assertEqual(carol.wait_command(SENDABSENCEINFO, source=a.address).text, "无离开模式")

            # The program's own commands from a plain header get nothing back.
            before = len(carol.received)
            carol.send(a.address, PERSONAL_TEXT_REQUEST)
            time.sleep(1)
            self.assertFalse([p for p in carol.received[before:] if p.source[0] == a.address])

            # A second start for the same user finds the running one and ends with -1, sending nothing.
            before = len(carol.received)
            second = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            self.assertEqual(second.wait(timeout=10), 255, second.errors())
            self.assertIn("只能运行一个实例", second.errors())
            time.sleep(0.5)
            self.assertFalse([p for p in carol.received[before:] if p.mode == BR_ENTRY])
            self.assertTrue(programs["a"].running())

            # b quits: its exit reaches everybody and a drops it from its list.
            self.assertEqual(programs["b"].stop(grace=5), 0, programs["b"].errors())
            exits = [p for p in carol.received if p.mode == BR_EXIT and p.source[0] == b.address]
            self.assertTrue(exits, "no exit from b")
            # ... and its settings, the window's place among them, were saved on the way out.
            with open(os.path.join(b.home, ".local", "share", "tovik", "TovikCfg.xml"), "rb") as saved:
                self.assertIn(b"WndLeft", saved.read())
            netlab.wait_until(lambda: b.address not in read_hosts(dumps["a"]), 5, "b's removal from a's list")
            self.assertIn(c.address, read_hosts(dumps["a"]))
            self.assertEqual(programs["a"].stop(grace=5), 0, programs["a"].errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
