"""The fuzz of mutated captured datagrams: the datagrams of the fuzz corpus (tests/fuzz/corpus: each a
datagram as it came off the wire) and those our test peers send for the kinds the corpus lacks
(offers, group commands, plug-in messages, shakes, pictures), sent again and again from a few addresses
on a few ports each, with their fields mutated the way a hostile or broken host would: the user and host
names (a few names that come back, and new ones), the MAC text of the extended header, the command's
option bits or the command itself, the packet number (new or repeated), an offer's file list, and now
and then the bytes (soak_traffic.mutate). Its order is what matters: a name that comes back on another
port, an entry after a message, an offer after a shake.

    fuzz = CapturedFuzz(seed, sockets, senders, target)   # senders: [(address, port), ...]
    fuzz.run(halt, until, rate)                          # about rate datagrams a second
    in_soak(traffic, halt, until)                        # the hostile soak's standing flood of it

Everything is drawn from one random.Random(seed); what was sent is counted in fuzz.sent by template."""

import collections
import glob
import os
import random

import group_wire as gw
import soak_traffic
from ipmsg_peer import ANSENTRY, BR_ABSENCE, BR_ENTRY, FILEATTACHOPT, SENDCHECKOPT, SENDMSG, build_file_list, \
    build_packet, extended_version
from test_hostile_pictures import Case as PictureCase, chunk_datagram
from types import SimpleNamespace

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")
FROM_PLUGIN = 0x10000000
NAMES = ["bob", "用户", "admin", "PC-01", "x" * 49, ""]  # names that come back, under any address and port
MACS = ["AABBCCDDEEFF", "001122AABBCC", "00B0DD1E0001", "0011223344AA"]


def corpus_datagrams():
    """The corpus's datagrams: the dispatcher's inputs after their two bytes of settings and address,
    and the parser's as they are."""
    found = []
    for folder, skip in (("dispatcher", 2), ("packet", 0)):
        for path in sorted(glob.glob(os.path.join(CORPUS, folder, "*"))):
            with open(path, "rb") as file:
                found.append(("corpus " + os.path.basename(path), file.read()[skip:]))
    return found


def peer_datagrams():
    """What our test peers send of the kinds the corpus lacks, made once: the fuzz mutates them."""
    version = extended_version(MACS[0])
    offer = b"files\0" + build_file_list([(0, b"a.txt", 10, 1600000000, 1), (1, b"dir", 0, 1600000000, 2)]) + b"\0"
    room = 0x1234ABCD
    record = gw.record(room, "群", "老王(%s)" % MACS[0], 46001.0, notice="公告", keeper=MACS[0])
    picture = chunk_datagram(SimpleNamespace(next_packet_no=lambda: 7, user="bob", host="PC", version=version),
                             0x51, PictureCase("fuzz", 1, 4000, 2, 1, 1000), 1)
    return [
        ("entry", build_packet(1, "bob", "PC", BR_ENTRY, "鲍勃\0研发部\0".encode("gbk"), version)),
        ("answer", build_packet(2, "bob", "PC", ANSENTRY, b"bob\0\0", version)),
        ("absence", build_packet(3, "bob", "PC", BR_ABSENCE | 0x100, "开会\0\0".encode("gbk"), version)),
        ("message", build_packet(4, "bob", "PC", SENDMSG | SENDCHECKOPT, "你好\0".encode("gbk"), version)),
        ("offer", build_packet(5, "bob", "PC", SENDMSG | SENDCHECKOPT | FILEATTACHOPT, offer, version)),
        ("plug-in message", build_packet(6, "bob", "PC", SENDMSG | FROM_PLUGIN, b"plugin\0", version)),
        ("shake", build_packet(8, "bob", "PC", soak_traffic.SHAKE, b"", version)),
        ("typing", build_packet(9, "bob", "PC", soak_traffic.TYPING, b"", version)),
        ("program asked", build_packet(10, "bob", "PC", soak_traffic.GET_PROGRAM, b"0:0\0", version)),
        ("shared files asked", build_packet(11, "bob", "PC", soak_traffic.GET_SHARED_FILES, b"0:0\0", version)),
        ("group invitation", gw.datagram(12, "bob", "PC", MACS[0], gw.INVITE, gw.short(room), record)),
        ("group record", gw.datagram(13, "bob", "PC", MACS[0], gw.RECORD, gw.marked(room), record)),
        ("group message", gw.datagram(14, "bob", "PC", MACS[0], gw.GROUP_MESSAGE, gw.marked(room, "大家好"))),
        ("group query", gw.datagram(15, "bob", "PC", MACS[0], gw.LIST_QUERY, gw.id_list(room))),
        ("picture", picture),
    ]


class CapturedFuzz:
    def __init__(self, seed, sockets, senders, target):
        """sockets: a soak_traffic.Sockets of the senders' namespace; senders: the (address, port) pairs
        the datagrams come from; target: the program's address."""
        self.random = random.Random(seed)
        self.sockets, self.senders, self.target = sockets, list(senders), target
        self.templates = (corpus_datagrams(), peer_datagrams())
        self.packet_no = self.random.randrange(1, 1 << 30)
        self.sent = collections.Counter()

    def name(self):
        return self.random.choice(NAMES) if self.random.random() < 0.8 else "n%d" % self.random.randrange(1000)

    def mac(self):
        return self.random.choice(MACS) if self.random.random() < 0.7 else "%012X" % self.random.randrange(1 << 48)

    def command(self, command):
        roll = self.random.random()
        if roll < 0.6:
            return command
        if roll < 0.85:  # another option set on the same command
            return (command & 0xFF) | self.random.choice(soak_traffic.MESSAGE_OPTIONS + [FILEATTACHOPT, FROM_PLUGIN])
        return self.random.choice(soak_traffic.PLAIN + soak_traffic.EXTENDED + soak_traffic.GROUP_COMMANDS)

    def header_version(self, version):
        """The extended header with another MAC text (or the plain one instead)."""
        fields = version.split(b"#")
        if len(fields) < 3 or self.random.random() < 0.3:
            return version if self.random.random() < 0.8 else b"1"
        fields[2] = self.mac().encode()
        return b"#".join(fields)

    def body(self, command, body):
        if command & FILEATTACHOPT and self.random.random() < 0.5:
            text = body.split(b"\0", 1)[0]
            items = [(i, self.random.choice([b"a.txt", b"..\\x", b"dir", "文件".encode("gbk")]),
                      self.random.choice([0, 10, 1 << 40]), 1600000000, self.random.choice([1, 2, 3, 0x100]))
                     for i in range(self.random.randrange(1, 5))]
            return text + b"\0" + build_file_list(items) + b"\0"
        return body

    def datagram(self):
        # Half from the corpus, half of the kinds our peers send (a few, so each comes often).
        kind, data = self.random.choice(self.templates[self.random.random() < 0.5])
        fields = data.split(b":", 5)
        if len(fields) == 6:
            version, number, user, host, command, body = fields
            try:
                command = self.command(int(command))
            except ValueError:
                command = self.random.choice(soak_traffic.PLAIN)
            self.packet_no += self.random.random() < 0.9
            number = b"%d" % self.packet_no
            if self.random.random() < 0.7:
                user, host = self.name().encode("gbk"), self.name().encode("gbk")
            data = b":".join([self.header_version(version), number, user, host, b"%d" % command,
                              self.body(command, body)])
        return kind, soak_traffic.mutate(self.random, data)

    def one(self):
        kind, data = self.datagram()
        address, port = self.random.choice(self.senders)
        self.sockets.send(address, port, self.target, data)
        self.sent[kind] += 1

    def run(self, halt, until, rate):
        for _ in soak_traffic.bursts(halt, until, 0.05):
            for _ in range(max(1, rate // 20)):
                self.one()


SOAK_SENDERS = slice(160, 164)  # the soak crowd's addresses it comes from, each on 4 ports
SOAK_RATE = 100


def in_soak(traffic, halt, until):
    """The fuzz as one of the hostile soak's standing floods (soak_traffic.Traffic), from 4 addresses of its
    crowd on 4 ports each, counted in traffic.sent as "captured"."""
    senders = [(address, port) for address in traffic.crowd.addresses[SOAK_SENDERS]
               for port in (soak_traffic.PORT, 3100, 3101, 3102)]
    fuzz = CapturedFuzz(traffic.random.randrange(1 << 32), traffic.sockets, senders, traffic.target)
    try:
        fuzz.run(halt, until, SOAK_RATE)
    finally:
        traffic.sent["captured"] += sum(fuzz.sent.values())
