#!/usr/bin/env python3
"""Who a peer is, tried from hostile hosts: a mark (memo name, memo group) is given and moved only by
the user, at an address and port; a host announcing a marked MAC text elsewhere is a claimant, shown
with its sign, with none of the favours and every restriction; and even the marked class has a bound.

- a copier of the buddy's MAC text answered by the user in its chat window stays a claimant with its
  sign in the tree and the caption, and the mark stays with the buddy (on a private X server);
- the buddy leaving and coming back at a new address is a claimant too, with the notice "好友… 可能换了
  地址"; its old unread message is still there to read, and one click on the notice moves the mark, its
  memo name, group and that message to the new address;
- the same with a second Tovik that the user named and filed: it sends a message, quits, takes a new
  address (its hardware address and so its MAC text stay) and starts again; by mouse, one click moves
  the mark and the unread message to it, and the user's answer reaches it;
- a host filed in a black-listed group writes from another address and is dropped as at its own; a
  denial word (room invitations) of another filed identity holds at another address as well;
- 20 s of messages forged from the buddy's own address and port and sent from another port of it grow
  the chat log by less than 2 MB, and the user is told what was not logged.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, RECVMSG, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_hostile_files import (chat_log, member_groups, memo_addresses, memo_groups, memo_names,  # noqa: E402
                                stored_setting, write_settings)
from test_hostile_soak import held_lines  # noqa: E402
from test_notice_popups import POPUP  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

BUDDY_MAC = "00C0FFEE0075"
MEMO_NAME = "LiSi"
MEMO_GROUP = "同事"
COPIER_NAME = "copier"
ACTION_WORD = (110, 110)  # the notice's action word, in the popup's client area
CLAIM_SIGN_RED = "#D00000"  # the tree's claim sign, whose smoothed strokes stray from it by up to a tenth
RED_FUZZ = "15%"
ICON_WIDTH = 40  # a tree row's head icon, at its left
LOG_GROWTH_LIMIT = 2 << 20
FLOOD_SECONDS = 20
MOVE_NOTICE = "好友可能换了地址"
UNLOGGED_NOTICE = "聊天记录过多"


def shots_folder():
    return os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))


def held_notices(path):
    return [line[1] for line in held_lines(path) if line[0] == "notice"]


def chat_with(desk, held, address):
    """Whether a chat with the host at address is there for the user: a window shown, or one (or a
    record) waiting in the unread queue."""
    return any(f"(IP:{address})" in desk.run("getwindowname", w) for w in desk.visible("对话中")) or \
        any(line[:2] == ["waiting", address] for line in held_lines(held))


def view_row(view, address):
    """(display name, group without its count) of the buddy row showing address in the dumped view, or None."""
    group = None
    for line in read_view(view):
        fields = line.split("\t")
        if fields[0] == "group":
            group = fields[1]
        elif fields[0] == "buddy" and fields[1] == address:
            return fields[2], (fields[4] if len(fields) > 4 else group).rsplit("(", 1)[0]
    return None


def click_notice_action(desk):
    """Clicks the action word of the notice the popup shows."""
    x, y, _, _ = POPUP
    desk.run("mousemove", str(x + ACTION_WORD[0]), str(y + ACTION_WORD[1]))
    time.sleep(0.3)
    desk.run("click", "1")


def start_tovik(host, display, extra_settings=None, mac=BUDDY_MAC):
    write_settings(host, {"memoNickNames": memo_names({mac: MEMO_NAME}),
                          "memoGroupNames": memo_groups({mac: MEMO_GROUP}),
                          **(extra_settings or {})})
    view = os.path.join(host.folder, "view.txt")
    held = os.path.join(host.folder, "held.txt")
    env = {"TOVIK_BUDDY_VIEW_DUMP": view, "TOVIK_HELD_DUMP": held}
    env.update({"DISPLAY": display} if display else {"QT_QPA_PLATFORM": "offscreen"})
    return host.run([os.environ["TOVIK_BINARY"]], env=env), view, held


class HostileMarks(unittest.TestCase):
    def test_a_copier_the_user_answers_stays_a_claimant(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            buddy = c.peer("lisi", extended_mac=BUDDY_MAC)
            copier = d.peer(COPIER_NAME, extended_mac=BUDDY_MAC)
            program, view, _ = start_tovik(a, display, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            buddy.wait_command(BR_ENTRY, source=a.address, timeout=15)
            buddy.broadcast_entry()
            copier.broadcast_entry()
            netlab.wait_until(lambda: view_row(view, c.address) and view_row(view, d.address), 15,
                              "the buddy and the copier in the tree")
            self.assertEqual(view_row(view, c.address), (MEMO_NAME, MEMO_GROUP))
            self.assertNotEqual(view_row(view, d.address)[0], MEMO_NAME)

            # The user opens the copier's chat from its row and answers it.
            main = desk.wait_visible(MAIN_TITLE)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), d.address), repeat=2)
            chat = desk.wait_visible(f"与 {COPIER_NAME}【自称好友{MEMO_NAME}】")
            desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)
            desk.run("type", "--delay", "60", "who are you")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            self.assertEqual(copier.wait_command(SENDMSG, source=a.address, timeout=10).text, "who are you")
            time.sleep(1.5)
            shot = desk.shot("hostile-marks-copier-answered")

            self.assertEqual(view_row(view, c.address), (MEMO_NAME, MEMO_GROUP), "the buddy lost its mark")
            self.assertEqual(view_row(view, d.address)[0], COPIER_NAME, "the copier took the memo name")
            # The copier's row carries the red sign of a claimant; the buddy's does not (their texts, right of
            # the head icons, which have red of their own).
            mw = desk.geometry(main)[2]
            desk.run("mousemove", "--window", main, "0", "0")  # where the client area starts on the screen
            where = dict(line.split("=", 1) for line in desk.run("getmouselocation", "--shell").split())
            mx, my = int(where["X"]), int(where["Y"])
            row = lambda address: (mx + ICON_WIDTH, my + TREE_TOP + row_centre(read_view(view), address) - 18,  # noqa: E731
                                   mw - ICON_WIDTH, 36)
            self.assertGreater(desk.share(shot, row(d.address), CLAIM_SIGN_RED, RED_FUZZ), 0.001,
                               "no sign on the copier's row")
            self.assertEqual(desk.share(shot, row(c.address), CLAIM_SIGN_RED, RED_FUZZ), 0.0)
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(stored_setting(a, "memoAddresses").decode(), memo_addresses({BUDDY_MAC: c.address}))

    def test_a_buddy_back_at_a_new_address_is_offered_and_moved_by_one_click(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            a, c, d, e = (lan.add_host(label) for label in "acde")
            old = c.peer("lisi", extended_mac=BUDDY_MAC)
            program, view, held = start_tovik(a, display, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            old.wait_command(BR_ENTRY, source=a.address, timeout=15)
            old.broadcast_entry()
            netlab.wait_until(lambda: view_row(view, c.address), 15, "the buddy in the tree")
            number = old.send_message(a.address, "the old unread message")
            old.wait_receipt(number, timeout=10)
            old.broadcast_exit()
            netlab.wait_until(lambda: not view_row(view, c.address), 10, "the buddy gone from the tree")

            moved = e.peer("lisi", extended_mac=BUDDY_MAC)
            moved.broadcast_entry()
            netlab.wait_until(lambda: view_row(view, e.address), 15, "the buddy at its new address")
            netlab.wait_until(lambda: held_notices(held)[-1:] == [MOVE_NOTICE], 10, "the notice of the move")
            self.assertNotEqual(view_row(view, e.address)[0], MEMO_NAME, "the program moved the mark by itself")
            # Before the click the old message is still there to read, in the chat with the old address.
            self.assertTrue(chat_with(desk, held, c.address), "the old message is gone")
            time.sleep(1)
            desk.shot("hostile-marks-move-offered")

            click_notice_action(desk)
            netlab.wait_until(lambda: view_row(view, e.address) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the memo name and group at the new address")
            netlab.wait_until(lambda: chat_with(desk, held, e.address), 5, "the old message in the chat at the new address")
            self.assertFalse(chat_with(desk, held, c.address), "a chat with the old address is left")
            desk.shot("hostile-marks-move-done")

            # A copier of the buddy's MAC text turns up, listed before it by name; the old message's notice,
            # still in the popup, opens the chat at the mark's new place, not the copier's.
            copier = d.peer("acopier", extended_mac=BUDDY_MAC)
            copier.broadcast_entry()
            netlab.wait_until(lambda: view_row(view, d.address), 15, "the copier in the tree")
            self.assertEqual(held_notices(held), [MEMO_NAME], "the old message's notice is not the one shown")
            click_notice_action(desk)
            netlab.wait_until(lambda: any(f"(IP:{e.address})" in desk.run("getwindowname", w)
                                          for w in desk.visible("对话中")), 10, "the chat at the new address")
            time.sleep(1)
            desk.shot("hostile-marks-old-notice-opened")
            self.assertFalse([w for w in desk.visible("对话中") if f"(IP:{d.address})" in desk.run("getwindowname", w)],
                             "the old notice opened the copier's chat")
            self.assertFalse([line for line in held_lines(held) if line[0] == "waiting"], "the old message waits still")
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(stored_setting(a, "memoAddresses").decode(), memo_addresses({BUDDY_MAC: e.address}))

    def test_a_second_tovik_back_after_a_new_lease_is_moved_by_one_click(self):
        with x_server() as display, x_server() as colleague_display, netlab.Lan() as lan:
            desk, colleague_desk = Desktop(display, shots_folder()), Desktop(colleague_display, shots_folder())
            a, c = lan.add_host("a"), lan.add_host("c")
            mac = c.mac.replace(":", "").upper()
            program, view, held = start_tovik(a, display, {"memoAddresses": memo_addresses({mac: c.address})}, mac)
            colleague_view, received = os.path.join(c.folder, "view.txt"), os.path.join(c.folder, "received.txt")
            colleague_run = lambda: c.run([os.environ["TOVIK_BINARY"]], hostname="lisi-pc",  # noqa: E731
                                          env={"DISPLAY": colleague_display, "TOVIK_BUDDY_VIEW_DUMP": colleague_view,
                                               "TOVIK_RECEIVED_MESSAGE_DUMP": received})
            colleague = colleague_run()
            netlab.wait_until(lambda: view_row(view, c.address) == (MEMO_NAME, MEMO_GROUP), 30, "the colleague filed")
            netlab.wait_until(lambda: row_centre(read_view(colleague_view), a.address), 30, "the user at the colleague")

            # The colleague writes to the user, who is away; then quits and comes back after a new lease.
            main = colleague_desk.wait_visible(MAIN_TITLE)
            colleague_desk.click(main, 60, TREE_TOP + row_centre(read_view(colleague_view), a.address), repeat=2)
            chat = colleague_desk.wait_visible("对话中")
            colleague_desk.click(chat, 60, colleague_desk.geometry(chat)[3] - 120 + 30)
            colleague_desk.run("type", "--delay", "60", "before my new lease")
            time.sleep(0.5)
            colleague_desk.run("key", "--clearmodifiers", "ctrl+Return")
            netlab.wait_until(lambda: chat_with(desk, held, c.address), 10, "the colleague's message waiting")
            self.assertEqual(colleague.stop(grace=10), 0, colleague.errors())
            netlab.wait_until(lambda: not view_row(view, c.address), 10, "the colleague gone from the tree")
            old, new = c.address, c.take_new_address()
            colleague = colleague_run()
            netlab.wait_until(lambda: view_row(view, new), 30, "the colleague at its new address")
            netlab.wait_until(lambda: held_notices(held)[-1:] == [MOVE_NOTICE], 10, "the notice of the move")
            self.assertTrue(chat_with(desk, held, old), "the old message is gone")
            time.sleep(1)
            desk.shot("hostile-marks-new-lease-offered")

            click_notice_action(desk)
            netlab.wait_until(lambda: view_row(view, new) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the memo name and group at the new address")
            main = desk.wait_visible(MAIN_TITLE)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), new), repeat=2)
            chat = desk.wait_visible(f"与 {MEMO_NAME}.* 对话中 \\(IP:{new}\\)")
            desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)
            desk.run("type", "--delay", "60", "welcome back")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            netlab.wait_until(lambda: any(m[3].startswith("welcome back") for m in read_messages(received)), 10,
                              "the answer at the colleague")
            time.sleep(1)
            desk.shot("hostile-marks-new-lease-moved")
            self.assertFalse([line for line in held_lines(held) if line[0] == "waiting"], "the old message waits still")
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(stored_setting(a, "memoAddresses").decode(), memo_addresses({mac: new}))

    def test_restrictions_follow_the_identity_to_another_address(self):
        black_mac, strict_mac = "00C0FFEE0B1A", "00C0FFEE0571"
        with netlab.Lan() as lan:
            a, c, d, f, s = (lan.add_host(label) for label in "acdfs")
            # The black-listed colleague at c, copied from d; one who may not invite, filed at f and
            # copied from d too; and a stranger at s, whom both rules spare.
            groups = member_groups({"坏人": {11: 1}, "不邀": {6: 1, 7: 0}})
            write_settings(a, {"memoNickNames": memo_names({black_mac: "黑", strict_mac: "严"}),
                               "memoGroupNames": memo_groups({black_mac: "坏人", strict_mac: "不邀"}),
                               "memoAddresses": memo_addresses({black_mac: c.address, strict_mac: f.address}),
                               "MemberGroups": groups})
            held = os.path.join(a.folder, "held.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", "TOVIK_HELD_DUMP": held})
            black = d.peer("blackcopy", extended_mac=black_mac)
            strict = d.peer("strictcopy", extended_mac=strict_mac, port=2427)
            stranger = s.peer("stranger", extended_mac="00C0FFEE0999")
            stranger.wait_command(BR_ENTRY, source=a.address, timeout=15)

            # The black-listed identity is not answered, receipted or logged at d; the stranger is.
            for peer in (black, stranger):
                peer.broadcast_entry()
            stranger.wait_command(ANSENTRY, source=a.address, timeout=10)
            numbers = {peer: peer.send_message(a.address, f"from {peer.user}") for peer in (black, stranger)}
            stranger.wait_receipt(numbers[stranger], timeout=10)
            time.sleep(2)
            from_a = [p.mode for p in black.received if p.source[0] == a.address]
            self.assertNotIn(ANSENTRY, from_a, "the black-listed copier was answered")
            self.assertNotIn(RECVMSG, from_a, "its message was receipted")

            # The invitation of the identity that may not invite is dropped at d; the stranger's shows.
            before = held_notices(held).count("邀请加入群通知")
            strict.broadcast_entry()
            time.sleep(1)
            for peer, mac, room in ((strict, strict_mac, 0x7501), (stranger, "00C0FFEE0999", 0x7502)):
                gw.send(peer, mac, a.address, gw.INVITE, gw.short(room),
                        gw.record(room, "群", "%s(%s)" % (peer.user, mac), 46001.0, keeper=mac), port=2425)
            netlab.wait_until(lambda: held_notices(held).count("邀请加入群通知") > before, 10, "the stranger's invitation")
            time.sleep(2)
            self.assertEqual(held_notices(held).count("邀请加入群通知"), before + 1, "the copier's invitation shows")
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            log = chat_log(a)
            self.assertIn(b"from stranger", log)
            self.assertNotIn(b"from blackcopy", log)

    def test_forged_floods_from_the_buddy_s_address_are_bounded_and_told(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            buddy = c.peer("lisi", extended_mac=BUDDY_MAC)
            other_port = c.peer("lisi2", extended_mac=BUDDY_MAC, port=2426)
            program, _, held = start_tovik(a, None, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            buddy.wait_command(BR_ENTRY, source=a.address, timeout=15)
            buddy.broadcast_entry()
            other_port.answer_entry(a.address, port=2425)
            time.sleep(2)
            before = len(chat_log(a))
            sent = 0
            ends = time.monotonic() + FLOOD_SECONDS
            while time.monotonic() < ends:
                for peer in (buddy, other_port):
                    peer.send(a.address, SENDMSG, b"forged %d\0" % sent, port=2425)
                    sent += 1
                if sent % 200 == 0:
                    time.sleep(0.01)
            time.sleep(3)
            told = UNLOGGED_NOTICE in held_notices(held)
            self.assertEqual(program.stop(grace=15), 0, program.errors())
            grown = len(chat_log(a)) - before
            logged = chat_log(a).count(b"forged ")
            print(f"{sent} messages forged in {FLOOD_SECONDS} s from the buddy's address and another port: "
                  f"{logged} logged, the log grew {grown} bytes", file=sys.stderr)
            self.assertGreater(logged, 0)
            self.assertLess(grown, LOG_GROWTH_LIMIT)
            self.assertTrue(told, "the user was not told what the log missed")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
