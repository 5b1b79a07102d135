#!/usr/bin/env python3
"""An automation client on the session bus, as a user's script would be: "tovik -regserver" installs
the bus's activation file and ends; on a private session bus of host a, the script's first call
(automation_script.py) starts tovik through that file; the script makes a data set, sets and reads
values; its set is gone once it released it and once it left the bus. "tovik /UnregServer" removes
the file while the program runs. A second run of the script reads the buddy list with the IPMSG test
peer carol in it.

The script needs python3-dbus, this interpreter's or the system's."""

import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402
from process_watch import rss_bytes  # noqa: E402

SERVICE = "org.tovik.Messenger"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "automation_script.py")
SCHEDULE_ENTRIES = 512  # what all scripts together may write in the planner
GROWTH_LIMIT = 200 << 20  # a client's 16 MiB, and the XML texts it may have made and dropped



def python_with_dbus():
    """An interpreter that has python3-dbus: this one, else the system's."""
    for python in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([python, "-c", "import dbus"], capture_output=True).returncode == 0:
            return python
    return None


class AutomationClient(unittest.TestCase):
    def run_switch(self, host, switch):
        program = host.run([os.environ["TOVIK_BINARY"], switch], env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(program.wait(timeout=20), 0, program.errors())

    def run_script(self, host, address, *arguments, wait=0):
        env = dict(host.environment(), DBUS_SESSION_BUS_ADDRESS=address)
        result = subprocess.run(["ip", "netns", "exec", host.namespace, self.python, SCRIPT, str(wait), *arguments],
                                capture_output=True, text=True, env=env, timeout=wait + 60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_a_script_makes_a_data_set_and_reads_the_buddies(self):
        self.python = python_with_dbus()
        if self.python is None:
            self.skipTest("python3-dbus is not installed")
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")

            # The switch, in any case, installs the file and ends the program at once.
            self.run_switch(a, "-regserver")
            service_file = os.path.join(a.home, ".local", "share", "dbus-1", "services", SERVICE + ".service")
            with open(service_file, encoding="utf-8") as file:
                self.assertEqual(file.read(), f"[D-BUS Service]\nName={SERVICE}\nExec='{os.environ['TOVIK_BINARY']}'\n")

            # A session bus of a's own, which finds the file in a's data folder; what it starts gets its
            # environment, the bus's address included.
            socket = os.path.join(a.folder, "bus")
            address = "unix:path=" + socket
            a.run(["dbus-daemon", "--session", "--nofork", "--address=" + address],
                  env={"QT_QPA_PLATFORM": "offscreen", "DBUS_SESSION_BUS_ADDRESS": address})
            netlab.wait_until(lambda: os.path.exists(socket), 10, "the session bus")

            # The script's first call starts the program.
            first = self.run_script(a, address)
            self.assertTrue(first["path"].startswith("/Objects/"), first)
            self.assertEqual(first["count"], [True, 3])
            self.assertEqual(first["name"], [True, "张三"])
            self.assertEqual(first["keys"], 2)
            self.assertIn('Key="count"', first["xml"])
            self.assertEqual(first["released"], "org.freedesktop.DBus.Error.UnknownObject")

            # Removing the file does not need the running program to end.
            self.run_switch(a, "/UnregServer")
            self.assertFalse(os.path.exists(service_file))

            # The buddy list, once carol and the program know each other.
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            second = self.run_script(a, address, first["path"], wait=15)
            self.assertEqual(second["probe"], "org.freedesktop.DBus.Error.UnknownObject")
            self.assertNotIn("error", second)
            listed = [user for user in second["users"] if user["IP"] == c.address]
            self.assertTrue(listed, second["users"])
            self.assertEqual(listed[0]["UserName"], "carol")
            self.assertEqual(second["version"], "2.5a")
            self.assertEqual((second["sent"], second["sent to nobody"]), (True, False))

            # The program the bus started is no child of the test: it is found by its program file.
            started = [pid for pid in subprocess.run(["ip", "netns", "pids", a.namespace], capture_output=True,
                                                     text=True).stdout.split()
                       if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(os.environ["TOVIK_BINARY"])]
            self.assertEqual(len(started), 1, started)

            # A script that asks for more than a client gets is refused, the program keeps its memory
            # and its name, and the next script is served as before.
            before = rss_bytes(int(started[0]))
            flooded = self.run_script(a, address, "flood")
            self.assertEqual(flooded["toxml"], "org.tovik.Messenger.Error.LimitReached", flooded)
            self.assertEqual(flooded["fromxml"], "org.tovik.Messenger.Error.LimitReached", flooded)
            self.assertTrue(flooded["leap"], flooded)
            self.assertEqual(flooded.get("note"), "org.tovik.Messenger.Error.LimitReached", flooded)
            self.assertLessEqual(flooded["notes"], SCHEDULE_ENTRIES)
            grown = rss_bytes(int(started[0])) - before
            self.assertLess(grown, GROWTH_LIMIT, f"memory grew by {grown >> 20} MiB")
            third = self.run_script(a, address)
            self.assertEqual(third["name"], [True, "张三"])
            os.kill(int(started[0]), signal.SIGTERM)
            netlab.wait_until(lambda: not os.path.exists(f"/proc/{started[0]}"), 15, "the program's end")

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
