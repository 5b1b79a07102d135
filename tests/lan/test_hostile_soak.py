#!/usr/bin/env python3
"""The standing hostile soak test: the real program on a private X server with a window manager, in a
group room the user joined by mouse, beside a buddy with a memo name and a normal peer, while a crowd of 256
addresses on ever new ports sends it a seeded stream of every command kind (soak_traffic.py: plain,
extended, enciphered, group, picture chunks, plug-in sets on TCP, mutated now and then) and, one after
the other, the floods that earlier runs found costly: hosts from one address on thousands of ports,
entries from four addresses, one stranger on hundreds of ports, 200 writing senders, plug-in sets from
40 addresses, requests that make the program send by itself to hosts that never answer, a host that
took the room owner's key; four addresses trickle into the plug-in port all along.

Each second, during the run and after it, the checks: the normal peer's message is acknowledged within
a second; memory, descriptors, the program's visible windows (chat windows apart), the notices, the
listed hosts (per address and in all) and the chat log's growth stay within the bounds below, named as
the README's "What the network can make" states them. Afterwards the buddy's message, file offer and
plug-in invitation, sent as the floods began, are still there for the user (a chat window, the unread
queue, the notices), the room and its membership are as they were, the program ends cleanly and printed
no sanitizer report.

The short run (about a minute) is part of the test command. A longer one runs by hand, with a seed and
a duration in seconds (scripts/soak.sh does it, under the sanitizers too):

    sudo TOVIK_BINARY=... TOVIK_TEST_PLUGIN=... tests/lan/test_hostile_soak.py --seed 7 --seconds 1800

The seed of every run is printed; the same seed sends the same commands."""

import argparse
import collections
import os
import re
import shutil
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import soak_traffic  # noqa: E402
import test_hostile_files as hostile_files  # noqa: E402
import test_group_rooms as rooms  # noqa: E402
import group_wire as gw  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY, FILEATTACHOPT, SENDMSG  # noqa: E402
from process_watch import answer_time, descriptor_count, rss_bytes  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402
from test_hostile_group_rooms import held_room  # noqa: E402
from test_hostile_host import listed  # noqa: E402
from test_hostile_plugin_data import CLASS_A, send_set  # noqa: E402

# The bounds, as the README's "What the network can make" names them.
ANSWER_WITHIN = 1.0  # a normal peer is answered within a second, during a flood and after it
POPPED_WINDOWS = 8  # received messages pop up "8 in all while they stay open": every window not asked for
# Besides them: the main window and the notice popup, one question of each kind at a time (assistance
# asked, agreed, control agreed, a voice call) and "4 boxes at once" of hosts' answers that they are away.
OWN_WINDOWS = 2 + 4 + 4
NOTICES_IN_ALL = 100  # notices the list holds at once that hosts made, all senders together (a bound in count)
OWN_NOTICES = 8  # the program's own, uncounted there: each that a flood provokes is shown once
PLUGIN_TIPS = 32  # the plug-ins keep "32 [untaken sets] in all", a tip each at most
HOSTS_PER_ADDRESS = 8  # the host list keeps "8 hosts per address (several clients on one machine)"
HOSTS_IN_ALL = 10000  # "and 10,000 in all"
STRANGERS_LOGGED_A_MINUTE = 300  # the chat log takes "300 a minute from all of them"
LOG_RECORD_ROOM = 400  # bytes of one log record with a short text, generously (a message is two)
RSS_GROWTH = 200 << 20  # the unread queue's 8 MB, the plug-ins' 40 MiB, eight windows, hosts and slack
DESCRIPTOR_GROWTH = 96  # the plug-in port's 16 connections, file connections, the windows' own

SHORT_RUN = 60  # seconds of the run in the test command
FUZZ_RATE = 300  # random commands a second besides the floods
CROWD = 256
ROOM = 0x2C
OWNER_MAC = "AABBCCDDEE0C"
OWNER = "老王(%s)" % OWNER_MAC
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def options():
    parser = argparse.ArgumentParser(description="The hostile soak test (a longer run by hand).")
    parser.add_argument("--seed", default=os.environ.get("TOVIK_SOAK_SEED", ""))
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("TOVIK_SOAK_SECONDS", SHORT_RUN)))
    parser.add_argument("--rate", type=int, default=FUZZ_RATE, help="random commands a second besides the floods")
    known, rest = parser.parse_known_args()
    return known, [sys.argv[0]] + rest


OPTIONS, UNITTEST_ARGS = options()


def held_lines(path):
    """The lines of the program's TOVIK_HELD_DUMP, split at the tabs."""
    try:
        with open(path, encoding="utf-8") as file:
            return [line.split("\t") for line in file.read().splitlines()]
    except FileNotFoundError:
        return []


BUDDY_MAC = "00B0DD1E0001"  # the MAC text the buddy's memo name is kept under
ADDRESS_LINE = re.compile(r"\d{1,3}(\.\d{1,3}){3}\t\d+\t")


class Watch:
    """What the checks read of the running program, and the worst of each figure seen."""

    def __init__(self, test, program, desk, a, log):
        self.test, self.program, self.desk, self.a, self.log = test, program, desk, a, log
        self.hosts_dump = os.path.join(a.folder, "hosts.txt")
        self.held_dump = os.path.join(a.folder, "held.txt")
        self.began = time.monotonic()
        self.rss = rss_bytes(program.pid)
        self.descriptors = descriptor_count(program.pid)
        self.log_size = self.log_bytes()
        self.probes = 0
        self.worst = collections.Counter()
        self.breaches = {}  # the first breach of each bound

    def log_bytes(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def windows(self):
        """How many of the program's visible top-level windows are chat windows, and the titles of the others."""
        mine = set(self.desk.run("search", "--all", "--onlyvisible", "--pid", str(self.program.pid)).split())
        chats = mine & set(self.desk.visible("对话中"))
        return len(chats), [self.desk.run("getwindowname", window).strip() for window in mine - chats]

    def figures(self):
        # A hostile name may hold a line break, which splits its host's line of the dump: only the lines
        # that start with an address are hosts.
        hosts = [line.split("\t")[0] for line in listed(self.hosts_dump) if ADDRESS_LINE.match(line)]
        per_address = collections.Counter(hosts)
        held = held_lines(self.held_dump)
        chats, self.other_windows = self.windows()
        return {
            "rss growth MB": (rss_bytes(self.program.pid) - self.rss) >> 20,
            "descriptor growth": descriptor_count(self.program.pid) - self.descriptors,
            "chat windows": chats,
            "other windows": len(self.other_windows),
            "notices": sum(1 for line in held if line[0] == "notice" and line[2:] == ["notice"]),
            "own notices": sum(1 for line in held if line[0] == "notice" and line[2:] == ["own"]),
            "plug-in tips": sum(1 for line in held if line[0] == "notice" and line[2:] == ["tip"]),
            "hosts": len(hosts),
            "hosts at one address": max(per_address.values(), default=0),
            "log growth KB": (self.log_bytes() - self.log_size) >> 10,
        }

    def check(self, when):
        """One round of the checks. The first breach of each bound is kept with every figure of its round
        (the run goes on, so that one run shows all that breaks); an ended program fails at once."""
        slowest = answer_time(self.test.normal, self.a.address, timeout=5)
        self.probes += 1
        figures = self.figures()
        figures["answer ms"] = int(slowest * 1000)
        for name, value in figures.items():
            self.worst[name] = max(self.worst[name], value)
        minutes = (time.monotonic() - self.began) / 60
        # Strangers' messages by the minute begun, the normal peer's probes and a few of the buddy's.
        log_room = (int(minutes) + 1) * STRANGERS_LOGGED_A_MINUTE * 2 * LOG_RECORD_ROOM + \
            (self.probes + 20) * 2 * LOG_RECORD_ROOM
        said = f"{when} after {minutes * 60:.0f} s: {figures}"
        self.test.assertTrue(self.program.running(), f"{said}: the program ended\n{self.program.errors()[-4000:]}")
        bounds = [
            ("the normal peer's answer within a second", slowest < ANSWER_WITHIN),
            ("chat windows nobody opened", figures["chat windows"] <= POPPED_WINDOWS),
            ("windows besides the chat windows", figures["other windows"] <= OWN_WINDOWS),
            ("notices", figures["notices"] <= NOTICES_IN_ALL),
            ("the program's own notices", figures["own notices"] <= OWN_NOTICES),
            ("plug-in tips", figures["plug-in tips"] <= PLUGIN_TIPS),
            ("hosts at one address", figures["hosts at one address"] <= HOSTS_PER_ADDRESS),
            ("listed hosts", figures["hosts"] <= HOSTS_IN_ALL),
            ("chat log bytes", figures["log growth KB"] << 10 <= log_room),
            ("memory", figures["rss growth MB"] << 20 < RSS_GROWTH * self.test.memory_factor),
            ("descriptors", figures["descriptor growth"] <= DESCRIPTOR_GROWTH),
        ]
        for name, kept in bounds:
            if not kept and name not in self.breaches:
                self.breaches[name] = said + (f" {self.other_windows}" if name.startswith("windows") else "")
                print(f"soak: {name} breached {said}", file=sys.stderr)


class HostileSoak(unittest.TestCase):
    start = rooms.GroupRoomsWithASecondTovik.start
    agree = rooms.GroupRoomsWithASecondTovik.agree
    pixel = rooms.GroupRoomsWithASecondTovik.pixel
    group_command = rooms.GroupRoomsWithASecondTovik.group_command
    # Under the sanitizers memory is counted with their shadow and quarantine.
    memory_factor = 4 if os.environ.get("TOVIK_SOAK_SANITIZED") else 1

    def test_a_seeded_hostile_lan_stays_within_the_bounds(self):
        seed = soak_traffic.seed_from(OPTIONS.seed)
        seconds = OPTIONS.seconds
        print(f"\nsoak: seed {seed}, {seconds:.0f} s, {OPTIONS.rate} random commands a second", file=sys.stderr)
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, o, b, n = (lan.add_host(label) for label in "aobn")
            crowd = lan.add_crowd(CROWD, known_to=[a])
            program = self.start_program(a, desk)
            owner = o.peer("laowang", nickname="老王", extended_mac=OWNER_MAC)
            buddy = b.peer("buddy", nickname="好友", extended_mac=BUDDY_MAC)
            self.normal = n.peer("carol", host="PC3")
            self.join_room(desk, a, owner)
            room = held_room(self, owner, OWNER_MAC, a, ROOM, OWNER)
            for peer in (buddy, self.normal):
                peer.broadcast_entry()
                peer.wait_command(ANSENTRY, source=a.address, timeout=10)
            watch = self.watch = Watch(self, program, desk, a,
                                       os.path.join(a.home, ".local", "share", "tovik", "tovik.tql"))
            traffic = soak_traffic.Traffic(seed, crowd, a.address, ROOM, OWNER_MAC)
            sent = {}
            try:
                sent = self.run_floods(traffic, watch, buddy, b, a, seconds)
            finally:
                traffic.close()
                print(f"soak: seed {seed}, sent {dict(traffic.sent)}, worst {dict(watch.worst)}", file=sys.stderr)
                desk.shot("hostile-soak")
            time.sleep(3)  # what was under way settles
            watch.check("after the floods")
            with self.subTest("the bounds"):
                self.assertFalse(watch.breaches, "breached:\n" + "\n".join(
                    f"{name}: {said}" for name, said in watch.breaches.items()))
            with self.subTest("the buddy's message, file offer and plug-in invitation"):
                self.assert_the_buddy_s_things_shown(watch, b, sent)
            with self.subTest("the room and its membership"):
                self.assertEqual(held_room(self, owner, OWNER_MAC, a, ROOM, OWNER), room)
            errors = program.errors()
            with self.subTest("sanitizer reports"):
                self.assertFalse([line for line in errors.splitlines() if any(r in line for r in SANITIZER_REPORTS)],
                                 errors[-4000:])
            self.assertEqual(program.stop(grace=15), 0, program.errors()[-4000:])

    def start_program(self, a, desk):
        plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
        os.makedirs(plugins)
        shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
        self.plugin_log = os.path.join(a.folder, "plugin.log")
        # Group messages notify; the log is kept; the buddy has a memo name (listed hosts the crowd can be too).
        memo = b"<memoNickNames>%s</memoNickNames>\r\n" % hostile_files.memo_names({BUDDY_MAC: "好友"}).encode()
        return self.start(a, desk, b"<QunMsgOpt>3</QunMsgOpt>\r\n<LOGCHECK_STR>1</LOGCHECK_STR>\r\n" + memo,
                          env={"TOVIK_HOST_LIST_DUMP": os.path.join(a.folder, "hosts.txt"),
                               "TOVIK_HELD_DUMP": os.path.join(a.folder, "held.txt"),
                               "TOVIK_TEST_PLUGIN_LOG": self.plugin_log})

    def join_room(self, desk, a, owner):
        """The owner invites the program; the user agrees in the notice popup."""
        owner.wait_command(BR_ENTRY, source=a.address, timeout=20)
        owner.broadcast_entry(options=gw.DIALUP_OPTION)
        owner.wait_command(ANSENTRY, source=a.address, timeout=10)
        gw.send(owner, OWNER_MAC, a.address, gw.INVITE, gw.short(ROOM),
                gw.record(ROOM, "测试群", OWNER, 46001.0, keeper=OWNER_MAC))
        self.agree(desk, "hostile-soak-invitation")
        self.group_command(owner, a.address, gw.LIST_QUERY, lambda text, _: text == gw.id_list(ROOM))
        time.sleep(1)

    def run_floods(self, traffic, watch, buddy, b, a, seconds):
        """The floods one after the other in slices, round after round until the time is up, with the
        random commands and the trickle all along; the buddy sends as the first round's third flood
        begins. Checks each second. Returns the packet numbers the buddy sent."""
        halt = threading.Event()
        until = time.monotonic() + seconds
        floods = soak_traffic.FLOODS
        slice_seconds = min(seconds / (len(floods) - 1), 15)
        errors = []

        def guarded(work, *args):
            try:
                work(*args)
            except Exception as error:  # noqa: BLE001 - reported by the main thread
                errors.append(error)
                halt.set()

        def in_turn():
            turn = 0
            while not halt.is_set() and time.monotonic() < until:
                flood = [f for f in floods if f is not soak_traffic.plugin_trickle][turn % (len(floods) - 1)]
                flood(traffic, halt, min(until, time.monotonic() + slice_seconds))
                turn += 1

        threads = [threading.Thread(target=guarded, args=(traffic.fuzz, halt, until, OPTIONS.rate)),
                   threading.Thread(target=guarded, args=(in_turn,)),
                   threading.Thread(target=guarded, args=(soak_traffic.plugin_trickle, traffic, halt, until))]
        sent = {}
        buddy_at = time.monotonic() + 2 * slice_seconds + 1
        try:
            for thread in threads:
                thread.start()
            while time.monotonic() < until and not halt.is_set():
                if not sent and time.monotonic() >= buddy_at:
                    sent = self.buddy_sends(buddy, b, a)
                watch.check("during the floods")
                time.sleep(0.5)
            self.assertFalse(errors, errors)
        finally:
            halt.set()
            for thread in threads:
                thread.join(timeout=60)
        return sent

    def buddy_sends(self, buddy, b, a):
        """A message and a file offer (each acknowledged) and a plug-in invitation from the buddy."""
        offered = os.path.join(b.folder, "好友的文件.txt")
        with open(offered, "w") as out:
            out.write("buddy's file\n")
        message = buddy.send_message(a.address, "好友的消息")
        offer = buddy.offer_files(a.address, "好友的文件", [offered])
        for what, number in (("message", message), ("file offer", offer)):
            try:
                buddy.wait_receipt(number, timeout=5)
            except TimeoutError:
                self.watch.breaches.setdefault(f"the buddy's {what} acknowledged", "no receipt within 5 s")
        try:
            answer = send_set(b, a.address, CLASS_A, soak_traffic.buddy_invitation())
        except OSError as error:
            answer = repr(error)
        if answer != b"OKDLL\0":
            self.watch.breaches.setdefault("the buddy's plug-in invitation taken", f"the plug-in port answered {answer}")
        return {"message": message, "offer": offer}

    def assert_the_buddy_s_things_shown(self, watch, b, sent):
        self.assertTrue(sent, "the run ended before the buddy sent")
        held = held_lines(watch.held_dump)
        window = any(f"(IP:{b.address})" in watch.desk.run("getwindowname", w)
                     for w in watch.desk.visible("对话中")) or \
            any(line[:2] == ["waiting", b.address] and line[3] == "window" for line in held)
        kept = {int(line[2]): int(line[3]) for line in held if line[0] == "message" and line[1] == b.address}
        print(f"soak: the buddy has a window: {window}, kept in the unread queue: {kept}", file=sys.stderr)
        for what, number in sent.items():
            self.assertTrue(window or number in kept, f"the buddy's {what} is gone: {held}")
        if not window:
            self.assertTrue(kept[sent["offer"]] & 0xFF == SENDMSG and kept[sent["offer"]] & FILEATTACHOPT)
        self.assertIn(["notice", "好友的邀请", "tip"], held, "the buddy's plug-in invitation is no longer among the notices")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main(argv=UNITTEST_ARGS)
