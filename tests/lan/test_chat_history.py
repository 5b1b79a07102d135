#!/usr/bin/env python3
"""The chat history on a real X server (Xvfb with a window manager), driven by mouse as a user. Tovik on
a saves its chat log; a second Tovik on b writes to it, a plain IPMSG client (carol) too, and a answers
both. After a restart of a, whose log ends in a record cut short: in b's chat window the button "对话记录" and the filter dialog's OK bring
the earlier conversation (with its red date line) back into the view, with a note on the cut record,
which is taken off the log; the buddy panel's menu opens
the viewer of the whole log, where a search finds a's answer by a word, a click on b's row keeps b's
records, the days filter keeps today's, and the export writes them to a file the user names: it
holds b's messages and a's answer to b, and nothing of carol's.

In a group room (the invitation of a test peer that speaks the group commands), the room window's
"聊天记录" and the filter dialog's OK bring the room's messages of the day back into the view, with the
red date line, and "全部记录" opens the viewer.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, RECVMSG, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402
from test_group_chat_window import (GROUP_ID, GROUP_MESSAGE, INPUT_HEIGHT, JOINED, MESSAGE_OPTION,  # noqa: E402
                                    MULTICAST, TITLE, join_invited_room, send_group_command)
from test_receive_message import read_messages  # noqa: E402

VIEWER = "查看聊天记录"
FILTER = "设置过滤条件"
MENU_ROW = 22


class ChatHistoryOnTheDesktop(unittest.TestCase):
    def test_history_in_the_chat_window_and_the_viewer_after_a_restart(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol")
            write_settings(a, {"LOGCHECK_STR": 1})
            view = os.path.join(a.folder, "view.txt")
            dump = os.path.join(a.folder, "received.txt")

            def start_a():
                program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view,
                                                                 "TOVIK_RECEIVED_MESSAGE_DUMP": dump})
                netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None, 20,
                                  "carol in the buddy view")
                return program, desk.wait_visible(MAIN_TITLE)

            def open_chat(main, host):
                # The tree may still move the row as the host's details come in: the user double-clicks it
                # once it stays in place, and goes on in the window that names the host's address.
                def settled():
                    before = read_view(view)
                    time.sleep(0.5)
                    return before == read_view(view) and row_centre(before, host.address)
                row = netlab.wait_until(settled, 15, "the host's row in place")
                desk.click(main, 60, TREE_TOP + row, repeat=2)
                return desk.wait_visible(r"^与 .*\(IP:" + re.escape(host.address) + r"\)")

            def send_from(chat, text):
                desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)  # into the input box
                desk.run("type", "--delay", "60", text)
                time.sleep(0.5)
                desk.run("key", "--clearmodifiers", "ctrl+Return")

            program, main = start_a()
            carol.broadcast_entry()
            # b writes first, through a Tovik of its own; then b runs the full program to hear the answer.
            sender = b.run([os.environ["TOVIK_SEND_HOST"], a.address, "hello from b about the history", "30"],
                           env={"QT_QPA_PLATFORM": "offscreen"})
            netlab.wait_until(lambda: sender.popen.poll() is not None, 40, "b's message confirmed")
            self.assertEqual(sender.popen.returncode, 0, sender.errors())
            second = b.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            netlab.wait_until(lambda: row_centre(read_view(view), b.address) is not None, 20, "b in the buddy view")
            chat_b = open_chat(main, b)
            send_from(chat_b, "apples for b")
            time.sleep(1)
            carol.send_message(a.address, "bananas from carol")
            netlab.wait_until(lambda: any(m[3].startswith("bananas") for m in read_messages(dump)), 10,
                              "carol's message at a")
            chat_c = open_chat(main, c)
            send_from(chat_c, "apples for carol")
            carol.wait_command(SENDMSG, source=a.address, timeout=10, where=lambda p: p.text == "apples for carol")
            time.sleep(1.5)  # the log writer's interval

            # A restart of a, after a write cut short in the middle of a record (as a crash leaves it).
            program.stop()
            os.remove(view)
            log = os.path.join(a.home, ".local", "share", "tovik", "tovik.tql")
            whole = os.path.getsize(log)
            with open(log, "ab") as file:
                file.write(b"\x01\x00\x00\x00\x40\x00\x00\x00\x05\x00\x00\x00ro")
            program, main = start_a()
            netlab.wait_until(lambda: row_centre(read_view(view), b.address) is not None, 30, "b in the buddy view")

            # b's window: 对话记录, the filter dialog's OK, and the earlier conversation is back.
            chat_b = open_chat(main, b)
            x, y, w, h = desk.geometry(chat_b)
            desk.click(chat_b, 3 + 27, h - 24 + 9)
            desk.wait_visible(FILTER)
            time.sleep(0.5)
            desk.shot("history-filter-dialog")
            desk.run("key", "--clearmodifiers", "Return")  # OK is the default button
            netlab.wait_until(lambda: not desk.visible(FILTER), 5, "the filter dialog to close")
            time.sleep(1)
            shot = desk.shot("history-in-the-chat-window")
            # The date line of the day is red, and the view holds text.
            view_box = (x + 5, y + 5, w - 180, h - 170)
            self.assertGreater(desk.share(shot, view_box, "#FF0000"), 0.0005)
            self.assertGreater(desk.colours(shot, view_box), 10)
            # The cut record was taken off the log (the view ends with a note that says so).
            self.assertEqual(os.path.getsize(log), whole)

            # The viewer, from the buddy panel's menu: a right click below the buddies, "其它功能", then
            # "查看全部聊天记录".
            _, _, mw, mh = desk.geometry(main)
            desk.click(main, mw // 2, mh // 2 + 60)
            desk.run("click", "3")
            time.sleep(0.8)
            desk.shot("panel-menu")
            for key in ["Down"] * 7 + ["Right", "Down", "Return"]:
                desk.run("key", "--clearmodifiers", key)
                time.sleep(0.15)
            viewer = desk.wait_visible(VIEWER)
            time.sleep(1)
            desk.shot("viewer-opened")
            vx, vy, vw, vh = desk.geometry(viewer)

            # A search by a word: "apples" is in a's two answers.
            desk.click(viewer, 270 + 40, vh - 25 + 12)
            desk.run("type", "--delay", "60", "apples")
            desk.run("key", "--clearmodifiers", "Return")
            time.sleep(1)
            desk.shot("viewer-search")

            # b's row keeps all of b's records: what b sent is logged with the group b announces and what
            # a sent with the group a keeps b in, yet b is one colleague and so one row. Today's days keep
            # them all.
            desk.click(viewer, 60, 6 + 20 + 10)
            time.sleep(0.5)
            desk.click(viewer, 10, vh - 52 + 10)  # "日期从"
            time.sleep(0.5)
            desk.shot("viewer-filtered-by-b-and-day")

            # Export to a file the user names in the file dialog.
            target = os.path.join(a.home, "b-history.txt")
            third = vw // 3
            desk.click(viewer, third + 10 + 30, vh - 46 + 10)
            desk.save_file(target, shot="export-dialog")
            netlab.wait_until(lambda: os.path.exists(target) and os.path.getsize(target) > 0, 10, "the export")
            with open(target, encoding="utf-8") as file:
                exported = file.read()
            self.assertIn("hello from b about the history", exported)
            self.assertIn("apples for b", exported)
            self.assertIn("日期:", exported)
            self.assertNotIn("bananas", exported)
            self.assertNotIn("apples for carol", exported)
            desk.shot("exported")
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())

    def test_a_group_rooms_log_in_its_window(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, p = lan.add_host("a"), lan.add_host("p")
            # Saving on, and the room's messages pop its window up.
            write_settings(a, {"LOGCHECK_STR": 1, "QunMsgOpt": 1})
            program, li, wire, _ = join_invited_room(self, desk, display, a, p)
            send_group_command(li, a.address, JOINED, "QUNMSGMARK#%08x#" % GROUP_ID)
            send_group_command(li, a.address, GROUP_MESSAGE | MESSAGE_OPTION,
                               "QUNMSGMARK#%08x#room talk for the log" % GROUP_ID)
            window = desk.wait_visible(TITLE, timeout=10)
            x, y, w, h = desk.geometry(window)
            desk.click(window, 60, h - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "answer in the room")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            wire.wait(a.address, MULTICAST, GROUP_MESSAGE, timeout=10, what="the text to the group")
            time.sleep(1.5)  # the log writer's interval

            # 聊天记录: the view is emptied and filled from the log, the day's red date line first.
            view = (x + 3, y + 58, w - 168 - 6, h - INPUT_HEIGHT - 88)
            desk.click(window, 3 + 30, h - 24 + 9)
            desk.wait_visible(FILTER)
            time.sleep(0.5)
            desk.shot("group-log-filter-dialog")
            desk.run("key", "--clearmodifiers", "Return")
            netlab.wait_until(lambda: not desk.visible(FILTER), 5, "the filter dialog to close")
            time.sleep(1)
            shot = desk.shot("group-log-in-the-window")
            self.assertGreater(desk.share(shot, view, "#FF0000"), 0.0005)
            # 全部记录 opens the viewer of the whole log.
            desk.click(window, 65 + 30, h - 24 + 9)
            desk.wait_visible(VIEWER)
            time.sleep(1)
            desk.shot("viewer-from-the-group-window")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
