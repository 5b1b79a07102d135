#!/usr/bin/env python3
"""With the main window always on top (the default), the windows the program opens come above it, as a
user sees them on a real X server with a window manager: the viewer of the whole chat log, opened by
mouse from the buddy panel's menu, lies above the main window in the window manager's stacking order,
while the main window keeps its place above other programs' windows.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_history import VIEWER  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402


def xprop(display, *args):
    return subprocess.run(["xprop", "-display", display, *args], capture_output=True, text=True, timeout=20).stdout


def stacking(display):
    """The managed windows from the bottom to the top."""
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", xprop(display, "-root", "_NET_CLIENT_LIST_STACKING"))]


class WindowsAboveTheMainWindow(unittest.TestCase):
    def test_the_log_viewer_opens_above_the_always_on_top_main_window(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            write_settings(a, {"LOGCHECK_STR": 1})
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            main = desk.wait_visible(MAIN_TITLE, 20)
            # A message makes the log that the viewer shows.
            carol.broadcast_entry()
            time.sleep(1)
            carol.send_message(a.address, "hello from carol")
            time.sleep(1.5)
            self.assertIn("_NET_WM_STATE_ABOVE", xprop(display, "-id", main, "_NET_WM_STATE"))

            # The viewer, from the buddy panel's menu: a right click below the buddies, "其它功能", then
            # "查看全部聊天记录".
            _, _, mw, mh = desk.geometry(main)
            desk.click(main, mw // 2, mh // 2 + 60)
            desk.run("click", "3")
            time.sleep(0.8)
            for key in ["Up", "Up", "Right", "Down", "Return"]:  # from the last item, "刷新", up
                desk.run("key", "--clearmodifiers", key)
                time.sleep(0.15)
            viewer = desk.wait_visible(VIEWER)
            time.sleep(1)
            desk.shot("viewer-above-main")
            order = stacking(display)
            self.assertIn(int(main), order)
            self.assertIn(int(viewer), order)
            self.assertGreater(order.index(int(viewer)), order.index(int(main)), "the viewer opened under the main window")

            # A click on the main window still brings it to the front, and it stays always on top.
            desk.click(main, mw // 2, 10)
            time.sleep(0.8)
            self.assertIn("_NET_WM_STATE_ABOVE", xprop(display, "-id", main, "_NET_WM_STATE"))
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
