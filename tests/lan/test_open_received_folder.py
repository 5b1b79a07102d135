#!/usr/bin/env python3
"""A received file's folder opened from the chat window on a real X server with a window manager,
driven as a user: the file offered by a plain IPMSG client is received with "全部接收" and the save
dialog; a double click on its row in the received list hands its folder, as one argument, to the
desktop's handler. A handler that cannot open folders (nothing on the desktop opens them) makes the
program say so in a box "提示"; once the desktop can open folders, the "目录" button opens it without
a word.

The desktop's handler is a stand-in first on the program's PATH that records what it is given.
Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

# Exits as xdg-open does when no program opens the item, until the desktop "has" a file manager.
HANDLER = """#!/bin/sh
printf '%s\\n' "$#:$1" >> "$0.calls"
[ -e "$0.works" ] && exit 0
exit 3
"""


class OpenReceivedFolder(unittest.TestCase):
    def test_the_user_is_told_when_nothing_opens_the_folder(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            tools = os.path.join(a.folder, "tools")
            os.makedirs(tools)
            handler = os.path.join(tools, "xdg-open")
            with open(handler, "w") as out:
                out.write(HANDLER)
            os.chmod(handler, stat.S_IRWXU)

            def handled():
                """Each call of the handler: its count of arguments and the first."""
                with open(handler + ".calls") as calls:
                    return calls.read().splitlines()
            carol = c.peer("carol")
            program = a.run([os.environ["TOVIK_BINARY"]],
                            env={"DISPLAY": display, "PATH": tools + ":" + os.environ["PATH"]})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            time.sleep(1)

            # The offer opens the chat window; "全部接收" and the save dialog's suggestion receive it.
            offered = os.path.join(c.folder, "报告.txt")
            with open(offered, "w") as out:
                out.write("report\n")
            carol.offer_files(a.address, "the report", [offered])
            chat = desk.wait_visible("与 carol", timeout=15)
            time.sleep(1)
            _, _, width, height = desk.geometry(chat)
            panel = height - 35  # the side panel's frame, below the tool strip
            desk.run("windowactivate", "--sync", chat)
            desk.click(chat, width - 164 + 20, 58 + 8)  # "全部接收"
            dialog = desk.wait_visible("^另存为$")
            desk.run("windowactivate", "--sync", dialog)
            time.sleep(0.5)
            desk.run("key", "Return")
            netlab.wait_until(lambda: os.path.exists(os.path.join(a.home, "报告.txt")), 15, "the file received")
            time.sleep(1)

            # A double click on the received row: the handler cannot open the folder, the user is told.
            row = (width - 100, int(panel / 3 + 78) + 20 + 8)
            desk.run("windowactivate", "--sync", chat)
            desk.click(chat, *row, repeat=2)
            box = desk.wait_visible("^提示$", timeout=10)
            time.sleep(0.5)
            desk.shot("cannot-open-folder")
            self.assertEqual(handled(), [f"1:{a.home}"])
            desk.run("windowactivate", "--sync", box)
            desk.run("key", "Return")
            netlab.wait_until(lambda: not desk.visible("^提示$"), 5, "the box to close")

            # The desktop can open folders now: "目录" opens it and nothing is said.
            open(handler + ".works", "w").close()
            desk.run("windowactivate", "--sync", chat)
            desk.click(chat, *row)
            desk.click(chat, width - 86 + 13, int(panel / 3 + 56) + 8)  # "目录"
            netlab.wait_until(lambda: len(handled()) == 2, 10, "the folder handed to the handler")
            time.sleep(1.5)
            self.assertFalse(desk.visible("^提示$"), "a box for a folder that opened")
            self.assertEqual(handled()[-1], f"1:{a.home}")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
