#!/usr/bin/env python3
"""Plug-in menu items on a real X server (Xvfb with openbox), driven as a user: the test plug-in adds an
item to each of the program's menu kinds; the user right-clicks carol in the buddy tree and chooses the
plug-in's item, opens carol's chat window and chooses the item of its plug-in button, and chooses the
item of the tray menu. The plug-in hears each choice with its menu kind and what the menu was opened
on: carol's keys for the buddy menu and the chat window, nothing for the tray.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_plugin_send import log_lines  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402

PLUGIN_BUTTON = (174 + 15, 24 - 9)  # from the chat window's left and bottom edges


def menu_choices(log, kind):
    return [line for line in log_lines(log) if line.startswith(f"A menu {kind} ")]


def choose_last_item(desk, shot, button=None):
    """Opens the menu with a click of the right mouse button where the mouse is (or of the button given
    as (window, x, y)) and chooses its last item, where the plug-in's items stand."""
    if button:
        desk.click(*button)
    else:
        desk.run("click", "3")
    time.sleep(0.8)
    desk.shot(shot)
    desk.run("key", "Up", "Return")


class PluginMenusOnTheDesktop(unittest.TestCase):
    def test_plugin_items_reach_the_plugin_with_what_the_menu_was_opened_on(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            tray = Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol", group="dev")
            plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
            os.makedirs(plugins)
            shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
            log = os.path.join(a.folder, "plugin.log")
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]],
                            env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log, "TOVIK_BUDDY_VIEW_DUMP": view})
            netlab.wait_until(lambda: "A menu items 19" in log_lines(log), 15, "the plug-in's nineteen items")
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None, 10, "carol in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)
            desk.run("windowactivate", "--sync", main)
            carol_row = TREE_TOP + row_centre(read_view(view), c.address)

            # The buddy tree's menu on carol: the plug-in's item is its last one.
            desk.run("mousemove", "--window", main, "60", str(carol_row))
            time.sleep(0.3)
            choose_last_item(desk, "plugin-menus-buddy-tree")
            chosen = netlab.wait_until(lambda: menu_choices(log, 1), 10, "the buddy menu's plug-in item")
            for key in ("TK_SelIsGroup=0", "TK_UserMemoName=carol", f"TK_UserIP={c.address}", "TK_UserGroup=dev",
                        "TK_UserMemoGroup=我的好友"):
                self.assertIn(key, chosen[0])

            # Carol's chat window: the plug-in button shows "下载插件" (greyed: no web address is set)
            # and the plug-in's item, which learns whom the window talks with.
            desk.click(main, 60, carol_row, repeat=2)
            chat = desk.wait_visible("与 carol")
            desk.run("windowactivate", "--sync", chat)
            _, _, _, h = desk.geometry(chat)
            choose_last_item(desk, "plugin-menus-chat-button", (chat, PLUGIN_BUTTON[0], h - PLUGIN_BUTTON[1]))
            chosen = netlab.wait_until(lambda: menu_choices(log, 16), 10, "the chat window's plug-in item")
            self.assertIn(f"TK_UserIP={c.address}", chosen[0])
            self.assertIn("TK_UserMemoName=carol", chosen[0])
            self.assertTrue(chosen[0].endswith("}]"), chosen[0])  # one set: the partner

            # The tray menu's item carries no selection.
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display), 15, "the tray icon")[0]
            desk.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            choose_last_item(desk, "plugin-menus-tray")
            chosen = netlab.wait_until(lambda: menu_choices(log, 0), 10, "the tray menu's plug-in item")
            self.assertTrue(chosen[0].endswith(" -"), chosen[0])

            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertIn("A Uninit", log_lines(log))


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
