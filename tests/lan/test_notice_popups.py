#!/usr/bin/env python3
"""The two notice popups on a real X server with a window manager (openbox), driven as a user: each is
shown, closed with its close word and shown again, and every time it must be seen on the screen at the
bottom right of the work area, above the window the user works in, also with the main window minimised. The reminder popup shows the reminders of the
settings file as they fall due; the buddy panel's popup shows messages that arrive for hidden chats.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import contextlib
import datetime
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, RECVMSG, gbk  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402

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

    def shown_over(self, desk, cover, what, timeout, shot):
        """The popup shows, and stays above the window the user works in when that one comes up."""
        self.wait_shown(desk, what, timeout)
        desk.run("windowactivate", "--sync", cover)
        time.sleep(0.5)
        self.assertTrue(self.on_screen(desk), what + " under another window")
        desk.shot(shot)

    def test_each_popup_shows_again_on_top_after_it_was_closed(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan, self.cover(display) as cover_process:
            desk = Desktop(display, shots)
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            data = os.path.join(a.home, ".local", "share", "tovik")
            os.makedirs(data, exist_ok=True)
            now = datetime.datetime.now()
            first, second, third = (now + datetime.timedelta(seconds=offset) for offset in (12, 60, 70))
            with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
                out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n'
                          b"<MsgShowTipWnd>1</MsgShowTipWnd><NOPOPUPCHECK_STR>1</NOPOPUPCHECK_STR>\r\n"
                          # message notices last a minute (4 seconds by default), long enough for the looks
                          b"<InfoDelayTime8>60</InfoDelayTime8>\r\n"
                          b"<ChatMsgWndFrameClr>%d</ChatMsgWndFrameClr>\r\n" % (FRAME[2] << 16 | FRAME[1] << 8 | FRAME[0])
                          + b"<CLOCK_STR>\r\n" + reminder_item(first, "第一个提醒") + reminder_item(second, "第二个提醒")
                          + reminder_item(third, "第三个提醒") + b"</CLOCK_STR>\r\n</TovikConfig>\r\n")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            carol, dave = c.peer("carol"), d.peer("dave")
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            cover = netlab.wait_until(lambda: desk.visible("xmessage"), 10, "the window over the corner")[0]

            # The first reminder slides the reminder popup in; the user closes it and puts the program
            # away (without a tray, minimised).
            self.shown_over(desk, cover, "the first reminder", 25, "reminder-popup-first")
            self.close_popup(desk)
            desk.run("windowminimize", desk.wait_visible(MAIN_TITLE))

            # The buddy panel's popup: a message arrives for a hidden chat, the user closes the notice,
            # another one arrives.
            for peer in (carol, dave):
                peer.send_message(a.address, f"{peer.user} 的消息")
                peer.wait_command(RECVMSG, source=a.address, timeout=10)
                self.shown_over(desk, cover, f"the notice of {peer.user}'s message", 10, f"message-popup-{peer.user}")
                self.close_popup(desk)

            # The second reminder shows the closed reminder popup again; the third, due while it is
            # shown, slides it in again.
            wait = (second - datetime.datetime.now()).total_seconds() + 15
            self.shown_over(desk, cover, "the second reminder", max(wait, 10), "reminder-popup-again")
            time.sleep(max((third - datetime.datetime.now()).total_seconds() + 7, 0))
            self.shown_over(desk, cover, "the third reminder", 5, "reminder-popup-third")
            self.assertTrue(program.running(), program.errors())
            self.assertIsNone(cover_process.poll())

    @contextlib.contextmanager
    def cover(self, display):
        """A plain window over the corner where the popups rest, as the one the user works in."""
        process = subprocess.Popen(["xmessage", "-geometry", "300x250+980+650", "a window over the corner"],
                                   env={**os.environ, "DISPLAY": display}, stderr=subprocess.DEVNULL)
        try:
            yield process
        finally:
            process.terminate()
            process.wait(5)

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
