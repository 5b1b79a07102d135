#!/usr/bin/env python3
"""The tray icon's menu while a message waits, on a real X server with a window manager (openbox) and a
tray (trayer), driven as a user: a plain IPMSG client's message waits in the unread queue (the tray
icon blinks), and each of several right clicks in a row on the icon opens the tray menu, which Escape
closes again.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402


def program_windows(desk):
    """The program's mapped windows with their geometry."""
    found = {}
    for window in desk.run("search", "--onlyvisible", "--class", "tovik").split():
        try:
            found[window] = desk.geometry(window)
        except (KeyError, ValueError):
            pass
    return found


class TrayMenuWhileAMessageWaits(unittest.TestCase):
    def test_every_right_click_opens_the_menu(self):
        if not shutil.which("trayer") or not shutil.which("xwininfo"):
            self.skipTest("needs trayer and xwininfo")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk, tray = Desktop(display, shots), Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            desk.wait_visible(MAIN_TITLE, 20)
            netlab.wait_until(lambda: docked_icons(display), 15, "the icon in the tray")
            carol.broadcast_entry()
            time.sleep(1)
            carol.send_message(a.address, "a message that waits")
            time.sleep(1.5)

            for attempt in range(4):
                x, y, w, h = docked_icons(display)[0]
                desk.run("mousemove", str(x + w // 2), str(y + h // 2))
                time.sleep(0.6)
                before = program_windows(desk)
                desk.run("click", "3")
                opened = []

                def menu_open():
                    now = program_windows(desk)
                    opened[:] = [g for win, g in now.items() if win not in before and g[3] > 150]
                    return opened
                try:
                    netlab.wait_until(menu_open, 3, f"the tray menu after right click {attempt + 1}")
                finally:
                    desk.shot(f"tray-menu-{attempt + 1}")
                desk.run("key", "Escape")
                time.sleep(0.6)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
