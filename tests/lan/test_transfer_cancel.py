#!/usr/bin/env python3
"""Stopping transfers from either side, through the windows of two real programs on a real X server
(Xvfb with a window manager), driven by mouse with xdotool and a drag source standing in for a file
manager. The sender's link is slowed, so that a 200 MB file takes long enough to be stopped:

- the receiver rejects an offer with "全部拒收": the sender's chat says so;
- the sender withdraws a waiting offer in its transfer monitor: the receiver's row stays (anyone can
  forge that datagram), with a line that names its files, and the sender's chat names them too; "接收"
  then finds the offer gone at the sender, and the row goes with a line that says so;
- the sender stops a running transfer with the file panel's "取消", then another with the transfer
  monitor's "删除": each time the sender's chat says it stopped, the receiver's chat says what had
  arrived and that the sender withdrew the offer, whose row goes, and no file is left under its real
  name or as a partial file;
- the receiver stops a running transfer with "中断传送": its summary says what arrived (not that all
  was received), the file waits in the list again and nothing is released (the sender's chat reads
  that the receiver stopped and may take the file again, not that the send failed); a second "接收"
  takes it whole;
- an IPMSG client closes the connection in the middle of a file: the file waits in the list again, and
  "接收" takes it whole once the client serves it;
- an IPMSG client too busy to serve closes the connection before any byte: the chat says the sender is
  busy, the row stays, and "接收" takes the file whole once the client serves it.

The chats' lines are read from each program's chat log (every line shown is logged). Screenshots go to
the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_file_transfer_window as window_files  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from ipmsg_peer import FILE_REGULAR, gbk  # noqa: E402
from test_hostile_files import notices  # noqa: E402

BIG = "大文件.bin"
BIG_BYTES = 200 << 20
SMALL = "notes.txt"
PART = "part.bin"
LINK_RATE = "40mbit"  # 200 MB would take 40 s
RUNNING_BYTES = 2 << 20  # a transfer this far along is running


def side_panel(desk, window):
    """The client width and the height of the side panel's frame (below the tool strip)."""
    _, _, width, height = desk.geometry(window)
    return width, height - 35


class StopTransfersOnTheDesktop(unittest.TestCase):
    # The desktop aids of the transfer test, without its test.
    window_of = window_files.FilesOnTheDesktop.window_of
    drag = window_files.FilesOnTheDesktop.drag
    drag_source = window_files.FilesOnTheDesktop.drag_source

    def setUp(self):
        self.shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))

    # Places in the chat windows, from the client's size as the side panel lays its controls out.

    def click_sender_button(self, desk, chat, right_offset):
        """A button of the send section ("监视" at 114 from the right, "取消" at 30)."""
        width, height = side_panel(desk, chat)
        desk.run("windowactivate", "--sync", chat)
        desk.click(chat, width - right_offset + 13, int(2 * height / 3 + 36) + 8)

    def click_receiver_button(self, desk, chat, right_offset, top):
        """A button of the receive section in the layout with files only ("全部接收" at 164 from the
        right and 58 from the top, "全部拒收" at 112 and 58, "中断传送" at 58 and 38)."""
        width, _ = side_panel(desk, chat)
        desk.run("windowactivate", "--sync", chat)
        desk.click(chat, width - right_offset + 20, top + 8)

    def answer_yes(self, desk, process):
        """Answers the program's question box "提示" with its default button, "是"."""
        box = self.window_of(desk, process, "^提示$", timeout=10)
        desk.run("windowactivate", "--sync", box)
        desk.run("key", "Return")
        netlab.wait_until(lambda: box not in desk.visible("^提示$"), 5, "the question to close")

    def offer(self, desk, display, path, chat):
        """Drops the file on the sender's chat window and sends it."""
        source = self.drag_source(desk, display, path, (0, 0))
        self.drag(desk, source, chat, window_files.MESSAGE_VIEW)
        desk.run("windowactivate", "--sync", chat)
        _, _, _, height = desk.geometry(chat)
        desk.click(chat, 60, height - 120 + 30)  # into the input box, then the send key
        desk.run("key", "--clearmodifiers", "ctrl+Return")

    def receive_all(self, desk, process, chat):
        self.click_receiver_button(desk, chat, 164, 58)
        self.save_as_offered(desk, process)

    def receive_first_row(self, desk, process, chat):
        """Selects the receive list's first row and presses "接收"."""
        self.click_receiver_button(desk, chat, 100, 98)
        self.click_receiver_button(desk, chat, 58, 58)
        self.save_as_offered(desk, process)

    def save_as_offered(self, desk, process):
        save_as = self.window_of(desk, process, "另存为")
        desk.run("windowactivate", "--sync", save_as)
        desk.run("key", "Return")  # the offered name in the dialog's folder, the home

    def run_big_transfer(self, desk, display, chat, receiver, offered, path, partial):
        """Offers the big file from the sender's chat, receives it with "全部接收" and waits until it runs."""
        self.offer(desk, display, path, chat)
        time.sleep(1)
        self.receive_all(desk, receiver, offered)
        netlab.wait_until(lambda: os.path.exists(partial) and os.path.getsize(partial) >= RUNNING_BYTES, 30,
                          "the transfer to run")

    def take_when_served(self, desk, receiver, chat, client, packet_no, body, path):
        """The client serves the whole body of its offer from now on; "接收" of the first row takes it."""
        bodies = client.raw_offers[packet_no]
        client.raw_offers[packet_no] = ({0: body},) + tuple(bodies[1:])
        self.receive_first_row(desk, receiver, chat)
        netlab.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) == len(body), 30,
                          "the file to arrive whole")
        with open(path, "rb") as got:
            self.assertEqual(got.read(), body)

    def expect_stopped_by_sender(self, a, b, sent, received, times):
        """Both chats tell of the sender's stop (for the times-th time): the sender withdrew the offer,
        which leaves the receiver's list; no file is left at the receiver."""
        self.wait_line(a, f"^文件 {re.escape(sent)} 已取消发送!$", seen=times - 1)
        summary = self.wait_line(b, "^文件接收(失败|已中断)。已接收: ", seen=times - 1)[-1]
        self.assertNotRegex(summary, "已接收: 0B")
        self.assertIn(f"未接收完: {BIG}", summary)
        self.wait_line(b, f"^对方已取消发送这些文件，无法接收: {BIG}$", seen=times - 1)
        self.expect_nothing_left(received)

    def expect_nothing_left(self, received):
        netlab.wait_until(lambda: not os.path.exists(received + ".tiq"), 10, "the partial file to go")
        self.assertFalse(os.path.exists(received))

    def wait_line(self, host, pattern, seen=0):
        """The chat-log lines of host that match, once more than `seen` of them are there."""
        try:
            return netlab.wait_until(lambda: (lambda found: found if len(found) > seen else None)(
                [line for line in notices(host) if re.search(pattern, line)]), 15, f"a line like {pattern!r}")
        except TimeoutError:
            self.fail(f"no line like {pattern!r}; the lines: {notices(host)}")

    def test_either_side_stops_a_running_transfer(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, self.shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            window_files.slow_link(self, a, LINK_RATE)
            source = os.path.join(a.folder, "source")
            os.makedirs(source)
            big, small = os.path.join(source, BIG), os.path.join(source, SMALL)
            with open(big, "wb") as out:
                out.truncate(BIG_BYTES)
            with open(small, "w") as out:
                out.write("notes\n")
            received, partial = os.path.join(b.home, BIG), os.path.join(b.home, BIG + ".tiq")

            view = os.path.join(a.folder, "view.txt")
            sender = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            sender_main = self.window_of(desk, sender, MAIN_TITLE)
            receiver = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            receiver_main = self.window_of(desk, receiver, MAIN_TITLE)
            desk.run("windowmove", receiver_main, "700", "250")  # both dock at the same spot
            row = netlab.wait_until(lambda: row_centre(read_view(view), b.address), 15, "b in a's buddy view")
            desk.run("windowactivate", "--sync", sender_main)
            desk.click(sender_main, 60, TREE_TOP + row, repeat=2)
            chat = self.window_of(desk, sender, "与 root")
            for window in (sender_main, receiver_main):
                desk.run("windowminimize", window)
            desk.run("windowmove", chat, "0", "130")

            # Rejected with "全部拒收": the sender's chat says which files the peer refused.
            self.offer(desk, display, small, chat)
            offered = self.window_of(desk, receiver, "与 root")
            desk.run("windowmove", offered, "600", "20")
            time.sleep(1)
            self.click_receiver_button(desk, offered, 112, 58)
            self.answer_yes(desk, receiver)
            self.wait_line(a, "^对方拒绝接收文件: notes.txt$")
            desk.shot("cancel-rejected")

            # The sender withdraws a waiting offer with the transfer monitor's "删除": the receiver's chat
            # names its files and the row stays until "接收" finds it gone, with no failed receive of 0 KB.
            self.offer(desk, display, small, chat)
            time.sleep(1)
            self.click_sender_button(desk, chat, 114)
            monitor = self.window_of(desk, sender, "文件传送监视")
            desk.run("windowactivate", "--sync", monitor)
            desk.click(monitor, 120, 45)  # the first row
            _, _, width, height = desk.geometry(monitor)
            desk.click(monitor, width // 2 - 2 * 80 + 20, height - 30 + 10)  # "删除": nothing runs, nothing asked
            time.sleep(1)
            desk.shot("cancel-withdrawing")
            self.wait_line(b, "^对方说已取消发送这些文件（如仍想要，可以再接收试试）: notes.txt$")
            self.wait_line(a, "^您已取消发送这些文件，对方无法再接收: notes.txt$")
            desk.run("windowactivate", "--sync", monitor)
            desk.run("key", "Escape")  # hides the monitor
            self.receive_first_row(desk, receiver, offered)
            self.wait_line(b, "^对方已取消发送这些文件，无法接收: notes.txt$")
            self.assertFalse([line for line in notices(b) if line.startswith("文件接收失败") or "接收中断" in line])
            self.assertFalse(os.path.exists(os.path.join(b.home, SMALL)))
            desk.shot("cancel-withdrawn-offer")

            # The sender stops with the file panel's "取消".
            self.run_big_transfer(desk, display, chat, receiver, offered, big, partial)
            self.click_sender_button(desk, chat, 30)
            self.answer_yes(desk, sender)
            self.expect_stopped_by_sender(a, b, big, received, 1)
            desk.shot("cancel-by-the-sender-s-panel")

            # The sender stops with the transfer monitor's "删除".
            self.run_big_transfer(desk, display, chat, receiver, offered, big, partial)
            self.click_sender_button(desk, chat, 114)
            monitor = self.window_of(desk, sender, "文件传送监视")
            desk.run("windowactivate", "--sync", monitor)
            desk.click(monitor, 120, 45)  # the first row
            _, _, width, height = desk.geometry(monitor)
            desk.shot("cancel-monitor")
            desk.click(monitor, width // 2 - 2 * 80 + 20, height - 30 + 10)  # "删除"
            self.answer_yes(desk, sender)
            self.expect_stopped_by_sender(a, b, big, received, 2)
            desk.shot("cancel-by-the-monitor")
            desk.run("windowminimize", monitor)

            # The receiver stops with "中断传送": the file waits again, nothing is released, and a
            # second "接收" takes it whole.
            self.run_big_transfer(desk, display, chat, receiver, offered, big, partial)
            before = len(notices(b))
            self.click_receiver_button(desk, offered, 58, 38)
            summary = self.wait_line(b, "^文件接收已中断。已接收: ")[-1]
            self.assertNotRegex(summary, "已接收: 0B")
            self.assertFalse([line for line in notices(b) if "全部接收完成" in line])
            self.wait_line(b, f"^您中断了文件传送，这些文件仍在等待接收，可以再次接收: {BIG}$")
            self.assertFalse([line for line in notices(b)[before:] if line in ("文件传送错误!", "取消文件传送!")])
            # The sender reads that the receiver stopped and may take the file again, not that it failed.
            self.wait_line(a, f"^文件 {re.escape(big)} 发送中断：对方中断了接收，文件仍为对方保留，对方可以再次接收。$")
            self.assertFalse([line for line in notices(a) if "发送失败" in line or "拒绝接收文件: " + BIG in line])
            self.expect_nothing_left(received)
            desk.shot("cancel-by-the-receiver")
            self.receive_first_row(desk, receiver, offered)
            netlab.wait_until(lambda: os.path.exists(received) and os.path.getsize(received) == BIG_BYTES, 90,
                              "the stopped file to arrive whole")
            self.wait_line(b, "^文件接收完成。总共大小: ")
            self.assertFalse(os.path.exists(partial))
            desk.shot("cancel-taken-again")
            self.assertTrue(sender.running(), sender.errors())
            self.assertTrue(receiver.running(), receiver.errors())

            # An IPMSG client closes the connection in the middle of a file: the file waits, and
            # "接收" takes it whole once the client serves it.
            c = lan.add_host("c")
            carol = c.peer("carol")
            carol.broadcast_entry()
            body = bytes(range(256)) * 4096  # 1 MB
            packet_no = carol.offer_raw(b.address, "part", [(gbk(PART), len(body), FILE_REGULAR, body[:300000])])
            from_carol = self.window_of(desk, receiver, "与 carol")
            desk.run("windowmove", from_carol, "600", "20")
            time.sleep(1)
            self.receive_first_row(desk, receiver, from_carol)
            part = os.path.join(b.home, PART)
            self.wait_line(b, f"^文件 {re.escape(part)} 接收中断：对方关闭了连接。$")
            self.wait_line(b, f"^这些文件仍在等待接收，可以再次接收: {PART}$")
            self.assertFalse(os.path.exists(part) or os.path.exists(part + ".tiq"))
            desk.shot("cancel-closed-by-a-client")
            self.take_when_served(desk, receiver, from_carol, carol, packet_no, body, part)
            desk.shot("cancel-closed-file-taken-again")

            # Too busy to serve: the connection closed before any byte reads as a busy sender, and the
            # row waits to be taken later.
            os.remove(part)
            packet_no = carol.offer_raw(b.address, "part", [(gbk(PART), len(body), FILE_REGULAR, b"")])
            time.sleep(1)
            self.receive_first_row(desk, receiver, from_carol)
            self.wait_line(b, f"^对方正忙，暂时不能发送这些文件，请稍后再接收: {PART}$")
            self.assertFalse([line for line in notices(b) if line.endswith(f"无法接收: {PART}")])
            desk.shot("cancel-busy-sender")
            self.take_when_served(desk, receiver, from_carol, carol, packet_no, body, part)
            desk.shot("cancel-busy-file-taken-later")
            self.assertTrue(receiver.running(), receiver.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
