#!/usr/bin/env python3
"""Quick replies and the send key on a real X server (Xvfb with a window manager), driven by mouse as a
user: Send with an empty input box opens the quick-reply menu under the button; a click on a reply puts
it into the input box and Send takes it to a plain IPMSG client. The menu's last item opens the editor,
where the first reply is changed; after a restart of the program the menu offers the changed reply and
it reaches the peer. The send-options menu of the "↓" button switches the send key: by default Return
starts a new line, after "按Enter键发送消息" Return sends; its last item forwards the peer's latest message into
the multi-person window.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import contextlib
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402

PANEL = 168         # the chat window's side panel at its start width
MENU_ROW = 22       # a menu item's height in the default style


def screen_rect(display, window):
    """A window's rectangle on the screen as the X server has it (x, y, width, height)."""
    out = subprocess.run(["xwininfo", "-display", display, "-id", window], capture_output=True, text=True,
                         timeout=20).stdout
    fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return tuple(int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def popup_after(desk, action):
    """The screen rectangle of the menu that the action opens: the window that shows up."""
    def windows():
        return set(desk.run("search", "--onlyvisible", "--classname", "").split())
    before = windows()
    action()
    found = netlab.wait_until(lambda: windows() - before, 5, "a menu")
    time.sleep(0.3)
    return screen_rect(desk.display, found.pop())


def chat_buttons(width, height):
    """The centres of Send and of the "↓" button beside it in the chat window's client area."""
    left = width - PANEL
    return (left - 65 + 26, height - 24 + 9), (left - 11 + 4, height - 24 + 9)


class QuickRepliesOnTheDesktop(unittest.TestCase):
    def test_replies_from_an_empty_send_an_edited_reply_after_a_restart_and_the_send_key(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            view = os.path.join(a.folder, "view.txt")

            def start():
                # What came from a run before does not count.
                with contextlib.suppress(FileNotFoundError):
                    os.remove(view)
                earlier = {id(packet) for packet in carol.received}
                new = lambda packet: id(packet) not in earlier  # noqa: E731
                program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display,
                                                                 "TOVIK_BUDDY_VIEW_DUMP": view})
                carol.wait_command(BR_ENTRY, source=a.address, timeout=15, where=new)
                carol.broadcast_entry()
                carol.wait_command(ANSENTRY, source=a.address, timeout=10, where=new)
                netlab.wait_until(lambda: row_centre(read_view(view), c.address) is not None, 10,
                                  "carol in the buddy view")
                main = desk.wait_visible(MAIN_TITLE)
                desk.click(main, 60, TREE_TOP + row_centre(read_view(view), c.address), repeat=2)
                return program, desk.wait_visible("与 carol")

            def click_screen(x, y):
                desk.run("mousemove", str(x), str(y))
                time.sleep(0.3)
                desk.run("click", "1")

            def open_menu_under_send(chat):
                """Send with nothing typed; the menu's rectangle on the screen."""
                _, _, w, h = desk.geometry(chat)
                return popup_after(desk, lambda: desk.click(chat, *chat_buttons(w, h)[0]))

            def messages_to_carol():
                return [p.text for p in carol.received if p.mode == SENDMSG]

            def send_and_expect(chat, text):
                x, y, w, h = desk.geometry(chat)
                desk.click(chat, *chat_buttons(w, h)[0])
                netlab.wait_until(lambda: text in messages_to_carol(), 10, f"{text!r} at carol")

            program, chat = start()
            # An empty Send sends nothing and shows the four replies with the editor item below them.
            menu_x, menu_y, _, menu_h = open_menu_under_send(chat)
            desk.shot("quick-reply-menu")
            time.sleep(1)
            self.assertEqual(messages_to_carol(), [])
            # The third reply, clicked, waits in the input box; Send takes it to carol.
            click_screen(menu_x + 40, menu_y + 2 * MENU_ROW + MENU_ROW // 2)
            time.sleep(0.5)
            desk.shot("quick-reply-chosen")
            send_and_expect(chat, "谢谢。")

            # The editor, from the menu's last item (below the replies and a separator).
            menu_x, menu_y, _, menu_h = open_menu_under_send(chat)
            click_screen(menu_x + 40, menu_y + menu_h - MENU_ROW // 2)
            editor = desk.wait_visible("用户自定义快捷回复")
            time.sleep(0.5)
            desk.shot("quick-reply-editor")
            # Its first entry chosen, the text replaced by typing, OK: the change is stored at once.
            ex, ey, _, _ = screen_rect(display, editor)
            click_screen(ex + 57, ey + 47)                     # "快捷回复一"
            click_screen(ex + 277, ey + 93)                    # the reply's text
            desk.run("key", "--clearmodifiers", "ctrl+a")
            desk.run("type", "--delay", "60", "on my way")
            time.sleep(0.5)
            desk.shot("quick-reply-edited")
            click_screen(ex + 282, ey + 176)                   # "确定"
            netlab.wait_until(lambda: not desk.visible("用户自定义快捷回复"), 5, "the editor to close")

            # After a restart the menu offers the changed reply, and it reaches carol.
            program.stop()
            program, chat = start()
            menu_x, menu_y, _, _ = open_menu_under_send(chat)
            desk.shot("quick-reply-menu-after-restart")
            click_screen(menu_x + 40, menu_y + MENU_ROW // 2)
            send_and_expect(chat, "on my way")

            # Return starts a new line while Ctrl+Return sends (the default)...
            _, _, w, h = desk.geometry(chat)
            desk.click(chat, 60, h - 120 + 30)
            desk.run("type", "--delay", "60", "enter sends")
            desk.run("key", "--clearmodifiers", "Return")
            time.sleep(2)
            self.assertNotIn("enter sends", [t.strip() for t in messages_to_carol()])
            desk.run("key", "--clearmodifiers", "BackSpace")
            # ...until the send-options menu says Return sends.
            options = chat_buttons(w, h)[1]
            menu_x, menu_y, _, _ = popup_after(desk, lambda: desk.click(chat, *options))
            desk.shot("send-options-menu")
            click_screen(menu_x + 40, menu_y + MENU_ROW // 2)  # "按Enter键发送消息"
            desk.click(chat, 60, h - 120 + 30)
            desk.run("key", "--clearmodifiers", "Return")
            netlab.wait_until(lambda: "enter sends" in messages_to_carol(), 10, "the message sent by Return")
            desk.shot("sent-by-return")

            # Carol's next message is forwarded from the same menu's last item into the multi-person window.
            carol.send_message(a.address, "forward me")
            time.sleep(1.5)
            menu_x, menu_y, _, menu_h = popup_after(desk, lambda: desk.click(chat, *options))
            click_screen(menu_x + 40, menu_y + menu_h - MENU_ROW // 2)  # "转发最近接收到的消息"
            desk.wait_visible("与多人对话中")
            time.sleep(1)
            desk.shot("forwarded-into-multi-person-window")
            self.assertTrue(program.running(), program.errors())

if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
