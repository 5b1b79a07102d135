#!/usr/bin/env python3
"""The find dialog on a real X server, driven as a user with xdotool: the find button of the panel's
tool strip opens "查找"; a typed address and Return select that buddy's row in the tree, the next find
steps further down, and a text that matches nothing below the selection clears it.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402

FIND_BUTTON_X = 4 + 25 * 3 + 8  # the fourth button of the strip, 25 pixels each
STRIP_ABOVE_BOTTOM = 53         # the strip's middle above the client's bottom: two folder captions below it
SELECTION_FILL = (0xCE, 0xE9, 0xFE)


def pixel(display, window, x, y):
    """The colour at (x, y) of the window's client area."""
    out = subprocess.run(["import", "-display", display, "-window", window, "-crop", f"1x1+{x}+{y}", "+repage",
                          "-depth", "8", "txt:-"], capture_output=True, text=True, timeout=20).stdout
    fields = out.splitlines()[-1].split("(")[1].split(")")[0].split(",")
    return tuple(int(float(value)) for value in fields[:3])


class FindDialogOnTheDesktop(unittest.TestCase):
    def test_find_steps_down_the_tree(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a = lan.add_host("a")
            hosts = [lan.add_host(label) for label in ("b", "c")]
            peers = [host.peer(user) for host, user in zip(hosts, ("amy", "zhang"))]
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            for peer in peers:
                peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
                peer.broadcast_entry()
                peer.wait_command(ANSENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in hosts),
                              10, "both buddies in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)
            _, _, width, height = desk.geometry(main)
            time.sleep(0.5)

            def selected(address):
                y = TREE_TOP + row_centre(read_view(view), address)
                return pixel(display, main, width - 12, y) == SELECTION_FILL

            desk.click(main, FIND_BUTTON_X, height - STRIP_ABOVE_BOTTOM)
            find = desk.wait_visible("查找")
            desk.run("windowactivate", "--sync", find)
            amy = hosts[0].address
            desk.run("type", "--delay", "40", amy)
            desk.run("key", "Return")
            netlab.wait_until(lambda: selected(amy), 5, "amy's row selected")
            self.assertFalse(selected(hosts[1].address))
            desk.shot("find-dialog")

            # Every address holds "198.18": the next find moves to the buddy row under amy's.
            buddies = [line.split("\t")[1] for line in read_view(view) if line.startswith("buddy\t")]
            below = buddies[buddies.index(amy) + 1:]
            desk.run("key", "ctrl+a")
            desk.run("type", "--delay", "40", "198.18")
            desk.run("key", "Return")
            if below:
                netlab.wait_until(lambda: selected(below[0]), 5, "the next row selected")
            self.assertFalse(selected(amy))
            # A text that nothing below the selection holds clears it.
            desk.run("key", "ctrl+a")
            desk.run("type", "--delay", "40", "nobody")
            desk.run("key", "Return")
            netlab.wait_until(lambda: not any(selected(address) for address in buddies), 5, "the selection cleared")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
