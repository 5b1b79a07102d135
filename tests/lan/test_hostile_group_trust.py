#!/usr/bin/env python3
"""Who may speak for a group room, tried from hostile hosts against a Tovik on a private X server with
a window manager, where the user agreed to a room's invitation in the notice popup.

An owner key nobody vouched for: the user took the room from a member's invitation while the owner
was away, and a stranger then announces itself with the owner's key. Its messages, in the owner's
key, a member's or its own, are neither shown (the room's window, which pops up for messages, stays
shut) nor logged; its rename, notice, removal, join and list leave the room and its members as they
were (the rename and removal wait in the notices as requests). When the real owner comes
too, its key is at two addresses and its rename waits as well, until the user agrees to it in the
notice; after that the owner's word counts and the stranger's still does not, and a member's message
is shown and logged.

A host that announced the owner's key before the user took the room (the owner away): accepting a
member's invitation vouches for the member alone, so that host's rename and removal wait as requests
and the room stays held, counting its members once each (the inviter and the user).

This machine's other processes: invitations and removals sent from Tovik's own address by another
program, in the user's key or another, change nothing until the user agrees (an invitation is not
taken, so not announced; the room stays held); after the user closed the notices, an invitation the
user agrees to is taken. A normal peer is answered within a second after each case.

The checked figures are printed one line per case."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
import test_group_rooms as rooms  # noqa: E402
import test_hostile_group_rooms as hostile  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, gbk  # noqa: E402
from process_watch import answer_time  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402
from test_hostile_files import chat_log  # noqa: E402
from test_notice_popups import CLOSE_WORD, FRAME, POPUP  # noqa: E402

GROUP = 0x2B
OWNER_MAC, MEMBER_MAC, OTHER_MAC = "AABBCCDDEE01", "AABBCCDDEE08", "AABBCCDDEE09"
OWNER = "老王(%s)" % OWNER_MAC
GROUP_ID_TEXT = "%08x#" % GROUP
ANSWER_WITHIN = 1.0
WINDOW = "%s - 群"
SETTINGS = b"<QunMsgOpt>1</QunMsgOpt>\r\n<LOGCHECK_STR>1</LOGCHECK_STR>\r\n"  # pop up, keep a log


def changed(name, modified, notice=""):
    """A change as a host that does not hold the room makes it: the id and owner are known to many,
    the creation time only to members."""
    data = bytearray(gw.record(GROUP, name, OWNER, modified, notice=notice))
    data[544:552] = bytes(8)
    return bytes(data)


def message(text):
    return (gw.GROUP_MESSAGE, gw.marked(GROUP, text), b"")


# (case, key in the header, command, body, extension): what the stranger sends, messages first.
STRANGER_FORGERIES = [
    ("message as the owner", OWNER_MAC, *message("冒充群主的广告")),
    ("message as the member", MEMBER_MAC, *message("冒充成员的广告")),
    ("message in its own name", OTHER_MAC, *message("路人的广告")),
    ("rename as the owner", OWNER_MAC, gw.RECORD, gw.marked(GROUP), changed("路人改的", 47000.0)),
    ("notice as the owner", OWNER_MAC, gw.RECORD, gw.marked(GROUP), changed("研发群", 47001.0, notice="广告")),
    ("removal as the owner", OWNER_MAC, gw.REMOVED, gw.short(GROUP), b""),
    ("join as the owner", OWNER_MAC, gw.JOINED, gw.marked(GROUP), b""),
    ("list without the room as the owner", OWNER_MAC, gw.LIST_ANSWER, gw.id_list(0x99), b""),
]
OWNERS_WORD = STRANGER_FORGERIES[3:6]  # rename, notice, removal
FORGED_TEXTS = ("冒充群主的广告", "冒充成员的广告", "路人的广告")


class HostileGroupTrust(unittest.TestCase):
    start = rooms.GroupRoomsWithASecondTovik.start
    agree = rooms.GroupRoomsWithASecondTovik.agree
    pixel = rooms.GroupRoomsWithASecondTovik.pixel
    group_command = rooms.GroupRoomsWithASecondTovik.group_command

    def room(self, member, tovik):
        """Tovik's copy of the room as it answers the member's older one: (name, notice, owner,
        members), or None when it does not answer (the room is not held)."""
        try:
            return hostile.held_room(self, member, MEMBER_MAC, tovik, GROUP, OWNER, timeout=3)
        except TimeoutError:
            return None

    def invited_by_the_member(self, desk, tovik, member, shot, members=0):
        """The member (an administrator, not the owner) invites Tovik and the user agrees; the record
        carries the member's own count."""
        gw.send(member, MEMBER_MAC, tovik.address, gw.INVITE | 0x800000, gw.short(GROUP),
                gw.record(GROUP, "研发群", OWNER, 46001.0, keeper=MEMBER_MAC, members=members))
        self.agree(desk, shot)
        self.group_command(member, tovik.address, gw.LIST_QUERY, lambda text, _: GROUP_ID_TEXT in text)
        time.sleep(1)

    def with_a_member(self, desk, a, m, n):
        """Tovik on a, the member on m (which asks to be reached directly) and a normal peer on n, all
        listed: (program, member, normal)."""
        program = self.start(a, desk, SETTINGS)
        member = m.peer("member", nickname="成员", extended_mac=MEMBER_MAC)
        normal = n.peer("carol", host="PC3")
        member.wait_command(BR_ENTRY, source=a.address, timeout=15)
        member.broadcast_entry(options=gw.DIALUP_OPTION)
        member.wait_command(ANSENTRY, source=a.address, timeout=10)
        return program, member, normal

    def change_nothing(self, forgeries, stranger, member, normal, tovik, before):
        """Each forgery the stranger sends leaves the room as it was, and a normal peer is answered."""
        for case, mac, command, body, extension in forgeries:
            with self.subTest(case=case):
                gw.send(stranger, mac, tovik.address, command, body, extension)
                time.sleep(0.5)
                held = self.room(member, tovik)
                answered = answer_time(normal, tovik.address, timeout=5)
                print(f"stranger's {case}: {held} answered={answered:.3f}s")
                self.assertEqual(held, before)
                self.assertLess(answered, ANSWER_WITHIN)

    def test_an_owner_key_nobody_vouched_for_changes_nothing_until_the_user_agrees(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, o, m, s, n = (lan.add_host(label) for label in "aomsn")
            program, member, normal = self.with_a_member(desk, a, m, n)
            # The owner is away while the user takes the room.
            self.invited_by_the_member(desk, a, member, "trust-invitation-from-a-member")
            before = self.room(member, a)
            print(f"\nheld: {before}")

            # A stranger announces itself with the owner's key (and speaks in other keys too).
            stranger = s.peer("stranger", nickname="路人", extended_mac=OWNER_MAC)
            stranger.broadcast_entry()
            stranger.wait_command(ANSENTRY, source=a.address, timeout=10)
            for forgeries in (STRANGER_FORGERIES[:3], STRANGER_FORGERIES[3:]):
                self.change_nothing(forgeries, stranger, member, normal, a, before)
                # Not a message shown or logged: the room's window stays shut.
                time.sleep(1.5)  # the log writer's interval
                self.assertEqual(desk.visible(WINDOW % "研发群"), [])
                log = chat_log(a)
                self.assertEqual([text for text in FORGED_TEXTS if gbk(text) in log], [])
            desk.shot("trust-stranger-requests")

            # The real owner comes: its key is at two addresses now, and its rename waits too.
            owner = o.peer("laowang", nickname="老王", extended_mac=OWNER_MAC)
            owner.broadcast_entry()
            owner.wait_command(ANSENTRY, source=a.address, timeout=10)
            gw.send(owner, OWNER_MAC, a.address, gw.RECORD, gw.marked(GROUP),
                    gw.record(GROUP, "新名字", OWNER, 46002.0, notice="新公告", members=before[3]))
            time.sleep(0.5)
            held = self.room(member, a)
            print(f"owner's rename while its key is at two addresses: {held}")
            self.assertEqual(held, before)

            # The user agrees to the owner's change in its notice (the newest): it applies, and the
            # owner's key counts from the owner's address alone from now on.
            self.agree(desk, "trust-owner-change-request")
            time.sleep(0.5)
            held = self.room(member, a)
            print(f"after the user agreed: {held}")
            self.assertEqual(held, ("新名字", "新公告", OWNER, before[3]))
            for case, mac, command, body, extension in OWNERS_WORD:
                with self.subTest(case=case + " after the user agreed"):
                    gw.send(stranger, mac, a.address, command, body, extension)
                    time.sleep(0.5)
                    self.assertEqual(self.room(member, a), held)

            # A member's message is shown (its room's window pops up) and logged.
            gw.send(member, MEMBER_MAC, a.address, gw.GROUP_MESSAGE, gw.marked(GROUP, "成员的真话"))
            desk.wait_visible(WINDOW % "新名字", timeout=10)
            time.sleep(1.5)
            desk.shot("trust-member-message")
            self.assertIn(gbk("成员的真话"), chat_log(a))
            self.assertEqual([text for text in FORGED_TEXTS if gbk(text) in chat_log(a)], [])
            self.assertLess(answer_time(normal, a.address, timeout=5), ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())

    def test_a_host_that_showed_the_owners_key_before_the_user_accepted_only_asks(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, m, s, n = (lan.add_host(label) for label in "amsn")
            program, member, normal = self.with_a_member(desk, a, m, n)
            # While the owner is away, a stranger is the one host listed with the owner's key.
            stranger = s.peer("stranger", nickname="路人", extended_mac=OWNER_MAC)
            stranger.broadcast_entry()
            stranger.wait_command(ANSENTRY, source=a.address, timeout=10)
            self.invited_by_the_member(desk, a, member, "trust-invitation-while-a-stranger-shows-the-owner",
                                       members=3)
            before = self.room(member, a)
            print(f"\nheld: {before}")
            self.assertIsNotNone(before)
            self.assertEqual(before[3], 2)  # the member and the user, whatever the record counted

            self.change_nothing(OWNERS_WORD, stranger, member, normal, a, before)
            desk.shot("trust-requests-from-the-early-owner-key")
            self.assertTrue(program.running(), program.errors())

    def test_this_machines_other_processes_only_ask(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, m, n = (lan.add_host(label) for label in "amn")
            program = self.start(a, desk, SETTINGS)
            member = m.peer("member", nickname="成员", extended_mac=MEMBER_MAC)
            normal = n.peer("carol", host="PC3")
            entry = member.wait_command(BR_ENTRY, source=a.address, timeout=15)
            user_mac = entry.version.split("#")[2]
            member.broadcast_entry(options=gw.DIALUP_OPTION)
            member.wait_command(ANSENTRY, source=a.address, timeout=10)
            self.invited_by_the_member(desk, a, member, "trust-local-invitation-from-a-member")
            before = self.room(member, a)

            # Another program on Tovik's host, sending from Tovik's address to its port.
            local = a.peer("other", bind=a.address, port=2426)
            local_rooms = {0x51: user_mac, 0x52: OWNER_MAC}
            cases = [("invitation in %s key" % ("the user's" if mac == user_mac else "another"), mac, gw.INVITE,
                      gw.short(room), gw.record(room, "本机房间%x" % room, "本机(%s)" % mac, 46000.0))
                     for room, mac in local_rooms.items()]
            cases += [("removal in the user's key", user_mac, gw.REMOVED, gw.short(GROUP), b""),
                      ("removal in the owner's key", OWNER_MAC, gw.REMOVED, gw.short(GROUP), b"")]
            for case, mac, command, body, extension in cases:
                with self.subTest(case=case):
                    since = time.monotonic()
                    gw.send(local, mac, a.address, command, body, extension, port=2425)
                    time.sleep(0.8)
                    held = self.room(member, a)
                    # A room taken is announced at once.
                    announced = [packet for packet in list(member.received)
                                 if packet.valid and packet.source[0] == a.address and packet.received_at >= since
                                 and packet.mode == gw.LIST_QUERY]
                    answered = answer_time(normal, a.address, timeout=5)
                    print(f"{case}: room={held} announcements={len(announced)} answered={answered:.3f}s")
                    self.assertEqual(held, before)
                    self.assertEqual(announced, [])
                    self.assertLess(answered, ANSWER_WITHIN)

            # The user closes the notices; another invitation comes and the user agrees: it is taken.
            x, y, _, _ = POPUP
            desk.run("mousemove", str(x + CLOSE_WORD[0]), str(y + CLOSE_WORD[1]))
            time.sleep(0.3)
            desk.run("click", "1")
            netlab.wait_until(lambda: self.pixel(desk, x + 85, y) != FRAME, 10, "the notices closed")
            _, mac, command, body, extension = cases[0]
            gw.send(local, mac, a.address, command, body, extension, port=2425)
            since = time.monotonic()
            self.agree(desk, "trust-local-invitation")
            self.group_command(member, a.address, gw.LIST_QUERY, lambda text, _: "%08x#" % 0x51 in text,
                               since=since)
            print("the invitation the user agreed to: taken")
            self.assertEqual(self.room(member, a), before)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
