#!/usr/bin/env python3
"""The one-to-one window's assistance buttons keep working after a multi-person send went out through
it, on a real X server with a window manager, driven by mouse with xdotool.

The user opens the chat with carol (a peer of the program's own kind) and asks her for help with
"远程协助"; then sends a message to carol and dave from the multi-person window, which goes out through
carol's open window. That window's "取消协助" still cancels the request, and "远程协助" asks again.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, MULTICASTOPT, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
import test_multi_chat_window as multi_window  # noqa: E402

ASK, CANCELLED, DELIVERED = 0xb0, 0xb4, 0xba
ASSIST_BUTTON = (44, 19)  # in the one-to-one window's client area


class AssistanceAfterAMultiPersonSend(unittest.TestCase):
    choose_and_open = multi_window.MultiChatOnTheDesktop.choose_and_open

    def test_the_assist_button_cancels_and_asks_again_after_the_send(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c, d = lan.add_host("a"), lan.add_host("c"), lan.add_host("d")
            carol = c.peer("carol", group="研发部", extended_mac="AABBCCDDEE0C")
            dave = d.peer("dave", group="研发部")
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            for peer in (carol, dave):
                peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
                peer.broadcast_entry()
                peer.wait_command(ANSENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (c, d)),
                              15, "carol and dave in the buddy view")
            main = desk.wait_visible(MAIN_TITLE)

            # The chat with carol, and help asked with "远程协助".
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), c.address), repeat=2)
            chat = desk.wait_visible("与 carol")
            time.sleep(0.5)
            desk.click(chat, *ASSIST_BUTTON)
            carol.wait_command(ASK, source=a.address, timeout=10)
            carol.send(a.address, DELIVERED)  # the request waits for carol's user

            # A message to carol and dave from the multi-person window goes through carol's window.
            multi = self.choose_and_open(desk, main, view, [c, d])
            _, _, _, h = desk.geometry(multi)
            desk.click(multi, 60, h - multi_window.INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "to both")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            for peer in (carol, dave):
                got = peer.wait_for(lambda p: p.mode == SENDMSG and p.text.startswith("to both"), timeout=10,
                                    what="the multi-person message")
                self.assertTrue(got.options & MULTICASTOPT)

            # Carol's window still cancels the running request, and asks again.
            desk.run("windowactivate", "--sync", chat)
            time.sleep(0.5)
            desk.shot("multi-assist-before-cancel")
            desk.click(chat, *ASSIST_BUTTON)
            carol.wait_command(CANCELLED, source=a.address, timeout=10)
            asked = time.monotonic()
            desk.click(chat, *ASSIST_BUTTON)
            carol.wait_for(lambda p: p.mode == ASK and p.source[0] == a.address and p.received_at > asked,
                           timeout=10, what="the request asked again")
            desk.shot("multi-assist-asked-again")
            desk.click(chat, *ASSIST_BUTTON)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
