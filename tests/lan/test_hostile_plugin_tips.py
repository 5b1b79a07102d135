#!/usr/bin/env python3
"""Plug-in tips from a crowd of hostile hosts, seen on the desktop (Xvfb with openbox): SENDERS
addresses each send the test plug-in two sets it leaves untaken, with a tip. The user closes the notice
popup's tips one by one with their second button, as a user would: each raises OnViewData in the
plug-in, and the popup is empty after at most HELD_LIMIT of them (a sender has one tip per plug-in,
and a tip goes with its set when the plug-ins' untaken sets are bounded). The tips left are the newest.
A listed buddy's set and tip, sent before a crowd of strangers sends its own small sets, stay: the
user finds the buddy's tip among those left and answers it.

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
CROWD_AFTER_BUDDY = 40


def tip(number):
    return image([("TK_ModuleClsID", VT_BSTR, CLASS_A), ("TK_Key", VT_BSTR, f"keep-{number}"),
                  ("TK_TipTitle", VT_BSTR, f"第{number}个"), ("TK_TipContent", VT_BSTR, "点我"),
                  ("TK_TipYesButtonName", VT_BSTR, "yes"), ("TK_TipNoButtonName", VT_BSTR, "no")])


def start(lan, display):
    """tovik on a with the test plug-in, and b's peer listed; returns them and a reader of the plug-in's log."""
    a, b = lan.add_host("a"), lan.add_host("b")
    plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
    os.makedirs(plugins)
    shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
    log = os.path.join(a.folder, "plugin.log")
    program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_TEST_PLUGIN_LOG": log})
    watcher = b.peer("watcher")
    watcher.wait_command(BR_ENTRY, source=a.address, timeout=20)

    def lines():
        with open(log, encoding="utf-8") as read:
            return read.read().splitlines()
    return a, b, program, lines


def close_tips(desk, lines, most):
    """Closes the popup's tips one by one with their second button until none is left (or most were
    closed); returns the keys the plug-in heard answered."""
    x, y = POPUP[0] + CLOSE_WORD[0], POPUP[1] + CLOSE_WORD[1]
    for _ in range(most + 1):
        before = sum(line.startswith("A event 2 ") for line in lines())
        desk.run("mousemove", str(x), str(y))
        desk.run("click", "1")
        try:
            netlab.wait_until(lambda: sum(line.startswith("A event 2 ") for line in lines()) > before, 3,
                              "the tip's answer at the plug-in")
        except TimeoutError:
            break  # nothing was there to close: the popup has gone
    return [line.split()[3] for line in lines() if line.startswith("A event 2 ")]


class HostilePluginTips(unittest.TestCase):
    def test_tips_of_a_crowd_stay_few(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server(f"{SCREEN_W}x{SCREEN_H}x24") as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, program, lines = start(lan, display)
            crowd = lan.add_crowd(SENDERS, known_to=[a])

            for round_number in (1, 2):
                for i, source in enumerate(crowd.addresses):
                    number = round_number * 1000 + i
                    self.assertEqual(send_set(crowd, a.address, CLASS_A, tip(number), source=source), b"OKDLL\0")
            netlab.wait_until(lambda: sum(line.startswith("A event 1 ") for line in lines()) == 2 * SENDERS, 30,
                              "every set at the plug-in")
            time.sleep(1)
            desk.shot("plugin-tips-crowd")

            # The user closes the tips one after the other with their second button.
            answered = close_tips(desk, lines, HELD_LIMIT)
            closed = len(answered)
            print(f"{closed} tips closed after {2 * SENDERS} sets from {SENDERS} senders", file=sys.stderr)
            self.assertGreater(closed, 0)
            self.assertLessEqual(closed, HELD_LIMIT, "tips left after the bound")
            numbers = sorted(int(key.split("-")[1]) for key in answered)
            self.assertTrue(all(number >= 2000 for number in numbers), numbers)  # one per sender: the newest
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_a_buddys_tip_outlasts_a_crowd_of_strangers(self):
        self.check_a_listed_hosts_tip_outlasts_a_crowd(announced=False)

    def test_a_colleagues_tip_outlasts_a_crowd_of_announced_newcomers(self):
        self.check_a_listed_hosts_tip_outlasts_a_crowd(announced=True)

    def check_a_listed_hosts_tip_outlasts_a_crowd(self, announced):
        """b is listed and sends its tip first; then 40 addresses send theirs, strangers or hosts that
        announced themselves first: b's tip stays."""
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server(f"{SCREEN_W}x{SCREEN_H}x24") as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, program, lines = start(lan, display)
            time.sleep(1)  # the watcher's answer lists it
            self.assertEqual(send_set(b, a.address, CLASS_A, tip(1)), b"OKDLL\0")
            crowd = lan.add_crowd(CROWD_AFTER_BUDDY, known_to=[a])
            if announced:
                hosts = crowd.peer("crowd", answer_entries=False)
                for i, source in enumerate(crowd.addresses):
                    hosts.send(a.address, BR_ENTRY, b"u\0\0", source=source, user=f"u{i}", host=f"h{i}")
                time.sleep(1)
            for i, source in enumerate(crowd.addresses):
                self.assertEqual(send_set(crowd, a.address, CLASS_A, tip(2000 + i), source=source), b"OKDLL\0")
            netlab.wait_until(lambda: sum(line.startswith("A event 1 ") for line in lines()) == CROWD_AFTER_BUDDY + 1,
                              30, "every set at the plug-in")
            time.sleep(1)
            desk.shot("plugin-tips-listed-and-" + ("announced-crowd" if announced else "crowd"))
            answered = close_tips(desk, lines, HELD_LIMIT + 1)
            print(f"{len(answered)} tips closed after the listed host's and {CROWD_AFTER_BUDDY} "
                  f"{'announced' if announced else 'strangers'}' sets", file=sys.stderr)
            self.assertIn("keep-1", answered, "the listed host's tip went")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
