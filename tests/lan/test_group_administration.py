#!/usr/bin/env python3
"""A group room run by its owner on a real X server, driven as a user with the mouse and keyboard.

Two Toviks, a (the owner) and b (a member), and a test peer that speaks the group commands as a third
Tovik would hold one room: the peer hands both Toviks the room (its record names a as the owner and
carries the owner password), and each user agrees in the notice popup. b refreshes its members
(once in ten seconds). The owner renames the room
and changes its notice from the group folder's menu (password prompt, information editor); b took
the room from the peer, not from the owner, so b's user is asked and agrees in the notice: then b's
window takes the new name and b's copy of the record the new name and notice. The peer, a member,
forges a newer record: every copy stays as it was. The owner removes b with the member manager of
its room window; b's Tovik leaves the room, says so in its window and to the room, and no longer
answers for the room.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, Wire, x_server  # noqa: E402
import test_group_rooms as rooms  # noqa: E402

GROUP = 0x5A
PEER_MAC = "AABBCCDDEE01"
PASSWORD = "boss7"
MULTICAST = "226.81.9.8"
CAPTION = 22              # a folder caption of the main window's folder bar
FOLDER_TOP = 22 + 2 * CAPTION   # the group folder's tree below the search strip and two captions
TREE_ROW = 18
ROOM_ROW = FOLDER_TOP + TREE_ROW + TREE_ROW // 2  # the room, under "创建一个群"
MANAGE_BUTTON = (91 + 43, 3 + 16)   # "管理成员" of the room window


class GroupAdministrationOnTheDesktop(unittest.TestCase):
    # Starting a Tovik, agreeing in the invitation's notice and waiting for a group command are the
    # room tests' own.
    pixel = rooms.GroupRoomsWithASecondTovik.pixel
    start = rooms.GroupRoomsWithASecondTovik.start
    agree = rooms.GroupRoomsWithASecondTovik.agree
    group_command = rooms.GroupRoomsWithASecondTovik.group_command

    def copy_held(self, peer, tovik, timeout=10):
        """The Tovik's copy of the room, as it answers an older copy: (name, notice)."""
        since = time.monotonic()
        older = gw.record(GROUP, "旧名字", self.owner, 45000.0)
        gw.send(peer, PEER_MAC, tovik.address, gw.RECORD, gw.marked(GROUP), older)
        _, _, extension = self.group_command(peer, tovik.address, gw.RECORD, since=since, timeout=timeout)
        held = gw.read_record(extension)
        return held["name"], held["notice"]

    def open_group_folder(self, desk, shot):
        main = desk.wait_visible(MAIN_TITLE, 20)
        _, _, w, h = desk.geometry(main)
        # The group folder's caption sits above the schedule folder's at the bottom of the bar.
        desk.click(main, w // 2, h - 10 - CAPTION)
        time.sleep(1)
        desk.shot(shot)
        return main

    def answer_password_prompt(self, desk):
        """The prompt asks who the user is: on the owner's machine it starts on the owner, with the
        password edit focused, so the owner only types the password."""
        desk.wait_visible("请输入群主密码或管理员密码")
        time.sleep(0.5)
        desk.run("type", "--delay", "60", PASSWORD)
        desk.run("key", "Return")

    def test_owner_renames_removes_and_a_forged_change_is_refused(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as first, x_server() as second, netlab.Lan() as lan:
            desk_a, desk_b = Desktop(first, shots), Desktop(second, shots)
            a, b, p = lan.add_host("a"), lan.add_host("b"), lan.add_host("p")
            wire = Wire(b)
            self.addCleanup(wire.close)
            programs = [self.start(a, desk_a), self.start(b, desk_b)]
            peer = p.peer("laowang", nickname="老王", extended_mac=PEER_MAC)
            a_entry = peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
            peer.wait_command(BR_ENTRY, source=b.address, timeout=15)
            peer.broadcast_entry(options=gw.DIALUP_OPTION)
            a_key = a_entry.version.split("#")[2]
            # Made by a user without a nickname: the record names its owner by key alone, and the
            # invitation and the information editor name the owner as the program knows that key.
            self.owner = "(%s)" % a_key
            room = bytearray(gw.record(GROUP, "研发群", self.owner, 46001.0, notice="周一例会"))
            room[510:510 + len(PASSWORD)] = PASSWORD.encode()  # the owner password
            room = bytes(room)

            # The owner's Tovik takes the room first, so that b's announcement shows b to it as a member.
            gw.send(peer, PEER_MAC, a.address, gw.INVITE, gw.short(GROUP), room)
            self.agree(desk_a, "admin-invitation-a")
            self.group_command(peer, a.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP))
            gw.send(peer, PEER_MAC, b.address, gw.INVITE, gw.short(GROUP), room)
            self.agree(desk_b, "admin-invitation-b")
            self.group_command(peer, b.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(GROUP))

            # b opens the room's window from its group folder.
            main_b = self.open_group_folder(desk_b, "admin-group-folder-b")
            desk_b.click(main_b, 60, ROOM_ROW, repeat=2)
            window_b = desk_b.wait_visible("研发群 - 群", timeout=10)
            time.sleep(0.5)

            # "刷新成员" announces b's rooms; a second click within ten seconds does nothing.
            _, _, w, h = desk_b.geometry(window_b)
            refresh = (w - 30, int(0.25 * (h - 35) + 38) + 8)
            for clicks in (1, 2):
                since = time.monotonic()
                desk_b.click(window_b, *refresh)
                lists = lambda: [packet for packet in peer.received  # noqa: E731
                                 if packet.valid and not packet.own and packet.mode == gw.LIST_QUERY
                                 and packet.source[0] == b.address and packet.received_at >= since]
                if clicks == 1:
                    netlab.wait_until(lists, 10, "b's announcement after the refresh")
                else:
                    time.sleep(2)
                    self.assertEqual(lists(), [])

            # The owner: the room's menu in the group folder, "修改群组资料".
            main_a = self.open_group_folder(desk_a, "admin-group-folder-a")
            desk_a.run("mousemove", "--window", main_a, "60", str(ROOM_ROW))
            time.sleep(0.2)
            desk_a.run("click", "3")
            time.sleep(0.8)
            desk_a.shot("admin-group-menu")
            # The fourth entry, under "发群组消息", "给群组成员发送文件" and a separator.
            for _ in range(3):
                desk_a.run("key", "Down")
            desk_a.run("key", "Return")
            self.answer_password_prompt(desk_a)
            desk_a.wait_visible("修改群资料")
            time.sleep(0.5)
            # The name edit has the focus; seven fields further on lies the notice.
            desk_a.run("key", "ctrl+a")
            desk_a.run("type", "--delay", "50", "Launch Room")
            for _ in range(7):
                desk_a.run("key", "Tab")
            desk_a.run("key", "ctrl+a")
            desk_a.run("type", "--delay", "50", "Friday 3pm")
            desk_a.shot("admin-info-editor")
            desk_a.run("key", "Tab")
            desk_a.run("key", "Return")
            netlab.wait_until(lambda: not desk_a.visible("修改群资料"), 5, "the editor closed")

            # b's user agrees to the owner's change, whose key b's user had not vouched for: b's window
            # is retitled, b's copy holds the new name and notice, and so does the owner's.
            self.agree(desk_b, "admin-owner-change-request-b")
            desk_b.wait_visible("Launch Room - 群", timeout=10)
            time.sleep(0.5)
            desk_b.shot("admin-renamed-window-b")
            self.assertEqual(self.copy_held(peer, b), ("Launch Room", "Friday 3pm"))
            self.assertEqual(self.copy_held(peer, a), ("Launch Room", "Friday 3pm"))

            # The peer, a member, forges a newer record: no copy takes it.
            forged = gw.record(GROUP, "Forged", self.owner, 47000.0, notice="forged")
            for tovik in (a, b):
                gw.send(peer, PEER_MAC, tovik.address, gw.RECORD, gw.marked(GROUP), forged)
            time.sleep(1)
            self.assertEqual(self.copy_held(peer, a), ("Launch Room", "Friday 3pm"))
            self.assertEqual(self.copy_held(peer, b), ("Launch Room", "Friday 3pm"))
            self.assertFalse(desk_b.visible("Forged"))

            # The owner removes b with the member manager of the room's window.
            main_a = desk_a.wait_visible(MAIN_TITLE)
            desk_a.click(main_a, 60, ROOM_ROW, repeat=2)
            window_a = desk_a.wait_visible("Launch Room - 群", timeout=10)
            time.sleep(0.5)
            desk_a.click(window_a, *MANAGE_BUTTON)
            self.answer_password_prompt(desk_a)
            members = desk_a.wait_visible("管理群成员")
            time.sleep(0.5)
            desk_a.shot("admin-member-manager")
            self.untick_row_of(desk_a, members, b.label)
            desk_a.shot("admin-member-manager-unticked")
            desk_a.run("key", "Return")
            time.sleep(0.8)
            desk_a.shot("admin-member-question")
            desk_a.run("key", "Return")  # "是"

            left = wire.wait(b.address, MULTICAST, gw.LEFT & 0xFF, timeout=10, what="b's departure")[0]
            _, text, _ = gw.unpack(left)
            self.assertIn("离开了此群.", text)
            self.assertIn(" 请 ", text)  # the remover is named
            # b has no nickname: its login name names it, not its host name and key alone.
            self.assertFalse(text.split(" 请 ", 1)[1].startswith("("), text)
            time.sleep(0.8)
            desk_a.shot("admin-owner-window-after-removal")
            # b no longer holds the room: an older copy gets no answer.
            with self.assertRaises(TimeoutError):
                self.copy_held(peer, b, timeout=3)
            self.assertEqual(self.copy_held(peer, a), ("Launch Room", "Friday 3pm"))
            # b's window of the room it left says so and greys the room's administration.
            desk_b.shot("admin-removed-window-b")
            for program in programs:
                self.assertTrue(program.running(), program.errors())

    def untick_row_of(self, desk, dialog, label):
        """Unticks the member manager's row of the host with that label: rows follow the host list
        (user name, then host name) from its last entry, and the Toviks share one user name."""
        # Rows: b, a (host names descending), then the peer ("laowang" sorts before the Toviks' user).
        row = {"b": 0, "a": 1}[label]
        desk.click(dialog, 60, 11 + 24 + row * TREE_ROW + TREE_ROW // 2)
        desk.run("key", "space")
        time.sleep(0.3)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
