#!/usr/bin/env python3
"""Who a peer is, tried from hostile hosts: a mark (memo name, memo group) is given and moved only by
the user, at an address and port; a host announcing a marked MAC text elsewhere is a claimant, shown
with its sign, with none of the favours and every restriction; and even the marked class has a bound.

- a copier of the buddy's MAC text answered by the user in its chat window stays a claimant with its
  sign in the tree and the caption, and the mark stays with the buddy (on a private X server);
- an exit forged from the buddy's address and port, then a copier elsewhere: the old place is asked, the
  buddy answers there and is listed again with its mark, and no move is offered;
- the buddy switched off, a copier of its hardware address with another key: the notice "好友… 可能换了
  地址" says what is known (hardware id, addresses, that the old place was asked, last heard, the key
  differs), in red, and moves nothing; the click asks once more, the unread message stays at the old
  address; the buddy back at its old place is offered the move back, whose click brings the mark, name
  and group back beside its message;
- a second Tovik that the user named and filed: it sends a message that the user reads in its chat and
  leaves open, quits, takes a new address (its hardware address and so its MAC text stay) and starts
  again; by mouse, one click moves the mark (its key is the one kept: nothing more is asked), the open
  chat follows with a line that names the new address, and the user's answer reaches it;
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
from ipmsg_peer import ANSENTRY, ANSPUBKEY, BR_ENTRY, BR_EXIT, GETPUBKEY, RECVMSG, SENDMSG  # noqa: E402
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
MOVE_BOX = "移动好友的标记"
PLACE_CHECK_SECONDS = 5  # how long the program waits for the mark's place to answer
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


def notice_texts(path):
    return [line[1] for line in held_lines(path) if line[0] == "notice-text"]


def key_requests(peer, tovik):
    return sum(1 for p in peer.received if p.valid and p.mode == GETPUBKEY and p.source[0] == tovik)


def give_key(peer, tovik, digit, asked_before=0):
    """Answers the program's next request for the peer's public key with a modulus of one repeated digit."""
    netlab.wait_until(lambda: key_requests(peer, tovik) > asked_before, 10, "the program's request for the key")
    peer.send(tovik, ANSPUBKEY, b"21003:10001-" + digit.encode() * 256 + b"\0", port=2425)


def answer_box(desk, shot):
    """Says yes to the box the move shows before it moves anything, once it is up."""
    box = netlab.wait_until(lambda: desk.visible(MOVE_BOX), 10, "the box of the move")[0]
    time.sleep(0.5)
    desk.shot(shot)
    desk.run("windowactivate", "--sync", box)
    desk.run("key", "--clearmodifiers", "Return")  # 是 is the first button
    netlab.wait_until(lambda: box not in desk.visible(MOVE_BOX), 10, "the box answered")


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


def buddy_and_copier(lan, display):
    """The program at a with the buddy filed at c, which announces itself, and a copier at d."""
    a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
    buddy = c.peer("lisi", extended_mac=BUDDY_MAC)
    copier = d.peer(COPIER_NAME, extended_mac=BUDDY_MAC)
    program, view, held = start_tovik(a, display, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
    buddy.wait_command(BR_ENTRY, source=a.address, timeout=15)
    buddy.broadcast_entry()
    return (a, c, d), buddy, copier, (program, view, held)


class HostileMarks(unittest.TestCase):
    def test_a_copier_the_user_answers_stays_a_claimant(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            (a, c, d), buddy, copier, (program, view, _) = buddy_and_copier(lan, display)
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

    def test_a_forged_exit_and_a_copier_are_offered_nothing_while_the_buddy_answers(self):
        with netlab.Lan() as lan:
            (a, c, d), buddy, copier, (program, view, held) = buddy_and_copier(lan, None)
            netlab.wait_until(lambda: view_row(view, c.address), 15, "the buddy in the tree")

            # An exit forged from the buddy's address and port (the buddy itself goes on answering there),
            # then a copier elsewhere: the old place is asked, answers, and the buddy is listed again.
            asked = len([p for p in buddy.received if p.mode == BR_ENTRY and p.source[0] == a.address])
            buddy.send(a.address, BR_EXIT, buddy.presence_extra(), port=2425)
            copier.broadcast_entry()
            netlab.wait_until(lambda: len([p for p in buddy.received if p.mode == BR_ENTRY and
                                           p.source[0] == a.address]) > asked, 5, "the old place asked")
            netlab.wait_until(lambda: view_row(view, c.address) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the buddy listed again with its mark")
            netlab.wait_until(lambda: view_row(view, d.address), 10, "the copier in the tree")
            time.sleep(PLACE_CHECK_SECONDS + 2)
            copier.broadcast_entry()
            time.sleep(2)
            self.assertNotIn(MOVE_NOTICE, held_notices(held), "a move was offered while the buddy answers")
            self.assertEqual(view_row(view, d.address)[0], COPIER_NAME)
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(stored_setting(a, "memoAddresses").decode(), memo_addresses({BUDDY_MAC: c.address}))

    def test_a_copier_while_the_buddy_is_off_is_offered_with_what_is_known_and_moved_back(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            a, c, e = (lan.add_host(label) for label in "ace")
            old = c.peer("lisi", extended_mac=BUDDY_MAC)
            program, view, held = start_tovik(a, display, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address})})
            old.wait_command(BR_ENTRY, source=a.address, timeout=15)
            old.broadcast_entry()
            netlab.wait_until(lambda: view_row(view, c.address), 15, "the buddy in the tree")
            give_key(old, a.address, "1")  # kept beside the mark
            number = old.send_message(a.address, "the old unread message")
            old.wait_receipt(number, timeout=10)
            old.answer_entries = False  # switched off: nothing answers at its place
            old.broadcast_exit()
            netlab.wait_until(lambda: not view_row(view, c.address), 10, "the buddy gone from the tree")

            # A copier with the buddy's hardware address and another key, at another address.
            copier = e.peer(COPIER_NAME, extended_mac=BUDDY_MAC)
            copier.broadcast_entry()
            give_key(copier, a.address, "2")
            netlab.wait_until(lambda: view_row(view, e.address), 15, "the copier in the tree")
            netlab.wait_until(lambda: held_notices(held)[-1:] == [MOVE_NOTICE], PLACE_CHECK_SECONDS + 5,
                              "the notice of the move")
            offer = notice_texts(held)[-1]
            for known in (f"{COPIER_NAME}({e.address}:2425)", f"同一硬件标识 {BUDDY_MAC}", f"现在 {e.address}:2425",
                          f"标记所在 {c.address}:2425 已询问，无应答", "最后听到于 ", "公钥与他上次给的不同！",
                          "任何主机都能声称某位好友的标识"):
                self.assertIn(known, offer)
            self.assertNotEqual(view_row(view, e.address)[0], MEMO_NAME, "the program moved the mark by itself")
            time.sleep(1)
            shot = desk.shot("hostile-marks-copier-offered")
            x, y, w, h = POPUP
            text_area = (x + 16, y + 32, w - 24, h - 54)  # the popup's text, below its title and icon
            self.assertGreater(desk.share(shot, text_area, CLAIM_SIGN_RED, RED_FUZZ), 0.001, "the offer is not in red")

            # The user clicks 移动: the whole offer shows, and as the key differs the user is asked once more;
            # the unread message stays at c.
            click_notice_action(desk)
            answer_box(desk, "hostile-marks-copier-offer-shown")
            answer_box(desk, "hostile-marks-copier-asked-again")
            netlab.wait_until(lambda: view_row(view, e.address) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the memo name and group at the copier")
            self.assertTrue(chat_with(desk, held, c.address), "the unread message left the place it came from")
            self.assertFalse(chat_with(desk, held, e.address), "the unread message went to the copier")

            # The buddy is back at its old place: a move back is offered in the same words, and the click
            # (its key is the one kept) brings the mark, name and group back, with the message still there.
            asked = key_requests(old, a.address)
            old.answer_entries = True
            old.broadcast_entry()
            give_key(old, a.address, "1", asked)
            netlab.wait_until(lambda: any("您上次把标记从这里移走" in text and "公钥与他上次给的相同" in text
                                          for text in notice_texts(held)[-1:]), 10, "the move back offered")
            self.assertTrue(notice_texts(held)[-1].startswith(f"好友{MEMO_NAME} 可能换了地址: "))
            time.sleep(1)
            desk.shot("hostile-marks-move-back-offered")
            click_notice_action(desk)
            answer_box(desk, "hostile-marks-move-back-shown")  # the key is the one kept: asked once only
            netlab.wait_until(lambda: view_row(view, c.address) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the memo name and group back at the old place")
            self.assertEqual(view_row(view, e.address)[0], COPIER_NAME)
            self.assertTrue(chat_with(desk, held, c.address), "the old message is gone")
            desk.shot("hostile-marks-moved-back")
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(stored_setting(a, "memoAddresses").decode(), memo_addresses({BUDDY_MAC: c.address}))

    def test_a_second_tovik_back_after_a_new_lease_is_moved_by_one_click_and_the_open_chat_says_so(self):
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
            # The user reads it in the chat with the colleague, and leaves the window open.
            main = desk.wait_visible(MAIN_TITLE)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), c.address), repeat=2)
            chat = desk.wait_visible(f"与 {MEMO_NAME}.* 对话中 \\(IP:{c.address}\\)")
            self.assertEqual(colleague.stop(grace=10), 0, colleague.errors())
            netlab.wait_until(lambda: not view_row(view, c.address), 10, "the colleague gone from the tree")
            old, new = c.address, c.take_new_address()
            colleague = colleague_run()
            netlab.wait_until(lambda: view_row(view, new), 30, "the colleague at its new address")
            netlab.wait_until(lambda: held_notices(held)[-1:] == [MOVE_NOTICE], PLACE_CHECK_SECONDS + 10,
                              "the notice of the move")
            self.assertTrue(chat_with(desk, held, old), "the old message is gone")
            time.sleep(1)
            desk.shot("hostile-marks-new-lease-offered")

            self.assertIn("公钥与他上次给的相同", notice_texts(held)[-1])
            click_notice_action(desk)
            answer_box(desk, "hostile-marks-new-lease-offer-shown")  # the key is the one kept: asked once only
            netlab.wait_until(lambda: view_row(view, new) == (MEMO_NAME, MEMO_GROUP), 10,
                              "the memo name and group at the new address")
            # The open chat follows the mark and says so in a line that names the new address.
            self.assertEqual(desk.wait_visible(f"与 {MEMO_NAME}.* 对话中 \\(IP:{new}\\)"), chat)
            line = f"对方的地址已改为 {new}:2425（原为 {old}:2425）".encode("gbk")
            netlab.wait_until(lambda: line in chat_log(a), 5, "the line of the new address in the chat")
            desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)
            desk.run("type", "--delay", "60", "welcome back")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            netlab.wait_until(lambda: any(m[3].startswith("welcome back") for m in read_messages(received)), 10,
                              "the answer at the colleague")
            time.sleep(1)
            desk.shot("hostile-marks-new-lease-moved")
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
