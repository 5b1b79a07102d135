#!/usr/bin/env python3
"""The notice page beside the conversation, as a user meets it on a real X server (Xvfb with a window
manager): a Tovik whose settings name a notice page on a small HTTP server in its namespace opens a chat
with a plain IPMSG client by a double click on her row. The chat window's band at the top right, right
of the feature buttons, shows the program's default page at once, and the fetched notice (its red text)
once the fetch 40 seconds after start has renewed the page. The side-panel button takes the band away
with the panel and brings it back.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, meet_carol, row_centre, x_server  # noqa: E402
from test_version_notices import PORT, serve_inside, write_settings  # noqa: E402

RED = "#FF0000"
NOTICE = ("<html>[MYTOVIKGBTAGBEGIN]<font color=#FF0000 size=5>本周五下午停电</font>"
          "[MYTOVIKTAGEND]</html>").encode("gbk")
BAND_LEFT, BAND_TOP, BAND_HEIGHT = 334, 3, 32
PANEL = 168


class NoticePageBesideTheConversation(unittest.TestCase):
    def test_the_fetched_notice_shows_in_the_chat_window_s_band(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            server, log = serve_inside(a, {"/notice.html": NOTICE})
            write_settings(a, AutoCheckVersion=0, ChatShowWeb=1, WebNoticeUrl=f"http://127.0.0.1:{PORT}/notice.html")
            carol = c.peer("carol", group="研发部")
            view = os.path.join(a.folder, "view.txt")
            started = time.monotonic()
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            rows = meet_carol(a, c, carol, view)
            main = desk.wait_visible(MAIN_TITLE)
            desk.click(main, 60, TREE_TOP + row_centre(rows, c.address), repeat=2)
            chat = desk.wait_visible("与 carol")
            self.assertLess(time.monotonic() - started, 35, "the chat must open before the fetch")

            def band():
                x, y, w, _ = desk.geometry(chat)
                return (x + BAND_LEFT, y + BAND_TOP, w - BAND_LEFT, BAND_HEIGHT)

            # The default page shows at once: the band carries text, none of it red.
            time.sleep(1)
            before = desk.shot("chat-notice-default")
            self.assertGreater(desk.colours(before, band()), 2)
            self.assertEqual(desk.share(before, band(), RED), 0)

            # The fetch renews the page, and the open window shows the notice in its band.
            netlab.wait_until(lambda: "/notice.html" in log, 50, "the notice page asked for")
            fetched = netlab.wait_until(
                lambda: (lambda shot: desk.share(shot, band(), RED) > 0.01 and shot)(desk.shot("chat-notice-fetched")),
                15, "the red notice in the chat window's band")
            x, y, w, h = desk.geometry(chat)
            self.assertEqual(desk.share(fetched, (x + 4, y + BAND_TOP, 320, BAND_HEIGHT), RED), 0)

            # The side-panel button takes the band away with the panel and brings both back.
            toggle = (314 + 8, h - 120 - 24 + 9)
            desk.click(chat, *toggle)
            netlab.wait_until(lambda: desk.geometry(chat)[2] == w - PANEL, 5, "the window without its panel")
            time.sleep(0.5)
            self.assertEqual(desk.share(desk.shot("chat-notice-panel-hidden"), band(), RED), 0)
            desk.click(chat, *toggle)
            netlab.wait_until(lambda: desk.geometry(chat)[2] == w, 5, "the window with its panel")
            time.sleep(0.5)
            self.assertGreater(desk.share(desk.shot("chat-notice-panel-back"), band(), RED), 0.01)
            self.assertTrue(program.running(), program.errors())
            server.shutdown()


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
