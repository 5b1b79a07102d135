#!/usr/bin/env python3
"""A Linux client that writes UTF-8 on the simulated LAN: it says so in its entry (the field after its
icon name reads "utf-8"), and tovik shows its nickname, group and messages readable; a client that sets
the IPMSG UTF-8 bit on a message is read the same way; what tovik sends stays GBK.

The host list and the received messages are read from the files that TOVIK_HOST_LIST_DUMP and
TOVIK_RECEIVED_MESSAGE_DUMP name."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, SENDCHECKOPT, SENDMSG  # noqa: E402
from test_receive_message import message_from  # noqa: E402

UTF8OPT = 0x800000


def utf8(text):
    return text.encode("utf-8")


def host_list_row(path, address):
    """The dumped host-list line of that address as its tab-separated fields."""
    try:
        with open(path, encoding="utf-8") as file:
            rows = [line.split("\t") for line in file.read().splitlines()]
    except FileNotFoundError:
        return None
    return next((row for row in rows if row[0] == address), None)


class Utf8Peer(unittest.TestCase):
    def test_texts_of_a_utf8_client_arrive_readable(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            hosts, received = os.path.join(a.folder, "hosts.txt"), os.path.join(a.folder, "received.txt")
            a.run([os.environ["TOVIK_BINARY"]],
                  env={"TOVIK_HOST_LIST_DUMP": hosts, "TOVIK_RECEIVED_MESSAGE_DUMP": received,
                       "QT_QPA_PLATFORM": "offscreen"})
            li = b.peer(utf8("xiaoli"), host=utf8("李的电脑"), answer_entries=False)
            li.wait_command(BR_ENTRY, source=a.address, timeout=10)

            # The entry as that client writes it: nickname, group, icon name, encoding.
            li.send(str(lan.broadcast), BR_ENTRY,
                    utf8("小李研发") + b"\0" + utf8("研发部") + b"\0" + b"icon-tux.png\0utf-8\0")
            li.wait_command(ANSENTRY, source=a.address, timeout=5)
            row = netlab.wait_until(lambda: host_list_row(hosts, b.address), 10, "the client in a's host list")
            self.assertEqual((row[3], row[4], row[5]), ("李的电脑", "小李研发", "研发部"), row)

            # Its later messages carry no mark of their own; the host is remembered.
            number = li.send(a.address, SENDMSG | SENDCHECKOPT, utf8("你好，托维克\n第二行") + b"\0")
            li.wait_receipt(number, timeout=5)
            _, _, readable, text = netlab.wait_until(lambda: message_from(received, b.address), 5,
                                                     "the client's message")
            self.assertTrue(readable)
            self.assertEqual(text, "你好，托维克\r\n第二行")

            # Another client marks one message with the UTF-8 bit.
            carol = c.peer("carol", nickname="卡罗尔")
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=5)
            number = carol.send(a.address, SENDMSG | SENDCHECKOPT | UTF8OPT, utf8("一条消息") + b"\0")
            carol.wait_receipt(number, timeout=5)
            _, _, _, text = netlab.wait_until(lambda: message_from(received, c.address), 5, "carol's message")
            self.assertEqual(text, "一条消息")
            # The dump is rewritten a moment after the host list changes.
            row = netlab.wait_until(lambda: host_list_row(hosts, c.address), 5, "carol in a's host list")
            self.assertEqual(row[4], "卡罗尔", row)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
