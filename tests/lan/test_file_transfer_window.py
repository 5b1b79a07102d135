#!/usr/bin/env python3
"""Files through the windows of two real programs on a real X server (Xvfb with a window manager),
driven as a user with xdotool and a drag source standing in for a file manager:

- a file dragged onto a buddy in the tree opens that buddy's chat window with the file in its send
  list, and a second file dragged onto the chat window joins it;
- "发送" offers both; the receiver's window lists them, "全部接收" asks for a folder and receives them
  with progress; "监视" shows the running transfer in the transfer monitor;
- both files arrive byte for byte.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import queue
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_file_transfer import digest  # noqa: E402

BIG = "报告.bin"
BIG_BYTES = 40 << 20
LINK_RATE = "16mbit"  # the big file takes about 20 s: long enough to watch it run
# Places in the chat window, from its reported position; it has its first size on every start.
SEND_BUTTON = (308, 441)
MONITOR_BUTTON = (415, 317)
RECEIVE_ALL_BUTTON = (376, 45)
# The folder chooser of "全部接收" when several items wait (a single one gets the save dialog, "另存为").
FOLDER_CHOOSER = "选择保存接收文件的文件夹"
MESSAGE_VIEW = (200, 130)


class FilesOnTheDesktop(unittest.TestCase):
    def window_of(self, desk, process, title, timeout=15):
        """The visible window of the process whose name contains title."""
        def found():
            for window in desk.visible(title):
                if desk.run("getwindowpid", window).strip() == str(process.pid):
                    return window
            return None
        return netlab.wait_until(found, timeout, f"a window named {title!r} of {process.argv[0]}")

    def press(self, desk, window, place):
        """Activates the window and clicks at the place, counted from the window's reported position."""
        desk.run("windowactivate", "--sync", window)
        x, y, _, _ = desk.geometry(window)
        desk.run("mousemove", str(x + place[0]), str(y + place[1]))
        time.sleep(0.2)
        desk.run("click", "1")

    def drag(self, desk, source, target, at):
        """Drags the source's files onto the target window, letting go at `at`, as a user does: presses on
        the source, moves onto the target once the drag runs, and lets go when the cursor shows that the
        target takes the drop. A drag that provably dropped nothing is made again."""
        for _ in range(3):
            if source.drag_onto(desk, target, at):
                return
        self.fail(f"three drags onto {at} of window {target} dropped nothing")

    def start_two(self, desk, display, a, b):
        """Starts the program on a, its buddy view dumped, and on b; returns a's process and main
        window, b's process and main window, and the dump's path."""
        view = os.path.join(a.folder, "view.txt")
        sender = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
        sender_main = self.window_of(desk, sender, MAIN_TITLE)
        receiver = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
        return sender, sender_main, receiver, self.window_of(desk, receiver, MAIN_TITLE), view

    def drag_source(self, desk, display, path, place):
        """The drag source for the file, its window moved to place."""
        process = subprocess.Popen([os.environ["TOVIK_DRAG_SOURCE"], path], env={**os.environ, "DISPLAY": display},
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(process.wait, 5)
        self.addCleanup(process.terminate)
        window = self.window_of(desk, source_process(process), "drag source")
        desk.run("windowmove", window, *map(str, place))
        return DragSource(process, window)

    def test_drop_offer_receive_and_watch(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b = lan.add_host("a"), lan.add_host("b")
            slow_link(self, a, LINK_RATE)
            source = os.path.join(a.folder, "source")
            os.makedirs(source)
            big, small = os.path.join(source, BIG), os.path.join(source, "notes.txt")
            with open(big, "wb") as out:
                out.write(os.urandom(BIG_BYTES))
            with open(small, "w") as out:
                out.write("notes\n")

            sender, sender_main, receiver, receiver_main, view = self.start_two(desk, display, a, b)
            desk.run("windowmove", receiver_main, "700", "250")
            row = netlab.wait_until(lambda: row_centre(read_view(view), b.address), 15, "b in a's buddy view")

            # Onto b's row in a's tree: a's chat window with b opens with the file to send.
            self.drag(desk, self.drag_source(desk, display, big, (0, 0)), sender_main, (60, TREE_TOP + row))
            chat = self.window_of(desk, sender, "与 root")
            desk.run("windowmove", chat, "0", "130")
            time.sleep(0.5)
            # Onto the chat window's message view: the second file joins the send list.
            self.drag(desk, self.drag_source(desk, display, small, (200, 0)), chat, MESSAGE_VIEW)
            desk.shot("files-dropped")

            self.press(desk, chat, SEND_BUTTON)
            offered = self.window_of(desk, receiver, "与 root")
            for window in (sender_main, receiver_main):
                desk.run("windowminimize", window)
            desk.run("windowmove", offered, "530", "20")
            time.sleep(1)
            desk.shot("files-offered")

            self.press(desk, offered, RECEIVE_ALL_BUTTON)
            chooser = self.window_of(desk, receiver, FOLDER_CHOOSER)
            desk.run("windowactivate", "--sync", chooser)
            desk.run("key", "Return")  # b's home, where the chooser opens
            home = b.home
            netlab.wait_until(lambda: os.path.exists(os.path.join(home, BIG + ".tiq")), 10, "the receive to start")
            self.press(desk, chat, MONITOR_BUTTON)
            self.window_of(desk, sender, "文件传送监视")
            time.sleep(3)
            running = desk.shot("transfer-running")
            self.assertTrue(os.path.exists(os.path.join(home, BIG + ".tiq")), "the transfer ended before the shot")
            # The monitor's rows and the receiver's progress are drawn: not a blank face.
            self.assertGreater(desk.colours(running, (130, 40, 650, 120)), 20)

            try:
                netlab.wait_until(lambda: os.path.exists(os.path.join(home, "notes.txt")), 60, "both files")
            except TimeoutError:
                desk.shot("files-not-received")
                raise
            self.assertEqual(digest(os.path.join(home, BIG)), digest(big))
            self.assertEqual(digest(os.path.join(home, "notes.txt")), digest(small))
            self.assertFalse(os.path.exists(os.path.join(home, BIG + ".tiq")))
            time.sleep(1)
            desk.shot("files-received")
            self.assertTrue(sender.running(), sender.errors())
            self.assertTrue(receiver.running(), receiver.errors())


def slow_link(test, host, rate):
    """Limits what the host sends to rate (a tc rate such as "16mbit")."""
    shaped = host.execute(["tc", "qdisc", "add", "dev", "eth0", "root", "tbf", "rate", rate,
                           "burst", "64kb", "latency", "400ms"])
    test.assertEqual(shaped.returncode, 0, shaped.stderr)


def source_process(popen):
    """The drag source as window_of expects a process: its pid and its program."""
    class Started:
        pid = popen.pid
        argv = popen.args
    return Started


class DragSource:
    """The drag source's window and what it tells of its drags (see drag_source.cpp): whether a drag
    runs, what a drop at the pointer would do, and what the drop did."""

    def __init__(self, process, window):
        self.window, self.lines = window, queue.Queue()
        self.action = 0
        threading.Thread(target=self._read, args=(process.stdout,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.lines.put(line.split())

    def _next(self, word, timeout):
        """The value of the next line that starts with word (the actions on the way are noted); None
        when none comes in time."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                fields = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if fields[0] == "action":
                self.action = int(fields[1])
            if fields[0] == word:
                return fields[1] if len(fields) > 1 else ""

    def drag_onto(self, desk, target, at):
        """One drag onto the target window, let go at `at`; whether the target took the drop. A loaded
        machine may start the drag late or answer late where it would drop: each is waited for."""
        while not self.lines.empty():
            self.lines.get()
        self.action = 0
        desk.run("mousemove", "--window", self.window, "80", "40")
        time.sleep(0.3)
        desk.run("mousedown", "1")
        if self._next("started", 15) is None:
            desk.run("mouseup", "1")
            return False
        for _ in range(6):
            desk.run("mousemove_relative", "--", "40", "30")
            time.sleep(0.1)
        for dx in (0, 2):
            desk.run("mousemove", "--window", target, str(at[0] + dx), str(at[1] + dx))
            time.sleep(0.3)
        # The user moves the pointer a little on the target until the cursor shows the drop is taken.
        deadline, step = time.monotonic() + 15, 1
        while (self._next("action", 0.5) is not None or self.action == 0) and time.monotonic() < deadline:
            desk.run("mousemove_relative", "--", str(step), "0")
            step = -step
        desk.run("mouseup", "1")
        ended = self._next("ended", 15)
        time.sleep(1)
        return ended not in (None, "0")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
