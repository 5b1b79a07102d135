#!/usr/bin/env python3
"""Plug-in data from another host on the plug-in data port (the messenger port with its two bytes
swapped): tovik loads the test plug-in from its Plugins folder, skips a broken library there and starts;
a set named for a running plug-in is accepted ("OKDLL"), reaches the plug-in with the sender taken from
the connection, whatever the set claims; a paused or unknown plug-in is refused ("NODLL"); an image
larger than 4 MiB is cut off and never reaches the plug-in."""

import os
import shutil
import socket
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, PORT  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402

PLUGIN_PORT = socket.htons(PORT)
CLASS_A = "{5A1E0001-0000-4000-8000-00000000000A}"
CLASS_B = "{5A1E0002-0000-4000-8000-00000000000B}"
VT_BSTR, VT_BYTES = 8, 0x2011


def text_field(value):
    data = value.encode("gbk") + b"\0"
    return struct.pack("<I", len(data)) + data


def image(items):
    """A data set's byte image: (key, type, value) items, texts and bytes only."""
    out = struct.pack("<I", len(items))
    for key, kind, value in items:
        out += text_field(key) + struct.pack("<H", kind)
        out += text_field(value) if kind == VT_BSTR else struct.pack("<I", len(value)) + value
    return out


def send_set(host, address, clsid, data):
    """Names the plug-in, and after "OKDLL" sends the image and closes; returns the answer."""
    with host.inside():
        connection = socket.create_connection((address, PLUGIN_PORT), timeout=10)
    with connection:
        connection.sendall(clsid.encode().ljust(40, b"\0"))
        answer = connection.recv(6)
        if answer == b"OKDLL\0":
            try:
                connection.sendall(data)
            except OSError:
                pass  # a receiver that stops reading ends the connection
    return answer


class PluginData(unittest.TestCase):
    def test_sets_reach_the_running_plugin_with_the_connection_as_sender(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
            os.makedirs(plugins)
            shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
            with open(os.path.join(plugins, "broken.so"), "wb") as broken:
                broken.write(b"not a library")
            with open(os.path.join(a.home, ".local", "share", "tovik", "TovikCfg.xml"), "wb") as settings:
                settings.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<PluginsPauseClsid>'
                               + CLASS_B.encode() + b"|</PluginsPauseClsid>\r\n</TovikConfig>\r\n")
            log = os.path.join(a.folder, "plugin.log")
            watcher = b.peer("watcher")
            program = start_tovik(a, env={"TOVIK_TEST_PLUGIN_LOG": log})
            watcher.wait_command(BR_ENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: "broken.so" in program.errors(), 10, "the broken library named in the log")

            def lines():
                with open(log, encoding="utf-8") as read:
                    return read.read().splitlines()

            netlab.wait_until(lambda: os.path.exists(log) and "A Init" in lines(), 10, "the plug-in's Init")
            claimed = [("TK_ModuleClsID", VT_BSTR, CLASS_A), ("TK_Sender", VT_BSTR, "198.18.99.99")]
            self.assertEqual(send_set(b, a.address, CLASS_B, image(claimed)), b"NODLL\0")
            self.assertEqual(send_set(b, a.address, "{00000000-0000-0000-0000-000000000000}", b""), b"NODLL\0")
            too_large = image([("TK_Key", VT_BSTR, "take-big"), *claimed, ("blob", VT_BYTES, b"x" * (5 << 20))])
            self.assertEqual(send_set(b, a.address, CLASS_A, too_large), b"OKDLL\0")
            self.assertEqual(send_set(b, a.address, CLASS_A, image([("TK_Key", VT_BSTR, "take-1"), *claimed])),
                             b"OKDLL\0")
            expected = f"A took take-1 from {b.address}"
            netlab.wait_until(lambda: expected in lines(), 10, "the set at the plug-in")
            time.sleep(0.5)
            self.assertNotIn("A event 1 take-big", lines())
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            self.assertEqual(lines()[-2:], ["A Uninit", "B Uninit"])


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
