#!/usr/bin/env python3
"""Read notices between two Tovik, the sender on a real X server (Xvfb with a window manager), driven as
a user with xdotool, with both "对方打开消息..." options ticked in its settings:

- the message typed in the chat window goes out sealed and asking for a read notice;
- the receiving Tovik (the test host that opens the waiting chat as its user would) sends the read
  notice; the sender answers it and shows "消息已打开(time)" in the chat window and the notice
  "消息打开通知", once.

What crosses the wire is captured on the sender's interface; the chat window's lines are read from its
chat log (every line shown is logged)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import READCHECKOPT, READMSG, SECRETOPT, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, Wire, read_view, row_centre, x_server  # noqa: E402
from test_hostile_files import notices, write_settings  # noqa: E402

ANSREADMSG = 0x32


class ReadNoticesOnTheDesktop(unittest.TestCase):
    def test_a_read_notice_asked_for_and_returned_shows_in_the_senders_window(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            wire = Wire(a)
            self.addCleanup(wire.close)
            # "对方打开消息(发送回执)时,消息框提示" and "对方打开消息时,进行通知(要求发送回执)".
            write_settings(a, {"OPenMsgTip": 1, "SendRecvMsg": 1})
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            receiver = b.run([os.environ["TOVIK_SEND_HOST"], "--open-sealed", a.address, "60"],
                             env={"QT_QPA_PLATFORM": "offscreen"})
            main = desk.wait_visible(MAIN_TITLE, timeout=15)
            row = netlab.wait_until(lambda: row_centre(read_view(view), b.address), 15, "b in the buddy view")

            desk.click(main, 60, TREE_TOP + row, repeat=2)
            chat = desk.wait_visible("与 ")
            desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)  # into the input box
            desk.run("type", "--delay", "60", "please read this")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")

            sent = wire.wait(a.address, b.address, SENDMSG, what="the message")[0]
            self.assertEqual(sent.options & (SECRETOPT | READCHECKOPT), SECRETOPT | READCHECKOPT)
            notice = wire.wait(b.address, a.address, READMSG, lambda p: p.text.strip("\0") == sent.packet_no,
                               timeout=20, what="the receiver's read notice")[0]
            self.assertTrue(notice.options & READCHECKOPT)
            wire.wait(a.address, b.address, ANSREADMSG, lambda p: p.text.strip("\0") == notice.packet_no,
                      what="the answer to the read notice")
            self.assertEqual(receiver.wait(10), 0, receiver.errors())

            # The line names the message that was opened.
            opened = re.compile(r"^消息已打开\(\d\d:\d\d:\d\d\)：“please read this”$")
            try:
                netlab.wait_until(lambda: any(opened.match(line) for line in notices(a)), 10,
                                  "the read notice in the chat window")
            except TimeoutError:
                self.fail(f"the chat window's lines: {notices(a)} (see {desk.shot('read-notice-missing')})")
            time.sleep(1)
            shot = desk.shot("read-notice-shown")
            # The notice "消息打开通知" pops up at the bottom right of the otherwise empty screen.
            self.assertGreater(desk.colours(shot, (1100, 760, 180, 140)), 10)
            self.assertEqual(len([line for line in notices(a) if opened.match(line)]), 1)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
