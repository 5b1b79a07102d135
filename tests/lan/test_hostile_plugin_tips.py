#!/usr/bin/env python3
"""Plug-in tips from a crowd of hostile hosts, seen on the desktop (Xvfb with openbox): SENDERS
addresses each send the test plug-in two sets it leaves untaken, with a tip. The user closes the notice
popup's tips one by one with their second button, as a user would: each raises OnViewData in the
plug-in, and the popup is empty after at most HELD_LIMIT of them (a sender has one tip per plug-in,
and a tip goes with its set when the plug-ins' untaken sets are bounded). The tips left are the newest.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402
from test_hostile_plugin_data import CLASS_A, VT_BSTR, image, send_set  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 900
POPUP = (SCREEN_W - 170, SCREEN_H - 120, 170, 120)  # where the notice popup rests
CLOSE_WORD = (145, 110)  # the tip's second button, in the popup's client area
SENDERS = 300
HELD_LIMIT = 32


def tip(number):
    return image([("TK_ModuleClsID", VT_BSTR, CLASS_A), ("TK_Key", VT_BSTR, f"keep-{number}"),
                  ("TK_TipTitle", VT_BSTR, f"第{number}个"), ("TK_TipContent", VT_BSTR, "点我"),
                  ("TK_TipYesButtonName", VT_BSTR, "yes"), ("TK_TipNoButtonName", VT_BSTR, "no")])


class HostilePluginTips(unittest.TestCase):
    def test_tips_of_a_crowd_stay_few(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server(f"{SCREEN_W}x{SCREEN_H}x24") as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
            os.makedirs(plugins)
            shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
            log = os.path.join(a.folder, "plugin.log")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log})
            watcher = b.peer("watcher")
            watcher.wait_command(BR_ENTRY, source=a.address, timeout=20)
            crowd = lan.add_crowd(SENDERS, known_to=[a])

            def lines():
                with open(log, encoding="utf-8") as read:
                    return read.read().splitlines()

            for round_number in (1, 2):
                for i, source in enumerate(crowd.addresses):
                    number = round_number * 1000 + i
                    self.assertEqual(send_set(crowd, a.address, CLASS_A, tip(number), source=source), b"OKDLL\0")
            netlab.wait_until(lambda: sum(line.startswith("A event 1 ") for line in lines()) == 2 * SENDERS, 30,
                              "every set at the plug-in")
            time.sleep(1)
            desk.shot("plugin-tips-crowd")

            # The user closes the tips one after the other with their second button.
            x, y = POPUP[0] + CLOSE_WORD[0], POPUP[1] + CLOSE_WORD[1]
            closed = 0
            while closed <= HELD_LIMIT:
                before = sum(line.startswith("A event 2 ") for line in lines())
                desk.run("mousemove", str(x), str(y))
                desk.run("click", "1")
                try:
                    netlab.wait_until(lambda: sum(line.startswith("A event 2 ") for line in lines()) > before, 3,
                                      "the tip's answer at the plug-in")
                except TimeoutError:
                    break  # nothing was there to close: the popup has gone
                closed += 1
            print(f"{closed} tips closed after {2 * SENDERS} sets from {SENDERS} senders", file=sys.stderr)
            self.assertGreater(closed, 0)
            self.assertLessEqual(closed, HELD_LIMIT, "tips left after the bound")
            answered = [line for line in lines() if line.startswith("A event 2 ")]
            numbers = sorted(int(line.split()[3].split("-")[1]) for line in answered)
            self.assertTrue(all(number >= 2000 for number in numbers), numbers)  # one per sender: the newest
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
