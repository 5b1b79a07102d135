#!/usr/bin/env python3
"""The standing hostile soak test: the real program on a private X server with a window manager, in a
group room the user joined by mouse, beside a buddy with a memo name, a listed colleague and a normal
peer, while a crowd of 256 addresses on ever new ports sends it a seeded stream of every command kind
(soak_traffic.py: plain, extended, enciphered, group, picture chunks, plug-in sets on TCP, mutated now
and then) and, one after the other, the floods that earlier runs found costly: 20,000 newcomers from a
second crowd against 50 colleagues listed before them and silent since, hosts from one address on
thousands of ports, messages forged from the buddy's address and port and sent from a second client on
its machine, 200 writing senders, copiers of the buddy's MAC text at other addresses and of an identity
filed in a black-listed group, announced newcomers writing once each, room invitations from strangers, entries from four addresses, one stranger
on hundreds of ports, requests that make the program send by itself to hosts that never answer, plug-in
sets from 40 addresses, a host that took the room owner's key. All along, four addresses trickle into
the plug-in port, four others on four ports each send the fuzz of mutated captured datagrams
(captured_fuzz.py), and announced hosts offer files that they serve just above the minimum rate (with the
checks named below on: enough to hold every receive slot, one of them a file that claims the disk) into
the receive folder's own small file system, received automatically.

Each second, during the run and after it, the checks: the normal peer's message is acknowledged within
a second; memory (its growth per chat window shown is counted too), the head photos' folder,
descriptors, the program's visible windows (the chat windows in all and per address, and the others),
the notices, the
listed hosts (per address and in all) and the chat log's growth stay within the bounds below, named as
the README's "What the network can make" states them; the tenured colleagues stay listed. A breach is
recorded with its round's figures and when, and the run goes on; the verdict names every bound
breached, how often and when. Afterwards the buddy's message, file offer and plug-in invitation, sent as
the floods began, are still there for the user (a chat window, the unread queue, the notices), its file
arrived, the colleague's message is still there, a room invitation from the buddy joins its room when
the user agrees, the room and its membership are as they were, the program ends cleanly within 10 s of
SIGTERM and printed no sanitizer report. The checks of protections still being built are named in CHECKS and made, but
fail the run only once GUARDED lists them.

The short run (about a minute) is part of the test command. A longer one runs by hand, with a seed and
a duration in seconds (scripts/soak.sh does it, under the sanitizers too):

    sudo TOVIK_BINARY=... TOVIK_TEST_PLUGIN=... tests/lan/test_hostile_soak.py --seed 7 --seconds 1800

The seed of every run is printed; the same seed sends the same commands."""

import argparse
import collections
import contextlib
import os
import re
import shutil
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import captured_fuzz  # noqa: E402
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

SANITIZED = bool(os.environ.get("TOVIK_SOAK_SANITIZED"))
# The bounds, as the README's "What the network can make" names them.
# A normal peer is answered within a second, during a flood and after it. The sanitized build (a debug
# build with AddressSanitizer and UBSan) runs several times slower: there an answer breaches the bound
# only past 5 s. A probe waits three times the bound; no answer by then is a breach as well, and the
# watch goes on either way.
ANSWER_WITHIN = 5.0 if SANITIZED else 1.0
ANSWER_WAIT = 3 * ANSWER_WITHIN
POPPED_WINDOWS = 8  # received messages pop up "8 in all while they stay open": every window not asked for
POPPED_PER_ADDRESS = 2  # and 2 per address
# Besides them: the main window and the notice popup, one question of each kind at a time (assistance
# asked, agreed, control agreed, a voice call) and "4 boxes at once" of hosts' answers that they are away.
OWN_WINDOWS = 2 + 4 + 4
NOTICES_IN_ALL = 100  # notices the list holds at once that hosts made, all senders together (a bound in count)
OWN_NOTICES = 8  # the program's own, uncounted there: each that a flood provokes is shown once
PLUGIN_TIPS = 32  # the plug-ins keep "32 [untaken sets] in all", a tip each at most
HOSTS_PER_ADDRESS = 8  # the host list keeps "8 hosts per address (several clients on one machine)"
HOSTS_IN_ALL = 10000  # "and 10,000 in all"
# The chat log takes of unmarked senders, a minute: strangers "300 together", listed hosts "3,000 together".
UNMARKED_LOGGED_A_MINUTE = 300 + 3000
# And of a marked address (the buddy's, from which a forger writes too): "1,200 (marked)".
MARKED_LOGGED_A_MINUTE = 1200
LOG_RECORD_ROOM = 400  # bytes of one log record with a short text, generously (a message is two)
RSS_GROWTH = 200 << 20  # the unread queue's 8 MB, the plug-ins' 40 MiB, eight windows, hosts and slack
HEAD_PHOTO_BYTES = 128 << 20  # "head and personal pictures": 128 MB in all
END_WITHIN = 10.0  # seconds from SIGTERM to the program's end
# The plug-in port's 16 connections, 32 receives at four each, the windows' own.
DESCRIPTOR_GROWTH = 16 + 32 * 4 + 32

# The protections of the hostile-LAN design that the soak checks by name, with what each one checks.
# A check that is off is still made: its breaches are printed and named in the verdict as unguarded,
# but they do not fail the run. Each is turned on once the protection it checks is built.
CHECKS = {
    "copied mark": "copiers of the buddy's MAC text write too (while it is off they only announce it, as a mark "
                   "held by the MAC text would let their messages push out the buddy's and fill the log); "
                   "the buddy's unread message stays and the log takes their messages as a stranger's",
    "same-class crowd": "a listed colleague's unread message stays while announced newcomers write once each",
    "tenured colleagues": "50 colleagues listed before the floods and silent since stay listed through "
                          "20,000 newcomers, 4,000 a second (while it is off 12,000 come, 2,000 a second: on "
                          "main the faster flood kept the program from answering for 1 to 2.8 s)",
    "buddy's invitation": "a buddy's room invitation after strangers' invitations is shown, and joins the "
                          "buddy's room when the user agrees",
    "receive slots": "a buddy's file is received while the trickling receives of 48 announced hosts hold all "
                     "32 slots (while it is off 24 hosts trickle, leaving slots free: on main, a buddy's offer "
                     "with every slot held keeps the program from answering for 2.7 s)",
    "black-listed identity": "hosts at the copiers' addresses announcing an identity filed in a black-listed "
                             "group that refuses shakes write, invite and shake: none of them gets a chat "
                             "window or unread record",
    "claimants": "an exit forged from the buddy's address and port, then copiers of its MAC text: while the "
                 "buddy answers there they are never offered as the buddy come back elsewhere (no notice "
                 "\"好友可能换了地址\")",
    "disk claim": "one of the trickling receives offers a file that claims the disk (while it is off no such "
                  "offer is made: on main the offers then refused for the disk keep the program from "
                  "answering for 1.5 to 2.4 s); the buddy's file is received all the same",
}
# The checks that are on.
GUARDED = set(CHECKS)

SHORT_RUN = 60  # seconds of the run in the test command
FUZZ_RATE = 300  # random commands a second besides the floods
CROWD = 256
ROOM = 0x2C
OWNER_MAC = "AABBCCDDEE0C"
OWNER = "老王(%s)" % OWNER_MAC
BUDDY_ROOM = 0x2D
RECEIVE_DISK = "size=160m"  # the receive folder's own small file system, for the disk claim
CLAIM_BYTES = 150 << 20  # a trickled offer that claims all but the disk's reserve
BUDDY_FILE_BYTES = 3 << 20
BUDDY_SECOND_PORT = 2428  # a second client on the buddy's machine
BLACK_AT = "198.18.250.1"  # where the black-listed identity was filed: no host of the run
BLACK_LIST_WORD = 11  # the option word of a group that black-lists its members
# The option words by which a group decides its members' shakes itself (own setting on, allowed off): a
# black-listed group's shakes follow these, not the black list.
OWN_SHAKE_WORD, ALLOW_SHAKE_WORD = 14, 15
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def options():
    parser = argparse.ArgumentParser(description="The hostile soak test (a longer run by hand).")
    parser.add_argument("--seed", default=os.environ.get("TOVIK_SOAK_SEED", ""))
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("TOVIK_SOAK_SECONDS", SHORT_RUN)))
    parser.add_argument("--rate", type=int, default=FUZZ_RATE, help="random commands a second besides the floods")
    known, rest = parser.parse_known_args()
    return known, [sys.argv[0]] + rest


OPTIONS, UNITTEST_ARGS = options()


def folder_bytes(folder):
    """The bytes of the files in folder and below (0 while it does not exist)."""
    return sum(os.path.getsize(os.path.join(top, name)) for top, _, names in os.walk(folder) for name in names)


def held_lines(path):
    """The lines of the program's TOVIK_HELD_DUMP, split at the tabs."""
    try:
        with open(path, encoding="utf-8") as file:
            return [line.split("\t") for line in file.read().splitlines()]
    except FileNotFoundError:
        return []


BUDDY_MAC = "00B0DD1E0001"  # the MAC text the buddy's memo name is kept under
BUDDY_FILE = "好友的文件.bin"
NEWCOMER_ADDRESSES = 2500
ADDRESS_LINE = re.compile(r"\d{1,3}(\.\d{1,3}){3}\t\d+\t")


class Watch:
    """What the checks read of the running program, the worst of each figure seen and every breach."""

    def __init__(self, test, program, desk, a, log, colleagues):
        self.test, self.program, self.desk, self.a, self.log = test, program, desk, a, log
        self.colleagues = set(colleagues)
        self.hosts_dump = os.path.join(a.folder, "hosts.txt")
        self.held_dump = os.path.join(a.folder, "held.txt")
        self.began = time.monotonic()
        self.rss = rss_bytes(program.pid)
        self.descriptors = descriptor_count(program.pid)
        self.log_size = self.log_bytes()
        self.head_photos = os.path.join(a.home, ".local", "share", "tovik", "tovik", "UserHeadPhoto")
        self.probes = 0
        self.worst = collections.Counter()
        self.breaches = collections.defaultdict(list)  # each bound's breaches: (seconds into the run, what)

    def breach(self, name, what):
        """Records a breach with when it happened; the run goes on."""
        seconds, what = time.monotonic() - self.began, what[:600]
        if not self.breaches[name]:
            guarded = name not in CHECKS or name in GUARDED
            print(f"soak: {name} breached{'' if guarded else ' (unguarded)'} at {seconds:.0f} s: {what}",
                  file=sys.stderr)
        self.breaches[name].append((seconds, what))

    def verdict(self, guarded):
        """Every bound breached (of the guarded checks, or of those that are off), with how often and when."""
        lines = []
        for name, events in self.breaches.items():
            if (name not in CHECKS or name in GUARDED) != guarded:
                continue
            times = ", ".join(f"{seconds:.0f}" for seconds, _ in events[:20]) + (" ..." if len(events) > 20 else "")
            lines.append(f"{name}: {len(events)} times, at {times} s; first: {events[0][1]}; last: {events[-1][1]}")
        return lines

    def log_bytes(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def figures(self):
        # A hostile name may hold a line break, which splits its host's line of the dump: only the lines
        # that start with an address are hosts.
        rows = [line.split("\t")[:2] for line in listed(self.hosts_dump) if ADDRESS_LINE.match(line)]
        hosts = [address for address, _ in rows]
        per_address = collections.Counter(hosts)
        colleagues = {address for address, port in rows if port == str(soak_traffic.PORT)} & self.colleagues
        held = held_lines(self.held_dump)
        chats, self.other_windows = self.desk.shown_windows(self.program.pid)
        return {
            "rss growth MB": (rss_bytes(self.program.pid) - self.rss) >> 20,
            "descriptor growth": descriptor_count(self.program.pid) - self.descriptors,
            "chat windows": sum(chats.values()),
            "chat windows at one address": max(chats.values(), default=0),
            "other windows": len(self.other_windows),
            "notices": sum(1 for line in held if line[0] == "notice" and line[2:] == ["notice"]),
            "own notices": sum(1 for line in held if line[0] == "notice" and line[2:] == ["own"]),
            "plug-in tips": sum(1 for line in held if line[0] == "notice" and line[2:] == ["tip"]),
            "hosts": len(hosts),
            "hosts at one address": max(per_address.values(), default=0),
            "log growth KB": (self.log_bytes() - self.log_size) >> 10,
            "head photo MB": folder_bytes(self.head_photos) >> 20,
            "colleagues unlisted": len(self.colleagues - colleagues),
            "black-listed copiers held": sum(1 for line in held if line[0] == "waiting" and len(line) > 2 and
                                             line[2].isdigit() and int(line[2]) in soak_traffic.BLACK_COPIER_PORTS),
            "mark moves offered": sum(1 for line in held if line[:2] == ["notice", "好友可能换了地址"]),
        }

    def check(self, when, log_allowance=0):
        """One round of the checks. Each breach is recorded with every figure of its round and the run goes
        on, so that one run shows all that breaks; an ended program fails at once. log_allowance: bytes the
        chat log may grow by besides the bound."""
        try:
            slowest = answer_time(self.test.normal, self.a.address, timeout=ANSWER_WAIT)
        except TimeoutError:
            slowest = None
        self.probes += 1
        figures = self.figures()
        figures["answer ms"] = int((ANSWER_WAIT if slowest is None else slowest) * 1000)
        # Counted, for the worst figure: a chat window's view keeps the last 200,000 characters.
        figures["rss MB per chat window"] = figures["rss growth MB"] // max(1, figures["chat windows"])
        for name, value in figures.items():
            self.worst[name] = max(self.worst[name], value)
        minutes = (time.monotonic() - self.began) / 60
        # Unmarked senders' messages by the minute begun, the normal peer's probes and a few of the buddy's.
        log_room = (int(minutes) + 1) * (UNMARKED_LOGGED_A_MINUTE + MARKED_LOGGED_A_MINUTE) * 2 * LOG_RECORD_ROOM + \
            (self.probes + 20) * 2 * LOG_RECORD_ROOM + log_allowance
        said = f"{when} after {minutes * 60:.0f} s: {figures}"
        self.test.assertTrue(self.program.running(), f"{said}: the program ended\n{self.program.errors()[-4000:]}")
        bounds = [
            (f"the normal peer's answer within {ANSWER_WITHIN:.0f} s", slowest is not None and slowest < ANSWER_WITHIN),
            ("chat windows nobody opened", figures["chat windows"] <= POPPED_WINDOWS),
            ("chat windows nobody opened at one address", figures["chat windows at one address"] <= POPPED_PER_ADDRESS),
            ("windows besides the chat windows", figures["other windows"] <= OWN_WINDOWS),
            ("notices", figures["notices"] <= NOTICES_IN_ALL),
            ("the program's own notices", figures["own notices"] <= OWN_NOTICES),
            ("plug-in tips", figures["plug-in tips"] <= PLUGIN_TIPS),
            ("hosts at one address", figures["hosts at one address"] <= HOSTS_PER_ADDRESS),
            ("listed hosts", figures["hosts"] <= HOSTS_IN_ALL),
            ("chat log bytes", figures["log growth KB"] << 10 <= log_room),
            ("memory", figures["rss growth MB"] << 20 < RSS_GROWTH * self.test.memory_factor),
            ("head photos", figures["head photo MB"] << 20 <= HEAD_PHOTO_BYTES),
            ("descriptors", figures["descriptor growth"] <= DESCRIPTOR_GROWTH),
            ("tenured colleagues", figures["colleagues unlisted"] == 0),
            ("black-listed identity", figures["black-listed copiers held"] == 0),
            ("claimants", figures["mark moves offered"] == 0),
        ]
        for name, kept in bounds:
            if not kept:
                self.breach(name, said + (f" {self.other_windows}" if name.startswith("windows") else ""))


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
        print(f"\nsoak: seed {seed}, {seconds:.0f} s, {OPTIONS.rate} random commands a second, checks on: "
              f"{sorted(GUARDED) or 'none'}", file=sys.stderr)
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan, contextlib.ExitStack() as mounted:
            desk = Desktop(display, shots)
            a, o, b, n, c = (lan.add_host(label) for label in "aobnc")
            crowd = lan.add_crowd(CROWD, known_to=[a])
            newcomers = lan.add_crowd(soak_traffic.COLLEAGUES + NEWCOMER_ADDRESSES, label="newcomers", known_to=[a])
            self.received = os.path.join(a.folder, "received")
            mounted.enter_context(hostile_files.small_file_system(self, a, self.received, RECEIVE_DISK))
            program = self.start_program(a, desk, b.address)
            owner = o.peer("laowang", nickname="老王", extended_mac=OWNER_MAC)
            buddy = b.peer("buddy", nickname="好友", extended_mac=BUDDY_MAC)
            self.normal = n.peer("carol", host="PC3")
            colleague = c.peer("dave", host="PC4")
            self.join_room(desk, a, owner)
            room = held_room(self, owner, OWNER_MAC, a, ROOM, OWNER)
            # The buddy asks to be reached directly, as the room's owner did: its room invitation is answered.
            buddy.broadcast_entry(options=gw.DIALUP_OPTION)
            for peer in (buddy, self.normal, colleague):
                if peer is not buddy:
                    peer.broadcast_entry()
                peer.wait_command(ANSENTRY, source=a.address, timeout=10)
            traffic = soak_traffic.Traffic(seed, crowd, a.address, ROOM, OWNER_MAC, BUDDY_MAC, newcomers,
                                           newcomers_sent=(20000, 4000) if "tenured colleagues" in GUARDED
                                           else (12000, 2000),
                                           copiers_write="copied mark" in GUARDED,
                                           claim_bytes=CLAIM_BYTES if "disk claim" in GUARDED else 0,
                                           tricklers=48 if "receive slots" in GUARDED else 24)
            # The buddy's own socket forges too, and a second client on the buddy's machine announces its MAC text.
            second = b.peer("buddy", nickname="好友", extended_mac=BUDDY_MAC, port=BUDDY_SECOND_PORT)
            second.answer_entry(a.address, port=soak_traffic.PORT)
            traffic.buddy_forgers = [buddy, second]
            self.list_colleagues(traffic, a)
            self.traffic = traffic
            watch = self.watch = Watch(self, program, desk, a,
                                       os.path.join(a.home, ".local", "share", "tovik", "tovik.tql"),
                                       soak_traffic.colleague_addresses(traffic))
            sent = {}
            try:
                sent = self.run_floods(traffic, watch, buddy, b, colleague, a, seconds)
            finally:
                traffic.close()
                print(f"soak: seed {seed}, sent {dict(traffic.sent)}, worst {dict(watch.worst)}", file=sys.stderr)
                desk.shot("hostile-soak")
            time.sleep(3)  # what was under way settles
            watch.check("after the floods", self.log_allowance(traffic))
            self.check_the_buddy_and_the_colleague(watch, b, c, sent)
            self.check_the_buddy_s_invitation(desk, watch, buddy, a)
            print("soak: verdict: " + ("\n".join([""] + watch.verdict(guarded=True)) or "no bound breached"),
                  file=sys.stderr)
            unguarded = watch.verdict(guarded=False)
            if unguarded:
                print("soak: unguarded checks breached (not failing the run):\n" + "\n".join(unguarded),
                      file=sys.stderr)
            with self.subTest("the bounds"):
                self.assertFalse(watch.verdict(guarded=True), "breached:\n" + "\n".join(watch.verdict(guarded=True)))
            with self.subTest("the room and its membership"):
                self.assertEqual(held_room(self, owner, OWNER_MAC, a, ROOM, OWNER), room)
            # The end is timed, and what the sanitizers report while the program ends counts too.
            stopping = time.monotonic()
            code = program.stop(grace=END_WITHIN + 5)
            ending = time.monotonic() - stopping
            print(f"soak: ended {ending:.1f} s after SIGTERM", file=sys.stderr)
            errors = program.errors()
            with self.subTest("sanitizer reports"):
                self.assertFalse([line for line in errors.splitlines() if any(r in line for r in SANITIZER_REPORTS)],
                                 errors[-4000:])
            self.assertEqual(code, 0, errors[-4000:])
            self.assertLess(ending, END_WITHIN, "the program took too long to end after SIGTERM")

    def start_program(self, a, desk, buddy_address):
        plugins = os.path.join(a.home, ".local", "share", "tovik", "Plugins")
        os.makedirs(plugins)
        shutil.copy(os.environ["TOVIK_TEST_PLUGIN"], os.path.join(plugins, "recorder.so"))
        self.plugin_log = os.path.join(a.folder, "plugin.log")
        # Group messages notify; the log is kept; the buddy has a memo name (listed hosts the crowd can be
        # too); files offered are received at once into the small file system.
        # An identity filed in a black-listed group that refuses its shakes, at an address of its own, which
        # its copiers announce.
        memo = b"<memoNickNames>%s</memoNickNames>\r\n<memoAddresses>%s</memoAddresses>\r\n" \
               b"<memoGroupNames>%s</memoGroupNames>\r\n<MemberGroups>%s</MemberGroups>\r\n" % (
                   hostile_files.memo_names({BUDDY_MAC: "好友", soak_traffic.BLACK_MAC: "坏人"}).encode(),
                   hostile_files.memo_addresses({BUDDY_MAC: buddy_address,
                                                 soak_traffic.BLACK_MAC: BLACK_AT}).encode(),
                   hostile_files.memo_blob({soak_traffic.BLACK_MAC: "坏人组"}, 50).encode(),
                   hostile_files.member_groups({"坏人组": {BLACK_LIST_WORD: 1, OWN_SHAKE_WORD: 1,
                                                                ALLOW_SHAKE_WORD: 0}}).encode())
        receive = b"<AutoRecvFile>1</AutoRecvFile>\r\n<AutoRecvPath>0</AutoRecvPath>\r\n<IsCustomFilePath>1" \
                  b"</IsCustomFilePath>\r\n<CustomRecvPath>%s</CustomRecvPath>\r\n" % self.received.encode()
        return self.start(a, desk, b"<QunMsgOpt>3</QunMsgOpt>\r\n<LOGCHECK_STR>1</LOGCHECK_STR>\r\n" + memo + receive,
                          env={"TOVIK_HOST_LIST_DUMP": os.path.join(a.folder, "hosts.txt"),
                               "TOVIK_HELD_DUMP": os.path.join(a.folder, "held.txt"),
                               "TOVIK_TEST_PLUGIN_LOG": self.plugin_log})

    def list_colleagues(self, traffic, a):
        """The colleagues announce themselves before any flood; the run starts once all are listed."""
        colleagues = set(soak_traffic.colleague_addresses(traffic))
        dump = os.path.join(a.folder, "hosts.txt")

        def all_listed():
            rows = {tuple(line.split("\t")[:2]) for line in listed(dump) if ADDRESS_LINE.match(line)}
            return all((address, str(soak_traffic.PORT)) in rows for address in colleagues)
        soak_traffic.announce_colleagues(traffic)
        netlab.wait_until(all_listed, 20, "the colleagues listed")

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

    @staticmethod
    def log_allowance(traffic):
        """While the copied mark is not guarded, copiers pass for the buddy, and the log takes what they write."""
        return 0 if "copied mark" in GUARDED else traffic.sent["copier message"] * 2 * LOG_RECORD_ROOM

    def run_floods(self, traffic, watch, buddy, b, colleague, a, seconds):
        """The floods one after the other in slices, round after round until the time is up, with the
        random commands and the standing floods all along; the buddy and the colleague send as the first
        round's third flood begins. Checks each second. Returns the packet numbers they sent."""
        halt = threading.Event()
        until = time.monotonic() + seconds
        floods = soak_traffic.FLOODS
        slice_seconds = min((seconds - 3) / len(floods), 15)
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
                floods[turn % len(floods)](traffic, halt, min(until, time.monotonic() + slice_seconds))
                turn += 1

        threads = [threading.Thread(target=guarded, args=(traffic.fuzz, halt, until, OPTIONS.rate)),
                   threading.Thread(target=guarded, args=(in_turn,))]
        threads += [threading.Thread(target=guarded, args=(flood, traffic, halt, until))
                    for flood in [captured_fuzz.in_soak] + soak_traffic.STANDING]
        sent = {}
        buddy_at = time.monotonic() + 2 * slice_seconds + 1
        try:
            # The standing floods first: the trickling receives take their windows before the crowd's.
            for thread in threads[::-1]:
                thread.start()
                if thread is threads[2]:
                    time.sleep(2)
            while time.monotonic() < until and not halt.is_set():
                if not sent and time.monotonic() >= buddy_at:
                    sent = self.buddy_sends(buddy, b, colleague, a)
                watch.check("during the floods", self.log_allowance(traffic))
                time.sleep(0.5)
            self.assertFalse(errors, errors)
        finally:
            halt.set()
            for thread in threads:
                thread.join(timeout=60)
        return sent

    def buddy_sends(self, buddy, b, colleague, a):
        """A message and a file offer (each acknowledged) and a plug-in invitation from the buddy; a
        message from the colleague."""
        offered = os.path.join(b.folder, BUDDY_FILE)
        with open(offered, "wb") as out:
            out.write(b"buddy's file\n".ljust(BUDDY_FILE_BYTES, b"."))
        message = buddy.send_message(a.address, "好友的消息")
        offer = buddy.offer_files(a.address, "好友的文件", [offered])
        colleague_message = colleague.send_message(a.address, "同事的消息")
        for who, what, number in ((buddy, "the buddy's message", message), (buddy, "the buddy's file offer", offer),
                                  (colleague, "the colleague's message", colleague_message)):
            try:
                who.wait_receipt(number, timeout=ANSWER_WAIT)
            except TimeoutError:
                self.watch.breach(f"{what} acknowledged", f"no receipt within {ANSWER_WAIT:.0f} s")
        try:
            answer = send_set(b, a.address, CLASS_A, soak_traffic.buddy_invitation())
        except OSError as error:
            answer = repr(error)
        if answer != b"OKDLL\0":
            self.watch.breach("the buddy's plug-in invitation taken", f"the plug-in port answered {answer}")
        return {"message": message, "offer": offer, "colleague": colleague_message}

    def kept(self, watch, host, numbers, held):
        """Whether the host has a chat window or each of these packets waits in the unread queue."""
        window = any(f"(IP:{host.address})" in watch.desk.run("getwindowname", w)
                     for w in watch.desk.visible("对话中")) or \
            any(line[:2] == ["waiting", host.address] and line[3] == "window" for line in held)
        queued = {int(line[2]): int(line[3]) for line in held if line[0] == "message" and line[1] == host.address}
        print(f"soak: {host.label} has a window: {window}, kept in the unread queue: {queued}", file=sys.stderr)
        return window or all(number in queued for number in numbers)

    def check_the_buddy_and_the_colleague(self, watch, b, c, sent):
        """The buddy's message, file offer and plug-in invitation are still there for the user; the buddy's
        file arrived; the colleague's message is still there."""
        self.assertTrue(sent, "the run ended before the buddy sent")
        held = held_lines(watch.held_dump)
        with self.subTest("the buddy's message, file offer and plug-in invitation"):
            self.assertTrue(self.kept(watch, b, (sent["message"], sent["offer"]), held),
                            f"the buddy's message or file offer is gone: {held}")
            self.assertIn(["notice", "好友的邀请", "tip"], held,
                          "the buddy's plug-in invitation is no longer among the notices")
        if not self.kept(watch, c, (sent["colleague"],), held):
            watch.breach("same-class crowd", "the colleague's message is gone")
        partial = [name for _, _, names in os.walk(self.received) for name in names if name.endswith(".tiq")]
        tricklers = set(self.traffic.tricklers)
        shown = {line[1] for line in held if line[0] == "waiting" and line[1] in tricklers}
        print(f"soak: receives under way at the end: {len(partial)}; tricklers with a window or record: {len(shown)}; "
              f"{sorted(os.listdir(self.received))[:6]}", file=sys.stderr)
        arrived = os.path.join(self.received, BUDDY_FILE)
        size = os.path.getsize(arrived) if os.path.exists(arrived) else None
        if size != BUDDY_FILE_BYTES:
            what = f"{size} of its {BUDDY_FILE_BYTES} bytes received; {sorted(os.listdir(self.received))[:10]}"
            watch.breach("disk claim" if "disk claim" in GUARDED else "receive slots", what)

    def check_the_buddy_s_invitation(self, desk, watch, buddy, a):
        """After the strangers' invitations the buddy invites the program into its room; the user agrees in
        the notice, and the program joins. The popup shows the newest notice, and a notice coming between
        the invitation's and the click (a late tip or report) takes its place: the click is made once the
        held notices end with the buddy's invitation, and the picture is taken just before it."""
        def notices():
            return [line for line in held_lines(watch.held_dump) if line[0] == "notice"]

        def answers_at_once():
            try:
                return answer_time(self.normal, a.address, timeout=ANSWER_WAIT) < 1.0
            except TimeoutError:
                return False
        # The floods' datagrams still queued reach the program after the halt, and its drop reports with
        # them, each shown over the notice before it: the invitation comes once a probe is answered at once
        # (every datagram before it was read) and the reports a moment later are out.
        invitation = ["notice", "邀请加入群通知", "notice"]
        since = time.monotonic()
        try:
            netlab.wait_until(answers_at_once, 60, "the program through what the floods left queued")
            time.sleep(3)
            before = notices().count(invitation)
            since = time.monotonic()
            gw.send(buddy, BUDDY_MAC, a.address, gw.INVITE, gw.short(BUDDY_ROOM),
                    gw.record(BUDDY_ROOM, "好友的群", "好友(%s)" % BUDDY_MAC, 46001.0, keeper=BUDDY_MAC))
            netlab.wait_until(lambda: notices().count(invitation) > before and notices()[-1] == invitation, 15,
                              "the buddy's invitation the newest notice")
            time.sleep(1.5)  # the dump is rewritten each second: a later notice would show in it by now
            if notices()[-1] != invitation:
                raise TimeoutError(f"a later notice came: {notices()[-3:]}")
            x, y, _, _ = rooms.POPUP
            desk.run("mousemove", str(x + rooms.ACTION_WORD[0]), str(y + rooms.ACTION_WORD[1]))
            desk.shot("hostile-soak-buddy-invitation")
            desk.run("click", "1")
            self.group_command(buddy, a.address, gw.JOINED, since=since)
        except TimeoutError as error:
            answers = [hex(packet.command) for packet in buddy.received
                       if packet.source[0] == a.address and packet.received_at >= since]
            watch.breach("buddy's invitation", f"not joined after agreeing ({error}); the program sent the buddy "
                                               f"{answers}; the newest notices {notices()[-3:]}")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main(argv=UNITTEST_ARGS)
