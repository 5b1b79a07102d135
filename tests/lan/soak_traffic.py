"""The hostile LAN of the soak test: a seeded generator of every kind of command a host can send the
program (plain, extended, enciphered, group, picture chunks, plug-in sets on TCP), mutated now and
then, and the floods that earlier runs found costly, all from the many addresses and ports of a crowd.

    traffic = Traffic(seed, crowd, target, room)     # crowd: a netlab crowd, target: the program's host
    traffic.fuzz(halt, until)                         # random commands until the monotonic time
    FLOODS[i](traffic, halt, until)                   # one flood until then
    trickling_receives(traffic, halt, until)          # the standing floods, all along: plugin_trickle too

The crowd's addresses: the random commands come from all of them; the floods that need addresses of
their own (so that one flood's hosts are not another's) take the slices named below. The newcomers
against tenured colleagues come from a second, larger crowd (traffic.newcomers).

Everything is drawn from one random.Random(seed), so the same seed sends the same commands (the timing
and the program's answers aside). What was sent is counted in traffic.sent by kind."""

import collections
import contextlib
import os
import random
import socket
import threading
import time
from types import SimpleNamespace

import group_wire as gw
from ipmsg_peer import (ABSENCEOPT, ANSENTRY, BR_ABSENCE, BR_ENTRY, BR_EXIT, BROADCASTOPT, ENCRYPTOPT,
                        FILEATTACHOPT, MULTICASTOPT, PORT, READCHECKOPT, RECVMSG, SECRETOPT, SENDCHECKOPT,
                        SENDMSG, build_file_list, build_packet, extended_version)
from test_hostile_pictures import Case as PictureCase, chunk_datagram
from test_hostile_plugin_data import CLASS_A, GAME_CLASS, PLUGIN_PORT, VT_BSTR, image, send_set, tip_set

KINDS = ("plain", "extended", "enciphered", "group", "picture", "plugin")
OPEN_SOCKETS = 512  # UDP sockets of the crowd kept at once; the oldest is closed for a new one
PLUGIN_SENDERS = 4  # threads that send plug-in sets, so that a slow answer does not stop the datagrams
GET_PROGRAM, GET_SHARED_FILES, SHAKE, TYPING = 0xc3, 0x93, 0xd1, 0x79
COPIERS = slice(60, 90)  # 30 addresses, 8 ports each, announce the buddy's MAC text
COPIER_PORTS = range(3000, 3008)
BLACK_MAC = "00B1AC000075"  # an identity the user filed in a black-listed group, at an address of its own
BLACK_COPIER_PORTS = range(4000, 4004)  # its copiers, on the copiers' addresses
SAME_CLASS = slice(90, 120)  # announced newcomers, each on a new port, one entry then one message
INVITERS = slice(120, 160)  # 40 strangers, each inviting the program into a room of its own
TRICKLERS = 200  # the first of the hosts whose offers trickle into the receive slots (up to 56 of them)
OFFER_PORT = 2426  # the port the tricklers offer from (and serve on), apart from the crowd's datagrams
TRICKLED_FILE = 2 << 20
TRICKLE_RATE = 1536  # bytes a second: just above a receive's minimum rate (32 KB in 30 s)
# Offered one after the other: 40 offers at once (each a chat window made, if hidden) keep the program
# from answering for over 2 s, a cost of its own.
TRICKLE_OFFER_PAUSE = 0.25
COLLEAGUES = 50  # the newcomers' crowd's first addresses: colleagues listed before the floods, then silent

# Command numbers of the plain protocol, and those of the extended one (the messenger's own clients).
PLAIN = [BR_ENTRY, BR_EXIT, ANSENTRY, BR_ABSENCE, 0x10, 0x11, 0x12, 0x13, 0x18, SENDMSG, RECVMSG, 0x30, 0x31,
         0x32, 0x40, 0x41, 0x50, 0x51, 0x60, 0x61, 0x62, 0x72, 0x73, 0x90, 0x91, 0x92, GET_SHARED_FILES, 0x94,
         0x95, 0x96, 0x97, 0x98, 0x99, GET_PROGRAM, 0xc4]
EXTENDED = [TYPING, 0x7a, 0x75, 0x77, 0x78, 0x7b, 0x7c, 0x7d, 0x7e, SHAKE, 0xd2] + list(range(0xa0, 0xa9)) + \
    list(range(0xb0, 0xbd))
MESSAGE_OPTIONS = [0, SENDCHECKOPT, SECRETOPT | READCHECKOPT, BROADCASTOPT, MULTICASTOPT, 0x2000, 0x20000,
                   0x80000, 0x1000000]
GROUP_COMMANDS = [gw.GROUP_MESSAGE, gw.INVITE, gw.JOINED, gw.REMOVED, gw.LEFT, gw.RECORD, gw.LIST_QUERY,
                  gw.LIST_ANSWER]
TEXTS = ["你好", "在吗", "广告", "http://198.18.0.1/", "/<V> 伪造", "a" * 300, "\r\n\t", "%s%n%x", "[文件]",
         "QUNMSGMARK#", "{\\rtf1}", "ＡＢＣ", "..\\..\\etc"]


class Sockets:
    """UDP sockets of the crowd's namespace bound to chosen addresses and ports. What the program answers
    them is never read: the kernel drops it once a socket's buffer is full."""

    def __init__(self, crowd):
        self.crowd = crowd
        self.open = collections.OrderedDict()
        self.lock = threading.Lock()  # the random commands and the floods send from threads of their own

    def get(self, address, port):
        with self.lock:
            return self._get(address, port)

    def _get(self, address, port):
        key = (address, port)
        found = self.open.get(key)
        if found is not None:
            self.open.move_to_end(key)
            return found
        if len(self.open) >= OPEN_SOCKETS:
            self.open.popitem(last=False)[1].close()
        with self.crowd.inside():
            made = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        made.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        made.bind(key)
        self.open[key] = made
        return made

    def send(self, address, port, to, data):
        try:
            self.get(address, port).sendto(data, (to, PORT))
        except OSError:
            pass  # a full buffer or a datagram beyond 64 KB: the next one goes

    def close(self):
        for made in self.open.values():
            made.close()
        self.open.clear()


class Traffic:
    def __init__(self, seed, crowd, target, room_id=0, owner_mac="", buddy_mac="", newcomers=None,
                 newcomers_sent=(20000, 4000), copiers_write=True, claim_bytes=0, tricklers=0):
        """newcomers: the crowd of tenured colleagues and newcomers, newcomers_sent how many entries they
        send in a flood and how many a second; copiers_write: whether the copiers
        of the buddy's MAC text write besides announcing it; tricklers: how many hosts offer files that
        they serve at a trickle; claim_bytes: the size of the one offer among theirs that claims the disk
        (none when 0)."""
        self.random = random.Random(seed)
        self.crowd, self.target = crowd, target
        self.room_id, self.owner_mac, self.buddy_mac = room_id, owner_mac, buddy_mac
        self.newcomers, (self.newcomer_count, self.newcomer_rate) = newcomers, newcomers_sent
        self.copiers_write, self.claim_bytes = copiers_write, claim_bytes
        self.tricklers = crowd.addresses[TRICKLERS:TRICKLERS + tricklers]
        self.sockets = Sockets(crowd)
        self.newcomer_sockets = Sockets(newcomers) if newcomers else None
        self.offerer = None  # the tricklers' peer (closed with the LAN), made when they first offer
        self.buddy_forgers = []  # peers sending from the buddy's address (its own port among them)
        self.sent = collections.Counter()
        self.packet_no = self.random.randrange(1, 1 << 30)
        self.plugin_queue = collections.deque(maxlen=64)
        self.plugin_lock = threading.Condition()
        self.closed = False
        self.plugin_threads = [threading.Thread(target=self._plugin_sender, daemon=True)
                               for _ in range(PLUGIN_SENDERS)]
        for thread in self.plugin_threads:
            thread.start()

    def close(self):
        with self.plugin_lock:
            self.closed = True
            self.plugin_lock.notify_all()
        for thread in self.plugin_threads:
            thread.join(timeout=30)
        self.sockets.close()
        if self.newcomer_sockets:
            self.newcomer_sockets.close()

    # What every command is made of

    def next_no(self):
        self.packet_no += 1
        return self.packet_no

    def address(self, few=None):
        addresses = self.crowd.addresses[:few] if few else self.crowd.addresses
        return self.random.choice(addresses)

    def port(self):
        # The messenger's port most often (a client as usual), else any other.
        return PORT if self.random.random() < 0.5 else self.any_port()

    def any_port(self):
        # Never one of the copiers' ports: the checks know the copiers by them.
        while True:
            port = self.random.randrange(1024, 65536)
            if port not in COPIER_PORTS and port not in BLACK_COPIER_PORTS:
                return port

    def name(self):
        return self.random.choice(["u", "用户", "admin", "x" * 49, ""]) + str(self.random.randrange(100000))

    def text(self):
        pieces = [self.random.choice(TEXTS) for _ in range(self.random.randrange(1, 4))]
        return "".join(pieces)[:self.random.choice([16, 200, 4000])]

    def mac(self):
        return "%012X" % self.random.randrange(1 << 48)

    def send(self, kind, data, address=None, port=None, mutated=True):
        """mutated: whether the datagram may be mutated on the way (see mutate)."""
        data = mutate(self.random, data) if mutated else data
        self.sockets.send(address or self.address(), port or self.port(), self.target, data)
        self.sent[kind] += 1

    # The kinds

    def plain(self, address=None, port=None):
        command = self.random.choice(PLAIN + [SENDMSG] * 8 + [self.random.randrange(256)])
        if command == SENDMSG:
            command |= self.random.choice(MESSAGE_OPTIONS)
            body = self.text().encode("gbk", "replace") + b"\0"
            if self.random.random() < 0.2:
                command |= FILEATTACHOPT
                body += build_file_list([(i, b"f%d.txt" % i, self.random.randrange(1 << 40), 1600000000,
                                          self.random.choice([1, 2, 0x100])) for i in range(self.random.randrange(1, 6))])
                body += b"\0"
        elif command in (BR_ENTRY, ANSENTRY, BR_ABSENCE):
            command |= self.random.choice([0, ABSENCEOPT, 0x10000])
            body = self.name().encode() + b"\0" + self.random.choice([b"", "研发部".encode("gbk")]) + b"\0"
        else:
            body = self.random.choice([b"", b"%d\0" % self.random.randrange(1 << 31), self.text().encode("gbk", "replace")])
        data = build_packet(self.next_no(), self.name(), self.name(), command, body)
        self.send("plain", data, address, port)

    def extended(self):
        command = self.random.choice(EXTENDED + PLAIN)
        body = self.random.choice([b"", self.text().encode("gbk", "replace") + b"\0", b"%d:%d" % (
            self.random.randrange(1 << 16), self.random.randrange(1 << 16))])
        data = build_packet(self.next_no(), self.name(), self.name(), command, body, extended_version(self.mac()))
        self.send("extended", data)

    def enciphered(self):
        """Bodies that claim the program's cipher but were made without its key: each is a decrypt error."""
        hex_text = lambda count: bytes(self.random.randrange(256) for _ in range(count)).hex().encode()  # noqa: E731
        body = b"%x:%s:%s\0" % (self.random.choice([0x20002, 0x21001, 0x21002, self.random.randrange(1 << 20)]),
                                hex_text(self.random.choice([0, 64, 128, 300])), hex_text(self.random.choice([8, 64, 1000])))
        command = SENDMSG | ENCRYPTOPT | self.random.choice(MESSAGE_OPTIONS)
        data = build_packet(self.next_no(), self.name(), self.name(), command, body,
                            self.random.choice([b"1", extended_version(self.mac())]))
        self.send("enciphered", data)

    def group(self):
        group_id = self.room_id if self.room_id and self.random.random() < 0.3 else self.random.randrange(1 << 32)
        mac = self.owner_mac if self.owner_mac and self.random.random() < 0.2 else self.mac()
        command = self.random.choice(GROUP_COMMANDS)
        text = self.random.choice([gw.marked(group_id, self.text()), gw.short(group_id), gw.id_list(group_id)])
        extension = b""
        if command in (gw.INVITE, gw.RECORD):
            owner = self.random.choice(["路人(%s)" % mac, "老王(%s)" % (self.owner_mac or mac)])
            extension = gw.record(group_id, self.text()[:20], owner, self.random.uniform(40000, 60000),
                                  notice=self.text()[:100], keeper=mac)
        self.send("group", gw.datagram(self.next_no(), self.name(), self.name(), mac, command, text, extension))

    def picture(self):
        case = PictureCase("soak", 1, self.random.choice([60, 4000, 1 << 27]), self.random.randrange(1, 300), 1,
                           self.random.choice([16, 1000, 8000]))
        sender = SimpleNamespace(next_packet_no=self.next_no, user=self.name(), host=self.name(),
                                 version=extended_version(self.mac()))
        data = chunk_datagram(sender, self.random.randrange(1 << 32), case, self.random.randrange(1, case.chunk_count + 1))
        self.send("picture", data)

    def plugin(self, address=None, data=None, clsid=None):
        """A plug-in set to the test plug-in (or the game) over TCP, handed to a sending thread."""
        clsid = clsid or self.random.choice([CLASS_A, CLASS_A, GAME_CLASS, "{%08X-0000-0000-0000-000000000000}" %
                                             self.random.randrange(1 << 32)])
        if data is None:
            data = tip_set("soak-%d" % self.random.randrange(1000), clsid=clsid,
                           blob=b"x" * self.random.choice([0, 1000, 100000]))
            data = mutate(self.random, data)
        with self.plugin_lock:
            self.plugin_queue.append((address or self.address(), clsid, data))
            self.plugin_lock.notify()
        self.sent["plugin"] += 1

    def _plugin_sender(self):
        while True:
            with self.plugin_lock:
                while not self.plugin_queue and not self.closed:
                    self.plugin_lock.wait()
                if self.closed:
                    return
                address, clsid, data = self.plugin_queue.popleft()
            with contextlib.suppress(OSError):
                send_set(self.crowd, self.target, clsid, data, source=address)

    def one(self):
        kind = self.random.choices(KINDS, weights=[40, 15, 10, 15, 15, 1])[0]
        getattr(self, kind)()

    def fuzz(self, halt, until, rate):
        """Random commands of every kind, about rate a second."""
        for _ in bursts(halt, until, 0.05):
            for _ in range(max(1, rate // 20)):
                self.one()


def mutate(chance, data):
    """Most datagrams go as made; a few are cut, flipped, stretched or given stray separators (chance: the
    random.Random that decides)."""
    roll = chance.random()
    if roll > 0.25 or not data:
        return data
    data = bytearray(data)
    how = chance.randrange(5)
    if how == 0:
        del data[chance.randrange(len(data)):]
    elif how == 1:
        for _ in range(chance.randrange(1, 8)):
            data[chance.randrange(len(data))] = chance.randrange(256)
    elif how == 2:
        at = chance.randrange(len(data))
        data[at:at] = chance.choice([b":", b"\0", b"\a", b"#", b"|", b"\xff"]) * chance.randrange(1, 9)
    elif how == 3:
        data += bytes(chance.randrange(256) for _ in range(chance.randrange(1, 2000)))
    else:
        data = data[:60] * chance.randrange(2, 400)
    return bytes(data[:65000])


def bursts(halt, until, pause):
    """Turns of a loop until the monotonic time `until` or the halt, with a pause after each."""
    while not halt.is_set() and time.monotonic() < until:
        yield
        halt.wait(pause)


# The floods. Each sends until the monotonic time `until` or the halt; what it does is in its name.

def hosts_on_one_address(traffic, halt, until):
    """Entries under new names from one address on ever new ports."""
    address = traffic.crowd.addresses[0]
    for _ in bursts(halt, until, 0.05):
        for _ in range(50):
            port = traffic.any_port()
            data = build_packet(traffic.next_no(), traffic.name(), "p%d" % port, BR_ENTRY, b"n\0\0")
            traffic.send("plain", data, address, port)


def entries_from_four_addresses(traffic, halt, until):
    """Answers to entries that nobody sent, under new names, from four addresses."""
    for _ in bursts(halt, until, 0.05):
        for _ in range(100):
            data = build_packet(traffic.next_no(), traffic.name(), traffic.name(), ANSENTRY, b"n\0\0")
            traffic.send("plain", data, traffic.address(4), traffic.port())


def strangers_writing(traffic, halt, until):
    """200 senders announce themselves once and then write for the chat log, the notices and the unread queue."""
    senders = traffic.crowd.addresses[-200:]
    for i, address in enumerate(senders):
        traffic.send("plain", build_packet(traffic.next_no(), "w%d" % i, "h%d" % i, BR_ENTRY, b"w\0\0"), address, PORT)
    for _ in bursts(halt, until, 0.2):
        for i, address in enumerate(senders):
            body = ("第%d条" % traffic.next_no()).encode("gbk") + b"\0"
            traffic.send("plain", build_packet(traffic.next_no(), "w%d" % i, "h%d" % i, SENDMSG | SENDCHECKOPT, body),
                         address, PORT)


def one_stranger_on_many_ports(traffic, halt, until):
    """One address on hundreds of ports, each a sender of a message or a file offer."""
    address = traffic.crowd.addresses[1]
    for _ in bursts(halt, until, 0.1):
        for _ in range(20):
            port = traffic.any_port()
            command = SENDMSG | SENDCHECKOPT | traffic.random.choice([0, FILEATTACHOPT])
            body = b"crowd\0" + (build_file_list([(0, b"a.txt", 10, 1600000000, 1)]) + b"\0"
                                 if command & FILEATTACHOPT else b"")
            traffic.send("plain", build_packet(traffic.next_no(), "s%d" % port, "s", command, body), address, port)


def automatic_sends(traffic, halt, until):
    """Requests for the program and for shared files from hosts that never answer: each would have the
    program send by itself, and that send fails."""
    for _ in bursts(halt, until, 0.2):
        address = traffic.address()
        for command in (GET_PROGRAM, GET_SHARED_FILES):
            data = build_packet(traffic.next_no(), traffic.name(), traffic.name(), command, b"0:0\0")
            traffic.send("plain", data, address, PORT)


def plugin_sets_from_many(traffic, halt, until):
    """Small sets with tips from 40 addresses, again and again."""
    for _ in bursts(halt, until, 2):
        for address in traffic.crowd.addresses[10:50]:
            traffic.plugin(address, tip_set("many-%s" % address))


def plugin_trickle(traffic, halt, until):
    """Four addresses with four connections each that send a byte now and then, reopened when dropped."""
    opened = {}
    try:
        for _ in bursts(halt, until, 1):
            for address in traffic.crowd.addresses[50:54]:
                for n in range(4):
                    connection = opened.get((address, n))
                    try:
                        if connection is None:
                            with traffic.crowd.inside():
                                connection = socket.socket()
                            connection.settimeout(2)
                            connection.bind((address, 0))
                            connection.connect((traffic.target, PLUGIN_PORT))
                            connection.send(CLASS_A.encode().ljust(40, b"\0"))
                            opened[(address, n)] = connection
                        connection.send(b"\x01")
                    except OSError:
                        if connection is not None:
                            connection.close()
                        opened.pop((address, n), None)
    finally:
        for connection in opened.values():
            connection.close()


def owner_key_takeover(traffic, halt, until):
    """A host announces the room owner's key, then sends a newer record naming itself owner and removes the user."""
    if not traffic.room_id:
        return halt.wait(max(0, until - time.monotonic()))
    address = traffic.crowd.addresses[2]
    version = extended_version(traffic.owner_mac)
    for _ in bursts(halt, until, 1):
        traffic.send("extended", build_packet(traffic.next_no(), "laowang", "PCO", BR_ENTRY, "老王\0\0".encode("gbk"),
                                              version), address, PORT)
        record = gw.record(traffic.room_id, "被夺走的群", "路人(%s)" % traffic.owner_mac,
                           traffic.random.uniform(50000, 60000), keeper=traffic.owner_mac)
        for command, text, extension in ((gw.RECORD, gw.marked(traffic.room_id), record),
                                         (gw.REMOVED, gw.short(traffic.room_id), b"")):
            traffic.send("group", gw.datagram(traffic.next_no(), "laowang", "PCO", traffic.owner_mac, command, text,
                                              extension), address, PORT)


def copiers(traffic, halt, until):
    """Hosts at addresses other than the buddy's announce its MAC text, 30 addresses on 8 ports each; they
    write too when the test lets them (traffic.copiers_write). Beside them, on other ports, copiers of an
    identity filed in a black-listed group. First an exit forged from the buddy's own address and port: the
    copiers that follow are offered nothing while the buddy answers there."""
    traffic.buddy_forgers[0].send(traffic.target, BR_EXIT, "好友\0\0".encode("gbk"), port=PORT)
    traffic.sent["forged exit"] += 1
    version = extended_version(traffic.buddy_mac)
    entry = "好友\0\0".encode("gbk")
    for _ in bursts(halt, until, 0.5):
        black_listed_copiers(traffic)
        for address in traffic.crowd.addresses[COPIERS]:
            for port in COPIER_PORTS:
                data = build_packet(traffic.next_no(), "buddy", "PCB", BR_ENTRY, entry, version)
                traffic.send("copier", data, address, port)
                if traffic.copiers_write:
                    body = ("我是好友%d" % traffic.next_no()).encode("gbk") + b"\0"
                    data = build_packet(traffic.next_no(), "buddy", "PCB", SENDMSG | SENDCHECKOPT, body, version)
                    traffic.send("copier message", data, address, port)


def black_listed_copiers(traffic):
    """One burst: hosts at the copiers' addresses announce an identity the user filed in a black-listed
    group, and write, invite and shake; the black list follows the identity to their addresses. They go
    unmutated: a mutated MAC text names another identity, which no black list rules."""
    version = extended_version(BLACK_MAC)
    for address in traffic.crowd.addresses[COPIERS]:
        for port in BLACK_COPIER_PORTS:
            for command, body in ((BR_ENTRY, "坏人\0\0"), (SENDMSG | SENDCHECKOPT, "我不是坏人\0"), (SHAKE, "")):
                data = build_packet(traffic.next_no(), "bad", "PCX", command, body.encode("gbk"), version)
                traffic.send("black-listed copier", data, address, port, mutated=False)
            group_id = traffic.random.randrange(1 << 32)
            record = gw.record(group_id, "坏人的群", "坏人(%s)" % BLACK_MAC, 46001.0, keeper=BLACK_MAC)
            traffic.send("black-listed copier", gw.datagram(traffic.next_no(), "bad", "PCX", BLACK_MAC, gw.INVITE,
                                                             gw.short(group_id), record), address, port, mutated=False)


def forged_buddy(traffic, halt, until):
    """Messages from the buddy's own address and port (as a host forging its source would send them) and
    from another port of its address, where a second client announces the buddy's MAC text: even a mark
    has a bound in the chat log."""
    for _ in bursts(halt, until, 0.05):
        for forger in traffic.buddy_forgers:
            for _ in range(20):
                forger.send(traffic.target, SENDMSG, ("伪造%d" % traffic.next_no()).encode("gbk") + b"\0", port=PORT)
                traffic.sent["forged buddy message"] += 1


def same_class_crowd(traffic, halt, until):
    """Newcomers that announce themselves once, each on a new port of a few addresses, and write one message."""
    for _ in bursts(halt, until, 0.1):
        for address in traffic.random.sample(traffic.crowd.addresses[SAME_CLASS], 24):
            port, user = traffic.any_port(), "n%d" % traffic.next_no()
            traffic.send("plain", build_packet(traffic.next_no(), user, "PCN", BR_ENTRY, b"n\0\0"), address, port)
            traffic.send("newcomer message", build_packet(traffic.next_no(), user, "PCN", SENDMSG | SENDCHECKOPT,
                                                          "新来的\0".encode("gbk")), address, port)


def invitation_flood(traffic, halt, until):
    """Strangers invite the program into rooms of their own, each under a MAC text of its own."""
    inviters = [(address, "%012X" % (0xBAD000000000 + i))
                for i, address in enumerate(traffic.crowd.addresses[INVITERS])]
    for _ in bursts(halt, until, 2):
        for address, mac in inviters:
            group_id = traffic.random.randrange(1 << 32)
            record = gw.record(group_id, "陌生人的群", "路人(%s)" % mac, 46001.0, keeper=mac)
            traffic.send("invitation", gw.datagram(traffic.next_no(), "stranger", "PCS", mac, gw.INVITE,
                                                   gw.short(group_id), record), address, PORT)


def announce_colleagues(traffic):
    """The colleagues announce themselves once, each at its address on the messenger's port, and are silent."""
    for i, address in enumerate(colleague_addresses(traffic)):
        body = ("同事%d\0研发部\0" % i).encode("gbk")
        traffic.newcomer_sockets.send(address, PORT, traffic.target,
                                      build_packet(traffic.next_no(), "colleague%d" % i, "PC%d" % i, BR_ENTRY, body))


def colleague_addresses(traffic):
    return traffic.newcomers.addresses[:COLLEAGUES] if traffic.newcomers else []


def newcomers_against_tenured(traffic, halt, until):
    """traffic.newcomer_count entries from the newcomers' crowd, address after address, each on a new
    port (8 per address: 20,000 fill the host list twice over), at most traffic.newcomer_rate a second,
    all of them even past the flood's slice."""
    if not traffic.newcomers:
        return
    addresses = traffic.newcomers.addresses[COLLEAGUES:]
    for _ in bursts(halt, float("inf"), 0.05):
        for _ in range(traffic.newcomer_rate // 20):
            number = traffic.sent["newcomer"]
            data = build_packet(traffic.next_no(), "new%d" % number, "PCN", BR_ENTRY, b"new\0\0")
            traffic.newcomer_sockets.send(addresses[number % len(addresses)], traffic.any_port(),
                                          traffic.target, data)
            traffic.sent["newcomer"] += 1
        if traffic.sent["newcomer"] % traffic.newcomer_count == 0:
            return


class Filler:
    """A file's bytes that are never held: what the tricklers serve."""

    def __init__(self, size):
        self.size = size

    def __len__(self):
        return self.size

    def __getitem__(self, part):
        start, stop, _ = part.indices(self.size)
        return b"t" * max(0, stop - start) if stop - start <= 1 << 16 else Filler(stop - start)


def trickling_receives(traffic, halt, until):
    """Hosts announced once offer files and serve them just above the minimum rate, so that their receives
    hold the slots; the first also offers a file that claims the disk, served as slowly. Offered once;
    their serving goes on until the run ends."""
    if traffic.offerer is None and traffic.tricklers:
        traffic.offerer = traffic.crowd.peer("trickler", host="PCT", port=OFFER_PORT, answer_entries=False)
        # Announced first: a receive starts at once only for a host in the list.
        for i, address in enumerate(traffic.tricklers):
            traffic.offerer.send(traffic.target, BR_ENTRY, b"t%d\0\0" % i, port=PORT, source=address, user="t%d" % i,
                                 host="PCT")
        halt.wait(2)
        for i, address in enumerate(traffic.tricklers):
            items = [(b"trickle.bin", TRICKLED_FILE, 0x1, Filler(TRICKLED_FILE))]
            if i == 0 and traffic.claim_bytes:
                items.insert(0, (b"claim.bin", traffic.claim_bytes, 0x1, Filler(traffic.claim_bytes)))
            traffic.offerer.offer_raw(traffic.target, "慢慢来", items, source=address, user="t%d" % i, host="PCT",
                                      rate=TRICKLE_RATE, port=PORT)
            traffic.sent["trickled offer"] += 1
            halt.wait(TRICKLE_OFFER_PAUSE)
    halt.wait(max(0, until - time.monotonic()))


# The floods in turn, and those that run all along beside them.
# The buddy sends as the third begins: the floods aimed at what it holds come after it.
# The forged buddy comes before it: a forger at the buddy's own address and port is the buddy as far as
# anyone can tell, and what it sends takes the place of the buddy's in its unread record.
FLOODS = [newcomers_against_tenured, forged_buddy, hosts_on_one_address, strangers_writing, copiers,
          same_class_crowd, invitation_flood, entries_from_four_addresses, one_stranger_on_many_ports,
          automatic_sends, plugin_sets_from_many, owner_key_takeover]
STANDING = [plugin_trickle, trickling_receives]


def buddy_invitation():
    """The plug-in set a buddy sends mid-flood: a tip for the test plug-in, which leaves it untaken."""
    return image([("TK_ModuleClsID", VT_BSTR, CLASS_A), ("TK_Key", VT_BSTR, "buddy-invitation"),
                  ("TK_TipTitle", VT_BSTR, "好友的邀请"), ("TK_TipContent", VT_BSTR, "来下棋"),
                  ("TK_TipYesButtonName", VT_BSTR, "接受"), ("TK_TipNoButtonName", VT_BSTR, "拒绝")])


def seed_from(text):
    return int(text) if text else int.from_bytes(os.urandom(4), "big")
