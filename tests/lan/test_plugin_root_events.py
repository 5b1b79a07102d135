#!/usr/bin/env python3
"""The root object's events reach a plug-in of the running program, on a real X server (Xvfb with openbox
and a tray), driven as a user. The test plug-in connects a sink to the root from its Init and logs every
event; it gives the verdict "drop" (-1) to messages whose text starts with "drop".

- after the plug-ins load they hear the skin colours, and again when the user picks a colour scheme
  from the tray menu;
- a plain IPMSG peer comes online and goes offline: OnUserEnter and OnUserExit with its names, groups
  and address;
- the peer's messages reach BeforeRecvMsg with the cell at 0; the dropped one never reaches a chat
  window, the next one does; asked by a message, the plug-in asks the root for this host and for the
  sender and sends the sender a message through it, which arrives marked as a plug-in's;
- a click on another folder's caption raises OnFolderBarChange (old and new index); a click on the
  folder already shown raises nothing.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_plugin_send import install_plugin, log_lines  # noqa: E402
from test_receive_message import read_messages  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402

USER_ENTER, USER_EXIT, SKIN_CHANGE, FOLDER_BAR_CHANGE, BEFORE_RECV_MSG = 1, 2, 3, 4, 5
PURPLE_FRAME, PURPLE_BACK_1, PURPLE_BACK_2 = 0xD490E5, 0xFAE8FF, 0xF8DDFF  # the scheme "贵族紫"
FROM_PLUGIN = 0x10000000  # the option bit of a message a plug-in sent
GREETING = "hello from the plugin"
CAPTION_HEIGHT = 22
FOLDER_BAR_TOP = 22  # below the search strip


def events(log, number):
    prefix = f"root event {number} "
    return [line[len(prefix):] for line in log_lines(log) if line.startswith(prefix)]


class RootEvents(unittest.TestCase):
    def test_a_plugin_hears_the_root_events_of_the_running_program(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            tray = Tray(display)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a, c = lan.add_host("a"), lan.add_host("c")
            install_plugin(a)
            log, dump = os.path.join(a.folder, "plugin.log"), os.path.join(a.folder, "received.txt")
            program = a.run([os.environ["TOVIK_BINARY"]],
                            env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log,
                                 "TOVIK_TEST_PLUGIN_VERDICT": "-1:drop", "TOVIK_TEST_PLUGIN_GREET": GREETING,
                                 "TOVIK_RECEIVED_MESSAGE_DUMP": dump})
            netlab.wait_until(lambda: events(log, SKIN_CHANGE), 20, "the skin colours after the plug-ins load")

            # A colour scheme from the tray menu (before any unread message covers the tray): appearance,
            # skin colours, the second scheme.
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display), 15, "the tray icon")[0]
            desk.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            desk.run("click", "3")
            time.sleep(0.8)
            desk.run("key", *["Down"] * 3, "Right")
            time.sleep(0.5)
            desk.run("key", "Right")
            time.sleep(0.5)
            desk.shot("root-events-skin-menu")
            desk.run("key", "Down", "Return")
            purple = rf"^{PURPLE_FRAME} \d+ {PURPLE_BACK_1} {PURPLE_BACK_2}$"
            netlab.wait_until(lambda: any(re.match(purple, e) for e in events(log, SKIN_CHANGE)), 10,
                              "the skin colours of the scheme picked")

            # A peer comes online (after the tray step: its notice would cover the tray) and goes offline.
            carol = c.peer("carol", group="lab")
            carol.broadcast_entry()
            # The memo group is the default "我的好友", which the plug-in logs as "????".
            tuple_pattern = rf"carol carol c carol \?\?\?\? lab {re.escape(c.address)} \S*$"
            netlab.wait_until(lambda: any(re.match(tuple_pattern, e) for e in events(log, USER_ENTER)), 10,
                              "OnUserEnter for carol")

            # Messages: the one the plug-in drops goes nowhere, the next one reaches its chat window.
            carol.send_message(a.address, "drop this")
            carol.send_message(a.address, "keep this")
            netlab.wait_until(lambda: any(m[3] == "keep this" for m in read_messages(dump)), 10,
                              "the kept message at its chat window")
            self.assertEqual([m[3] for m in read_messages(dump)], ["keep this"])
            received = events(log, BEFORE_RECV_MSG)
            self.assertEqual(len(received), 2, received)
            for text, line in zip(("drop this", "keep this"), received):
                self.assertRegex(line, rf"^carol c lab {re.escape(c.address)} \S* {text}  cell 0$")

            # Asked to, the plug-in answers through the root: it knows this host and the sender, and its
            # message reaches the peer marked as a plug-in's.
            carol.send_message(a.address, "greet me")
            greeting = carol.wait_for(lambda p: p.mode == SENDMSG and p.text.startswith(GREETING), timeout=10,
                                      what="the plug-in's greeting")
            self.assertTrue(greeting.options & FROM_PLUGIN, hex(greeting.command))
            # The plug-in logs the result after SendMsg returns, which may be after the peer has the message.
            netlab.wait_until(lambda: "root sent 0" in log_lines(log), 5, "the plug-in's log of its send")
            self.assertIn("root user c", log_lines(log))
            self.assertTrue(any(re.match(rf"root me \S+ \S+ {re.escape(a.address)} \S* 30985$", line)
                                for line in log_lines(log)), log_lines(log))

            carol.broadcast_exit()
            netlab.wait_until(lambda: any(re.match(tuple_pattern, e) for e in events(log, USER_EXIT)), 10,
                              "OnUserExit for carol")

            # The folder bar: the group folder's caption (second from the bottom), then the caption of
            # the folder now shown, which is the second from the top.
            main = desk.wait_visible(MAIN_TITLE, timeout=15)
            desk.run("windowactivate", "--sync", main)
            _, _, width, height = desk.geometry(main)
            desk.shot("root-events-buddies")
            desk.click(main, width // 2, height - CAPTION_HEIGHT - CAPTION_HEIGHT // 2)
            netlab.wait_until(lambda: events(log, FOLDER_BAR_CHANGE), 10, "OnFolderBarChange")
            time.sleep(0.8)
            desk.shot("root-events-group-folder")
            desk.click(main, width // 2, FOLDER_BAR_TOP + CAPTION_HEIGHT + CAPTION_HEIGHT // 2)
            time.sleep(1)
            self.assertEqual(events(log, FOLDER_BAR_CHANGE), ["0 1"])

            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
