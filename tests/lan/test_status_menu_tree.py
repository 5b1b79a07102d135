#!/usr/bin/env python3
"""The buddy tree stays drawn while the status menu is open, on a real X server with a window manager
(openbox), driven by mouse. A click on "在线▼" opens the status menu at the button's lower left corner,
over the left of the tree, where the rows' pictures and names stand: with a few buddies it hides every
row, which looks like a blank tree. With rows that reach past the menu (long names, more buddies than
the menu is tall), the screen grabbed while the menu is open shows every pixel of the tree outside the
menu as before it opened.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, gbk  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, meet_carol, read_view, x_server  # noqa: E402
from test_no_tray_host import STATUS_BUTTON, program_windows  # noqa: E402

CLIENTS = 8


def differing_pixels(first, second, box, hidden):
    """Pixels of the box that differ between two screenshots, the hidden rectangle left out."""
    x, y, w, h = box
    hx, hy, hw, hh = hidden
    masked = []
    for path in (first, second):
        out = path[:-4] + "-masked.png"
        subprocess.run(["convert", path, "-fill", "black", "-draw", f"rectangle {hx},{hy} {hx + hw - 1},{hy + hh - 1}",
                        "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True, timeout=20)
        masked.append(out)
    result = subprocess.run(["compare", "-metric", "AE", *masked, "null:"], capture_output=True, text=True,
                            timeout=20)
    return int(float(result.stderr.split()[0]))


class StatusMenuOverTheTree(unittest.TestCase):
    def test_the_tree_outside_the_status_menu_stays_as_it_was(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, os.path.join(shots, "status-menu-tree"))
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            crowd = lan.add_crowd(CLIENTS, label="clients")
            clients = crowd.peer("clients", answer_entries=False)
            view = os.path.join(a.folder, "view.txt")
            a.run([os.environ["TOVIK_BINARY"]],
                  env={"DISPLAY": display, "TOVIK_SYSTEM_CAPTIONS": "", "TOVIK_BUDDY_VIEW_DUMP": view})
            meet_carol(a, c, carol, view)
            for number, address in enumerate(crowd.addresses):
                name = f"a-rather-long-name-{number}"
                clients.send(clients.broadcast, BR_ENTRY, gbk(name) + b"\0\0", source=address, user=name,
                             host=f"H{number}")
            netlab.wait_until(lambda: sum(line.startswith("buddy") for line in read_view(view)) >= CLIENTS + 2,
                              10, "the clients in the buddy view")
            main = desk.wait_visible(MAIN_TITLE, 15)
            time.sleep(1)
            x, y, width, height = desk.geometry(main)
            tree = (x + 8, y + TREE_TOP, width - 16, height - TREE_TOP - 80)
            before = desk.shot("before")

            opened = program_windows(desk)
            desk.run("windowactivate", "--sync", main)
            desk.click(main, *STATUS_BUTTON)
            menu = netlab.wait_until(lambda: program_windows(desk) - opened, 5, "the status menu")
            time.sleep(0.8)
            during = desk.shot("menu-open")
            covered = desk.geometry(next(iter(menu)))
            # The rows reach past the menu, to its right and below it.
            self.assertLess(covered[0] + covered[2], tree[0] + tree[2] - 40, covered)
            self.assertLess(covered[1] + covered[3], tree[1] + tree[3] - 40, covered)
            self.assertEqual(differing_pixels(before, during, tree, covered), 0,
                             "the tree changed outside the status menu while it is open")
            desk.run("key", "Escape")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
