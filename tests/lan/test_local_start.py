#!/usr/bin/env python3
"""The program kept with its data beside it ("/local") in a folder of any name, on a real X server with
a window manager (openbox) and a tray (trayer), driven with the mouse and keyboard.

The program file is "tovik", so the data cannot go into "<program folder>/tovik": it goes into a
folder below "tovik-data" there, made at the start; where that cannot be made a box says so before the
run goes on. A restore of the settings offers a restart, and the new run gets the same command line:
the same port and the same data folder.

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


def program_beside_its_data(host):
    """A copy of the program in a folder not named "tovik"; its path."""
    folder = os.path.join(host.folder, "apps", "bin")
    os.makedirs(folder)
    program = os.path.join(folder, "tovik")
    shutil.copy2(os.environ["TOVIK_BINARY"], program)
    return program


def runs_of(program):
    """The command lines of the processes running that program file."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") == program:
                with open(f"/proc/{pid}/cmdline", "rb") as file:
                    found.append((int(pid), file.read().split(b"\0")[:-1]))
        except OSError:
            continue
    return found


class LocalStartOnTheDesktop(unittest.TestCase):
    def setUp(self):
        self.shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))

    def start_with_tray(self, display, lan, arguments):
        """A tray on the desktop and a copy of the program started on host a with the arguments, its
        window shown: the desktop, the host, the program's path and its run."""
        desk, tray = Desktop(display, self.shots), Tray(display)
        tray.start()
        self.addCleanup(lambda: tray.process and tray.stop())
        host = lan.add_host("a")
        program = program_beside_its_data(host)
        run = host.run([program, *arguments], env={"DISPLAY": display})
        desk.wait_visible(MAIN_TITLE, timeout=15)
        return desk, host, program, run

    def open_tray_menu_item(self, desk, keys):
        x, y, w, h = netlab.wait_until(lambda: docked_icons(desk.display), 15, "the tray icon")[0]
        desk.run("mousemove", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        desk.run("click", "3")
        time.sleep(0.8)
        for key in keys:
            desk.run("key", key)
            time.sleep(0.2)
        desk.run("key", "Return")

    def restore_and_restart(self, desk, host, program, first, shot):
        """Backs the settings up and restores them from the tray menu, taking the restart offered; the
        new run's command line once its window shows."""
        # "信息查看管理 > 备份还原数据 > 备份数据(XML配置文件...)", saved where the user says.
        self.open_tray_menu_item(desk, ["Down"] * 4 + ["Right", "Down", "Down", "Right"])
        copy = os.path.join(host.home, "my-settings.xml")
        desk.save_file(copy)
        told = desk.wait_visible("^提示$")
        desk.run("windowactivate", "--sync", told)
        desk.run("key", "Return")
        netlab.wait_until(lambda: not desk.visible("^提示$"), 5, "the message to close")
        self.assertTrue(os.path.exists(copy))

        # "信息查看管理 > 还原备份的XML配置数据": the copy goes back, and the restart is taken.
        self.open_tray_menu_item(desk, ["Down"] * 4 + ["Right", "Down", "Down", "Down"])
        self.assertTrue(desk.choose_file(copy), "the open dialog did not take the file")
        for step in ("the question", "the restart offer"):
            box = desk.wait_visible("^提示$")
            desk.run("windowactivate", "--sync", box)
            time.sleep(0.5)
            desk.shot(shot + "-restore-" + step.split()[-1])
            desk.run("key", "Return")
            netlab.wait_until(lambda: box not in desk.visible("^提示$"), 5, step + " to close")
        self.assertEqual(first.wait(15), 0, first.errors())

        again = netlab.wait_until(lambda: runs_of(program), 15, "the program to start again")
        desk.wait_visible(MAIN_TITLE, timeout=15)
        netlab.wait_until(lambda: ":2426 " in host.execute(["ss", "-ulnH"]).stdout, 10, "the new run on port 2426")
        time.sleep(1)
        desk.shot(shot + "-restarted")
        self.assertFalse(desk.visible("^提示$"))
        return again[0][1][1:]

    def test_the_data_folder_beside_the_program_and_a_restart_with_the_same_command_line(self):
        with x_server() as display, netlab.Lan() as lan:
            desk, a, program, first = self.start_with_tray(display, lan, ["/local", "2426"])
            time.sleep(1)
            desk.shot("local-start")
            self.assertFalse(desk.visible("^提示$"), "a box at the start: " + first.errors())
            data = os.path.join(os.path.dirname(program), "tovik-data", "tovik")
            for folder in ("", "CustomFace", "RecvFace", "SendFace", "UserHeadPhoto"):
                self.assertTrue(os.path.isdir(os.path.join(data, folder)), folder)
            settings = os.path.join(data, "TovikCfg.xml")
            netlab.wait_until(lambda: os.path.exists(settings), 10, "the settings saved beside the program")
            self.assertFalse(os.path.exists(os.path.join(a.home, ".local", "share", "tovik", "TovikCfg.xml")))

            self.assertEqual(self.restore_and_restart(desk, a, program, first, "local"), [b"/local", b"2426"])

    def test_a_restart_from_the_home_profile_keeps_the_port(self):
        with x_server() as display, netlab.Lan() as lan:
            desk, a, program, first = self.start_with_tray(display, lan, ["2426"])
            self.assertEqual(self.restore_and_restart(desk, a, program, first, "home"), [b"2426"])

    def test_a_data_folder_that_cannot_be_made_is_said_before_the_run_goes_on(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, self.shots)
            a = lan.add_host("a")
            program = program_beside_its_data(a)
            # A file where the data folder's parent would be.
            with open(os.path.join(os.path.dirname(program), "tovik-data"), "w") as file:
                file.write("in the way\n")
            run = a.run([program, "/local"], env={"DISPLAY": display})
            box = desk.wait_visible("^提示$", timeout=15)
            self.assertFalse(desk.visible(MAIN_TITLE), "the run went on before the box")
            time.sleep(0.5)
            desk.shot("local-folder-refused")
            desk.run("windowactivate", "--sync", box)
            desk.run("key", "Return")
            desk.wait_visible(MAIN_TITLE, timeout=15)
            time.sleep(1)
            desk.shot("local-folder-run-goes-on")
            self.assertFalse(desk.visible("^Tovik$|^提示$"), "a second box after the first")
            self.assertTrue(run.running(), run.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
