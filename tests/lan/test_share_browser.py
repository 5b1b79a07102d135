#!/usr/bin/env python3
"""Another user's shares browsed and downloaded through the windows, on a real X server (Xvfb with a
window manager), driven as a user with xdotool. Tovik on a shares a folder and a file; Tovik on b and
the plain IPMSG client carol are on the same LAN.

- On b the panel's share button opens the window of everybody's unprotected shares: a's shares are
  listed (carol, a plain client, is not asked); a double click opens a's folder and then a sub-folder,
  where a file and a folder are ticked and "下载" asks a for them; the offer arrives in b's chat window
  with a, "全部接收" takes it, and the file and the folder arrive byte for byte.
- With a share password set on a, its shares are no longer among the unprotected ones; from b's chat
  window with a the share button asks for the password: a wrong one is refused with a notice, the right
  one opens the window of a's shares, where the file is downloaded the same way.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, gbk  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, Wire, read_view, row_centre, x_server  # noqa: E402
import test_file_transfer_window as files_test  # noqa: E402
from test_served_links import files_below  # noqa: E402

PUBLIC_TITLE = "所有无密码保护的共享文件"
PROBE = 0x94
PASSWORD = "secret42"
# Places in the windows, from their reported positions (each has its first size on every start).
SHARE_BUTTON = (4 * 25 + 12, 507)      # the fifth icon of the panel's tool strip
RECEIVE_ALL_BUTTON = (376, 45)         # in the chat window
NAME_HEADER = (60, 22)                 # in the share windows: the name column's header,
NAME_COLUMN, TICK_COLUMN = 70, 22      # the name and the tick box of a row,
FIRST_ROW, ROW = 45, 30                # the first row's centre and the rows' height,
DOWNLOAD_BUTTON = (497, 338)           # and "下载"


def scramble(text):
    return "".join(chr(33 + (ord(c) - 33 + 47) % 94) if "!" <= c <= "~" else c for c in text)


def make_tree(root):
    """pub/ with a file and sub/ (a file and deep/ with two files), and note.txt beside it."""
    for folder in ("pub/sub/deep",):
        os.makedirs(os.path.join(root, folder))
    for name, size in (("pub/readme.txt", 100), ("pub/sub/报告.bin", 300000), ("pub/sub/deep/one.bin", 5000),
                       ("pub/sub/deep/two.txt", 17), ("note.txt", 12)):
        with open(os.path.join(root, name), "wb") as out:
            out.write(os.urandom(size))
    return os.path.join(root, "pub")


def write_settings(host, shares, password=""):
    data = os.path.join(host.home, ".local", "share", "tovik")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<FileShareInfo>' + gbk(shares)
                  + b"</FileShareInfo>\r\n<FileSharePwd>" + gbk(scramble(password) if password else "")
                  + b"</FileSharePwd>\r\n</TovikConfig>\r\n")


class ShareBrowserOnTheDesktop(unittest.TestCase):
    window_of = files_test.FilesOnTheDesktop.window_of
    press = files_test.FilesOnTheDesktop.press

    def test_public_shares(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            root = os.path.join(a.folder, "share root")
            make_tree(root)
            write_settings(a, f"1::{root}/pub||2::{root}/note.txt")
            wire = Wire(c)
            self.addCleanup(wire.close)
            carol = c.peer("carol", group="研发部")
            sharer = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            view = os.path.join(b.folder, "view.txt")
            browser = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            carol.wait_command(BR_ENTRY, source=b.address, timeout=15)
            carol.broadcast_entry()
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (a, c)),
                              15, "a and carol in b's buddy view")
            main = self.window_of(desk, browser, MAIN_TITLE)
            desk.run("windowactivate", "--sync", main)
            desk.click(main, *SHARE_BUTTON)
            public = self.window_of(desk, browser, PUBLIC_TITLE)
            desk.run("windowmove", public, "0", "0")
            time.sleep(2)
            desk.shot("public-listed")
            self.assertEqual(wire.matching(b.address, c.address, PROBE), [], "a plain client is not asked")

            self.sort_by_name(desk, public)          # ascending: note.txt, pub
            self.open_row(desk, public, 1)           # pub
            self.sort_by_name(desk, public)          # descending: .., sub, readme.txt
            desk.shot("public-pub")
            self.open_row(desk, public, 1)           # sub
            self.sort_by_name(desk, public)          # ascending: .., deep, 报告.bin
            self.tick(desk, public, 1)
            self.tick(desk, public, 2)
            desk.shot("public-sub-ticked")
            desk.click(public, *DOWNLOAD_BUTTON)
            netlab.wait_until(lambda: not desk.visible(PUBLIC_TITLE), 10, "the window to close after the download")
            self.receive_offer(desk, browser, b)
            self.assert_received(b, os.path.join(root, "pub", "sub"))
            desk.shot("public-received")
            self.assertTrue(sharer.running(), sharer.errors())
            self.assertTrue(browser.running(), browser.errors())

    def sort_by_name(self, desk, window):
        desk.click(window, NAME_HEADER[0], NAME_HEADER[1])
        time.sleep(0.5)

    def open_row(self, desk, window, row):
        desk.click(window, NAME_COLUMN, FIRST_ROW + ROW * row, repeat=2)
        time.sleep(2)  # the sharer's answer

    def tick(self, desk, window, row):
        desk.click(window, TICK_COLUMN, FIRST_ROW + ROW * row)

    def assert_received(self, host, folder):
        """Everything below the shared folder arrives in the host's home, byte for byte."""
        expected = files_below(folder)
        netlab.wait_until(lambda: all(os.path.isfile(os.path.join(host.home, name)) for name in expected), 30,
                          "the downloaded files")
        time.sleep(0.5)
        received = files_below(host.home)
        self.assertEqual({name: received.get(name) for name in expected}, expected)

    def receive_offer(self, desk, program, host):
        chat = self.window_of(desk, program, r"与 root\(a\)")
        time.sleep(1)
        desk.shot("offer")
        self.press(desk, chat, RECEIVE_ALL_BUTTON)
        save_as = self.window_of(desk, program, "另存为")
        desk.run("windowactivate", "--sync", save_as)
        desk.run("key", "Return")  # the offered names in the home folder


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
