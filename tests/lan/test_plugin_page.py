#!/usr/bin/env python3
"""The plug-in page of the settings dialog on a real X server (Xvfb with openbox), driven as a user:
the page lists the running test plug-in and the paused one; the user stops the running one, opens its
own settings (it still runs until the next start), runs the paused one and presses OK; the paused text
is stored, and the next start follows it. The tray menu's "插件设置及管理" opens the manager with the
same list, where the plug-in stopped before is run again.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_hostile_files import stored_setting, write_settings  # noqa: E402
from test_plugin_send import log_lines  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402

CLASS_A = "{5A1E0001-0000-4000-8000-00000000000A}"
CLASS_B = "{5A1E0002-0000-4000-8000-00000000000B}"
ROW_A, ROW_B = (232, 98), (232, 128)  # the list's rows in the dialog, running plug-ins first
TOGGLE, OWN_SETTINGS, OK = (214, 314), (300, 314), (634, 577)
MANAGER_ROW_2, MANAGER_TOGGLE, MANAGER_OK = (67, 104), (51, 328), (582, 378)  # in the plug-in manager


class PluginPageOnTheDesktop(unittest.TestCase):
    def test_stopping_a_plugin_in_the_settings_page(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a = lan.add_host("a")
            write_settings(a, {"PluginsPauseClsid": CLASS_B + "|"})
            plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
            os.makedirs(plugins)
            shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
            log = os.path.join(a.folder, "plugin.log")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log})
            main = desk.wait_visible(MAIN_TITLE, timeout=15)
            netlab.wait_until(lambda: "A Init" in log_lines(log), 10, "the plug-in's Init")

            # The settings dialog from the panel's tool strip; the last item of its tree is the page.
            _, _, _, main_height = desk.geometry(main)
            desk.run("windowactivate", "--sync", main)
            desk.click(main, 137, main_height - 51)
            dialog = desk.wait_visible("^设置$")
            desk.run("windowactivate", "--sync", dialog)
            desk.click(dialog, 60, 27 + 11 * 34)  # the twelfth and last item of the tree, rows of 34 pixels
            time.sleep(0.8)
            desk.shot("plugin-page")

            # The running one is stopped, and its own settings still open; the paused one is run.
            desk.click(dialog, *ROW_A)
            desk.click(dialog, *TOGGLE)
            desk.click(dialog, *OWN_SETTINGS)
            netlab.wait_until(lambda: "A ShowSettings" in log_lines(log), 10, "the plug-in's own settings")
            desk.click(dialog, *ROW_B)
            desk.click(dialog, *OWN_SETTINGS)  # paused at start: nothing to open
            desk.click(dialog, *TOGGLE)
            time.sleep(0.5)
            desk.shot("plugin-page-marked")
            desk.click(dialog, *OK)
            netlab.wait_until(lambda: not desk.visible("^设置$"), 10, "the settings dialog to close")
            self.assertEqual(stored_setting(a, "PluginsPauseClsid"), (CLASS_A + "|").encode())
            self.assertNotIn("B ShowSettings", log_lines(log))
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

            # The next start runs B and keeps A paused.
            os.remove(log)
            tray = Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log})
            netlab.wait_until(lambda: "B Init" in log_lines(log), 15, "B's Init at the next start")
            self.assertNotIn("A Init", log_lines(log))

            # The tray menu's "插件设置及管理" opens the manager, which lists them so.
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display), 15, "the tray icon")[0]
            desk.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            desk.run("click", "3")
            time.sleep(0.8)
            desk.shot("tray-menu")
            # Its enabled items from the top: open, system, appearance, information, multi-send,
            # transfers, day plan, then the plug-in manager.
            desk.run("key", *["Down"] * 8, "Return")
            manager = desk.wait_visible("^托维克插件设置及管理$")
            desk.run("windowactivate", "--sync", manager)
            time.sleep(0.8)
            desk.shot("plugin-manager")
            # B runs (first row); A, paused, is run again from the next start.
            desk.click(manager, *MANAGER_ROW_2)
            desk.click(manager, *MANAGER_TOGGLE)
            time.sleep(0.3)
            desk.shot("plugin-manager-marked")
            desk.click(manager, *MANAGER_OK)
            netlab.wait_until(lambda: not desk.visible("^托维克插件设置及管理$"), 10, "the manager to close")
            self.assertEqual(stored_setting(a, "PluginsPauseClsid"), b"")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
