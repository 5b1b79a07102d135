#!/usr/bin/env python3
"""A voice call placed with the one-to-one chat window's "语音对话" button, between two Toviks that each
run on an X server of their own with a window manager and whose ALSA devices are files (see
test_voice_calls.py), driven by mouse as their users would.

A's user clicks "语音对话": A's call window shows at once, before B's user has answered. B's user clicks
"是" in the question; while they talk, B's played file comes to hold A's tone and A's file B's (each
found by an FFT within a few hertz). A hangs up with the chat window's "取消语聊", and neither file grows
afterwards. A second call is withdrawn with the "挂断" of A's call window while B's question is still
open: the question goes and nothing is played. A third call ends when B's user closes the chat window
and confirms that the call ends with it. A plain IPMSG client is never asked to talk: A's user is
offered to send it the program, and on "是" it receives the offer with its text and no voice request.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import FILEATTACHOPT, SENDMSG  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_voice_calls import TOLERANCE, TONES, dominant_frequency, sound_files  # noqa: E402

VOICE_REQUEST = 0xa0
VOICE_BUTTON = (208, 19)  # in the one-to-one window's client area
TALK_SECONDS = 4
# The question box's "是" and the call window's "挂断", from the bottom right of their client areas.
YES_FROM_CORNER = (139, 26)
HANG_UP_FROM_CORNER = (52, 26)
CLOSE_FROM_CORNER = (266, 20)  # the one-to-one window's "关闭(C)"


def click_from_corner(desk, window, offset):
    _, _, width, height = desk.geometry(window)
    desk.click(window, width - offset[0], height - offset[1])


def file_sizes(played):
    return {label: os.path.getsize(path) if os.path.exists(path) else 0 for label, path in played.items()}


class VoiceCallFromTheChatWindow(unittest.TestCase):
    def open_chat(self, desk, view, address):
        main = desk.wait_visible(MAIN_TITLE)
        netlab.wait_until(lambda: row_centre(read_view(view), address) is not None, 20, f"{address} in the buddy view")
        desk.click(main, 60, TREE_TOP + row_centre(read_view(view), address), repeat=2)
        name = next(line.split("\t")[2] for line in read_view(view) if line.startswith("buddy\t" + address + "\t"))
        chat = desk.wait_visible("与 " + name)
        time.sleep(0.5)
        return chat

    def test_a_call_placed_answered_and_hung_up_by_mouse(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display_a, x_server() as display_b, netlab.Lan() as lan:
            desk_a, desk_b = Desktop(display_a, os.path.join(shots, "a")), Desktop(display_b, os.path.join(shots, "b"))
            a, b = lan.add_host("a"), lan.add_host("b")
            played = {"a": sound_files(a, "a"), "b": sound_files(b, "b")}
            view_a = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display_a, "TOVIK_BUDDY_VIEW_DUMP": view_a})
            second = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display_b})
            try:
                chat = self.open_chat(desk_a, view_a, b.address)

                # A calls: its call window shows while B's question is still open.
                desk_a.click(chat, *VOICE_BUTTON)
                desk_a.wait_visible("^语音对话$", 10)
                question = desk_b.wait_visible("语音对话请求:", 30)
                desk_a.shot("calling")
                desk_b.shot("asked")
                self.assertEqual(file_sizes(played), {"a": 0, "b": 0})

                # B agrees by mouse; they talk.
                click_from_corner(desk_b, question, YES_FROM_CORNER)
                netlab.wait_until(lambda: not desk_b.visible("语音对话请求:"), 10, "B's question answered")
                desk_b.wait_visible("^语音对话$", 15)
                netlab.wait_until(lambda: all(size > 0 for size in file_sizes(played).values()), 15,
                                  "both sides playing")
                time.sleep(TALK_SECONDS)
                desk_a.shot("talking")
                desk_b.shot("talking")

                # A hangs up with the chat window's button, which now reads "取消语聊".
                desk_a.click(chat, *VOICE_BUTTON)
                time.sleep(1)
                sizes = file_sizes(played)
                time.sleep(1.5)
                self.assertEqual(file_sizes(played), sizes, "sound written after the hang-up")
                desk_a.shot("hung-up")
                desk_b.shot("hung-up")
                for listener, speaker in (("b", "a"), ("a", "b")):
                    heard = dominant_frequency(played[listener])
                    print(f"{listener} heard {heard:.1f} Hz of {speaker}'s {TONES[speaker]:.0f} Hz", file=sys.stderr)
                    self.assertAlmostEqual(heard, TONES[speaker], delta=TOLERANCE, msg=f"{listener} hears {speaker}")

                # A second call is withdrawn from A's call window before B answers.
                desk_a.click(chat, *VOICE_BUTTON)
                call_a = desk_a.wait_visible("^语音对话$", 10)
                desk_b.wait_visible("语音对话请求:", 30)
                desk_a.shot("calling-again")
                click_from_corner(desk_a, call_a, HANG_UP_FROM_CORNER)
                netlab.wait_until(lambda: not desk_b.visible("语音对话请求:"), 10, "B's question withdrawn")
                desk_a.shot("withdrawn")
                desk_b.shot("withdrawn")
                time.sleep(1)
                self.assertEqual(file_sizes(played), sizes, "sound written for a withdrawn call")

                # A third call, which B ends by closing its chat window and confirming the question.
                desk_a.click(chat, *VOICE_BUTTON)
                question = desk_b.wait_visible("语音对话请求:", 30)
                click_from_corner(desk_b, question, YES_FROM_CORNER)
                netlab.wait_until(lambda: file_sizes(played)["b"] > sizes["b"], 15, "B hearing the third call")
                chat_b = desk_b.wait_visible(r"对话中 \(IP:" + a.address.replace(".", r"\.") + r"\)")
                click_from_corner(desk_b, chat_b, CLOSE_FROM_CORNER)
                confirm = desk_b.wait_visible("^提示$", 10)
                desk_b.shot("closing-during-call")
                click_from_corner(desk_b, confirm, YES_FROM_CORNER)
                netlab.wait_until(lambda: not desk_b.visible(r"对话中 \(IP:"), 10, "B's chat window closed")
                time.sleep(1)
                sizes = file_sizes(played)
                time.sleep(1.5)
                self.assertEqual(file_sizes(played), sizes, "sound written after B closed its chat window")
                desk_a.shot("ended-by-b")

                # A plain IPMSG client is offered the program instead of a call.
                d = lan.add_host("d")
                carol = d.peer("carol")
                carol.broadcast_entry()
                plain_chat = self.open_chat(desk_a, view_a, d.address)
                desk_a.click(plain_chat, *VOICE_BUTTON)
                offer_question = desk_a.wait_visible("^提示$", 10)
                desk_a.shot("plain-client-question")
                click_from_corner(desk_a, offer_question, YES_FROM_CORNER)
                offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                           where=lambda p: p.options & FILEATTACHOPT)
                self.assertEqual(offer.text, "想与你进行语音对话，你目前版本不支持，这是Tovik，支持语音对话功能。")
                self.assertFalse([p for p in carol.received if p.valid and p.mode == VOICE_REQUEST])
                self.assertTrue(program.running(), program.errors())
                self.assertTrue(second.running(), second.errors())
            except Exception:
                desk_a.shot("failed")
                desk_b.shot("failed")
                lan.dump_output()
                raise


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
