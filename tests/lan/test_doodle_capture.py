#!/usr/bin/env python3
"""The doodle board and the screen capture of the one-to-one window on a real X server (Xvfb with a
window manager), driven as a user with xdotool.

The user switches the window to doodle mode, picks red and the rectangle tool, draws a rectangle and
writes a word with the text tool; undo takes the word away and redo brings back exactly the same board,
as the image menu's restore does after its invert.
Sent, the drawing reaches a second Tovik as a picture whose pixels hold the red rectangle. Back in text
mode the capture button freezes the screen, a drag selects a test pattern that another window shows,
and a double click puts exactly that pattern into the input box; sent, the second Tovik stores the
same pattern. The capture hot key does the same after an Esc and an empty double click have left the
input box as it was. The multi-person window's board sends its drawing the same way, and a plain IPMSG
client gets readable text from a one-to-one window.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, PANEL, TREE_TOP, Desktop, read_view, row_centre, start_beside_carol, x_server  # noqa: E402
from test_hostile_files import write_settings  # noqa: E402
import test_multi_chat_window as multi_test  # noqa: E402
from test_multi_chat_window import received_pictures  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

INPUT_HEIGHT, DOODLE_EXTRA, MULTI_DOODLE_EXTRA = 120, 70, 42
PATTERN = 80  # the pattern's side: four quadrants of 40 pixels
QUADRANTS = {(20, 20): "#ff0000", (60, 20): "#00ff00", (20, 60): "#0000ff", (60, 60): "#ffff00"}
CAPTURE_TITLE = "截图"


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=60, check=True).stdout


def size_of(path):
    return tuple(int(v) for v in run("identify", "-format", "%w %h", path).split())


def pixel(path, x, y):
    """The pixel as "#rrggbb"."""
    return "#" + run("convert", path, "-depth", "8", "-format", f"%[hex:u.p{{{x},{y}}}]", "info:").strip()[:6].lower()


def count_colour(path, colour):
    out = run("convert", path, "-fuzz", "8%", "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque",
              colour, "-colorspace", "gray", "-format", "%[fx:mean*w*h]", "info:")
    return round(float(out))


def differing_pixels(first, second, box):
    x, y, w, h = box
    crop = [f"{w}x{h}+{x}+{y}"]
    result = subprocess.run(["compare", "-metric", "AE", first, second, "-crop", crop[0], "null:"],
                            capture_output=True, text=True, timeout=60)
    return int(float(result.stderr.split()[0]))


def crop(path, box, name):
    x, y, w, h = box
    out = os.path.splitext(path)[0] + "-" + name + ".png"
    run("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out)
    return out


class DoodleAndCaptureOnTheDesktop(unittest.TestCase):
    def test_draw_send_capture_with_button_and_hot_key(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            carol = c.peer("carol", group="研发部")
            # The capture hot key: Ctrl+Alt+A (the stored pair holds the control's flags and the key).
            write_settings(a, {"virtualcode4": 6, "modifiers4": 65})
            dump_b = os.path.join(b.folder, "received.txt")
            program, second, view = start_beside_carol(display, a, b, c, carol)
            main = desk.wait_visible(MAIN_TITLE)
            name = next(line.split("\t")[2] for line in read_view(view) if line.startswith("buddy\t" + b.address + "\t"))

            def open_chat(host, title):
                desk.click(main, 60, TREE_TOP + row_centre(read_view(view), host.address), repeat=2)
                window = desk.wait_visible(title)
                time.sleep(0.5)
                return window

            def drag(window, start, end, absolute=False, shot=None):
                place = [] if absolute else ["--window", window]
                desk.run("mousemove", *place, str(start[0]), str(start[1]))
                desk.run("mousedown", "1")
                for step in range(1, 6):
                    x = start[0] + (end[0] - start[0]) * step // 5
                    y = start[1] + (end[1] - start[1]) * step // 5
                    desk.run("mousemove", *place, str(x), str(y))
                    time.sleep(0.05)
                if shot:
                    time.sleep(0.3)
                    desk.shot(shot)
                desk.run("mouseup", "1")
                time.sleep(0.3)

            def pictures_at_b(count):
                return netlab.wait_until(lambda: len(received_pictures(b.folder)) >= count and
                                         sorted(received_pictures(b.folder), key=os.path.getmtime), 15,
                                         f"{count} pictures stored at the second Tovik")[count - 1]

            chat = open_chat(b, "与 " + name)
            x0, y0, w, h = desk.geometry(chat)
            M = w - PANEL
            D = h - INPUT_HEIGHT
            desk.click(chat, 238 + 37, D - 27 + 12)  # "随手涂鸦"
            time.sleep(0.5)
            D = h - INPUT_HEIGHT - DOODLE_EXTRA
            board = (3, D + 47)  # below the colour bar and the tool strip
            desk.click(chat, 3 + 45, D + 3 + 15)     # red in the colour bar
            desk.click(chat, 3 + 11 * 20 + 10, D + 25 + 10)  # the rectangle
            drag(chat, (board[0] + 30, board[1] + 20), (board[0] + 130, board[1] + 80))
            desk.click(chat, 3 + 6 * 20 + 10, D + 25 + 10)   # the text tool
            desk.click(chat, board[0] + 160, board[1] + 20)
            desk.run("type", "--delay", "80", "Hi")
            desk.click(chat, board[0] + 250, board[1] + 95)  # a press outside stamps the text
            time.sleep(0.5)
            drawn = desk.shot("doodle-drawn")
            board_box = (x0 + board[0], y0 + board[1], M - 6, 100)
            desk.click(chat, 3 + 15 * 20 + 10, D + 25 + 10)  # undo
            time.sleep(0.5)
            undone = desk.shot("doodle-undone")
            self.assertGreater(differing_pixels(drawn, undone, board_box), 10, "undo takes the text away")
            desk.click(chat, 3 + 16 * 20 + 10, D + 25 + 10)  # redo
            time.sleep(0.5)
            redone = desk.shot("doodle-redone")
            self.assertEqual(differing_pixels(drawn, redone, board_box), 0, "redo restores the board exactly")
            self.assertGreater(count_colour(crop(drawn, board_box, "board"), "#ff0000"), 200)

            # The image menu under "图像操作" (beside "透明模式", the text tool's option): "反色[E]" inverts
            # the board, "复原[R]" takes it back.
            def image_menu(downs):
                desk.click(chat, 164 + 59 + 29, D + 4 + 9)
                time.sleep(0.8)
                desk.run("key", *["Down"] * downs, "Return")
                time.sleep(0.5)

            image_menu(3)
            inverted = desk.shot("doodle-inverted")
            self.assertGreater(count_colour(crop(inverted, board_box, "inverted"), "#000000"), 20000)
            image_menu(5)
            restored = desk.shot("doodle-restored")
            self.assertEqual(differing_pixels(drawn, restored, board_box), 0, "restore brings the board back")

            desk.click(chat, M - 65 + 26, h - 24 + 9)  # "发送(&S)"
            drawing = pictures_at_b(1)
            self.assertGreaterEqual(size_of(drawing), (100, 60))
            self.assertGreater(count_colour(drawing, "#ff0000"), 250, "the red rectangle reaches the second Tovik")
            self.assertTrue(netlab.wait_until(lambda: any("/~#>" in m[3] for m in read_messages(dump_b)),
                                              10, "the picture message at the second Tovik"))

            # A test pattern beside the windows, captured with the button in text mode.
            desk.click(chat, 238 + 37, D - 27 + 12)  # "文字模式"
            time.sleep(0.5)
            pattern = os.path.join(a.folder, "pattern.png")
            run("convert", "-size", "40x40", "xc:#ff0000", "xc:#00ff00", "+append", "(", "-size", "40x40",
                "xc:#0000ff", "xc:#ffff00", "+append", ")", "-append", pattern)
            shower = subprocess.Popen(["display", "-title", "pattern", pattern], env={**os.environ, "DISPLAY": display},
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(shower.wait, 5)
            self.addCleanup(shower.terminate)
            shown = desk.wait_visible("pattern")
            desk.run("windowmove", shown, "1100", "40")
            time.sleep(1)
            # Where the pattern's first pixel lies on the screen, as the pointer finds it.
            desk.run("mousemove", "--window", shown, "0", "0")
            where = dict(line.split("=", 1) for line in desk.run("getmouselocation", "--shell").split())
            px, py = int(where["X"]), int(where["Y"])

            def capture_pattern():
                drag(None, (px - 1, py - 1), (px + PATTERN, py + PATTERN), absolute=True, shot="capture-dragging")
                desk.run("mousemove", str(px + 40), str(py + 40))
                desk.shot("capture-selected")
                desk.run("click", "--repeat", "2", "--delay", "80", "1")
                netlab.wait_until(lambda: not desk.visible(CAPTURE_TITLE), 10, "the capture tool to close")
                time.sleep(0.5)

            def check_pattern(path):
                run("convert", path, os.path.join(shots, "received-%d.png" % len(received_pictures(b.folder))))
                self.assertEqual(size_of(path), (PATTERN, PATTERN))
                for (x, y), colour in QUADRANTS.items():
                    self.assertEqual(pixel(path, x, y), colour, f"({x}, {y}) of the captured pattern")

            desk.click(chat, 109 + 24, h - INPUT_HEIGHT - 27 + 12)  # "截图"
            desk.wait_visible(CAPTURE_TITLE)
            time.sleep(0.5)
            capture_pattern()
            desk.shot("capture-in-input")
            desk.click(chat, M - 65 + 26, h - 24 + 9)
            check_pattern(pictures_at_b(2))

            # The hot key: Esc, then an empty double click and the right button, leave the box as it was.
            desk.click(chat, 60, h - INPUT_HEIGHT + 30)
            for leave in (["key", "Escape"], ["click", "--repeat", "2", "--delay", "80", "1"]):
                desk.run("key", "--clearmodifiers", "ctrl+alt+a")
                desk.wait_visible(CAPTURE_TITLE)
                time.sleep(0.5)
                desk.run(*leave)
                if leave[0] == "click":
                    time.sleep(0.5)
                    self.assertTrue(desk.visible(CAPTURE_TITLE), "an empty double click keeps the tool open")
                    desk.run("click", "3")
                netlab.wait_until(lambda: not desk.visible(CAPTURE_TITLE), 10, "the capture tool to close")
            desk.run("key", "--clearmodifiers", "ctrl+alt+a")
            desk.wait_visible(CAPTURE_TITLE)
            time.sleep(0.5)
            capture_pattern()
            desk.click(chat, M - 65 + 26, h - 24 + 9)
            check_pattern(pictures_at_b(3))
            last = netlab.wait_until(lambda: len(read_messages(dump_b)) >= 3 and read_messages(dump_b)[-1], 10,
                                     "the third message at the second Tovik")
            self.assertEqual(last[3].count("/~#>"), 1, f"one picture in {last[3]!r}")

            # The multi-person window draws too: a pencil stroke reaches the second Tovik, and the user is
            # told that the plain client cannot see it.
            multi = multi_test.MultiChatOnTheDesktop.choose_and_open(self, desk, main, view, [b, c])
            _, _, mw, mh = desk.geometry(multi)
            desk.click(multi, 255 + 38, mh - INPUT_HEIGHT - 27 + 12)  # "随手涂鸦"
            time.sleep(0.5)
            top = mh - INPUT_HEIGHT - MULTI_DOODLE_EXTRA + 2 + 46  # the board below its two bars
            drag(multi, (3 + 20, top + 20), (3 + 120, top + 40))
            desk.shot("multi-doodle")
            desk.click(multi, mw - PANEL - 3 - 82 + 36, mh - 24 + 9)  # "发送"
            self.assertGreater(count_colour(pictures_at_b(4), "#000000"), 50, "the stroke at the second Tovik")
            box = desk.wait_visible("提示")
            desk.run("windowactivate", "--sync", box)
            desk.run("key", "Return")

            # The plain client gets readable text.
            talk = open_chat(c, "与 carol")
            _, _, _, ch = desk.geometry(talk)
            desk.click(talk, 60, ch - INPUT_HEIGHT + 30)
            desk.run("type", "--delay", "60", "hello carol")
            desk.run("key", "--clearmodifiers", "ctrl+Return")
            carol.wait_for(lambda p: p.mode == SENDMSG and p.text == "hello carol", timeout=10,
                           what="the typed text at the plain client")
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
