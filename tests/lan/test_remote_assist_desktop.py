#!/usr/bin/env python3
"""Remote assistance between two Toviks, each on its own X server with a window manager (A's of 16 bits
per pixel and larger than B's of 24), driven by mouse and keyboard as their users would.

A's user asks B's user for help from the chat window's "远程协助" button; B agrees, A confirms, and B's
viewer shows A's screen: a test pattern drawn on A's display is found pixel for pixel in B's viewer.
Clicks made in the viewer before A grants control do not press the test window's button on A's
display; after A's "申请控制" and both confirmations, a click in the viewer presses it. A third host
that connects to A's port 2426 meanwhile gets nothing. While the assistance runs, A's chat window shows
its growing row of dots, and B's chat says that the assistance runs. A ends the assistance with
"取消协助": the dots go, B's viewer closes, each chat says who ended it, and a new request from the third
host is answered normally, not busy. A second session the helper ends by closing its viewer, a third
from its own chat's "取消协助": A's chat says each time that the helper ended it, never that it may
have been the network.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, FILEATTACHOPT, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_hostile_files import notices  # noqa: E402

HELPER_ENDED = "对方结束了远程协助，已不能再观看您的桌面。需要时可再点击远程协助按钮请求。"

ASSIST_PORT = 2426
ASK, CANCELLED, DELIVERED, BUSY = 0xb0, 0xb4, 0xba, 0xbb
ASSIST_BUTTON, CONTROL_BUTTON = (44, 19), (126, 19)  # in the one-to-one window's client area
PATTERN_AT = (20, 360)            # the test window's place on A's screen, clear of the program's windows
PATTERN = [((0, 0), (180, 90), (255, 0, 255)), ((180, 0), (180, 90), (0, 255, 255)),
           ((0, 90), (180, 90), (255, 255, 0)), ((180, 90), (180, 90), (0, 255, 0))]
BUTTON = (180, 240)               # the centre of the test window's button, in the window

# A test window: a pattern of four colour blocks above a wide button that says when it is pressed.
TARGET_WINDOW = r"""
import sys, tkinter
root = tkinter.Tk()
root.title("assist-target")
root.geometry("360x300+%d+%d" % (int(sys.argv[1]), int(sys.argv[2])))
root.attributes("-topmost", True)
canvas = tkinter.Canvas(root, width=360, height=180, highlightthickness=0, bd=0)
canvas.place(x=0, y=0)
for (x, y), (w, h), colour in PATTERN_BLOCKS:
    canvas.create_rectangle(x, y, x + w, y + h, fill="#%02x%02x%02x" % colour, width=0)
def pressed():
    print("pressed", flush=True)
tkinter.Button(root, text="Press", command=pressed).place(x=20, y=200, width=320, height=80)
root.mainloop()
""".replace("PATTERN_BLOCKS", repr(PATTERN))


def colour_box(shot, colour):
    """The bounding box (x, y, width, height) of the shot's areas near the colour, and their pixel count.
    Specks smaller than 9 pixels across (the chat window's progress dots among them) are left out."""
    name = "rgb(%d,%d,%d)" % colour
    mask = ["convert", shot, "-fuzz", "15%", "-fill", "black", "+opaque", name, "-fill", "white", "-opaque", name,
            "-morphology", "Open", "Square:4"]
    out = subprocess.run(mask + ["-format", "%@ %[fx:mean*w*h]", "info:"], capture_output=True, text=True,
                         timeout=30).stdout.split()
    if len(out) != 2 or float(out[1]) == 0:
        return None, 0
    size, x, y = out[0].split("+")
    w, h = size.split("x")
    return (int(x), int(y), int(w), int(h)), float(out[1])


class RemoteAssistOnTwoDesktops(unittest.TestCase):
    def wait_line(self, host, line, seen=0):
        """Waits until the chat log of host holds the notice line more than `seen` times."""
        try:
            netlab.wait_until(lambda: notices(host).count(line) > seen, 15, f"the line {line!r}")
        except TimeoutError:
            self.fail(f"no line {line!r}; the lines: {notices(host)}")

    def answer_yes(self, desk, title):
        box = desk.wait_visible(title, timeout=15)
        desk.run("windowactivate", "--sync", box)
        time.sleep(0.3)
        desk.run("key", "--clearmodifiers", "Return")
        netlab.wait_until(lambda: not desk.visible(title), 10, f"the question {title!r} answered")

    def test_help_asked_by_mouse_shown_controlled_and_ended(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server("1280x900x16") as display_a, x_server("1024x768x24") as display_b, netlab.Lan() as lan:
            desk_a, desk_b = Desktop(display_a, os.path.join(shots, "a")), Desktop(display_b, os.path.join(shots, "b"))
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            view_a, view_b = os.path.join(a.folder, "view.txt"), os.path.join(b.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display_a, "TOVIK_BUDDY_VIEW_DUMP": view_a})
            second = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display_b, "TOVIK_BUDDY_VIEW_DUMP": view_b})
            netlab.wait_until(lambda: row_centre(read_view(view_a), b.address) is not None, 20, "B in A's buddy view")
            netlab.wait_until(lambda: row_centre(read_view(view_b), a.address) is not None, 20, "A in B's buddy view")
            target = subprocess.Popen([sys.executable, "-c", TARGET_WINDOW, str(PATTERN_AT[0]), str(PATTERN_AT[1])],
                                      env={**os.environ, "DISPLAY": display_a}, stdout=subprocess.PIPE, text=True)
            self.addCleanup(target.kill)
            desk_a.wait_visible("assist-target")

            # A opens the chat with B and asks for help.
            main = desk_a.wait_visible(MAIN_TITLE)
            desk_a.click(main, 60, TREE_TOP + row_centre(read_view(view_a), b.address), repeat=2)
            name = next(line.split("\t")[2] for line in read_view(view_a) if line.startswith("buddy\t" + b.address + "\t"))
            chat = desk_a.wait_visible("与 " + name)
            time.sleep(0.5)
            desk_a.click(chat, *ASSIST_BUTTON)
            desk_a.shot("asked")
            self.answer_yes(desk_b, "远程协助请求:")
            self.answer_yes(desk_a, "同意远程协助:")
            viewer = desk_b.wait_visible("远程协助中", timeout=20)
            # B's chat shows the assistance running, with the button that ends it.
            started = "对方接受了连接，远程协助开始了：对方的桌面显示在远程协助窗口中，要结束请点击上面的取消协助按钮。"
            self.wait_line(b, started)

            # B's viewer shows A's screen: the pattern's blocks, at their size and places.
            def pattern_in_viewer():
                shot = desk_b.shot("viewer")
                boxes = [colour_box(shot, colour) for _, _, colour in PATTERN]
                return boxes if all(count > 0.9 * w * h for (_, count), (_, (w, h), _) in zip(boxes, PATTERN)) else None
            boxes = netlab.wait_until(pattern_in_viewer, 20, "the pattern in B's viewer")
            origin = boxes[0][0][:2]
            for ((x, y, w, h), _), ((px, py), (pw, ph), _) in zip(boxes, PATTERN):
                # Coded as JPEG, an edge may bleed by a pixel.
                for got, wanted in zip((x - origin[0], y - origin[1], w, h), (px, py, pw, ph)):
                    self.assertLessEqual(abs(got - wanted), 2, (x, y, w, h))
            # The viewer shows A's pixels unscaled: the button is where the pattern says.
            button_on_b = (origin[0] + BUTTON[0], origin[1] + BUTTON[1])

            # A's chat window shows the assistance running: a row of coloured dots grows at the right end
            # of its title band (the second dot is red).
            x, y, w, _ = desk_a.geometry(chat)
            band_end = (x + w - 260, y, 120, 110)
            netlab.wait_until(lambda: desk_a.share(desk_a.shot("assist-dots"), band_end, "#ff0000") > 0, 15,
                              "the assistance dots in A's chat window")

            # A stranger that connects to A's assistance port gets nothing.
            stranger = c.peer("stranger", extended_mac="AABBCCDDEE0C")
            # It announces itself: a request from a host not in the list is refused unasked.
            stranger.broadcast_entry()
            for host in (a, b):
                stranger.wait_command(ANSENTRY, source=host.address, timeout=10)
            self.assertEqual(stranger_reads(stranger, a.address), b"")

            # Clicks in the viewer before A grants control reach nothing.
            def click_on_b(x, y):
                desk_b.run("mousemove", str(x), str(y))
                time.sleep(0.2)
                desk_b.run("click", "1")
            click_on_b(*button_on_b)
            time.sleep(2)
            self.assertFalse(ready_line(target), "the button was pressed without control")

            # A offers control; B takes it; A confirms. Then B's click presses the button on A's screen.
            desk_a.click(chat, *CONTROL_BUTTON)
            self.answer_yes(desk_b, "远程控制请求:")
            self.answer_yes(desk_a, "同意远程控制:")
            time.sleep(1)
            click_on_b(*button_on_b)
            netlab.wait_until(lambda: ready_line(target) == "pressed", 10, "the button pressed from B's viewer")
            desk_b.shot("controlled")
            desk_a.shot("pressed")

            # A ends the assistance; B's viewer closes; each chat says who ended it.
            desk_a.click(chat, *ASSIST_BUTTON)
            netlab.wait_until(lambda: not desk_b.visible("远程协助中"), 15, "B's viewer to close")
            self.wait_line(a, "您结束了远程协助，对方已不能再观看您的桌面。")
            self.wait_line(b, "对方结束了远程协助，远程协助窗口随之关闭。")
            self.assertNotIn("您取消了远程协助请求。", notices(a))
            desk_b.shot("ended")
            time.sleep(1.5)
            self.assertEqual(desk_a.share(desk_a.shot("assist-ended"), band_end, "#ff0000"), 0, "the dots stay")
            self.assertNotIn(viewer, desk_b.visible("远程协助中"))

            # B is free again: a third host's request is answered normally.
            stranger.send(b.address, ASK)
            answer = stranger.wait_for(lambda p: p.source[0] == b.address and p.mode in (DELIVERED, BUSY), timeout=10,
                                       what="B's answer to the third host")
            self.assertEqual(answer.mode, DELIVERED)
            stranger.send(b.address, CANCELLED)

            # A second session, which the helper ends by closing the viewer: both sides are free again.
            desk_a.click(chat, *ASSIST_BUTTON)
            self.answer_yes(desk_b, "远程协助请求:")
            self.answer_yes(desk_a, "同意远程协助:")
            viewer = desk_b.wait_visible("远程协助中", timeout=20)
            netlab.wait_until(pattern_in_viewer, 20, "the pattern in B's viewer again")
            desk_b.run("windowactivate", "--sync", viewer)
            desk_b.run("key", "--clearmodifiers", "alt+F4")
            self.answer_yes(desk_b, "提示")
            netlab.wait_until(lambda: not desk_b.visible("远程协助中"), 15, "B's viewer to close")
            self.wait_line(a, HELPER_ENDED)
            desk_a.shot("helper-left")
            for host in (a, b):
                asked = time.monotonic()
                stranger.send(host.address, ASK)
                answer = stranger.wait_for(lambda p: p.source[0] == host.address and p.mode in (DELIVERED, BUSY)
                                           and p.received_at > asked, timeout=10,
                                           what="the answer to the third host")
                self.assertEqual(answer.mode, DELIVERED, host.address)
                stranger.send(host.address, CANCELLED)

            # A third session, which the helper ends from its own chat's "取消协助", once the third host's
            # withdrawn questions have gone from both screens.
            for desk in (desk_a, desk_b):
                netlab.wait_until(lambda: not desk.visible("远程协助请求:"), 10, "the withdrawn question to go")
            # The third host's chat, opened for its question, may lie over the chat with B.
            desk_a.run("windowactivate", "--sync", chat)
            desk_a.click(chat, *ASSIST_BUTTON)
            self.answer_yes(desk_b, "远程协助请求:")
            self.answer_yes(desk_a, "同意远程协助:")
            desk_b.wait_visible("远程协助中", timeout=20)
            self.wait_line(b, started, seen=1)
            name_a = next(line.split("\t")[2] for line in read_view(view_b) if line.startswith("buddy\t" + a.address + "\t"))
            helper_chat = desk_b.wait_visible("与 " + name_a + ".*对话中")  # not the third host's chat
            desk_b.run("windowactivate", "--sync", helper_chat)
            desk_b.shot("helper-chat-running")
            desk_b.click(helper_chat, *ASSIST_BUTTON)
            netlab.wait_until(lambda: not desk_b.visible("远程协助中"), 15, "B's viewer to close from its chat")
            self.wait_line(b, "您结束了远程协助，远程协助窗口随之关闭。")
            self.wait_line(a, HELPER_ENDED, seen=1)
            self.assertNotIn("对方退出了远程协助或网络问题。", notices(a))
            desk_b.shot("helper-ended-from-chat")

            # A plain IPMSG client cannot be asked: A's user is offered to send it the program instead.
            d = lan.add_host("d")
            carol = d.peer("carol")
            carol.broadcast_entry()
            netlab.wait_until(lambda: row_centre(read_view(view_a), d.address) is not None, 15, "carol in A's view")
            desk_a.click(main, 60, TREE_TOP + row_centre(read_view(view_a), d.address), repeat=2)
            plain_chat = desk_a.wait_visible("与 carol")
            time.sleep(0.5)
            desk_a.click(plain_chat, *ASSIST_BUTTON)
            desk_a.shot("plain-client-question")
            self.answer_yes(desk_a, "提示")
            offer = carol.wait_command(SENDMSG, source=a.address, timeout=10, where=lambda p: p.options & FILEATTACHOPT)
            self.assertEqual(offer.text, "想请求你远程协助，你目前版本不支持，这是Tovik，支持远程协助功能。")
            self.assertFalse([p for p in carol.received if p.valid and p.mode == ASK])
            self.assertTrue(program.running(), program.errors())
            self.assertTrue(second.running(), second.errors())


def stranger_reads(peer, address):
    """What a connection to the assistance port gives within a few seconds (nothing, closed or refused)."""
    try:
        with peer.connect(address, ASSIST_PORT) as connection:
            connection.settimeout(3)
            return connection.recv(16)
    except (ConnectionRefusedError, ConnectionResetError, socket.timeout):
        return b""


def ready_line(process):
    """The test window's line, when it printed one."""
    import select
    if select.select([process.stdout], [], [], 0)[0]:
        return process.stdout.readline().strip()
    return None


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
