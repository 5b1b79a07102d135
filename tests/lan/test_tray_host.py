#!/usr/bin/env python3
"""The main window as the desktop's tray comes and goes, on a real X server with a window manager
(openbox) and a tray (trayer), driven as a user. The program starts put away (the settings say so)
on a desktop without a tray: its window waits minimised on the taskbar. The tray starts: the icon
docks and the window goes into the tray, off the taskbar. The tray is stopped: the
window comes to the taskbar (in the window manager's client list, not skipped), minimised, and the user
can bring it up from there and put it away again. The tray is started again: the icon docks, the
window goes back into the tray, and a double click on the icon brings it up.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402


class Tray:
    """trayer along the bottom of the screen, its icons at the right."""

    def __init__(self, display):
        self.display, self.process = display, None

    def start(self):
        self.process = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                         "--heighttype", "pixel", "--height", "32", "--SetDockType", "true"],
                                        env={**os.environ, "DISPLAY": self.display},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        self.process.terminate()
        self.process.wait(5)
        self.process = None


def xprop(display, *args):
    return subprocess.run(["xprop", "-display", display, *args], capture_output=True, text=True, timeout=20).stdout


def tree(display):
    return subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True, text=True,
                          timeout=20).stdout


def docked_icons(display, among=None):
    """The program's windows inside the tray's window: (x, y, width, height) on the screen each; only
    those whose ids (decimal, as xdotool gives them) are among the given ones, when given."""
    icons, inside, depth = [], False, 0
    for line in tree(display).splitlines():
        indent = len(line) - len(line.lstrip())
        if '"trayer")' in line:  # the panel that holds the icons
            inside, depth = True, indent
            continue
        if inside and indent <= depth and line.strip():
            inside = False
        if inside and '("tovik"' in line:
            found = re.search(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
            if among is not None and str(int(line.split()[0], 16)) not in among:
                continue
            if found:
                w, h, x, y = (int(v) for v in found.groups())
                if w > 1 and h > 1:
                    icons.append((x, y, w, h))
    return icons


def settled_icon(desk, process, timeout=15):
    """The place (x, y, width, height) of the program's icon once the tray shows it: docked, viewable,
    and where it was half a second before (a loaded tray may still be laying its icons out)."""
    def settled():
        shown = set(desk.run("search", "--onlyvisible", "--pid", str(process.pid)).split())
        before = docked_icons(desk.display, shown)
        time.sleep(0.5)
        now = docked_icons(desk.display, shown)
        return now[0] if now and now == before else None
    return netlab.wait_until(settled, timeout, "the program's icon shown in the tray")


def main_window(desk):
    found = desk.run("search", "--name", MAIN_TITLE).split()
    return found[0] if found else None


def on_taskbar(desk):
    """The main window is in the window manager's client list, which taskbars show, and not skipped."""
    window = main_window(desk)
    if window is None:
        return False
    clients = xprop(desk.display, "-root", "_NET_CLIENT_LIST")
    listed = re.findall(r"0x[0-9a-f]+", clients)
    if hex(int(window)) not in listed:
        return False
    return "SKIP_TASKBAR" not in xprop(desk.display, "-id", window, "_NET_WM_STATE")


def in_tray(desk):
    return bool(docked_icons(desk.display)) and not on_taskbar(desk) and not desk.visible(MAIN_TITLE)


class TrayHostComesAndGoes(unittest.TestCase):
    def test_the_window_stays_reachable_as_the_tray_goes_and_returns(self):
        if not shutil.which("trayer") or not shutil.which("xwininfo") or not shutil.which("xprop"):
            self.skipTest("needs trayer, xwininfo and xprop")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk, tray = Desktop(display, shots), Tray(display)
            a = lan.add_host("a")
            write_settings(a, {"DbClickAutoMin": 1})  # a start by the user puts the window away
            self.addCleanup(lambda: tray.process and tray.stop())
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})

            # Put away at the start on a desktop without a tray: minimised on the taskbar. The tray
            # appears: the window goes into it.
            netlab.wait_until(lambda: on_taskbar(desk), 15, "the window on the taskbar without a tray")
            self.assertFalse(desk.visible(MAIN_TITLE))
            tray.start()
            netlab.wait_until(lambda: in_tray(desk), 10, "the program in the tray once it appeared")
            desk.shot("tray-appeared")

            # The tray goes: the window waits minimised on the taskbar; the user brings it up and puts
            # it away again, and it stays on the taskbar.
            tray.stop()
            netlab.wait_until(lambda: on_taskbar(desk), 10, "the window on the taskbar once the tray went")
            self.assertFalse(docked_icons(display))
            desk.run("windowactivate", "--sync", main_window(desk))
            desk.wait_visible(MAIN_TITLE)
            time.sleep(1)  # drawn
            desk.shot("tray-gone-window-up")
            desk.run("windowminimize", "--sync", main_window(desk))
            time.sleep(1.5)
            self.assertTrue(on_taskbar(desk), "put away without a tray, the window left the taskbar")

            # The tray returns: the icon docks and the window goes back into the tray.
            tray.start()
            netlab.wait_until(lambda: in_tray(desk), 10, "the program back in the tray")
            desk.shot("tray-back")

            # A double click on the icon brings the window up. The user clicks the icon once the tray
            # shows it in its place; two clicks that a loaded machine delivered too far apart to count as
            # one leave the window down, and the user double-clicks again.
            for attempt in range(3):
                x, y, w, h = settled_icon(desk, program)
                desk.run("mousemove", str(x + w // 2), str(y + h // 2))
                time.sleep(0.3)
                desk.run("click", "--repeat", "2", "--delay", "80", "1")
                try:
                    desk.wait_visible(MAIN_TITLE, 10)
                    break
                except TimeoutError:
                    if attempt == 2:
                        desk.shot("tray-icon-not-opened")
                        raise
            time.sleep(1)
            desk.shot("tray-icon-opened")
            self.assertTrue(program.running(), program.errors())


class TrayMenuOnAFreshProfile(unittest.TestCase):
    def test_send_to_an_address_is_reachable_before_any_contact(self):
        """On a fresh profile "最近联系人" holds only greyed "(无)" items, yet the submenu opens and its
        "向指定计算机IP地址发送信息" brings up the dialog that sends to an address."""
        if not shutil.which("trayer") or not shutil.which("xwininfo") or not shutil.which("xprop"):
            self.skipTest("needs trayer, xwininfo and xprop")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk, tray = Desktop(display, shots), Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a = lan.add_host("a")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            netlab.wait_until(lambda: docked_icons(display), 15, "the program's icon in the tray")
            for attempt in range(3):
                x, y, w, h = docked_icons(display)[0]
                desk.run("mousemove", str(x + w // 2), str(y + h // 2))
                time.sleep(0.3)
                desk.run("click", "3")
                time.sleep(1)
                # From the bottom of the menu: "退出", "软件帮助", "用户状态", then "最近联系人", whose
                # first enabled item is the address one.
                desk.run("key", "--delay", "150", "Up", "Up", "Up", "Up", "Right", "Return")
                try:
                    desk.wait_visible("^给指定计算机发送消息$", 5)
                    break
                except TimeoutError:
                    desk.run("key", "Escape", "Escape")
                    if attempt == 2:
                        desk.shot("tray-recent-contacts-failed")
                        raise
            time.sleep(0.5)
            desk.shot("tray-send-to-address")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
