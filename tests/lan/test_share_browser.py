#!/usr/bin/env python3
"""Another user's shares browsed and downloaded through the windows, on a real X server (Xvfb with a
window manager), driven as a user with xdotool. Tovik on a shares a folder and a file; Tovik on b and
the plain IPMSG client carol are on the same LAN.

- On b the panel's share button opens the window of everybody's unprotected shares: a's shares are
  listed (carol, a plain client, is not asked); a double click opens a's folder and then a sub-folder,
  where a file and a folder are ticked and "下载" asks a for them; the offer arrives in b's chat window
  with a, "全部接收" takes it, and the file and the folder arrive byte for byte.
- Share answers that b did not ask for (a listing, a refusal, a folder listing, an answer to the public
  probe), sent again and again by another host, open no window.
- With a share password set on a, its shares are no longer among the unprotected ones; from b's chat
  window with a the share button asks for the password: a wrong one is refused with a notice, the right
  one opens the window of a's shares, where the file and the folder are downloaded the same way.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, gbk  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, Wire, read_view, row_centre, x_server  # noqa: E402
import test_file_transfer_window as files_test  # noqa: E402
from test_served_links import files_below  # noqa: E402

PUBLIC_TITLE = "所有无密码保护的共享文件"
PROBE = 0x94
PASSWORD = "secret42"
# Places in the windows' client areas (each has its first size on every start).
SHARE_BUTTON = (4 * 25 + 12, 507)      # the fifth icon of the panel's tool strip
RECEIVE_ALL_BUTTON = (376, 45)         # in the chat window, from its reported position
NAME_HEADER = (60, 22)                 # in the share windows: the name column's header,
NAME_COLUMN, TICK_COLUMN = 70, 22      # the name and the tick box of a row,
FIRST_ROW, ROW = 45, 30                # the first row's centre and the rows' height,
DOWNLOAD_BUTTON = (497, 338)           # "下载" and "取消" of the public window, "下载" of a peer's
CANCEL_BUTTON = (669, 338)
MY_SHARES_BUTTON = (235, 338)          # "设置我的共享文件"
MY_SHARES_TITLE = "文件共享设置"
PEER_DOWNLOAD_BUTTON = (257, 338)
CHAT_SHARE_BUTTON = (290, 19)          # in the chat window: "共享文件",
NOTICE_BOX = (10, 60, 320, 200)        # its message view, and the colour of its notice lines
NOTICE_COLOUR = "#2159DE"
CHAT_WITH_A = r"与 root\(a\)"
PEER_TITLE = "文件共享--来自 用户名:root"
ASK_LIST, ANSWER_LIST, ANSWER_PUBLIC, ANSWER_FOLDER = 0x90, 0x91, 0x95, 0x99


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

    def run_beside_sharer(self, password, steps):
        """Tovik on a shares the tree (with the password, when one is given); Tovik on b, on the display,
        sees a and carol; steps(desk, lan, main, view, wire, program) then drives b, with wire on b's
        interface. Both programs still run at the end."""
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            self.root = os.path.join(a.folder, "share root")
            make_tree(self.root)
            write_settings(a, f"1::{self.root}/pub||2::{self.root}/note.txt", password)
            wire = Wire(b)
            self.addCleanup(wire.close)
            self.carol = carol = c.peer("carol", group="研发部")
            sharer = a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen"})
            view = os.path.join(b.folder, "view.txt")
            browser = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            carol.wait_command(BR_ENTRY, source=b.address, timeout=15)
            carol.broadcast_entry()
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (a, c)),
                              15, "a and carol in b's buddy view")
            main = self.window_of(desk, browser, MAIN_TITLE)
            steps(desk, lan, main, view, wire, browser)
            self.assertTrue(sharer.running(), sharer.errors())
            self.assertTrue(browser.running(), browser.errors())

    def open_public_window(self, desk, main, program):
        desk.run("windowactivate", "--sync", main)
        desk.click(main, *SHARE_BUTTON)
        window = self.window_of(desk, program, PUBLIC_TITLE)
        desk.run("windowmove", window, "0", "0")
        time.sleep(2)  # the answers to the probe
        return window

    def download_from_sub_folder(self, desk, window, title, download, program, host, shot):
        """Opens pub and then sub, ticks its folder and its file, downloads them and receives the offer;
        every file below sub arrives."""
        self.sort_by_name(desk, window)          # ascending: note.txt, pub
        self.open_row(desk, window, 1)           # pub
        self.sort_by_name(desk, window)          # descending: .., sub, readme.txt
        desk.shot(shot + "-pub")
        self.open_row(desk, window, 1)           # sub
        self.sort_by_name(desk, window)          # ascending: .., deep, 报告.bin
        self.tick(desk, window, 1)
        self.tick(desk, window, 2)
        desk.shot(shot + "-sub-ticked")
        desk.click(window, *download)
        netlab.wait_until(lambda: not desk.visible(title), 10, "the window to close after the download")
        self.receive_offer(desk, program)
        self.assert_received(host, os.path.join(self.root, "pub", "sub"))
        desk.shot(shot + "-received")

    def test_public_shares(self):
        def steps(desk, lan, main, view, wire, program):
            a, b, c = lan.hosts
            public = self.open_public_window(desk, main, program)
            desk.shot("public-listed")
            self.assertEqual(wire.matching(b.address, c.address, PROBE), [], "a plain client is not asked")
            # The user's own shares are a button away; cancelled, the window stays as it was.
            desk.click(public, *MY_SHARES_BUTTON)
            mine = self.window_of(desk, program, MY_SHARES_TITLE)
            desk.shot("public-my-shares")
            desk.run("windowactivate", "--sync", mine)
            desk.run("key", "Escape")
            netlab.wait_until(lambda: not desk.visible(MY_SHARES_TITLE), 10, "the my-shares dialog to close")
            self.download_from_sub_folder(desk, public, PUBLIC_TITLE, DOWNLOAD_BUTTON, program, b, "public")
        self.run_beside_sharer("", steps)

    def test_password_protected_shares(self):
        def steps(desk, lan, main, view, wire, program):
            a, b, _ = lan.hosts
            # Protected shares are not among everybody's unprotected ones.
            public = self.open_public_window(desk, main, program)
            wire.wait(b.address, a.address, PROBE, what="the probe to a")
            desk.shot("protected-public")
            self.assertEqual(wire.matching(a.address, b.address, ANSWER_PUBLIC), [])
            desk.click(public, *CANCEL_BUTTON)
            netlab.wait_until(lambda: not desk.visible(PUBLIC_TITLE), 10, "the public window to close")

            # From the chat window with a: a wrong password, then the right one.
            desk.run("windowactivate", "--sync", main)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), a.address), repeat=2)
            chat = self.window_of(desk, program, CHAT_WITH_A)
            desk.run("windowmove", chat, "0", "0")
            time.sleep(0.5)
            for typed in ("wrong", PASSWORD):
                answers = len(wire.matching(a.address, b.address, ANSWER_LIST))
                asked = len(wire.matching(b.address, a.address, ASK_LIST))
                desk.click(chat, *CHAT_SHARE_BUTTON)
                netlab.wait_until(lambda: len(wire.matching(b.address, a.address, ASK_LIST)) > asked, 5,
                                  "the listing request")
                prompt = self.window_of(desk, program, "共享密码--")
                desk.run("windowactivate", "--sync", prompt)
                desk.run("type", "--delay", "60", typed)
                desk.shot("password-typed")
                desk.run("key", "Return")
                # a's "Need Password" answer to the click is in the capture already: wait past it.
                answer = netlab.wait_until(
                    lambda: [p for p in wire.matching(a.address, b.address, ANSWER_LIST)[answers:]
                             if p.text != "Error:Need Password!"], 10, "a's answer to the password")[-1]
                if typed == "wrong":
                    self.assertEqual(answer.text, "Error:Password not correct!")
                    time.sleep(1)
                    shot = desk.shot("password-refused")
                    # The notice line stands in the chat's view, in the notice colour.
                    self.assertGreater(desk.share(shot, NOTICE_BOX, NOTICE_COLOUR), 0.002)
            peer_window = self.window_of(desk, program, PEER_TITLE)
            desk.run("windowmove", peer_window, "300", "300")
            time.sleep(1)
            desk.shot("peer-shares")
            self.download_from_sub_folder(desk, peer_window, PEER_TITLE, PEER_DOWNLOAD_BUTTON, program, b, "peer")
        self.run_beside_sharer(PASSWORD, steps)

    def test_answers_nobody_asked_for_open_nothing(self):
        def steps(desk, lan, main, view, wire, program):
            _, b, _ = lan.hosts
            self.carol.version = b"1_qzh4_0#128#00E04C0000AB#0#0#0#2.5a"  # the share commands' header
            listing = gbk("1::pub::0::0::2026-12-16 08:01:00")
            for _ in range(20):
                for command, body in ((ANSWER_LIST, listing), (ANSWER_LIST, b"Error:Password not correct!"),
                                      (ANSWER_PUBLIC, listing), (ANSWER_FOLDER, listing)):
                    self.carol.send(b.address, command, body + b"\0")
            time.sleep(3)
            desk.shot("unasked-answers")
            for title in ("文件共享", PUBLIC_TITLE, "与 carol"):
                self.assertEqual(desk.visible(title), [], title)
        self.run_beside_sharer("", steps)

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

    def receive_offer(self, desk, program):
        chat = self.window_of(desk, program, CHAT_WITH_A)
        time.sleep(1)
        desk.shot("offer")
        self.press(desk, chat, RECEIVE_ALL_BUTTON)
        chooser = self.window_of(desk, program, files_test.FOLDER_CHOOSER)
        desk.run("windowactivate", "--sync", chooser)
        desk.run("key", "Return")  # the home folder, where the chooser opens


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
