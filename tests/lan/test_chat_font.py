#!/usr/bin/env python3
"""The chat font chosen on a real X server (Xvfb with a window manager), driven as a user with xdotool.

In the one-to-one window the user clicks the font button and picks a size, underlining and red in the
font dialog; the message typed next shows red in the user's own view and reaches a second Tovik with
the font trailer that names that font; a chat with a plain IPMSG client, opened afterwards, starts in
the stored font and sends the client only the readable text. In the multi-person window the input
box's right-button menu item "字体(&F)" opens the same dialog; blue chosen there travels to the second
Tovik and not to the plain client.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, start_beside_carol, x_server  # noqa: E402
import test_multi_chat_window as multi_test  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

FONT_TITLE = "字体"
RED, BLUE = 0x0000FF, 0xFF0000  # as the trailer writes colours: blue in the high byte
RED_INDEX, BLUE_INDEX = 9, 12   # in the dialog's colour list, black first


def choose_in_font_dialog(desk, size=None, underline=False, colour_index=0):
    """Picks in the open font dialog by its mnemonics, as a keyboard user does, and presses OK."""
    dialog = desk.wait_visible(FONT_TITLE)
    desk.run("windowactivate", "--sync", dialog)
    time.sleep(0.5)
    if size is not None:
        desk.run("key", "--clearmodifiers", "alt+s")
        desk.run("type", "--delay", "60", str(size))
    if underline:
        desk.run("key", "--clearmodifiers", "alt+u")
    desk.run("key", "--clearmodifiers", "alt+c", "Home", *["Down"] * colour_index)
    time.sleep(0.3)
    desk.shot("font-dialog")
    desk.run("key", "--clearmodifiers", "Return")
    netlab.wait_until(lambda: not desk.visible(FONT_TITLE), 10, "the font dialog to close")


def received_at(dump, start):
    """The text of the first message the second Tovik handed over readable that begins with start."""
    return netlab.wait_until(lambda: next((m[3] for m in read_messages(dump) if m[3].startswith(start) and m[2]),
                                          None), 10, f"{start!r} at the second Tovik")


def trailer_fields(text):
    """The numbers, face and colour of the font trailer at the end of a text; None without one."""
    text = text.rstrip("\n")
    start = text.rfind("{/font;")
    if start < 0 or not text.endswith(";}"):
        return None
    fields = text[start + len("{/font;"):-2].split(" ")
    return [int(f) for f in fields[:13]], fields[13], int(fields[-1])


class ChatFontOnTheDesktop(unittest.TestCase):
    def test_font_chosen_in_the_one_to_one_and_the_multi_person_window(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol", group="研发部")
            dump_b = os.path.join(b.folder, "received.txt")
            program, second, view = start_beside_carol(display, a, b, c, carol)
            main = desk.wait_visible(MAIN_TITLE)
            name = next(line.split("\t")[2] for line in read_view(view) if line.startswith("buddy\t" + b.address + "\t"))

            def open_chat(host, title):
                desk.click(main, 60, TREE_TOP + row_centre(read_view(view), host.address), repeat=2)
                chat = desk.wait_visible(title)
                time.sleep(0.5)
                return chat, desk.geometry(chat)[3]

            def type_and_send(chat, h, text):
                desk.click(chat, 60, h - multi_test.INPUT_HEIGHT + 30)  # into the input box
                desk.run("type", "--delay", "60", text)
                time.sleep(0.3)
                desk.run("key", "--clearmodifiers", "ctrl+Return")

            # The one-to-one window's font button: 20 points, underlined, red.
            chat, h = open_chat(b, "与 " + name)
            desk.click(chat, 7 + 24, h - multi_test.INPUT_HEIGHT - 27 + 12)
            choose_in_font_dialog(desk, size=20, underline=True, colour_index=RED_INDEX)
            type_and_send(chat, h, "hello in red")
            text = received_at(dump_b, "hello in red")
            numbers, face, colour = trailer_fields(text)
            self.assertEqual(text[:text.find("{")], "hello in red")
            self.assertEqual(numbers[0], -27)  # 20 points at 96 dots per inch
            self.assertEqual(numbers[6], 1)    # underlined
            self.assertEqual(face, "宋体")     # the family was left alone: the stored face stays
            self.assertEqual(colour, RED)
            time.sleep(0.5)
            x, y, w, _ = desk.geometry(chat)
            shot = desk.shot("font-red-sent")
            own_view = (x + 3, y + 57, w - 168 - 6, h - multi_test.INPUT_HEIGHT - 87)
            self.assertTrue(has_colour(shot, own_view, "r>0.8 && g<0.3 && b<0.3"), "the own message in red")

            # A chat opened afterwards writes in the stored font; the plain client gets the text alone.
            chat, h = open_chat(c, "与 carol")
            type_and_send(chat, h, "hello carol")
            to_carol = carol.wait_command(SENDMSG, source=a.address, timeout=10)
            self.assertEqual(to_carol.text, "hello carol")

            # The multi-person window's input box menu: blue, to both.
            multi = multi_test.MultiChatOnTheDesktop.choose_and_open(self, desk, main, view, [b, c])
            _, _, _, h = desk.geometry(multi)
            desk.click(multi, 60, h - multi_test.INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "hello both")
            desk.run("click", "3")
            time.sleep(0.8)
            desk.run("key", "f")  # "字体(&F)"
            choose_in_font_dialog(desk, colour_index=BLUE_INDEX)
            desk.click(multi, 60, h - multi_test.INPUT_HEIGHT + 30)
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            to_carol = carol.wait_for(lambda p: p.mode == SENDMSG and p.text.startswith("hello both"), timeout=10,
                                      what="the multi-person message at carol")
            self.assertEqual(to_carol.text, "hello both")
            numbers, _, colour = trailer_fields(received_at(dump_b, "hello both"))
            self.assertEqual(colour, BLUE)
            self.assertEqual(numbers[0], -27)  # the multi-person window started from the stored font
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())


def has_colour(shot, box, condition):
    import subprocess
    x, y, w, h = box
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fx", f"({condition}) ? 1 : 0",
                          "-format", "%[fx:maxima]", "info:"], capture_output=True, text=True, timeout=60).stdout
    return out.strip() not in ("", "0")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
