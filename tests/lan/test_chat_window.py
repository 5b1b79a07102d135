#!/usr/bin/env python3
"""The one-to-one chat window on a real X server (Xvfb with a window manager), driven as a user with
xdotool: a double click on a buddy opens the window inside the work area with its controls drawn and
Chinese text rendered (the screenshot shows it); the user clicks into the input box and types; closing the window hides it and
leaves the main window alone; a second double click shows the same window again.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import contextlib
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402

MAIN_TITLE = "即时通讯"
TREE_TOP = 46          # the buddy tree's first row below the main window's client top
HEADER_ROW, BUDDY_ROW = 18, 36


@contextlib.contextmanager
def x_server():
    """A private Xvfb on a free display number, with openbox as its window manager."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not shutil.which("openbox"):
        sys.exit(netlab.SKIP_CODE)
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        display = ":" + pipe.readline().strip()
    manager = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        yield display
    finally:
        for process in (manager, server):
            process.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                process.wait(5)


class Desktop:
    def __init__(self, display, shots):
        self.display, self.shots = display, shots
        os.makedirs(shots, exist_ok=True)

    def run(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, text=True, timeout=20).stdout

    def visible(self, title):
        return self.run("search", "--onlyvisible", "--name", title).split()

    def wait_visible(self, title, timeout=10):
        return netlab.wait_until(lambda: self.visible(title), timeout, f"a window named {title!r}")[0]

    def geometry(self, window):
        fields = dict(line.split("=", 1) for line in self.run("getwindowgeometry", "--shell", window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def click(self, window, x, y, repeat=1):
        """Clicks at (x, y) of the window's client area."""
        self.run("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.2)
        self.run("click", "--repeat", str(repeat), "--delay", "80", "1")

    def shot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=20)
        return path

    def colours(self, path, box):
        x, y, w, h = box
        out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", "%k", "info:"],
                             capture_output=True, text=True, timeout=20).stdout
        return int(out.strip() or 0)


def read_view(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read().splitlines()
    except FileNotFoundError:
        return []


def row_centre(view, address):
    """The y of the row showing address, counted from the tree's top, from the dumped rows."""
    top = 0
    for line in view:
        fields = line.split("\t")
        height = BUDDY_ROW if fields[0] == "buddy" else HEADER_ROW
        if fields[0] == "buddy" and fields[1] == address:
            return top + height // 2
        top += height
    return None


class ChatWindowOnTheDesktop(unittest.TestCase):
    def test_open_type_close_and_open_again(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol", group="研发部")
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)
            rows = netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None and read_view(view),
                                     10, "carol in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)

            # A double click on carol's row opens her window, inside the screen's work area.
            desk.click(main, 60, TREE_TOP + row_centre(rows, c.address), repeat=2)
            chat = desk.wait_visible("与 carol")
            x, y, w, h = desk.geometry(chat)
            self.assertGreaterEqual(x, 0)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + w, 1280)
            self.assertLessEqual(y + h, 900)
            self.assertGreaterEqual((w, h), (348, 260))

            # Into the input box, as a user: a click, then Chinese text typed.
            desk.click(chat, 60, h - 120 + 30)
            desk.run("type", "--delay", "40", "hello carol")
            time.sleep(1)
            opened = desk.shot("chat-window")
            # The window is drawn: its panes, bands and texts give many colours, not a blank face.
            self.assertGreater(desk.colours(opened, (x, y, w, h)), 50)
            self.assertGreater(desk.colours(opened, (x + w - 160, y + 40, 150, 100)), 10)  # the peer's data

            # Closing hides the chat window and leaves the main window where it was.
            desk.run("windowactivate", "--sync", chat)
            desk.run("key", "--clearmodifiers", "alt+F4")
            netlab.wait_until(lambda: not desk.visible("与 carol"), 10, "the chat window to close")
            time.sleep(0.5)
            self.assertIn(main, desk.visible(MAIN_TITLE))
            desk.shot("after-close")

            # A second double click shows the same window again.
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), c.address), repeat=2)
            self.assertEqual(desk.wait_visible("与 carol"), chat)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
