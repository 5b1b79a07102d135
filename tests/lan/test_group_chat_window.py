#!/usr/bin/env python3
"""The group chat window on a real X server, driven as a user with xdotool.

An IPMSG test peer that speaks the group commands as a second Tovik would invites Tovik into a room;
the user accepts in the notice popup. The peer's group message opens the room's window by itself (the
room's message mode pops it up) and shows there; the user types into the window and sends with the
send key, and the text leaves for the rooms' multicast group enciphered with Tovik's member key. A
colour chosen with the font button travels with the next text as its font trailer. Send
with nothing typed offers the quick replies; one clicked and sent reaches the group too.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, build_packet, gbk  # noqa: E402
from test_chat_font import BLUE, BLUE_INDEX, choose_in_font_dialog, has_colour, trailer_fields  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, Wire, x_server  # noqa: E402
from test_faces import pick_face, send_with_picture  # noqa: E402
from test_quick_replies import MENU_ROW, popup_after  # noqa: E402

GROUP_MESSAGE, INVITE, JOINED = 0x23, 0xC5, 0xC6
MESSAGE_OPTION, RECORD_ATTACHED = 0x400000, 0x200000
MULTICAST = "226.81.9.8"
PEER_KEY = "AABBCCDDEE07"
GROUP_ID = 0x1A2B3C4D
TITLE = "研发群 - 群"  # xdotool reads the name as a pattern: the id in brackets is left out
SCREEN_W, SCREEN_H = 1280, 900
POPUP_ACTION = (SCREEN_W - 170 + 110, SCREEN_H - 120 + 110)  # "同意" in the notice popup's corner
INPUT_HEIGHT = 120
PICTURE_CHUNK = 0xc0


def blowfish(key, data, encrypt):
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, modes
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
    cipher = Cipher(Blowfish(key.encode()), modes.CBC(bytes(8)))
    if encrypt:
        padder = padding.PKCS7(64).padder()
        plain = padder.update(data) + padder.finalize()
        return cipher.encryptor().update(plain)
    plain = cipher.decryptor().update(data)
    unpadder = padding.PKCS7(64).unpadder()
    return unpadder.update(plain) + unpadder.finalize()


def group_record():
    """The 616-byte record of the room as its creator, the peer, sends it."""
    return struct.pack("<I50s64s256s68s68s16s16s2sddiii16s12s16s", GROUP_ID, gbk("研发群"), gbk("研发部的讨论群"),
                       gbk("周五下午三点开会"), gbk(f"小李({PEER_KEY})"), gbk(f"小李({PEER_KEY})"), b"", b"", b"",
                       46000.5, 46000.5, 1, 0, 0, gbk(PEER_KEY), b"", b"")


def send_group_command(peer, to, command, plain, extension=b""):
    """A group command as a second Tovik sends it: the body enciphered with its member key and sent as a
    binary body (its length in the header), the record behind it."""
    body = blowfish(PEER_KEY, gbk(plain) + b"\0", True)
    version = b"1_qzh4_0#128#%s#0#0#%d#2.5a" % (PEER_KEY.encode(), len(body))
    data = build_packet(peer.next_packet_no(), peer.user, peer.host, command, b"", version) + body + b"\0" + extension
    peer.send_raw(to, data)


def group_text(packet):
    """The plain text of a group datagram, deciphered with the member key of its header."""
    fields = packet.version.split("#")
    key, length = fields[2], int(fields[5])
    return blowfish(key, packet.extra[:length], False).split(b"\0")[0].decode("gbk")


def join_invited_room(test, desk, display, a, p):
    """Tovik on a (on the display) invited into the room by the test peer li on p, agreeing in the notice
    popup; returns the program, the peer, the wire of a and Tovik's joined notice."""
    wire = Wire(a)
    test.addCleanup(wire.close)
    program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
    li = p.peer("li", nickname="小李", extended_mac=PEER_KEY)
    li.wait_command(BR_ENTRY, source=a.address, timeout=15)
    li.broadcast_entry()
    li.wait_command(ANSENTRY, source=a.address, timeout=10)
    desk.wait_visible(MAIN_TITLE)
    # The invitation waits in the notice popup until the user agrees.
    send_group_command(li, a.address, INVITE | RECORD_ATTACHED, "%08x|#" % GROUP_ID, group_record())
    time.sleep(2)
    desk.shot("group-invitation")
    desk.run("mousemove", *map(str, POPUP_ACTION))
    time.sleep(0.3)
    desk.run("click", "1")
    joined = wire.wait(a.address, MULTICAST, JOINED, timeout=10, what="Tovik's joined notice")[0]
    return program, li, wire, joined


class GroupChatOnTheDesktop(unittest.TestCase):
    def test_invited_message_shown_and_answer_sent(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, p = lan.add_host("a"), lan.add_host("p")
            data = os.path.join(a.home, ".local", "share", "tovik")
            os.makedirs(data, exist_ok=True)
            with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
                # The room's messages pop its window up.
                out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n'
                          b"<QunMsgOpt>1</QunMsgOpt>\r\n</TovikConfig>\r\n")
            program, li, wire, joined = join_invited_room(self, desk, display, a, p)
            self.assertEqual(group_text(joined), "QUNMSGMARK#%08x#" % GROUP_ID)
            key = joined.version.split("#")[2]

            # The peer's message pops the room's window up and shows there in its font.
            trailer = "{/font;-16 0 0 0 700 0 0 0 134 0 16 0 32 宋体 255;}"
            send_group_command(li, a.address, JOINED, "QUNMSGMARK#%08x#" % GROUP_ID)
            send_group_command(li, a.address, GROUP_MESSAGE | MESSAGE_OPTION,
                               "QUNMSGMARK#%08x#大家好，下午开会%s" % (GROUP_ID, trailer))
            window = desk.wait_visible(TITLE, timeout=10)
            time.sleep(1)
            x, y, w, h = desk.geometry(window)
            shot = desk.shot("group-chat-window-received")
            self.assertGreater(desk.colours(shot, (x, y, w, h)), 50)  # drawn, not a blank face
            # The received text is red (the sender's font): the view holds red pixels.
            view = (x + 3, y + 58, w - 168 - 6, h - INPUT_HEIGHT - 88)
            self.assertTrue(self.has_red(shot, view), "the received text in its sender's colour")

            # The user answers; the text goes to the multicast group, enciphered with Tovik's member key.
            desk.click(window, 60, h - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "ok see you")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            expected = "QUNMSGMARK#%08x#ok see you" % GROUP_ID
            to_group = wire.wait(a.address, MULTICAST, GROUP_MESSAGE, timeout=10, what="the text to the group")[0]
            self.assertEqual(to_group.command, GROUP_MESSAGE | MESSAGE_OPTION)
            self.assertEqual(to_group.version.split("#")[2], key)
            self.assertEqual(group_text(to_group), expected)
            time.sleep(0.5)
            desk.shot("group-chat-window-sent")

            # Send with nothing typed offers the quick replies; the first one clicked, Send takes it.
            send = (w - 168 - 85 + 36, h - 24 + 9)
            menu_x, menu_y, _, _ = popup_after(desk, lambda: desk.click(window, *send))
            desk.shot("group-quick-reply-menu")
            desk.run("mousemove", str(menu_x + 40), str(menu_y + MENU_ROW // 2))
            time.sleep(0.3)
            desk.run("click", "1")
            time.sleep(0.3)
            desk.click(window, *send)
            reply = "QUNMSGMARK#%08x#好的。" % GROUP_ID
            wire.wait(a.address, MULTICAST, GROUP_MESSAGE, lambda p: group_text(p) == reply, timeout=10,
                      what="the quick reply to the group")

            # The font button: blue chosen in the font dialog travels with the next text as its trailer.
            desk.click(window, 7 + 25, h - INPUT_HEIGHT - 27 + 12)
            choose_in_font_dialog(desk, colour_index=BLUE_INDEX)
            desk.click(window, 60, h - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "in blue")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            in_blue = wire.wait(a.address, MULTICAST, GROUP_MESSAGE, lambda p: "in blue" in group_text(p), timeout=10,
                                what="the text in blue to the group")[0]
            text = group_text(in_blue)
            self.assertTrue(text.startswith("QUNMSGMARK#%08x#in blue{/font;" % GROUP_ID), text)
            self.assertEqual(trailer_fields(text)[2], BLUE)

            # The face button's popup and the picture button: an emoticon and a picture file go to the
            # room, the picture in chunks to the multicast group after the text.
            picture = os.path.join(a.home, "green.bmp")
            subprocess.run(["convert", "-size", "30x20", "xc:#00ff00", "BMP3:" + picture], check=True, timeout=20)
            tools = h - INPUT_HEIGHT - 27 + 12
            pick_face(desk, window, (61 + 25, tools), 1)  # "撇嘴 /:~"
            send_with_picture(desk, window, (174 + 40, tools), picture, (300, h - INPUT_HEIGHT + 30), "pics",
                              "group-faces-before-send")
            with_pictures = wire.wait(a.address, MULTICAST, GROUP_MESSAGE, lambda p: "pics" in group_text(p),
                                      timeout=10, what="the emoticon and picture to the group")[0]
            text = group_text(with_pictures)
            self.assertTrue(text.startswith("QUNMSGMARK#%08x#/:~/~#>" % GROUP_ID), text)
            picture_id = text[len("QUNMSGMARK#%08x#/:~/~#>" % GROUP_ID):][:8]
            self.assertIn("<B~pics", text)
            wire.wait(a.address, MULTICAST, PICTURE_CHUNK, lambda p: picture_id.encode() in p.raw[:200], timeout=10,
                      what="the picture's chunks to the group")
            self.assertTrue(program.running(), program.errors())

    def has_red(self, shot, box):
        return has_colour(shot, box, "r>0.8 && g<0.3 && b<0.3")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
