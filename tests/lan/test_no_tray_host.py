#!/usr/bin/env python3
"""The program on a desktop without a tray host (Xvfb with openbox and nothing else), driven by mouse.
The main window's close box puts it away minimised on the taskbar. A message that arrives meanwhile
keeps the taskbar entry asking for attention after its popup has gone, until it is opened. The main
window's caption menu then offers the unread box, which opens the message, the tray menu as
"主菜单" (its "今日安排记事" opens the day plan) and quit; the status menu "在线▼" carries them too, so
that they stay reachable with the window manager's caption. Quit from the caption menu ends the program.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_tray_host import main_window, on_taskbar, xprop  # noqa: E402

FRAME, BAND = 4, 24          # the own caption's frame and band
STATUS_BUTTON = (FRAME + 1 + 30, BAND + 11)  # "在线▼" at the left of the search bar
DAY_PLAN_TITLE = "^日程安排与记事"


def asks_attention(desk, window):
    """What taskbars show: the window's urgency hint, which window managers (GNOME's too) honour also on
    a minimised window, and the demands-attention state openbox sets from it."""
    hints = xprop(desk.display, "-id", window, "WM_HINTS", "_NET_WM_STATE")
    return "urgency hint bit is set" in hints and "_NET_WM_STATE_DEMANDS_ATTENTION" in hints


def program_windows(desk):
    return set(desk.run("search", "--onlyvisible", "--class", "tovik").split())


class NoTrayHost(unittest.TestCase):
    def open_menu(self, desk, main, x, y, name, button="3"):
        """Opens a menu by a click on the main window and waits for its popup."""
        before = program_windows(desk)
        desk.run("windowactivate", "--sync", main)
        desk.run("mousemove", "--window", main, str(x), str(y))
        time.sleep(0.3)
        desk.run("click", button)
        netlab.wait_until(lambda: program_windows(desk) - before, 5, f"the {name}")
        time.sleep(0.5)
        return desk.shot(name)

    def test_a_waiting_message_asks_for_attention_and_every_tray_command_is_in_the_main_window(self):
        if not shutil.which("xprop"):
            self.skipTest("needs xprop")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, os.path.join(shots, "no-tray"))
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_SYSTEM_CAPTIONS": ""})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)
            main = desk.wait_visible(MAIN_TITLE, 15)
            time.sleep(1)
            _, _, width, _ = desk.geometry(main)

            # The close box puts the window away: minimised on the taskbar, as there is no tray.
            desk.click(main, width - FRAME - 16 + 8, FRAME + 7)
            netlab.wait_until(lambda: not desk.visible(MAIN_TITLE), 5, "the window put away")
            self.assertTrue(on_taskbar(desk))

            # A message arrives: its popup goes, the taskbar entry keeps asking for attention.
            carol.send_message(a.address, "are you there?")
            netlab.wait_until(lambda: asks_attention(desk, main), 5, "the taskbar entry asking for attention")
            time.sleep(12)
            desk.shot("message-waits")
            self.assertTrue(asks_attention(desk, main), "the attention ended before the message was opened")

            # Brought up from the taskbar, the window's caption menu offers the unread box: the message
            # opens from it, and the taskbar entry stops asking.
            desk.run("windowactivate", "--sync", main)
            desk.wait_visible(MAIN_TITLE)
            time.sleep(0.5)
            self.open_menu(desk, main, 60, 12, "caption-menu")
            before = program_windows(desk)
            desk.run("key", "u")  # 未读消息(1)(&U)...
            box = netlab.wait_until(lambda: program_windows(desk) - before, 5, "the unread box under the cursor")
            time.sleep(0.5)
            desk.shot("unread-box")
            desk.run("click", "1")  # the cursor rests on the box's line of the waiting message
            chat = desk.wait_visible("^与 carol", 10)
            self.assertTrue(chat)
            netlab.wait_until(lambda: "urgency" not in xprop(display, "-id", main, "WM_HINTS"), 5,
                              "the attention to end once opened")
            self.assertFalse(program_windows(desk) & box, "the unread box closed")

            # The status menu carries the tray menu: its "今日安排记事" opens the day plan.
            self.open_menu(desk, main, *STATUS_BUTTON, "status-menu", button="1")
            desk.run("key", "--delay", "150", "m")  # 主菜单(&M)
            time.sleep(0.5)
            desk.shot("status-menu-main-menu")
            # The submenu opens on its first item, "打开窗口"; "今日安排记事" is its seventh item.
            desk.run("key", "--delay", "120", *(["Down"] * 6), "Return")
            plan = desk.wait_visible(DAY_PLAN_TITLE, 10)
            desk.shot("day-plan")
            desk.run("windowactivate", "--sync", plan)
            desk.run("key", "Escape")

            # Quit from the caption menu ends the program.
            self.open_menu(desk, main, 60, 12, "caption-menu-quit")
            desk.run("key", "x")  # 退出(&X)
            netlab.wait_until(lambda: not program.running(), 15, "the program to end")
            self.assertIsNone(main_window(desk))


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
