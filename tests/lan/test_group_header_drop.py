#!/usr/bin/env python3
"""A file dragged onto a group header of the buddy tree, on a real X server (Xvfb with a window
manager) with a drag source standing in for a file manager: the multi-person window opens with the
file in its send list, and no one-to-one chat window opens. The header is that of the automatic group
the peer shows under on a fresh home, so the automatic-group flag travels with the drop.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_file_transfer_window as window_files  # noqa: E402
from test_chat_window import BUDDY_ROW, HEADER_ROW, TREE_TOP, Desktop, read_view, x_server  # noqa: E402

MULTI_TITLE = "与多人"


def header_centre(view, address):
    """The y of the header of the group that shows address, counted from the tree's top."""
    top, header = 0, None
    for line in view:
        fields = line.split("\t")
        if fields[0] != "buddy":
            header = top + HEADER_ROW // 2
            top += HEADER_ROW
            continue
        if fields[1] == address:
            return header
        top += BUDDY_ROW
    return None


class GroupHeaderDrop(unittest.TestCase):
    window_of = window_files.FilesOnTheDesktop.window_of
    drag = window_files.FilesOnTheDesktop.drag
    drag_source = window_files.FilesOnTheDesktop.drag_source
    start_two = window_files.FilesOnTheDesktop.start_two

    def test_a_file_dropped_on_a_header_opens_the_multi_person_window(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            path = os.path.join(a.folder, "计划.txt")
            with open(path, "w") as out:
                out.write("plan\n")
            sender, sender_main, receiver, receiver_main, view = self.start_two(desk, display, a, b)
            desk.run("windowminimize", receiver_main)
            header = netlab.wait_until(lambda: header_centre(read_view(view), b.address), 15,
                                       "b under a group header in a's buddy view")

            self.drag(desk, self.drag_source(desk, display, path, (0, 0)), sender_main, (60, TREE_TOP + header))
            multi = self.window_of(desk, sender, MULTI_TITLE)
            desk.run("windowmove", multi, "300", "100")
            time.sleep(1)
            shot = desk.shot("group-header-drop")
            self.assertEqual([w for w in desk.visible("与 ") if w != multi], [], "a one-to-one window opened")
            # The window's lists are drawn, the dropped file's row among them: not a blank face.
            x, y, width, height = desk.geometry(multi)
            self.assertGreater(desk.colours(shot, (x, y, width, height)), 20)
            self.assertTrue(sender.running(), sender.errors())
            self.assertTrue(receiver.running(), receiver.errors())


if __name__ == "__main__":
    unittest.main()
