#!/usr/bin/env python3
"""The two notice popups on a real X server with a window manager (openbox), driven as a user: each is
shown, closed with its close word and shown again, and every time it must be seen on the screen at the
bottom right of the work area, not only be mapped. The reminder popup shows the reminders of the
settings file as they fall due; the buddy panel's popup shows messages that arrive for hidden chats.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import datetime
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, RECVMSG, gbk  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 900
POPUP = (SCREEN_W - 170, SCREEN_H - 120, 170, 120)  # resting place: the work area's bottom right corner
FRAME = (200, 30, 160)      # the popups' frame colour, set in the settings file
CLOSE_WORD = (145, 110)     # "关闭", in the popup's client area


def reminder_item(when, text):
    key = when.strftime("%Y%m%d##%H:%M:%S")
    return b'<Item Att="' + gbk(key) + b'">' + gbk(f"1#~$#{text}#~$#0#~$##~$##~$#2") + b"</Item>\r\n"


class NoticePopupsOnTheDesktop(unittest.TestCase):
    def pixel(self, desk, x, y):
        out = subprocess.run(["import", "-display", desk.display, "-window", "root", "-crop", f"1x1+{x}+{y}",
                              "-depth", "8", "txt:-"], capture_output=True, text=True, timeout=20).stdout
        values = out.splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    def on_screen(self, desk):
        """The popup's top and left edges in the frame colour where it rests: it is drawn there."""
        x, y, w, _ = POPUP
        return self.pixel(desk, x + w // 2, y) == FRAME and self.pixel(desk, x, y + 60) == FRAME

    def wait_shown(self, desk, what, timeout):
        try:
            netlab.wait_until(lambda: self.on_screen(desk), timeout, what + " on the screen")
        except TimeoutError:
            desk.shot("missing-popup")
            raise

    def close_popup(self, desk):
        desk.run("mousemove", str(POPUP[0] + CLOSE_WORD[0]), str(POPUP[1] + CLOSE_WORD[1]))
        time.sleep(0.2)
        desk.run("click", "1")
        netlab.wait_until(lambda: not self.on_screen(desk), 5, "the popup to close")
        desk.run("mousemove", "400", "300")  # off the popup, so that notices can expire again

    def test_each_popup_shows_again_after_it_was_closed(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            data = os.path.join(a.home, ".local", "share", "tovik")
            os.makedirs(data, exist_ok=True)
            now = datetime.datetime.now()
            first, second = now + datetime.timedelta(seconds=12), now + datetime.timedelta(seconds=45)
            with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
                out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<MsgShowTipWnd>1</MsgShowTipWnd><NOPOPUPCHECK_STR>1</NOPOPUPCHECK_STR>\r\n'
                          b"<ChatMsgWndFrameClr>%d</ChatMsgWndFrameClr>\r\n" % (FRAME[2] << 16 | FRAME[1] << 8 | FRAME[0])
                          + b"<CLOCK_STR>\r\n" + reminder_item(first, "第一个提醒") + reminder_item(second, "第二个提醒")
                          + b"</CLOCK_STR>\r\n</TovikConfig>\r\n")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            carol, dave = c.peer("carol"), d.peer("dave")
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)

            # The first reminder slides the reminder popup in; the user closes it.
            self.wait_shown(desk, "the first reminder", 25)
            desk.shot("reminder-popup-first")
            self.close_popup(desk)

            # The buddy panel's popup: a message arrives for a hidden chat, the user closes the notice,
            # another one arrives.
            for peer in (carol, dave):
                peer.send_message(a.address, f"{peer.user} 的消息")
                peer.wait_command(RECVMSG, source=a.address, timeout=10)
                self.wait_shown(desk, f"the notice of {peer.user}'s message", 10)
                desk.shot(f"message-popup-{peer.user}")
                self.close_popup(desk)

            # The second reminder shows the closed reminder popup again.
            wait = (second - datetime.datetime.now()).total_seconds() + 15
            self.wait_shown(desk, "the second reminder", max(wait, 10))
            desk.shot("reminder-popup-again")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
