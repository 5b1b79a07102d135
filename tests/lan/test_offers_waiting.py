#!/usr/bin/env python3
"""Many separate offers from one sender, through the chat window on a real X server with a window
manager, driven by mouse with xdotool, against a plain IPMSG client (carol):

- "全部接收" over three waiting offers asks for one folder, once, and receives all three into it with
  no question between;
- of 33 further offers 32 are listed and the 33rd waits behind them, kept at carol and not released (as
  carol's real offer would after 32 forged from its address); of 96 more the last is released at carol
  with the program's own mark (0x8000000 on the release 0x61), which tells a refusal for too many waiting
  offers from the user's;
- as the sender, the program reads that mark: an offer released with it says that too many offers
  wait at the peer, one released plainly that the peer rejected it.

The chat's lines are read from the chat log (every line shown is logged). Screenshots go to the folder
TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_file_transfer_window as window_files  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, FILEATTACHOPT, RELEASEFILES, SENDMSG  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402
from test_hostile_files import file_item, notices, write_settings  # noqa: E402

WAITING_BOUND = 32
BEHIND_BOUND = 96  # offers that wait unlisted behind the listed ones
PROGRAM_MARK = 0x8000000  # on a release: the receiving program refused the offer, not its user


class ManyOffersOnTheDesktop(unittest.TestCase):
    window_of = window_files.FilesOnTheDesktop.window_of
    press = window_files.FilesOnTheDesktop.press
    drag = window_files.FilesOnTheDesktop.drag
    drag_source = window_files.FilesOnTheDesktop.drag_source

    def wait_line(self, host, pattern):
        try:
            return netlab.wait_until(lambda: [line for line in notices(host) if re.search(pattern, line)], 15,
                                     f"a line like {pattern!r}")
        except TimeoutError:
            self.fail(f"no line like {pattern!r}; the lines: {notices(host)}")

    def offer(self, desk, display, path, chat):
        """Drops the file on the chat window and sends it."""
        source = self.drag_source(desk, display, path, (0, 0))
        self.drag(desk, source, chat, window_files.MESSAGE_VIEW)
        desk.run("windowactivate", "--sync", chat)
        _, _, _, height = desk.geometry(chat)
        desk.click(chat, 60, height - 120 + 30)
        desk.run("key", "--clearmodifiers", "ctrl+Return")

    def test_receive_all_asks_once_and_the_bound_is_told_as_such(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            b, c = lan.add_host("b"), lan.add_host("c")
            write_settings(b, {"NOPOPUPCHECK_STR": 0})  # a message brings its chat window up
            carol = c.peer("carol")
            program = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            carol.wait_command(BR_ENTRY, source=b.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=b.address, timeout=10)

            # Three offers, one folder asked once.
            for n in (1, 2, 3):
                carol.offer_raw(b.address, "文件", [file_item(b"s%d.txt" % n, b"file %d\n" % n)])
            chat = self.window_of(desk, program, "与 carol")
            desk.run("windowmove", chat, "530", "20")
            time.sleep(1)
            desk.shot("offers-waiting-three")
            self.press(desk, chat, window_files.RECEIVE_ALL_BUTTON)
            dialog = self.window_of(desk, program, window_files.FOLDER_CHOOSER)
            desk.run("windowactivate", "--sync", dialog)
            time.sleep(0.5)
            desk.shot("offers-folder-chooser")
            desk.run("key", "Return")  # the folder the chooser opens in: the home

            def arrived():
                paths = [os.path.join(b.home, "s%d.txt" % n) for n in (1, 2, 3)]
                return all(os.path.exists(path) for path in paths)
            try:
                netlab.wait_until(arrived, 20, "the three offers received")
            except TimeoutError:
                self.fail(f"not all received (see {desk.shot('offers-not-received')}); the lines: {notices(b)}")
            for n in (1, 2, 3):
                with open(os.path.join(b.home, "s%d.txt" % n), "rb") as received:
                    self.assertEqual(received.read(), b"file %d\n" % n)
            time.sleep(1)
            for title in (window_files.FOLDER_CHOOSER, "另存为"):
                self.assertEqual(desk.visible(title), [], "a second dialog")
            self.assertEqual(desk.visible("^提示$"), [], "a question between the offers")
            desk.shot("offers-received-into-one-folder")

            # 33 more: 32 are listed, the 33rd waits behind them and is not released.
            numbers = [carol.offer_raw(b.address, "文件", [file_item(b"s%d.txt" % n, b"x")]) for n in range(4, 37)]
            self.wait_line(b, "^对方发来的文件太多：已有 32 批文件等待接收，此后发来的文件排在后面")
            time.sleep(1)
            self.assertEqual([p for p in carol.received if p.valid and p.mode == RELEASEFILES], [])
            desk.shot("offers-waiting-behind")
            # 96 more: the last finds no place behind either and is released with the program's mark.
            numbers += [carol.offer_raw(b.address, "文件", [file_item(b"t%d.txt" % n, b"x")])
                        for n in range(BEHIND_BOUND)]
            release = carol.wait_command(RELEASEFILES, source=b.address, timeout=15)
            self.assertEqual(release.text.strip("\0"), str(numbers[WAITING_BOUND + BEHIND_BOUND]))
            self.assertTrue(release.options & PROGRAM_MARK)
            time.sleep(1)
            self.assertEqual(len([p for p in carol.received if p.valid and p.mode == RELEASEFILES]), 1)
            self.wait_line(b, "^对方发来的文件太多：已有 32 批文件等待接收，此后发来的文件都被拒收")
            desk.shot("offers-waiting-bound")

            # As the sender: carol releases an offer with the program's mark, then another plainly.
            path = os.path.join(b.home, "notes.txt")
            with open(path, "w") as out:
                out.write("notes\n")
            for options, said in ((PROGRAM_MARK, "^对方等待接收的文件太多，没有接收您发送的文件: notes.txt$"),
                                  (0, "^对方拒绝接收文件: notes.txt$")):
                sent = time.monotonic()
                self.offer(desk, display, path, chat)
                offered = carol.wait_for(lambda p: p.valid and p.mode == SENDMSG and p.options & FILEATTACHOPT
                                         and p.source[0] == b.address and p.received_at > sent, timeout=10,
                                         what="the offer of notes.txt")
                carol.send(b.address, RELEASEFILES | options, str(offered.packet_no).encode())
                self.wait_line(b, said)
            desk.shot("offers-released-at-the-peer")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
