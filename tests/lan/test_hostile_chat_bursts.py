#!/usr/bin/env python3
"""Bursts of messages against what they make the program hold, the real tovik on the simulated LAN:

- 20,000 messages of 1 KB at 500 a second into a chat window the user opened (on a private X server with
  a window manager): the program grows by 100 MB at most, a colleague is receipted within a second right
  after, and the program ends within 10 s of SIGTERM;
- a burst at the buddy's address and port while the buddy's own message waits unread: the buddy's message
  stays (the burst rotates through the later half of the buddy's room), the buddy's next message is still
  taken, and the user is told;
- the longest messages forged at the buddy's address and port for 20 s grow the chat log by what the
  marked class may log in a minute (its bytes, not only its count), and the user is told.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, SENDCHECKOPT, SENDMSG, gbk  # noqa: E402
from process_watch import answer_time, rss_bytes  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_hostile_files import chat_log, memo_addresses  # noqa: E402
from test_hostile_marks import BUDDY_MAC, MEMO_NAME, held_notices, shots_folder, start_tovik  # noqa: E402
from test_hostile_soak import held_lines  # noqa: E402

BURST = 20000
BURST_RATE = 500  # messages a second
RSS_GROWTH_LIMIT = 100 << 20
ANSWER_WITHIN = 1.0
END_WITHIN = 10.0
UNREAD_NOTICE = "未读消息过多"
UNLOGGED_NOTICE = "聊天记录过多"
LONGEST = 7600  # bytes of the longest text a sender writes
FORGED_SECONDS = 20
FORGED_RATE = 40
MARKED_LOG_BYTES = 1 << 20  # what the marked class logs of one address a minute
LOG_RECORD_ROOM = 400  # a log record's heading and framing, generously


def kilobyte_text(n):
    line = ("消息 %06d " % n) + "x" * 60
    return (line + " ") * 14  # about 1 KB in GBK


def send_paced(peer, to, count, rate, payload, options=SENDCHECKOPT):
    """Sends count messages at about rate a second, each with a fresh packet number."""
    started = time.monotonic()
    for n in range(count):
        peer.send(to, SENDMSG | options, payload(n), port=2425)
        ahead = started + (n + 1) / rate - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
    return time.monotonic() - started


def with_buddy(lan, display, popup):
    """The program on host a with the buddy's memo name at host c, where the buddy has announced itself:
    (a, c, the buddy, the program, its held dump)."""
    a, c = lan.add_host("a"), lan.add_host("c")
    buddy = c.peer("lisi", extended_mac=BUDDY_MAC)
    program, _, held = start_tovik(a, display, {"memoAddresses": memo_addresses({BUDDY_MAC: c.address}),
                                                "NOPOPUPCHECK_STR": 0 if popup else 1})
    buddy.wait_command(BR_ENTRY, source=a.address, timeout=15)
    buddy.broadcast_entry()
    time.sleep(2)
    return a, c, buddy, program, held


class HostileChatBursts(unittest.TestCase):
    def test_a_burst_into_an_open_chat_keeps_memory_answers_and_the_end_in_bounds(self):
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots_folder())
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            talker = b.peer("lisi")
            colleague = c.peer("wang")
            view = os.path.join(a.folder, "view.txt")
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display, "TOVIK_BUDDY_VIEW_DUMP": view})
            talker.wait_command(BR_ENTRY, source=a.address, timeout=15)
            talker.broadcast_entry()
            colleague.broadcast_entry()
            netlab.wait_until(lambda: row_centre(read_view(view), b.address) and row_centre(read_view(view), c.address),
                              15, "both hosts in the tree")
            # The user opens the chat with lisi from its row.
            main = desk.wait_visible(MAIN_TITLE)
            desk.click(main, 60, TREE_TOP + row_centre(read_view(view), b.address), repeat=2)
            desk.wait_visible(f"与 lisi.*IP:{b.address}")
            time.sleep(2)
            before = rss_bytes(program.pid)

            took = send_paced(talker, a.address, BURST, BURST_RATE, lambda n: gbk(kilobyte_text(n)) + b"\0")
            answer = answer_time(colleague, a.address, timeout=10)
            grown = rss_bytes(program.pid) - before
            desk.shot("hostile-chat-burst-after")
            receipts = sum(1 for packet in talker.received if packet.valid and packet.mode == 0x21)
            ended = time.monotonic()
            code = program.stop(grace=END_WITHIN + 5)
            ending = time.monotonic() - ended
            print(f"{BURST} messages of 1 KB in {took:.1f} s into the open chat: {receipts} receipted, "
                  f"RSS +{grown / 1048576:.1f} MiB, the colleague answered in {answer * 1000:.0f} ms, "
                  f"ended {ending:.1f} s after SIGTERM", file=sys.stderr)
            self.assertLessEqual(grown, RSS_GROWTH_LIMIT)
            self.assertLessEqual(answer, ANSWER_WITHIN)
            self.assertLess(ending, END_WITHIN)
            self.assertEqual(code, 0, program.errors())

    def test_a_burst_at_the_buddy_s_place_keeps_its_unread_message(self):
        with netlab.Lan() as lan:
            # Messages wait unread instead of popping up.
            a, c, buddy, program, held = with_buddy(lan, None, popup=False)
            genuine = buddy.send_message(a.address, "the buddy's own message")
            buddy.wait_receipt(genuine, timeout=5)

            def kept():
                return {int(line[2]) for line in held_lines(held) if line[0] == "message" and line[1] == c.address}
            netlab.wait_until(lambda: genuine in kept(), 10, "the buddy's message in the unread queue")
            # Twice what a record keeps, from the buddy's own address and port, with fresh packet numbers.
            send_paced(buddy, a.address, 1000, 400, lambda n: gbk("forged %d " % n + "y" * 1000) + b"\0")
            time.sleep(3)
            later = buddy.send_message(a.address, "the buddy's next message")
            buddy.wait_receipt(later, timeout=5)
            time.sleep(1.5)  # the dump is written each second
            holds = kept()
            told = UNREAD_NOTICE in held_notices(held)
            self.assertEqual(program.stop(grace=10), 0, program.errors())
            print(f"a burst of 1,000 messages at the buddy's place: {len(holds)} kept, the buddy's own "
                  f"{'kept' if genuine in holds else 'lost'}", file=sys.stderr)
            self.assertTrue(genuine in holds, "the burst pushed out the buddy's unread message")
            self.assertTrue(later in holds, "the burst kept out the buddy's next message")
            self.assertLess(len(holds), 1000)
            self.assertTrue(told, "the user was not told what the unread queue refused")

    def test_the_longest_messages_forged_at_the_buddy_s_place_are_logged_within_its_bytes(self):
        # On a display, where the buddy's message pops its window up: the window shows every message, and
        # only the log's allowance holds what reaches the log.
        with x_server() as display, netlab.Lan() as lan:
            a, _, buddy, program, held = with_buddy(lan, display, popup=True)
            before = len(chat_log(a))
            count = FORGED_SECONDS * FORGED_RATE
            send_paced(buddy, a.address, count, FORGED_RATE, lambda n: gbk("long %d " % n + "z" * LONGEST) + b"\0",
                       options=0)
            time.sleep(3)
            told = UNLOGGED_NOTICE in held_notices(held)
            self.assertEqual(program.stop(grace=15), 0, program.errors())
            grown = len(chat_log(a)) - before
            logged = chat_log(a).count(b"long ")
            print(f"{count} messages of {LONGEST} bytes forged at {MEMO_NAME}'s place in {FORGED_SECONDS} s: "
                  f"{logged} logged, the log grew {grown} bytes", file=sys.stderr)
            self.assertGreater(logged, 0)
            self.assertLess(grown, MARKED_LOG_BYTES + logged * LOG_RECORD_ROOM)
            self.assertTrue(told, "the user was not told what the log missed")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
