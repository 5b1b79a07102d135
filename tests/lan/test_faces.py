#!/usr/bin/env python3
"""Emoticons, custom faces and picture files on a real X server (Xvfb with a window manager), driven
as a user with xdotool.

The first Tovik's user has one custom face of their own (a cyan GIF). In the one-to-one window with a
second Tovik the user opens the emoticon popup at its button and picks a built-in emoticon, opens it
again and picks the custom face, then puts an orange picture file in with the picture button and
sends it all with some text. The second Tovik, whose chat window pops up with the message, shows the
face and the picture in place of their placeholders; the face file reaches it whole. In the
multi-person window, to the second Tovik and a plain IPMSG client, an emoticon picked with the
keyboard reaches the plain client as its readable code, and the popup opens the face manager.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, ANSENTRY, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
import test_multi_chat_window as multi_test  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

FACE_ID = "1234abcd"
INPUT = multi_test.INPUT_HEIGHT
CELL = 25


def seed_custom_face(data):
    """One custom face in the user's data folder: its cyan GIF and the index that lists it."""
    folder = os.path.join(data, "CustomFace")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["convert", "-size", "18x18", "xc:#00ffff", "GIF:" + os.path.join(folder, FACE_ID + ".gif")],
                   check=True, timeout=20)
    with open(os.path.join(folder, "face.xml"), "wb") as out:
        out.write(('<?xml version="1.0" encoding="gb2312" ?>\r\n<FACESETTING>\r\n'
                   '<CUSTOMFACE version="1000" imagecount="1" pagecount="1">\r\n'
                   f'<FACE id="{FACE_ID}" shortcut="{FACE_ID}" tip="cyan" org="{FACE_ID}.gif" '
                   f'fixed="{FACE_ID}fixed.bmp"/>\r\n</CUSTOMFACE>\r\n</FACESETTING>\r\n').encode())
    return os.path.join(folder, FACE_ID + ".gif")


def colour_box(shot, box, colour):
    """The screen rectangle (x, y, w, h) that holds the box's pixels of that colour."""
    x, y, w, h = box
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fuzz", "4%", "-fill", "black",
                          "+opaque", colour, "-format", "%@", "info:"], capture_output=True, text=True,
                         timeout=20).stdout.strip()
    size, cx, cy = out.split("+")
    cw, ch = size.split("x")
    return x + int(cx), y + int(cy), int(cw), int(ch)


def popup_settings(data):
    """Settings under which a chat window pops up by itself when a message arrives."""
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n'
                  b"<NOPOPUPCHECK_STR>0</NOPOPUPCHECK_STR>\r\n</TovikConfig>\r\n")


def pick_face(desk, window, button, cell):
    """Opens the emoticon popup with the window's button and clicks the cell."""
    desk.click(window, *button)
    popup = desk.wait_visible("^表情$")
    time.sleep(0.5)
    desk.shot("face-popup-%d" % cell)
    desk.click(popup, CELL * (cell % 16) + 12, CELL * (cell // 16) + 12)
    netlab.wait_until(lambda: not desk.visible("^表情$"), 5, "the popup to close after the pick")


def send_with_picture(desk, window, button, picture, input_point, text, shot):
    """Puts the picture file in with the window's picture button, types the text after it and sends."""
    desk.click(window, *button)
    if not desk.choose_file(picture):
        raise AssertionError("the picture file was not taken")
    desk.run("windowactivate", "--sync", window)
    desk.click(window, *input_point)
    desk.run("key", "End")
    desk.run("type", "--delay", "60", text)
    time.sleep(0.5)
    desk.shot(shot)
    desk.run("key", "--clearmodifiers", "ctrl+Return")


class FacesOnTheDesktop(unittest.TestCase):

    def test_emoticon_custom_face_and_picture_file_reach_the_other_side(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol", group="研发部")
            face = seed_custom_face(os.path.join(a.home, ".local", "share", "tovik"))
            data_b = os.path.join(b.home, ".local", "share", "tovik")
            popup_settings(data_b)
            picture = os.path.join(a.home, "orange.bmp")
            subprocess.run(["convert", "-size", "60x40", "xc:#ff8000", "BMP3:" + picture], check=True, timeout=20)
            view, dump_b = os.path.join(a.folder, "view.txt"), os.path.join(b.folder, "received.txt")
            first = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view},
                          hostname="HOSTA")
            main = desk.wait_visible(MAIN_TITLE, timeout=15)
            second = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display,
                                                            "TOVIK_RECEIVED_MESSAGE_DUMP": dump_b}, hostname="HOSTB")
            netlab.wait_until(lambda: len(desk.visible(MAIN_TITLE)) == 2, 15, "the second Tovik's main window")
            other = next(w for w in desk.visible(MAIN_TITLE) if w != main)
            desk.run("windowmove", other, "30", "100")  # both dock at the same spot
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: all(row_centre(read_view(view), h.address) is not None for h in (b, c)),
                              15, "carol and the second Tovik in the buddy view")

            # The one-to-one window: an emoticon, the custom face and a picture file, then text.
            desk.run("windowactivate", "--sync", main)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), b.address), repeat=2)
            chat = desk.wait_visible("与 root\\(HOSTB\\)")
            time.sleep(0.5)
            _, _, _, h = desk.geometry(chat)
            tools = h - INPUT - 27 + 12
            pick_face(desk, chat, (59 + 24, tools), 1)    # "撇嘴 /:~"
            pick_face(desk, chat, (59 + 24, tools), 96)   # the first custom face
            send_with_picture(desk, chat, (167 + 35, tools), picture, (300, h - INPUT + 30), "faces",
                              "faces-before-send")

            text = netlab.wait_until(lambda: next((m[3] for m in read_messages(dump_b) if "faces" in m[3]), None),
                                     15, "the message at the second Tovik")
            self.assertTrue(text.startswith("/:~/~#>" + FACE_ID + "<G~/~#>"), text)
            self.assertIn("<B~faces", text)
            received = os.path.join(data_b, "RecvFace")
            face_copy = os.path.join(received, FACE_ID + ".gif")
            netlab.wait_until(lambda: os.path.exists(face_copy) and len(os.listdir(received)) >= 2, 15,
                              "the face and the picture at the second Tovik")
            with open(face, "rb") as sent, open(face_copy, "rb") as got:
                self.assertEqual(sent.read(), got.read())
            popped = desk.wait_visible("与 root\\(HOSTA\\)", timeout=15)
            desk.run("windowactivate", "--sync", popped)
            time.sleep(1.5)
            x, y, w, h_b = desk.geometry(popped)
            shot = desk.shot("faces-at-the-second-tovik")
            message_view = (x, y, w - 170, h_b - INPUT - 40)
            self.assertGreater(desk.share(shot, message_view, "#00ffff"), 0.0005, "the custom face in place")
            self.assertGreater(desk.share(shot, message_view, "#ff8000"), 0.002, "the picture in place")

            # The second user selects the face by mouse and adds it to their own faces from the menu.
            fx, fy, fw, fh = colour_box(shot, message_view, "#00ffff")
            desk.run("mousemove", str(fx + 2), str(fy + fh // 2), "mousedown", "1")
            desk.run("mousemove", str(fx + fw - 2), str(fy + fh // 2))
            desk.run("mouseup", "1")
            time.sleep(0.3)
            desk.run("click", "3")
            time.sleep(0.8)
            desk.shot("faces-add-menu")
            desk.run("key", "t")  # "添加到表情库(&T)"
            dialog = desk.wait_visible("^新增自定义表情$")
            desk.run("windowactivate", "--sync", dialog)
            desk.run("key", "ctrl+a")
            desk.run("type", "--delay", "60", "cyan")
            desk.run("key", "Return")
            done = desk.wait_visible("^增加成功$")
            desk.run("windowactivate", "--sync", done)
            desk.run("key", "Return")
            faces_b = os.path.join(data_b, "CustomFace")
            with open(os.path.join(faces_b, "face.xml"), "rb") as index:
                self.assertIn(f'id="{FACE_ID}" shortcut="{FACE_ID}" tip="cyan"'.encode(), index.read())
            with open(face, "rb") as sent, open(os.path.join(faces_b, FACE_ID + ".gif"), "rb") as kept:
                self.assertEqual(sent.read(), kept.read())

            # The multi-person window to the second Tovik and the plain client: an emoticon picked with
            # the keyboard reaches the plain client as its readable code, and the popup opens the face manager.
            desk.run("windowactivate", "--sync", main)
            multi = multi_test.MultiChatOnTheDesktop.choose_and_open(self, desk, main, view, [b, c])
            _, _, _, h = desk.geometry(multi)
            desk.click(multi, 66 + 27, h - INPUT - 27 + 12)  # "表情"
            desk.wait_visible("^表情$")
            time.sleep(0.5)
            desk.run("key", "Right", "Return")  # the first face, "微笑 /:)"
            netlab.wait_until(lambda: not desk.visible("^表情$"), 5, "the popup to close after the pick")
            desk.run("type", "--delay", "60", " hi all")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            to_carol = carol.wait_for(lambda p: p.mode == SENDMSG and "hi all" in (p.text or ""), timeout=10,
                                      what="the multi-person message at carol")
            self.assertEqual(to_carol.text, "/:) hi all")
            netlab.wait_until(lambda: any(m[3].startswith("/:) hi all") for m in read_messages(dump_b)), 10,
                              "the multi-person message at the second Tovik")
            desk.shot("faces-multi-sent")

            # The popup's "表情管理" opens the face manager with the user's face listed.
            desk.run("windowactivate", "--sync", chat)
            desk.click(chat, 59 + 24, tools)
            popup = desk.wait_visible("^表情$")
            time.sleep(0.5)
            desk.click(popup, 29, 212)
            manager = desk.wait_visible("^表情管理$")
            desk.run("windowactivate", "--sync", manager)
            time.sleep(0.5)
            shot = desk.shot("faces-manager")
            self.assertGreater(desk.share(shot, desk.geometry(manager), "#00ffff"), 0.0002, "the face in the list")
            desk.run("key", "Escape")
            netlab.wait_until(lambda: not desk.visible("^表情管理$"), 5, "the manager to close")
            self.assertTrue(first.running(), first.errors())
            self.assertTrue(second.running(), second.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
