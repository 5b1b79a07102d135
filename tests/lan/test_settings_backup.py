#!/usr/bin/env python3
"""The settings backup as a new user meets it, on a real X server with a window manager (openbox) and a
tray (trayer), driven with the mouse and keyboard. The settings stay where a fresh start puts them, in
the XML file. The tray menu's "信息查看管理 > 备份还原数据 > 备份数据..." asks for a file, saves a copy of
the settings file there and says "备份成功！"; the backups of single lists, which the registry does not
hold, are greyed (see the screenshot "backup-submenu").

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402


class SettingsBackupOnTheDesktop(unittest.TestCase):
    def test_the_backup_saves_the_settings_file_in_use(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            tray = Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a = lan.add_host("a")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            desk.wait_visible(MAIN_TITLE, timeout=15)
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display), 15, "the tray icon")[0]
            settings = os.path.join(a.home, ".local", "share", "tovik", "TovikCfg.xml")

            # The tray menu: "信息查看管理" is its fourth entry; in it "备份还原数据" the third (after a
            # separator), and "备份数据..." the first of that.
            desk.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            desk.run("click", "3")
            time.sleep(0.8)
            for key in ("Down", "Down", "Down", "Down", "Right", "Down", "Down", "Right"):
                desk.run("key", key)
                time.sleep(0.2)
            time.sleep(0.5)
            desk.shot("backup-submenu")
            desk.run("key", "Return")

            copy = os.path.join(a.home, "my-settings.xml")
            desk.save_file(copy, shot="backup-save-dialog")

            told = desk.wait_visible("^提示$")
            time.sleep(0.5)
            desk.shot("backup-told")
            self.assertTrue(os.path.exists(copy), "no copy where the user said")
            with open(copy, "rb") as saved, open(settings, "rb") as used:
                self.assertEqual(saved.read(), used.read())
            desk.run("windowactivate", "--sync", told)
            desk.run("key", "Return")
            netlab.wait_until(lambda: not desk.visible("^提示$"), 5, "the message to close")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
