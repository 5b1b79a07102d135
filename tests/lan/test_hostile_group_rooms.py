#!/usr/bin/env python3
"""A stranger host of the LAN against a Tovik that holds a group room (on a private X server with a
window manager, where the user agreed to the owner's invitation in the notice popup).

Each forgery the stranger sends to the room, in its own name or in the owner's, leaves the room's
record and membership as they were and tells the stranger nothing: a group message, a joined
notice, a rename, a new notice text, a new owner, the owner's departure, the user's removal and a
query for the rooms' ids. The real owner's change then applies. Last, a member's removal shows as
a request, and the user who follows it leaves the room. A normal peer is answered within a second
after each case.

Twenty thousand invitations from one host keep memory bounded, and a normal peer is answered within
a second during the flood and after it.

The checked figures are printed one line per case."""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
import test_group_rooms as rooms  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from process_watch import answer_time, rss_bytes, wait_idle  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

GROUP = 0x2A
OWNER_MAC, STRANGER_MAC, MEMBER_MAC = "AABBCCDDEE01", "AABBCCDDEE09", "AABBCCDDEE08"
OWNER = "老王(%s)" % OWNER_MAC
INVITATIONS = 20000
RSS_GROWTH_LIMIT = 8 << 20
ANSWER_WITHIN = 1.0
TOLD = {gw.RECORD & 0xFF, gw.LIST_ANSWER}


def forged_record(modified, name="研发群", notice="", owner=OWNER):
    """A record as a stranger makes it: it knows the id and the owner, not when the room was made."""
    data = bytearray(gw.record(GROUP, name, owner, modified, notice=notice))
    data[544:552] = bytes(8)
    return bytes(data)


def held_room(test, asker, mac, tovik, group, owner, timeout=10):
    """Tovik's copy of the room as it answers the asker's older one (sent in the key mac):
    (name, notice, owner, members); TimeoutError when it does not answer."""
    since = time.monotonic()
    gw.send(asker, mac, tovik.address, gw.RECORD, gw.marked(group), gw.record(group, "旧名字", owner, 45000.0))
    _, _, extension = test.group_command(asker, tovik.address, gw.RECORD, since=since, timeout=timeout)
    held = gw.read_record(extension)
    return held["name"], held["notice"], held["owner"], held["members"]


# (case, sender's key, command, body, extension): the stranger's forgeries.
FORGERIES = [
    ("message", STRANGER_MAC, gw.GROUP_MESSAGE, gw.marked(GROUP, "广告"), b""),
    ("join", STRANGER_MAC, gw.JOINED, gw.marked(GROUP), b""),
    ("join as the owner", OWNER_MAC, gw.JOINED, gw.marked(GROUP), b""),
    ("rename as the owner", OWNER_MAC, gw.RECORD, gw.marked(GROUP), gw.record(GROUP, "路人改的", OWNER, 47000.0)),
    ("notice", STRANGER_MAC, gw.RECORD, gw.marked(GROUP), forged_record(47001.0, notice="广告")),
    ("owner change", STRANGER_MAC, gw.RECORD, gw.marked(GROUP),
     forged_record(47002.0, owner="路人(%s)" % STRANGER_MAC)),
    ("owner's departure", OWNER_MAC, gw.LEFT, gw.marked(GROUP, "老王离开了此群."), b""),
    ("removal as the owner", OWNER_MAC, gw.REMOVED, gw.short(GROUP), b""),
    ("removal", STRANGER_MAC, gw.REMOVED, gw.short(GROUP), b""),
    ("id query", STRANGER_MAC, gw.LIST_QUERY, gw.id_list(GROUP), b""),
    ("list without the room as the owner", OWNER_MAC, gw.LIST_ANSWER, gw.id_list(0x99), b""),
]


class HostileGroupRooms(unittest.TestCase):
    pixel = rooms.GroupRoomsWithASecondTovik.pixel
    start = rooms.GroupRoomsWithASecondTovik.start
    agree = rooms.GroupRoomsWithASecondTovik.agree
    group_command = rooms.GroupRoomsWithASecondTovik.group_command

    def room(self, owner, tovik):
        """Tovik's copy of the room as it answers the owner's older one: (name, notice, owner, members)."""
        return held_room(self, owner, OWNER_MAC, tovik, GROUP, OWNER)

    def told(self, stranger, tovik, since):
        """The group records and lists Tovik sent the stranger since then."""
        return sum(1 for packet in list(stranger.received)
                   if packet.valid and packet.source[0] == tovik.address and packet.received_at >= since
                   and packet.mode in TOLD)

    def test_a_strangers_forgeries_leave_the_room_as_it_was(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, o, s, n, m = (lan.add_host(label) for label in "aosnm")
            program = self.start(a, desk, b"<QunMsgOpt>3</QunMsgOpt>\r\n")
            owner = o.peer("laowang", nickname="老王", extended_mac=OWNER_MAC)
            stranger = s.peer("stranger", nickname="路人", extended_mac=STRANGER_MAC)
            normal = n.peer("carol", host="PC3")
            owner.wait_command(BR_ENTRY, source=a.address, timeout=15)
            owner.broadcast_entry(options=gw.DIALUP_OPTION)
            stranger.broadcast_entry()
            owner.wait_command(ANSENTRY, source=a.address, timeout=10)

            gw.send(owner, OWNER_MAC, a.address, gw.INVITE, gw.short(GROUP),
                    gw.record(GROUP, "研发群", OWNER, 46001.0, keeper=OWNER_MAC))
            self.agree(desk, "hostile-group-invitation")
            self.group_command(owner, a.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP))
            time.sleep(1)
            before = self.room(owner, a)
            print(f"\nheld: name={before[0]} notice={before[1]!r} owner={before[2]} members={before[3]}")

            for case, mac, command, body, extension in FORGERIES:
                with self.subTest(case=case):
                    since = time.monotonic()
                    gw.send(stranger, mac, a.address, command, body, extension)
                    time.sleep(0.5)
                    held = self.room(owner, a)
                    told = self.told(stranger, a, since)
                    answered = answer_time(normal, a.address, timeout=5)
                    print(f"{case}: name={held[0]} notice={held[1]!r} owner={held[2]} members={held[3]} "
                          f"told-stranger={told} answered={answered:.3f}s")
                    self.assertEqual(held, before)
                    self.assertEqual(told, 0)
                    self.assertLess(answered, ANSWER_WITHIN)
            desk.shot("hostile-group-removal-request")

            # The owner's own change applies.
            gw.send(owner, OWNER_MAC, a.address, gw.RECORD, gw.marked(GROUP),
                    gw.record(GROUP, "新名字", OWNER, 46002.0, notice="新公告", members=before[3]))
            time.sleep(0.5)
            held = self.room(owner, a)
            print(f"owner's change: name={held[0]} notice={held[1]!r} owner={held[2]} members={held[3]}")
            self.assertEqual(held, ("新名字", "新公告", OWNER, before[3]))

            # A member asks the user to leave; the user agrees in the request's notice.
            member = m.peer("member", nickname="成员", extended_mac=MEMBER_MAC)
            member.broadcast_entry()
            gw.send(member, MEMBER_MAC, a.address, gw.RECORD, gw.marked(GROUP),
                    gw.record(GROUP, "研发群", OWNER, 46001.0))
            time.sleep(0.5)
            gw.send(member, MEMBER_MAC, a.address, gw.REMOVED, gw.short(GROUP))
            self.assertEqual(self.room(owner, a)[0], "新名字")
            self.agree(desk, "hostile-group-leave-request")
            since = time.monotonic()
            gw.send(owner, OWNER_MAC, a.address, gw.RECORD, gw.marked(GROUP),
                    gw.record(GROUP, "旧名字", OWNER, 45000.0))
            with self.assertRaises(TimeoutError):
                self.group_command(owner, a.address, gw.RECORD, since=since, timeout=2)
            print("removal asked by a member: held until the user agreed, then left")
            self.assertTrue(program.running(), program.errors())

    def test_twenty_thousand_invitations_keep_memory_bounded_and_a_peer_answered(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, s, n = (lan.add_host(label) for label in "asn")
            program = self.start(a, desk)
            stranger = s.peer("stranger", nickname="路人", extended_mac=STRANGER_MAC)
            normal = n.peer("carol", host="PC3")
            stranger.wait_command(BR_ENTRY, source=a.address, timeout=15)
            stranger.broadcast_entry()
            self.assertTrue(wait_idle(program.pid, 30))

            # Invitations to rooms of the stranger's own.
            rss_before = rss_bytes(program.pid)

            def flood():
                for i in range(INVITATIONS):
                    room = 0x10000 + i
                    gw.send(stranger, STRANGER_MAC, a.address, gw.INVITE, gw.short(room),
                            gw.record(room, "房间%d" % i, "路人(%s)" % STRANGER_MAC, 46000.0))
                    if i % 200 == 199:
                        time.sleep(0.05)
            sender = threading.Thread(target=flood)
            sender.start()
            time.sleep(2)
            during = answer_time(normal, a.address, timeout=5)
            sender.join()
            self.assertTrue(wait_idle(program.pid, 120), "still busy two minutes after the invitations")
            rss_after = rss_bytes(program.pid)
            after = answer_time(normal, a.address, timeout=5)
            desk.shot("hostile-group-invitations")
            print(f"{INVITATIONS} invitations: rss {rss_before >> 20} MB -> {rss_after >> 20} MB "
                  f"(+{(rss_after - rss_before) / (1 << 20):.1f} MB), answered during={during:.3f}s "
                  f"after={after:.3f}s")
            self.assertLess(rss_after - rss_before, RSS_GROWTH_LIMIT)
            self.assertLess(during, ANSWER_WITHIN)
            self.assertLess(after, ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
