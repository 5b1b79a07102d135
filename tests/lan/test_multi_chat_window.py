#!/usr/bin/env python3
"""The multi-person window on a real X server, driven as a user with xdotool.

Two buddies chosen in the tree (a second Tovik and a plain IPMSG client) and "发送消息" from the
buddy menu open the window with both chosen; text typed and a file dropped on it go to both with
Ctrl+Return, each through its own chat window: the plain client gets the plain text with the
multi-person mark and fetches the file byte for byte, the second Tovik shows the message with the
file offered. Then three buddies get a message with a pasted picture through one send job: the text
reaches all three, the picture reaches the second Tovik through the picture chunks and is stored
whole, and the user is told that two of them cannot see pictures.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, FILEATTACHOPT, MULTICASTOPT, SENDMSG, parse_file_list  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
import test_file_transfer_window as files_test  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

MULTI_TITLE = "与多人对话中"
INPUT_HEIGHT = 120


def received_pictures(folder):
    """The files in any "RecvFace" folder below folder (hidden folders included)."""
    return [os.path.join(root, name) for root, _, names in os.walk(folder) if os.path.basename(root) == "RecvFace"
            for name in names]


class MultiChatOnTheDesktop(unittest.TestCase):
    # The file tests' drag and window look-up, as a user drags from a file manager.
    drag = files_test.FilesOnTheDesktop.drag
    drag_source = files_test.FilesOnTheDesktop.drag_source
    window_of = files_test.FilesOnTheDesktop.window_of

    def helper(self, display, *args):
        """The drag source holding a picture on the clipboard, as a picture viewer's copy does."""
        process = subprocess.Popen([os.environ["TOVIK_DRAG_SOURCE"], *args], env={**os.environ, "DISPLAY": display},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait, 5)
        self.addCleanup(process.terminate)
        return process

    def choose_and_open(self, desk, main, view, hosts):
        """Ctrl+clicks the hosts' rows in the tree, then "发送消息" from the buddy menu."""
        rows = [row_centre(read_view(view), host.address) for host in hosts]
        desk.click(main, 60, TREE_TOP + rows[0])
        for row in rows[1:]:
            desk.run("keydown", "ctrl")
            desk.click(main, 60, TREE_TOP + row)
            desk.run("keyup", "ctrl")
        desk.run("mousemove", "--window", main, "60", str(TREE_TOP + rows[-1]))
        time.sleep(0.2)
        desk.run("click", "3")
        time.sleep(0.8)
        desk.run("key", "Down", "Return")  # "发送消息", the menu's first item
        window = desk.wait_visible(MULTI_TITLE)
        time.sleep(0.5)
        return window

    def test_send_to_two_and_to_three(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c, d = lan.add_host("a"), lan.add_host("b"), lan.add_host("c"), lan.add_host("d")
            carol, dave = c.peer("carol", group="研发部"), d.peer("dave", group="研发部")
            view, dump_b = os.path.join(a.folder, "view.txt"), os.path.join(b.folder, "received.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            second = b.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen",
                                                            "TOVIK_RECEIVED_MESSAGE_DUMP": dump_b})
            for peer in (carol, dave):
                peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
                peer.broadcast_entry()
                peer.wait_command(ANSENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (b, c, d)),
                              15, "the second Tovik, carol and dave in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)

            # Two buddies: text typed and a file dropped on the window.
            report = os.path.join(a.folder, "report.txt")
            with open(report, "wb") as out:
                out.write(os.urandom(50000))
            multi = self.choose_and_open(desk, main, view, [b, c])
            x, y, w, h = desk.geometry(multi)
            desk.click(multi, 60, h - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "hello both")
            source = self.drag_source(desk, display, report, (0, 0))
            self.drag(desk, source, multi, (w - 80, 60))  # onto the side panel's own data
            desk.run("windowactivate", "--sync", multi)
            shot = desk.shot("multi-chat-window")
            self.assertGreater(desk.colours(shot, (x, y, w, h)), 50)  # drawn, not a blank face
            self.assertGreater(desk.colours(shot, (x + w - 160, y + 20, 150, 110)), 10)  # the own data
            desk.click(multi, 60, h - INPUT_HEIGHT + 30)
            desk.run("key", "--clearmodifiers", "ctrl+Return")

            to_carol = carol.wait_command(SENDMSG, source=a.address, timeout=10)
            self.assertEqual(to_carol.text, "hello both")  # plain text, no font trailer
            self.assertTrue(to_carol.options & MULTICASTOPT)
            self.assertTrue(to_carol.options & FILEATTACHOPT)
            offered = parse_file_list(to_carol.extra.split(b"\0")[1])
            self.assertEqual([f["name"] for f in offered], [b"report.txt"])
            with c.inside():
                fetched = carol.fetch_file(a.address, to_carol.packet_no, offered[0]["id"], size=offered[0]["size"])
            with open(report, "rb") as original:
                self.assertEqual(fetched, original.read())
            message = netlab.wait_until(lambda: next((m for m in read_messages(dump_b) if m[3].startswith("hello both")),
                                                     None), 10, "the message at the second Tovik")
            self.assertTrue(message[1] & MULTICASTOPT)
            self.assertTrue(message[1] & FILEATTACHOPT)
            netlab.wait_until(lambda: not desk.visible(MULTI_TITLE), 10, "the window to hide after the send")

            # Three buddies: a message with a pasted picture goes through one send job.
            picture = os.path.join(a.folder, "picture.png")
            subprocess.run(["convert", "-size", "64x48", "gradient:red-blue", picture], check=True, timeout=20)
            self.helper(display, "--clipboard-image", picture)
            time.sleep(1)
            multi = self.choose_and_open(desk, main, view, [b, c, d])
            _, _, _, h = desk.geometry(multi)
            desk.click(multi, 60, h - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "see")
            desk.run("key", "--clearmodifiers", "ctrl+v")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            for peer in (carol, dave):
                got = peer.wait_for(lambda p: p.mode == SENDMSG and p.text.startswith("see"), timeout=10,
                                    what="the message with the picture")
                self.assertTrue(got.options & MULTICASTOPT)
            netlab.wait_until(lambda: any(m[3].startswith("see") for m in read_messages(dump_b)), 10,
                              "the message at the second Tovik")
            stored = netlab.wait_until(lambda: received_pictures(b.folder), 15,
                                       "the picture stored whole at the second Tovik")
            self.assertTrue(os.path.getsize(stored[0]) > 64 * 48)
            # The user is told that the two plain clients cannot see the picture.
            box = desk.wait_visible("提示")
            desk.shot("multi-chat-plain-clients-told")
            desk.run("windowactivate", "--sync", box)
            desk.run("key", "Return")
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
