#!/usr/bin/env python3
"""Group rooms between Tovik and a test peer that speaks the group commands as a second Tovik does:
the peer invites Tovik, the user agrees in the notice popup (on a private X server with a window
manager), and Tovik joins and announces its groups; list exchanges teach it the peer's membership and
answer with its records; a newer record from a member is taken over with Tovik's local fields kept,
one from a stranger is not; and after a restart the stored room is announced again. Two Toviks
invited to one room learn each other from their announcements."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import Desktop, Wire, x_server  # noqa: E402
import test_notice_popups as notices  # noqa: E402
from test_notice_popups import FRAME, POPUP  # noqa: E402

GROUP = 0x2A
GETINFO, SENDINFO = 0x40, 0x41  # a version request and its answer
PEER_MAC, STRANGER_MAC = "AABBCCDDEE01", "AABBCCDDEE09"
ACTION_WORD = (110, 110)  # "同意", in the popup's client area


class GroupRoomsWithASecondTovik(unittest.TestCase):
    def pixel(self, desk, x, y):
        return notices.NoticePopupsOnTheDesktop.pixel(self, desk, x, y)

    def group_command(self, peer, source, command, where=lambda text, extension: True, timeout=10, since=0.0):
        """The first group command of that number from source, received since then, whose deciphered
        body passes where."""
        def matches(packet):
            if not packet.valid or packet.own or packet.mode != command & 0xFF or packet.source[0] != source:
                return False
            if packet.received_at < since:
                return False
            _, text, extension = gw.unpack(packet)
            return where(text, extension)
        packet = peer.wait_for(matches, timeout, f"group command 0x{command:x}")
        return gw.unpack(packet)

    def start(self, host, desk, settings=b"", env=None):
        data = os.path.join(host.home, ".local", "share", "tovik")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
            out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n'
                      b"<ChatMsgWndFrameClr>%d</ChatMsgWndFrameClr>\r\n" % (FRAME[2] << 16 | FRAME[1] << 8 | FRAME[0])
                      + settings + b"</TovikConfig>\r\n")
        return host.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": desk.display, **(env or {})})

    def agree(self, desk, shot):
        """The user agrees in the invitation's notice."""
        x, y, _, _ = POPUP
        netlab.wait_until(lambda: self.pixel(desk, x + 85, y) == FRAME, 15, "the invitation's notice")
        desk.shot(shot)
        desk.run("mousemove", str(x + ACTION_WORD[0]), str(y + ACTION_WORD[1]))
        time.sleep(0.3)
        desk.run("click", "1")

    def test_invited_joined_synchronised_and_stored(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, p, s = lan.add_host("a"), lan.add_host("p"), lan.add_host("s")
            program = self.start(a, desk, b"<QunMsgOpt>3</QunMsgOpt>\r\n")
            peer = p.peer("laowang", nickname="老王", extended_mac=PEER_MAC)
            stranger = s.peer("stranger", extended_mac=STRANGER_MAC)
            peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
            # The peer asks to be reached directly: Tovik's announcements then come to it too.
            peer.broadcast_entry(options=gw.DIALUP_OPTION)
            stranger.broadcast_entry()
            peer.wait_command(ANSENTRY, source=a.address, timeout=10)

            first = gw.record(GROUP, "研发群", "老王(%s)" % PEER_MAC, 46001.0, keeper=PEER_MAC, mode=1, unread=5)
            gw.send(peer, PEER_MAC, a.address, gw.INVITE, gw.short(GROUP), first)
            self.agree(desk, "group-invitation-notice")

            # Joined, then the record (with Tovik's own local fields) and the list of its groups.
            mac, text, _ = self.group_command(peer, a.address, gw.JOINED)
            self.assertEqual(text, gw.marked(GROUP))
            _, _, extension = self.group_command(peer, a.address, gw.RECORD)
            held = gw.read_record(extension)
            self.assertEqual((held["name"], held["keeper"], held["mode"], held["unread"]), ("研发群", mac, 3, 0))
            self.group_command(peer, a.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP))

            # The peer's query: Tovik answers with its list and learns the peer as a member.
            gw.send(peer, PEER_MAC, a.address, gw.LIST_QUERY, gw.id_list(GROUP, 0x99))
            self.group_command(peer, a.address, gw.LIST_ANSWER, lambda text, _: text == gw.id_list(GROUP))

            # A newer record from a stranger is not taken; one from the member is, local fields kept.
            stranger_copy = gw.record(GROUP, "路人改的", "老王(%s)" % PEER_MAC, 47000.0)
            gw.send(stranger, STRANGER_MAC, a.address, gw.RECORD, gw.marked(GROUP), stranger_copy)
            # A room's member is handled ahead of the stranger: once the stranger's next datagram is
            # answered, its copy was read too.
            stranger.send(a.address, GETINFO)
            stranger.wait_command(SENDINFO, source=a.address, timeout=10)
            newer = gw.record(GROUP, "新名字", "老王(%s)" % PEER_MAC, 46002.0, keeper=PEER_MAC, mode=4, members=7)
            members = self.copy_answered(peer, a)[1]  # the memberships held here, whatever a record counts
            gw.send(peer, PEER_MAC, a.address, gw.RECORD, gw.marked(GROUP), newer)
            time.sleep(0.5)
            self.assertEqual(self.copy_answered(peer, a), ("新名字", members, 3, mac))
            self.assertTrue(program.running(), program.errors())

            # The stored room comes back after a restart: announced again, and its copy is the newer one.
            program.stop()
            since = time.monotonic()
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": desk.display})
            self.group_command(peer, a.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP),
                               timeout=20, since=since)
            peer.broadcast_entry(options=gw.DIALUP_OPTION)
            peer.wait_command(ANSENTRY, source=a.address, timeout=10, where=lambda packet: packet.received_at >= since)
            self.assertEqual(self.copy_answered(peer, a), ("新名字", members, 3, mac))
            self.assertTrue(program.running(), program.errors())

    def test_two_toviks_invited_to_one_room_learn_each_other(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as first, x_server() as second, netlab.Lan() as lan:
            desks = Desktop(first, shots), Desktop(second, shots)
            a, b, p = lan.add_host("a"), lan.add_host("b"), lan.add_host("p")
            wire = Wire(a)
            programs = [self.start(a, desks[0]), self.start(b, desks[1])]
            peer = p.peer("laowang", nickname="老王", extended_mac=PEER_MAC)
            for host in (a, b):
                peer.wait_command(BR_ENTRY, source=host.address, timeout=15)
            room = gw.record(GROUP, "研发群", "老王(%s)" % PEER_MAC, 46001.0, keeper=PEER_MAC)
            for host, desk in zip((a, b), desks):
                gw.send(peer, PEER_MAC, host.address, gw.INVITE, gw.short(GROUP), room)
                self.agree(desk, "group-invitation-" + host.label)
                self.group_command(peer, host.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP))

            # b's announcement reaches a, which holds the room too: a answers b with the list of its rooms.
            answers = wire.wait(a.address, b.address, gw.LIST_ANSWER, timeout=10, what="a's list answer to b")
            mac, text, _ = gw.unpack(answers[0])
            self.assertEqual(text, gw.id_list(GROUP))
            self.assertNotEqual(mac, PEER_MAC)
            for program in programs:
                self.assertTrue(program.running(), program.errors())
            wire.close()

    def copy_answered(self, peer, tovik):
        """Tovik's answer to an older copy of the record: its own, as (name, members, mode, keeper)."""
        since = time.monotonic()
        older = gw.record(GROUP, "旧名字", "老王(%s)" % PEER_MAC, 45000.0)
        gw.send(peer, PEER_MAC, tovik.address, gw.RECORD, gw.marked(GROUP), older)
        _, _, extension = self.group_command(peer, tovik.address, gw.RECORD, since=since)
        answered = gw.read_record(extension)
        return answered["name"], answered["members"], answered["mode"], answered["keeper"]


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
