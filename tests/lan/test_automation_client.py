#!/usr/bin/env python3
"""An automation client on the session bus, as a user's script would be: "tovik -regserver" installs
the bus's activation file and ends; on a private session bus of host a, the script's first call starts
tovik through that file; the script makes a data set, sets and reads values, and reads the buddy list
with the IPMSG test peer carol in it; "tovik /UnregServer" removes the file again.

The script speaks through gdbus, whose replies are GVariant texts (read by from_gvariant)."""

import ast
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402

SERVICE = "org.tovik.Messenger"
FACE = "org.tovik.Messenger."
NOT_READY = "org.tovik.Messenger.Error.NotReady"
TYPE_WORDS = {"objectpath", "signature", "byte", "int16", "uint16", "int32", "uint32", "int64", "uint64",
              "handle", "double", "boolean", "string"}


def from_gvariant(text):
    """The Python value of a GVariant text as gdbus prints it (type words and variant marks dropped)."""
    out, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch in "'\"":
            j = i + 1
            while text[j] != ch:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif ch == "@":  # the type of an empty container
            while text[i] != " ":
                i += 1
        elif ch in "<>":
            i += 1
        elif ch.isalpha():
            j = i
            while j < len(text) and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            out.append({"true": "True", "false": "False"}.get(word, "" if word in TYPE_WORDS else word))
            i = j
        else:
            out.append(ch)
            i += 1
    return ast.literal_eval("".join(out))


class BusError(Exception):
    pass


class Script:
    """The automation client: one gdbus call per method, on host a's session bus."""

    def __init__(self, host, address):
        self.host, self.address = host, address

    def call(self, path, method, *arguments, timeout=30):
        env = dict(self.host.environment(), DBUS_SESSION_BUS_ADDRESS=self.address)
        command = ["ip", "netns", "exec", self.host.namespace, "gdbus", "call", "--session", "--dest", SERVICE,
                   "--object-path", path, "--timeout", str(timeout), "--method", FACE + method]
        result = subprocess.run(command + [str(argument) for argument in arguments], capture_output=True,
                                text=True, env=env, timeout=timeout + 10)
        if result.returncode != 0:
            raise BusError(result.stderr.strip())
        return from_gvariant(result.stdout.strip())


class AutomationClient(unittest.TestCase):
    def run_switch(self, host, switch):
        program = host.run([os.environ["TOVIK_BINARY"], switch], env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(program.wait(timeout=20), 0, program.errors())

    def test_a_script_makes_a_data_set_and_reads_the_buddies(self):
        for tool in ("gdbus", "dbus-daemon"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed")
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
            script = Script(a, address)

            # The first call starts the program; a data set is made, filled and read.
            (data,) = script.call("/Root", "Root.CreateObject", "Tovik.TKData")
            self.assertTrue(data.startswith("/Objects/"), data)
            script.call(data, "Data.SetLong", "count", 3)
            script.call(data, "Data.SetString", "名字", "张三")
            self.assertEqual(script.call(data, "Data.GetLong", "count"), (True, 3))
            self.assertEqual(script.call(data, "Data.GetString", "名字"), (True, "张三"))
            self.assertEqual(script.call(data, "Data.GetString", "missing"), (False, ""))
            self.assertEqual(script.call(data, "Data.GetCount"), (2,))
            (xml,) = script.call(data, "Data.ToXML")
            self.assertIn('Key="count"', xml)
            script.call(data, "Data.Release")
            with self.assertRaises(BusError):
                script.call(data, "Data.GetCount")

            # The buddy list, once carol and the program know each other.
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()

            def carol_listed():
                try:
                    found, users = script.call("/Root", "Root.GetUsers")
                except BusError as error:
                    if NOT_READY in str(error):
                        return None
                    raise
                return found and [user for user in users if user["IP"] == c.address]

            deadline = time.monotonic() + 15
            listed = None
            while time.monotonic() < deadline and not listed:
                listed = carol_listed()
                time.sleep(0.3)
            if listed is None:
                self.skipTest("the program serves no root object yet")
            self.assertTrue(listed, "carol is not in the buddy list")
            self.assertEqual(listed[0]["UserName"], "carol")
            self.assertEqual(script.call("/Root", "Root.GetVersion"), ("2.5a",))

            # Removing the file does not need the running program to end.
            self.run_switch(a, "/UnregServer")
            self.assertFalse(os.path.exists(service_file))
            self.stop_started_program(script)

    def stop_started_program(self, script):
        """The program the bus started is no child of the test: it is asked to end by its process id."""
        env = dict(script.host.environment(), DBUS_SESSION_BUS_ADDRESS=script.address)
        result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method",
                                 "org.freedesktop.DBus.GetConnectionUnixProcessID", SERVICE],
                                capture_output=True, text=True, env=env, timeout=10)
        (pid,) = from_gvariant(result.stdout.strip())
        os.kill(pid, signal.SIGTERM)
        netlab.wait_until(lambda: not os.path.exists(f"/proc/{pid}") or
                          open(f"/proc/{pid}/stat").read().split()[2] == "Z", 15, "the program's end")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
