#!/usr/bin/env python3
"""The windows' own captions on a real X server (Xvfb with openbox), driven as a user with xdotool:
with `DrawTitleBar` on (its default) the main window and the chat window draw their caption band and
borders in the skin's frame colour; the chat window moves when its band is dragged, its minimise button
puts it away and the window manager brings it back, its maximise button and a double click on the band
maximise and restore it, the icon and a right click open the window menu, and the close button closes
it. The main window's window menu opens the about box with "关于 Tovik(&A)...".

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402

FRAME, BAND = 4, 24            # the frame's thickness and the band's height
BORDER = FRAME + 1             # the client area starts this far in from the left
SKIN = "#8FB8E5"               # the default frame colour, 0xE5B88F
SKIN_ACTIVE = "#7BA4D1"        # 20 darker in each channel for the active window
HELP_TITLE = "帮助---托维克"


def band_share(desk, shot, geometry):
    """The share of the band's pixels (between the icon and the buttons) in either caption colour."""
    x, y, w, _ = geometry
    box = (x + 30, y + FRAME, w - 100, BAND - FRAME - 1)
    return max(desk.share(shot, box, SKIN), desk.share(shot, box, SKIN_ACTIVE))


class OwnCaptionOnTheDesktop(unittest.TestCase):
    def test_move_minimise_maximise_menus_and_about(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view,
                                                             "TOVIK_SYSTEM_CAPTIONS": ""})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)
            rows = netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None and read_view(view),
                                     10, "carol in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)
            time.sleep(1)
            main_box = desk.geometry(main)
            shot = desk.shot("own-caption-main")
            self.assertGreater(band_share(desk, shot, main_box), 0.5)

            # A double click on carol's row (in the client area, below the band) opens her window.
            desk.click(main, BORDER + 60, BAND + TREE_TOP + row_centre(rows, c.address), repeat=2)
            chat = desk.wait_visible("与 carol")
            time.sleep(1)
            x, y, w, h = desk.geometry(chat)
            shot = desk.shot("own-caption-chat")
            self.assertGreater(band_share(desk, shot, (x, y, w, h)), 0.5)
            self.assertGreater(desk.share(shot, (x, y + BAND + 20, FRAME, h - BAND - 40), SKIN), 0.9)  # left border
            self.assertGreater(desk.colours(shot, (x, y, w, h)), 50)  # the window's face is drawn

            # Dragging the band moves the window with the pointer.
            desk.run("mousemove", str(x + w // 2), str(y + 12))
            desk.run("mousedown", "1")
            # The window manager takes the move from where the pointer is when the program asks it:
            # the pointer waits until the program has had the press.
            time.sleep(0.5)
            for step in range(1, 9):
                desk.run("mousemove", str(x + w // 2 + 15 * step), str(y + 12 + 10 * step))
                time.sleep(0.05)
            desk.run("mouseup", "1")
            moved = netlab.wait_until(lambda: abs(desk.geometry(chat)[0] - (x + 120)) <= 8 and desk.geometry(chat),
                                      5, "the window moved by its band")
            self.assertLessEqual(abs(moved[1] - (y + 80)), 8)
            x, y = moved[0], moved[1]
            desk.shot("own-caption-moved")

            # The minimise button puts the window away; the window manager brings it back.
            desk.click(chat, w - FRAME - 16 - 38 + 8, FRAME + 7)
            netlab.wait_until(lambda: chat not in desk.visible("与 carol"), 5, "the window minimised")
            desk.run("windowactivate", chat)
            netlab.wait_until(lambda: chat in desk.visible("与 carol"), 5, "the window restored")
            time.sleep(0.5)
            self.assertEqual(desk.geometry(chat)[:2], (x, y))

            # The maximise button fills the screen; a double click on the band restores the window.
            desk.click(chat, w - FRAME - 16 - 19 + 8, FRAME + 7)
            netlab.wait_until(lambda: desk.geometry(chat)[2] >= 1200, 5, "the window maximised")
            desk.shot("own-caption-maximised")
            desk.click(chat, 200, 12, repeat=2)
            netlab.wait_until(lambda: desk.geometry(chat)[2] == w, 5, "the window restored to its size")

            # The icon opens the window menu; Escape closes it and the window stays.
            desk.click(chat, FRAME + 8, FRAME + 7)
            time.sleep(0.7)
            menu_shot = desk.shot("own-caption-icon-menu")
            below = (x + FRAME, y + BAND + 2, 110, 90)
            self.assertGreater(desk.colours(menu_shot, below), 3)
            desk.run("key", "Escape")
            time.sleep(0.3)
            self.assertIn(chat, desk.visible("与 carol"))

            # The close button closes the window.
            desk.click(chat, w - FRAME - 16 + 8, FRAME + 7)
            netlab.wait_until(lambda: not desk.visible("与 carol"), 5, "the chat window to close")

            # A right click on the main window's band opens its window menu; its last item is the about box.
            desk.run("mousemove", "--window", main, "60", "12")
            time.sleep(0.2)
            desk.run("click", "3")
            time.sleep(0.7)
            desk.shot("own-caption-main-menu")
            desk.run("key", "a")
            helper = desk.wait_visible(HELP_TITLE)
            desk.shot("own-caption-about")
            self.assertTrue(helper)
            desk.run("windowactivate", "--sync", helper)
            desk.run("key", "Escape")
            netlab.wait_until(lambda: not desk.visible(HELP_TITLE), 5, "the about box to close")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
