#!/usr/bin/env python3
"""The one-to-one chat window on a real X server (Xvfb with a window manager), driven as a user with
xdotool: a double click on a buddy opens the window inside the work area with its controls drawn and
Chinese text rendered (the screenshot shows it); the user clicks into the input box and types; the peer's
personal picture shows in its band and a click on the band folds it away and back; the side-panel button
narrows the window by the panel and widens it again; a resized window keeps its panel; closing the window
hides it and leaves the main window alone; a second double click shows the same window again.

A conversation as a user has it: text typed and sent with the send key (Ctrl+Return by default) reaches
a plain IPMSG client and a second Tovik, each confirming it with a receipt; the user's typing reaches
the peer as typing notices, the shake button shakes the peer's window (which answers it); a reply shows
in the open window; with the window closed a message waits in the unread queue (the default) and a
file offer opens the window by itself (the default). A sealed message of the plain client is reported
read only once the user opens its waiting chat. What crosses the wire is read off the program's own
interface.

Two Tovik on one desktop: the personal picture that one user sets on the settings dialog's page
"个人资料设置" (chosen in the open dialog by typing its path) reaches the other Tovik with the next message,
whose chat window pops up by itself (that user's settings say so) and shows the picture in its side
panel.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import collections
import contextlib
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import (ANSENTRY, BR_ENTRY, PORT, READCHECKOPT, READMSG, RECVMSG, SECRETOPT,  # noqa: E402
                        SENDCHECKOPT, SENDMSG, Packet)
from test_receive_message import read_messages  # noqa: E402

TYPING, SHAKE, SHAKE_DELIVERED = 0x79, 0xD1, 0xD2

MAIN_TITLE = "即时通讯"
CHAT_TITLE = re.compile(r"与 .* 对话中 \(IP:(\d{1,3}(?:\.\d{1,3}){3})\)")
CAROL_MAC = "00E04C0000AA"
PANEL = 168            # the chat window's side panel at its start width
TREE_TOP = 46          # the buddy tree's first row below the main window's client top
HEADER_ROW, BUDDY_ROW = 18, 36


@contextlib.contextmanager
def x_server(screen="1280x900x24"):
    """A private Xvfb on a free display number, with openbox as its window manager."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not shutil.which("openbox"):
        sys.exit(netlab.SKIP_CODE)
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        display = ":" + pipe.readline().strip()
    manager = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        yield display
    finally:
        for process in (manager, server):
            process.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                process.wait(5)


class Desktop:
    def __init__(self, display, shots):
        self.display, self.shots = display, shots
        os.makedirs(shots, exist_ok=True)

    def run(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, text=True, timeout=20).stdout

    def visible(self, title):
        return self.run("search", "--onlyvisible", "--name", title).split()

    def shown_windows(self, pid):
        """The process's visible top-level windows: its chat windows counted by their peer's address, and the
        titles of the others. Told apart by the titles of one listing: a second search by name may miss
        windows the first found."""
        mine = self.run("search", "--all", "--onlyvisible", "--pid", str(pid)).split()
        chats, others = collections.Counter(), []
        for window in set(mine):
            title = self.run("getwindowname", window).strip()
            chat = CHAT_TITLE.match(title)
            if chat:
                chats[chat.group(1)] += 1
            else:
                others.append(title)
        return chats, others

    def wait_visible(self, title, timeout=10):
        return netlab.wait_until(lambda: self.visible(title), timeout, f"a window named {title!r}")[0]

    def geometry(self, window):
        fields = dict(line.split("=", 1) for line in self.run("getwindowgeometry", "--shell", window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def click(self, window, x, y, repeat=1):
        """Clicks at (x, y) of the window's client area."""
        self.run("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.2)
        self.run("click", "--repeat", str(repeat), "--delay", "80", "1")

    def type_path(self, path):
        """Types the path into the name field of the file dialog that has the keyboard. As each folder on
        the way completes, the dialog selects it in its list; a loaded dialog that had not taken its
        activation yet keeps those selections and goes into one of those folders instead of taking the
        path. Behind a leading space no shorter path names anything: the space goes once all is typed."""
        self.run("key", "ctrl+a")
        self.run("type", "--delay", "20", " " + path)
        self.run("key", "Home", "Delete")

    def choose_file(self, path):
        """Types the path into the open-file dialog that is showing; whether the dialog took it."""
        chooser = self.wait_visible("^打开$")
        for _ in range(3):
            if chooser not in self.visible("^打开$"):
                return True
            # A box over the dialog (a name it did not find) is answered before the path is typed again.
            for box in [w for w in self.visible("^打开$") if w != chooser]:
                self.run("windowactivate", "--sync", box)
                self.run("key", "Return")
            self.run("windowactivate", "--sync", chooser)
            self.type_path(path)
            time.sleep(0.5)
            self.run("key", "Return")
            # A loaded machine may take seconds to close the dialog after the Return that took the path.
            try:
                netlab.wait_until(lambda: chooser not in self.visible("^打开$"), 6, "the dialog to close")
                return True
            except TimeoutError:
                pass
        self.shot("open-dialog-kept-" + os.path.basename(path))
        return False

    def save_file(self, path, shot=None):
        """Types the path into the save dialog that is showing (a screenshot of it first when named)."""
        save_as = self.wait_visible("另存为")
        self.run("windowactivate", "--sync", save_as)
        if shot:
            self.shot(shot)
        self.type_path(path)
        time.sleep(0.5)
        self.run("key", "Return")

    def shot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=20)
        return path

    def share(self, path, box, colour, fuzz="4%"):
        """The share of the box's pixels that have the colour (within a small tolerance, or fuzz)."""
        x, y, w, h = box
        out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fuzz", fuzz,
                              "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
                              "-colorspace", "gray", "-format", "%[fx:mean]", "info:"],
                             capture_output=True, text=True, timeout=20).stdout
        return float(out.strip() or 0)

    def colours(self, path, box):
        x, y, w, h = box
        out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", "%k", "info:"],
                             capture_output=True, text=True, timeout=20).stdout
        return int(out.strip() or 0)


class Wire:
    """Every IPMSG datagram that a host sends or receives, captured on its interface."""

    def __init__(self, host):
        with host.inside():
            # Every protocol: only such a socket sees the host's outgoing frames too.
            self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
            self.sock.bind(("eth0", 0))
        self.sock.settimeout(0.2)
        self.packets, self.closed = [], False
        self.changed = threading.Condition()
        self.thread = threading.Thread(target=self._capture, daemon=True)
        self.thread.start()

    def _capture(self):
        while not self.closed:
            try:
                frame = self.sock.recv(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            ip = frame[14:]
            if frame[12:14] != b"\x08\x00" or len(ip) < 28 or ip[9] != socket.IPPROTO_UDP:
                continue
            udp = ip[(ip[0] & 15) * 4:]
            source_port, destination_port = struct.unpack("!HH", udp[:4])
            if PORT not in (source_port, destination_port):
                continue
            packet = Packet(udp[8:], (socket.inet_ntoa(ip[12:16]), source_port), socket.inet_ntoa(ip[16:20]))
            with self.changed:
                self.packets.append(packet)
                self.changed.notify_all()

    def matching(self, source, destination, mode, where=lambda packet: True):
        with self.changed:
            return [p for p in self.packets if p.valid and p.source[0] == source and p.destination == destination
                    and p.mode == mode and where(p)]

    def wait(self, source, destination, mode, where=lambda packet: True, timeout=10, what="a datagram"):
        return netlab.wait_until(lambda: self.matching(source, destination, mode, where), timeout, what)

    def close(self):
        self.closed = True
        self.sock.close()


def bitmap_file(width, height):
    """A 24-bit .bmp file of a landscape: sky over grass with a sun."""
    rows = []
    for y in range(height):  # bottom-up
        row = bytearray()
        for x in range(width):
            if (x - 30) ** 2 + (y - (height - 25)) ** 2 < 150:
                row += bytes((40, 200, 250))
            elif y < height // 2:
                row += bytes((60, 140, 40))
            else:
                row += bytes((230, 170, 90))
        rows.append(bytes(row) + bytes((4 - len(row) % 4) % 4))
    pixels = b"".join(rows)
    return (struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


def read_view(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read().splitlines()
    except FileNotFoundError:
        return []


def row_centre(view, address):
    """The y of the row showing address, counted from the tree's top, from the dumped rows."""
    top = 0
    for line in view:
        fields = line.split("\t")
        height = BUDDY_ROW if fields[0] == "buddy" else HEADER_ROW
        if fields[0] == "buddy" and fields[1] == address:
            return top + height // 2
        top += height
    return None


def meet_carol(a, c, carol, view):
    """The plain client carol on c answers the entry of the Tovik on a; returns a's buddy-view rows (dumped
    to view) once she is among them."""
    carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
    carol.broadcast_entry()
    carol.wait_command(ANSENTRY, source=a.address, timeout=10)
    return netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None and read_view(view),
                             10, "carol in the buddy view")


def start_beside_carol(display, a, b, c, carol, a_env=None):
    """Tovik on a (on the display) and a second Tovik on b (offscreen, handing over what it receives to
    b's received.txt), both seen by the plain client carol on c; returns the two programs and a's
    buddy-view dump once carol and the second Tovik are in it."""
    view = os.path.join(a.folder, "view.txt")
    program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view,
                                                     **(a_env or {})})
    received = os.path.join(b.folder, "received.txt")
    second = b.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen",
                                                    "TOVIK_RECEIVED_MESSAGE_DUMP": received})
    carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
    carol.broadcast_entry()
    carol.wait_command(ANSENTRY, source=a.address, timeout=10)
    netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (b, c)),
                      15, "carol and the second Tovik in the buddy view")
    return program, second, view


class ChatWindowOnTheDesktop(unittest.TestCase):
    def test_open_type_close_and_open_again(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            # Carol speaks the extended header and announces a personal picture, whose copy a already has.
            picture = bitmap_file(160, 120)
            photos = os.path.join(a.home, ".local", "share", "tovik", "UserHeadPhoto")
            os.makedirs(photos)
            with open(os.path.join(photos, "1%s%08x.bmp" % (CAROL_MAC, len(picture))), "wb") as file:
                file.write(picture)
            carol = c.peer("carol", group="研发部", extended_mac=CAROL_MAC)
            carol.version = b"1_qzh4_0#128#%s#0#%d#0#2.5a" % (CAROL_MAC.encode(), len(picture))
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            rows = meet_carol(a, c, carol, view)
            main = desk.wait_visible(MAIN_TITLE)

            # A double click on carol's row opens her window, inside the screen's work area.
            desk.click(main, 60, TREE_TOP + row_centre(rows, c.address), repeat=2)
            chat = desk.wait_visible("与 carol")
            x, y, w, h = desk.geometry(chat)
            self.assertGreaterEqual(x, 0)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + w, 1280)
            self.assertLessEqual(y + h, 900)
            self.assertGreaterEqual((w, h), (348, 260))

            # Into the input box, as a user: a click, then Chinese text typed.
            desk.click(chat, 60, h - 120 + 30)
            desk.run("type", "--delay", "40", "hello carol")
            time.sleep(1)
            opened = desk.shot("chat-window")
            # The window is drawn: its panes, bands and texts give many colours, not a blank face.
            self.assertGreater(desk.colours(opened, (x, y, w, h)), 50)
            self.assertGreater(desk.colours(opened, (x + w - 160, y + 40, 150, 100)), 10)  # the peer's data

            # Her personal picture fills its band under her data (layout without files: the band's title at
            # a third of the panel's height); a click on the title folds it away, the next brings it back.
            third = (h - 35) // 3
            title = (w - PANEL + 20, 35 + third - 10)
            picture_box = (x + w - PANEL + 30, y + 35 + third + 50, 100, 40)
            self.assertGreater(desk.colours(opened, picture_box), 1)
            desk.click(chat, *title)
            time.sleep(0.5)
            self.assertEqual(desk.colours(desk.shot("chat-picture-folded"), picture_box), 1)
            desk.click(chat, *title)
            time.sleep(0.5)
            self.assertGreater(desk.colours(desk.shot("chat-picture-unfolded"), picture_box), 1)

            # The side-panel button narrows the window by the panel and widens it again.
            toggle = (314 + 8, h - 120 - 24 + 9)
            desk.click(chat, *toggle)
            netlab.wait_until(lambda: desk.geometry(chat)[2] == w - PANEL, 5, "the window without its panel")
            desk.shot("chat-side-panel-hidden")
            desk.click(chat, *toggle)
            netlab.wait_until(lambda: desk.geometry(chat)[2] == w, 5, "the window with its panel")

            # Made larger, the window keeps its panel and its picture.
            desk.run("windowsize", "--sync", chat, "700", "560")
            x, y, w, h = netlab.wait_until(lambda: desk.geometry(chat)[2:] == (700, 560) and desk.geometry(chat),
                                           5, "the larger window")
            time.sleep(0.5)
            third = (h - 35) // 3
            larger = desk.shot("chat-window-larger")
            self.assertGreater(desk.colours(larger, (x + w - PANEL + 30, y + 35 + third + 60, 100, 40)), 1)

            # Closing takes the idle chat window away (it is freed) and leaves the main window where it was.
            desk.run("windowactivate", "--sync", chat)
            desk.run("key", "--clearmodifiers", "alt+F4")
            netlab.wait_until(lambda: not desk.visible("与 carol"), 10, "the chat window to close")
            time.sleep(0.5)
            self.assertIn(main, desk.visible(MAIN_TITLE))
            desk.shot("after-close")

            # A second double click opens carol's chat again, in a new window.
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), c.address), repeat=2)
            self.assertTrue(desk.wait_visible("与 carol"))
            self.assertTrue(program.running(), program.errors())

    def test_a_conversation_with_a_plain_client_and_a_second_tovik(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            wire = Wire(a)
            self.addCleanup(wire.close)
            carol = c.peer("carol", group="研发部")
            dump_a, dump_b = os.path.join(a.folder, "received.txt"), os.path.join(b.folder, "received.txt")
            program, second, view = start_beside_carol(display, a, b, c, carol,
                                                       a_env={"TOVIK_RECEIVED_MESSAGE_DUMP": dump_a})
            main = desk.wait_visible(MAIN_TITLE)

            def open_chat(host, title):
                desk.click(main, 60, TREE_TOP + row_centre(read_view(view), host.address), repeat=2)
                chat = desk.wait_visible(title)
                desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)  # into the input box
                return chat

            def type_and_send(text):
                desk.run("type", "--delay", "60", text)
                time.sleep(0.5)
                desk.run("key", "--clearmodifiers", "ctrl+Return")

            # To the plain client: typed, sent with the send key, confirmed by its receipt, sent once.
            chat = open_chat(c, "与 carol")
            # Typed in ASCII: xdotool's remapping of keys for other characters can lose some.
            type_and_send("hello carol")
            to_carol = carol.wait_command(SENDMSG, source=a.address, timeout=10)
            self.assertEqual(to_carol.text, "hello carol")
            self.assertTrue(to_carol.options & SENDCHECKOPT)
            wire.wait(c.address, a.address, RECVMSG, lambda p: p.text == to_carol.packet_no, what="carol's receipt")
            time.sleep(3)  # the window would resend by now if the receipt had not stopped it
            self.assertEqual(len(wire.matching(a.address, c.address, SENDMSG)), 1)
            # The user's typing reached carol as a typing notice.
            self.assertTrue(wire.matching(a.address, c.address, TYPING))

            # A reply shows in the open window.
            carol.send_message(a.address, "收到，谢谢！")
            netlab.wait_until(lambda: any(m[3].startswith("收到，谢谢！") for m in read_messages(dump_a)), 10,
                              "carol's reply in her window")
            time.sleep(1)
            x, y, w, h = desk.geometry(chat)
            shot = desk.shot("conversation-with-carol")
            self.assertGreater(desk.colours(shot, (x, y, w, h // 2)), 50)

            # With the window closed, a message waits unread; the user opens it with a double click.
            desk.run("windowactivate", "--sync", chat)
            desk.run("key", "--clearmodifiers", "alt+F4")
            netlab.wait_until(lambda: not desk.visible("与 carol"), 10, "the chat window to close")
            # Sealed and asking for a read notice: it goes only once the user has the message in front of them.
            sealed = carol.send_message(a.address, "在吗？", options=SECRETOPT | READCHECKOPT)
            netlab.wait_until(lambda: any(m[3].startswith("在吗") for m in read_messages(dump_a)), 10,
                              "the message handed to the closed window")
            time.sleep(1.5)
            self.assertFalse(desk.visible("与 carol"), "a message for a closed window pops it up")
            self.assertFalse(wire.matching(a.address, c.address, READMSG), "read before it was seen")
            chat = open_chat(c, "与 carol")  # the closed window was freed: a new one shows the message
            notice = wire.wait(a.address, c.address, READMSG, lambda p: p.text == str(sealed),
                               what="the read notice once the chat was opened")[0]
            self.assertTrue(notice.options & READCHECKOPT)
            self.assertEqual(len(wire.matching(a.address, c.address, READMSG)), 1)
            desk.shot("queued-message-opened")
            desk.run("windowactivate", "--sync", chat)
            desk.run("key", "--clearmodifiers", "alt+F4")
            netlab.wait_until(lambda: not desk.visible("与 carol"), 10, "the chat window to close again")
            # A file offer opens the closed window by itself.
            offered = os.path.join(c.folder, "报告.txt")
            with open(offered, "w") as file:
                file.write("data")
            carol.offer_files(a.address, "报告", [offered])
            self.assertTrue(desk.wait_visible("与 carol"))

            # To the second Tovik: received readable, confirmed, and a shake it answers.
            name = next(line.split("\t")[2] for line in read_view(view)
                        if line.startswith("buddy\t" + b.address + "\t"))
            peer_chat = open_chat(b, "与 " + name)
            type_and_send("hello second Tovik")
            netlab.wait_until(lambda: any(m[3].startswith("hello second Tovik") and m[2] for m in read_messages(dump_b)),
                              10, "the message readable at the second Tovik")
            sent = wire.wait(a.address, b.address, SENDMSG, lambda p: p.options & SENDCHECKOPT,
                             what="the message to the second Tovik")[0]
            wire.wait(b.address, a.address, RECVMSG, lambda p: p.text == sent.packet_no,
                      what="the second Tovik's receipt")
            self.assertTrue(wire.matching(a.address, b.address, TYPING))
            _, _, _, h = desk.geometry(peer_chat)
            desk.click(peer_chat, 117 + 27, h - 24 + 9)  # the shake button
            wire.wait(a.address, b.address, SHAKE, what="the shake")
            wire.wait(b.address, a.address, SHAKE_DELIVERED, what="the second Tovik's answer to the shake")
            time.sleep(1)
            desk.shot("conversation-with-tovik")
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())

    def test_a_personal_picture_set_in_the_settings_shows_in_the_other_tovik_s_popped_up_chat(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            # The second user's settings open a chat window by itself when a message arrives.
            data_b = os.path.join(b.home, ".local", "share", "tovik")
            os.makedirs(data_b, exist_ok=True)
            with open(os.path.join(data_b, "TovikCfg.xml"), "wb") as out:
                out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n'
                          b"<NOPOPUPCHECK_STR>0</NOPOPUPCHECK_STR>\r\n</TovikConfig>\r\n")
            picture = os.path.join(a.home, "me.bmp")
            subprocess.run(["convert", "-size", "120x120", "xc:#ff00ff", "BMP3:" + picture], check=True, timeout=20)
            view = os.path.join(a.folder, "view.txt")
            first = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view},
                          hostname="HOSTA")
            main = desk.wait_visible(MAIN_TITLE, timeout=15)
            second = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display}, hostname="HOSTB")
            netlab.wait_until(lambda: len(desk.visible(MAIN_TITLE)) == 2, 15, "the second Tovik's main window")
            other = next(w for w in desk.visible(MAIN_TITLE) if w != main)
            desk.run("windowmove", other, "30", "100")  # both dock at the same spot
            netlab.wait_until(lambda: row_centre(read_view(view), b.address) is not None, 15,
                              "the second Tovik in the first one's buddy view")

            # The settings dialog from the panel's tool strip opens on the personal-information page.
            _, _, _, main_height = desk.geometry(main)
            desk.run("windowactivate", "--sync", main)
            desk.click(main, 137, main_height - 51)
            dialog = desk.wait_visible("^设置$")
            desk.run("windowactivate", "--sync", dialog)
            desk.click(dialog, 422, 386)  # "设置" under "个人形象照片"
            self.assertTrue(desk.choose_file(picture), "the picture was not taken")
            time.sleep(0.5)
            shot = desk.shot("personal-picture-chosen")
            x, y, w, h = desk.geometry(dialog)
            self.assertGreater(desk.share(shot, (x, y, w, h), "#ff00ff"), 0.01, "the page shows the picture")
            desk.click(dialog, 633, 567)  # "确定"
            netlab.wait_until(lambda: not desk.visible("^设置$"), 10, "the settings dialog to close")

            # The next message carries the picture's size; the second Tovik fetches it, and its chat
            # window, popped up by the message, shows the picture in the side panel.
            # OK refreshes the buddy list: the row comes back once the second Tovik answers again.
            # A refresh still settling can move the row under the pointer: read it again and retry.
            for attempt in range(3):
                row = netlab.wait_until(lambda: row_centre(read_view(view), b.address), 15, "the buddy list refreshed")
                desk.click(main, 60, TREE_TOP + row, repeat=2)
                try:
                    chat = desk.wait_visible("与 root\\(HOSTB\\)")
                    break
                except TimeoutError:
                    if attempt == 2:
                        raise
            desk.click(chat, 60, desk.geometry(chat)[3] - 120 + 30)
            desk.run("type", "--delay", "60", "hello HOSTB")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            popped = desk.wait_visible("与 root\\(HOSTA\\)", timeout=15)
            photos = os.path.join(data_b, "UserHeadPhoto")
            netlab.wait_until(lambda: os.path.isdir(photos) and os.listdir(photos), 15, "the picture at the second Tovik")
            desk.run("windowactivate", "--sync", popped)
            time.sleep(1)
            x, y, w, h = desk.geometry(popped)
            shot = desk.shot("personal-picture-in-chat")
            self.assertGreater(desk.share(shot, (x + w - 170, y, 170, h), "#ff00ff"), 0.1,
                               "the side panel shows the peer's personal picture")
            self.assertLess(desk.share(shot, (x, y, w - 170, h), "#ff00ff"), 0.01)
            self.assertTrue(first.running(), first.errors())
            self.assertTrue(second.running(), second.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
