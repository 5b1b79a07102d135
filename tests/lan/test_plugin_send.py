#!/usr/bin/env python3
"""A plug-in sends a data set to the same plug-in on other hosts: the set reaches the plug-in on a Tovik
that runs it (0, and the receiver takes it with the sender's address); a Tovik without the plug-in
answers "NODLL" (-4); a host where nothing listens gives -2. Each outcome reaches the sending plug-in
as OnSendDataResult."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402

SEND_RESULT_EVENT = 3


def install_plugin(host):
    plugins = os.path.join(host.home, ".local", "share", "tovik", "Plugins")
    os.makedirs(plugins)
    shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as read:
        return read.read().splitlines()


class PluginSend(unittest.TestCase):
    def test_outcomes_of_sends_reach_the_sending_plugin(self):
        with netlab.Lan() as lan:
            a, b, c, d = (lan.add_host(name) for name in "abcd")
            install_plugin(a)
            install_plugin(b)
            watcher = d.peer("watcher")
            log_a, log_b = os.path.join(a.folder, "plugin.log"), os.path.join(b.folder, "plugin.log")
            # b sends first, to a, which is not running yet: no connection.
            program_b = start_tovik(b, env={"TOVIK_TEST_PLUGIN_LOG": log_b, "TOVIK_TEST_PLUGIN_SEND_TO": a.address})
            program_c = start_tovik(c)
            watcher.wait_command(BR_ENTRY, source=b.address, timeout=10)
            watcher.wait_command(BR_ENTRY, source=c.address, timeout=10)
            refused = f"A event {SEND_RESULT_EVENT} {a.address} take-hello -2"
            netlab.wait_until(lambda: refused in log_lines(log_b), 20, "b's send without a connection")

            program_a = start_tovik(a, env={"TOVIK_TEST_PLUGIN_LOG": log_a,
                                            "TOVIK_TEST_PLUGIN_SEND_TO": f"{b.address} | {c.address}"})
            sent = f"A event {SEND_RESULT_EVENT} {b.address} take-hello 0"
            lacking = f"A event {SEND_RESULT_EVENT} {c.address} take-hello -4"
            netlab.wait_until(lambda: sent in log_lines(log_a) and lacking in log_lines(log_a), 20,
                              "the outcomes of a's sends")
            netlab.wait_until(lambda: f"A took take-hello from {a.address}" in log_lines(log_b), 10,
                              "the set at b's plug-in")
            self.assertIn("A send 0", log_lines(log_a))
            for program in (program_a, program_b, program_c):
                self.assertTrue(program.running(), program.errors())
                self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
