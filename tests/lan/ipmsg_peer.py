#!/usr/bin/env python3
"""A scriptable IPMSG peer for tests, written from the public IPMSG protocol (version 1).

A datagram is "1:packetNo:user:host:command:extra"; texts are GBK on the wire. The peer answers
entries with ANSENTRY and messages that ask for a receipt with RECVMSG (both can be turned off),
and records every datagram it receives, raw and parsed.

As a library: Peer(...) inside the network namespace where its socket is to live (the harness's
Host.peer() does that). As a program, run inside a namespace:

    ipmsg_peer.py --user u --host h --broadcast 198.18.255.255 \
        entry  wait 0x03 5  msg 198.18.0.2 "你好"  wait 0x21 5  exit  listen 1

Actions: entry | exit | absence | msg ADDR TEXT | msg-noreceipt ADDR TEXT | wait COMMAND SECONDS |
sleep SECONDS | listen SECONDS. Every received datagram and every action's result is printed on
stdout as one JSON line; the exit code is 1 when a wait timed out, 2 for a bad action list.
"""

import argparse
import contextlib
import json
import socket
import struct
import sys
import threading
import time

PORT = 2425

# Command numbers (the low byte of the command word).
NOOPERATION = 0x00
BR_ENTRY = 0x01
BR_EXIT = 0x02
ANSENTRY = 0x03
BR_ABSENCE = 0x04
SENDMSG = 0x20
RECVMSG = 0x21
GETFILEDATA = 0x60
RELEASEFILES = 0x61
GETDIRFILES = 0x62
READMSG = 0x30
ANSREADMSG = 0x32
GETPUBKEY = 0x72
ANSPUBKEY = 0x73

# File kinds and flags of an attached-file entry and a folder-stream header.
FILE_REGULAR = 1
FILE_DIR = 2
FILE_RETPARENT = 3
FILE_MTIME = 0x14
FILE_CREATETIME = 0x16

# Option bits (the rest of the command word).
ABSENCEOPT = 0x100
SENDCHECKOPT = 0x100
SECRETOPT = 0x200
BROADCASTOPT = 0x400
MULTICASTOPT = 0x800
AUTORETOPT = 0x2000
NOLOGOPT = 0x20000
FILEATTACHOPT = 0x200000
ENCRYPTOPT = 0x400000
READCHECKOPT = 0x100000

# The encryption the peer speaks: a 128-bit Blowfish session key under 1024-bit RSA.
RSA1024_BLOWFISH = 0x20000 | 0x2

COMMAND_MASK = 0xFF

RAW_MTIME = 1600000000  # the time listed for items offered raw

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
SO_RCVBUFFORCE = getattr(socket, "SO_RCVBUFFORCE", 33)


def gbk(text):
    return text.encode("gbk") if isinstance(text, str) else bytes(text)


def from_gbk(data):
    return data.decode("gbk", errors="replace")


class Packet:
    """One datagram as received: the raw bytes and the header fields (None when malformed)."""

    def __init__(self, raw, source=None, destination=None, received_at=None):
        self.raw = raw
        self.source = source  # (address, port)
        self.destination = destination  # the address it was sent to, when known
        self.received_at = received_at
        self.own = False
        fields = raw.split(b":", 5)
        self.valid = len(fields) == 6 and fields[4].strip().isdigit()
        if not self.valid:
            self.version = self.packet_no = self.user = self.host = None
            self.command, self.extra = 0, b""
            return
        self.version = from_gbk(fields[0])
        self.packet_no = from_gbk(fields[1])
        self.user = from_gbk(fields[2])
        self.host = from_gbk(fields[3])
        self.command = int(fields[4])
        self.extra = fields[5]

    @property
    def mode(self):
        return self.command & COMMAND_MASK

    @property
    def options(self):
        return self.command & ~COMMAND_MASK

    def extra_parts(self):
        """The NUL-separated texts of the extra field (message text, group name ...)."""
        return [from_gbk(part) for part in self.extra.split(b"\0")]

    @property
    def text(self):
        return self.extra_parts()[0]

    @property
    def group(self):
        parts = self.extra_parts()
        return parts[1] if len(parts) > 1 else ""

    def as_dict(self):
        return {
            "from": list(self.source) if self.source else None,
            "to": self.destination,
            "raw": self.raw.hex(),
            "valid": self.valid,
            "own": self.own,
            "version": self.version,
            "packet_no": self.packet_no,
            "user": self.user,
            "host": self.host,
            "command": self.command,
            "mode": self.mode,
            "text": self.text if self.valid else None,
            "group": self.group if self.valid else None,
        }

    def __repr__(self):
        return f"Packet({self.source}, {self.raw[:80]!r})"


def parse_file_list(data):
    """The entries of an attached-file list: "id:name:size:mtime:attr[:ext...]:" each ended by BEL."""
    files = []
    for entry in data.split(b"\a"):
        fields = [f for f in entry.replace(b"::", b";").split(b":") if f]
        if len(fields) < 4:
            continue
        files.append({"id": int(fields[0]), "name": fields[1], "size": int(fields[2], 16),
                      "mtime": int(fields[3], 16), "attr": int(fields[4], 16) if len(fields) > 4 else 1})
    return files


def build_file_list(entries):
    """The attached-file list of (id, name bytes, size, mtime, attr) tuples."""
    return b"".join(b"%d:%s:%x:%x:%x:\a" % (i, n, size, mtime, attr) for i, n, size, mtime, attr in entries)


def folder_header(name, size, attr, mtime=0):
    body = b":%s:%x:%x:%x=%x:" % (name, size, attr, FILE_MTIME, mtime)
    return b"%04x" % (len(body) + 4) + body


def receive_exactly(conn, count):
    data = bytearray()
    while len(data) < count:
        chunk = conn.recv(min(1 << 20, count - len(data)))
        if not chunk:
            raise ConnectionError(f"closed after {len(data)} of {count} bytes")
        data += chunk
    return bytes(data)


def read_folder_stream(conn, destination):
    """Reads a folder stream into destination; returns the relative paths it wrote."""
    import os
    written, current, depth = [], destination, 0
    while True:
        head = receive_exactly(conn, 5)
        length = int(head[:4], 16)
        fields = [f for f in (head + receive_exactly(conn, length - 5)).split(b":") if f]
        name, size, attr = from_gbk(fields[1]), int(fields[2], 16), int(fields[3], 16)
        mtime = None
        for extra in fields[4:]:
            key, _, value = extra.partition(b"=")
            if value and int(key, 16) == FILE_MTIME:
                mtime = int(value, 16)
        kind = attr & 0xFF
        if kind == FILE_DIR:
            current = os.path.join(current, name)
            os.mkdir(current)
            depth += 1
        elif kind == FILE_RETPARENT:
            if mtime:
                os.utime(current, (mtime, mtime))
            depth -= 1
            if depth <= 0:
                return written
            current = os.path.dirname(current)
        else:
            path = os.path.join(current, name)
            with open(path, "wb") as out:
                left = size
                while left:
                    chunk = conn.recv(min(1 << 20, left))
                    if not chunk:
                        raise ConnectionError("folder stream broke off")
                    out.write(chunk)
                    left -= len(chunk)
            if mtime:
                os.utime(path, (mtime, mtime))
            written.append(os.path.relpath(path, destination))


def build_folder_stream(entries):
    """A folder stream from (name bytes, attr, data) entries, sent as given: the names are not
    checked, so a test can send any bytes (a return entry has attr FILE_RETPARENT and no data)."""
    return b"".join(folder_header(name, len(data), attr) + data for name, attr, data in entries)


def build_packet(packet_no, user, host, command, extra=b"", version=b"1"):
    return version + b":%d:%s:%s:%d:" % (packet_no, gbk(user), gbk(host), command) + gbk(extra)


def extended_version(mac):
    """The version field with which the messenger's own clients announce extension level 4."""
    return b"1_qzh4_0#128#%s#0#0#0#2.5a" % mac.encode()


class Peer:
    """One IPMSG client on a UDP socket; received datagrams are kept in `received`."""

    def __init__(self, user, host, nickname=None, group="", bind="0.0.0.0", port=PORT,
                 broadcast="255.255.255.255", answer_entries=True, answer_receipts=True,
                 on_packet=None, extended_mac=None):
        """extended_mac: speak the messenger's extended header with that MAC text (its own commands
        such as typing notices and shakes are taken only from such peers)."""
        self.user, self.host = user, host
        self.version = extended_version(extended_mac) if extended_mac else b"1"
        self.nickname = user if nickname is None else nickname
        self.group = group
        self.port = port
        self.broadcast = broadcast
        self.answer_entries = answer_entries
        self.answer_receipts = answer_receipts
        self.on_packet = on_packet
        self.received = []
        self.raw_offers = {}  # packet number -> ({file id: body}, rate, hold, fast) of offer_raw
        self.unserved = []  # (request, why) of file requests this peer could not serve, for failed checks
        self.served = []  # (packet number, file id, bytes sent) of the raw offers' requests, for failed checks
        # (seconds from the request to the receiver's close, bytes) of each offered file served whole
        self.file_serves = []
        self.offered = {}
        self.members = {}  # (address, port) -> Packet of the last entry, answer or absence
        self._sent = set()
        self._next_no = int(time.time())
        self._changed = threading.Condition()
        self._closed = False
        # Entered while later sockets are made: a peer of a simulated host keeps its TCP inside it.
        self.home = contextlib.nullcontext
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        try:  # room for bursts of thousands of datagrams
            self.sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 8 << 20)
        except OSError:
            pass
        self.sock.bind((bind, port))
        self.sock.settimeout(0.1)
        self._thread = threading.Thread(target=self._receive_loop, daemon=True)
        self._thread.start()

    # Sending

    def next_packet_no(self):
        with self._changed:
            self._next_no += 1
            return self._next_no

    def send(self, to, command, extra=b"", *, port=None, source=None, user=None, host=None,
             packet_no=None):
        """Sends one datagram; `source` picks one of the namespace's addresses to send from."""
        packet_no = self.next_packet_no() if packet_no is None else packet_no
        user = self.user if user is None else user
        host = self.host if host is None else host
        data = build_packet(packet_no, user, host, command, extra, self.version)
        with self._changed:
            self._sent.add((user, host, str(packet_no)))
        self.send_raw(to, data, port=port, source=source)
        return packet_no

    def send_raw(self, to, data, *, port=None, source=None):
        destination = (to, self.port if port is None else port)
        if source is None:
            self.sock.sendto(data, destination)
        else:
            info = struct.pack("=I4s4s", 0, socket.inet_aton(source), bytes(4))
            self.sock.sendmsg([data], [(socket.IPPROTO_IP, IP_PKTINFO, info)], 0, destination)

    def presence_extra(self):
        return gbk(self.nickname) + b"\0" + gbk(self.group) + b"\0"

    def broadcast_entry(self, options=0, **kw):
        return self.send(self.broadcast, BR_ENTRY | options, self.presence_extra(), **kw)

    def answer_entry(self, to, port=None, **kw):
        return self.send(to, ANSENTRY, self.presence_extra(), port=port, **kw)

    def broadcast_absence(self, options=ABSENCEOPT, **kw):
        return self.send(self.broadcast, BR_ABSENCE | options, self.presence_extra(), **kw)

    def broadcast_exit(self, **kw):
        return self.send(self.broadcast, BR_EXIT, self.presence_extra(), **kw)

    def send_message(self, to, text, receipt=True, options=0, **kw):
        command = SENDMSG | options | (SENDCHECKOPT if receipt else 0)
        return self.send(to, command, gbk(text) + b"\0", **kw)

    def public_key(self, to, timeout=5.0):
        """The receiver's 1024-bit RSA public key (exponent, modulus), asked for with GETPUBKEY."""
        asked = time.monotonic()
        self.send(to, GETPUBKEY, b"21003")
        answer = self.wait_command(ANSPUBKEY, source=to, timeout=timeout,
                                   where=lambda packet: packet.received_at > asked)
        _, key = answer.text.split(":", 1)
        exponent, modulus = key.split("-", 1)
        return int(exponent, 16), int(modulus.strip("\0"), 16)

    def send_encrypted_message(self, to, text, options=0, receipt=True, **kw):
        """A message enciphered for the receiver: "mode:wrapped key:cipher text" with a fresh Blowfish
        key (CBC, zero IV, PKCS#5 padding over the GBK text and its NUL) wrapped in RSA PKCS#1 v1.5."""
        import os
        from cryptography.hazmat.primitives import padding as sym_padding
        from cryptography.hazmat.primitives.asymmetric import padding, rsa
        from cryptography.hazmat.primitives.ciphers import Cipher, modes
        try:
            from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
        except ImportError:
            from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
        exponent, modulus = self.public_key(to)
        session = os.urandom(16)
        wrapped = rsa.RSAPublicNumbers(exponent, modulus).public_key().encrypt(session, padding.PKCS1v15())
        padder = sym_padding.PKCS7(64).padder()
        plain = padder.update(gbk(text) + b"\0") + padder.finalize()
        encryptor = Cipher(Blowfish(session), modes.CBC(bytes(8))).encryptor()
        cipher_text = encryptor.update(plain) + encryptor.finalize()
        body = b"%x:%s:%s" % (RSA1024_BLOWFISH, wrapped.hex().encode(), cipher_text.hex().encode())
        command = SENDMSG | ENCRYPTOPT | options | (SENDCHECKOPT if receipt else 0)
        return self.send(to, command, body + b"\0", **kw)

    # Files: fetching what a message offers, and offering our own.

    def connect(self, to, port=None):
        """A TCP connection to the peer's port (or port), made from the peer's own host."""
        with self.home():
            return socket.create_connection((to, self.port if port is None else port), timeout=30)

    def fetch_file(self, to, packet_no, file_id, offset=0, size=None, port=None):
        """The bytes of an offered file (GETFILEDATA) from offset; reads until the sender closes
        unless size is given."""
        with self.connect(to, port) as conn:
            conn.sendall(build_packet(self.next_packet_no(), self.user, self.host, GETFILEDATA,
                                      b"%x:%x:%x:" % (int(packet_no), file_id, offset)))
            if size is not None:
                return receive_exactly(conn, size - offset)
            data = bytearray()
            while chunk := conn.recv(1 << 20):
                data += chunk
            return bytes(data)

    def fetch_folder(self, to, packet_no, file_id, destination, port=None):
        """An offered folder (GETDIRFILES) written below destination; returns the files' paths."""
        with self.connect(to, port) as conn:
            conn.sendall(build_packet(self.next_packet_no(), self.user, self.host, GETDIRFILES,
                                      b"%x:%x:" % (int(packet_no), file_id)))
            return read_folder_stream(conn, destination)

    def offer_files(self, to, text, paths):
        """Sends a message that offers these files and serves them from a TCP listener on the
        peer's port until close(). Returns the packet number."""
        import os
        entries = []
        for i, path in enumerate(paths):
            info = os.stat(path)
            kind = FILE_DIR if os.path.isdir(path) else FILE_REGULAR
            entries.append((i, gbk(os.path.basename(path)), 0 if kind == FILE_DIR else info.st_size,
                            info.st_mtime_ns // 10**9, kind))
        self.offered = dict(enumerate(paths))
        self._listen()
        return self.send(to, SENDMSG | SENDCHECKOPT | FILEATTACHOPT,
                         gbk(text) + b"\0" + build_file_list(entries) + b"\0")

    def offer_raw(self, to, text, items, source=None, user=None, host=None, rate=None, hold=0, fast=0, port=None):
        """Offers items given as (name bytes, size, attr, body) exactly as given: the body of a file
        is served from the asked offset, that of a folder is its whole raw stream. The listing's size
        is what the peer claims; rate (bytes per second) slows the serving after its first fast bytes,
        which go at once after hold seconds; port: the receiver's, when not the peer's own. Returns the
        packet number."""
        entries = [(i, name, size, RAW_MTIME, attr) for i, (name, size, attr, _) in enumerate(items)]
        packet_no = self.next_packet_no()
        self.raw_offers[packet_no] = ({i: body for i, (_, _, _, body) in enumerate(items)}, rate, hold, fast)
        self._listen()
        self.send(to, SENDMSG | SENDCHECKOPT | FILEATTACHOPT, gbk(text) + b"\0" + build_file_list(entries) + b"\0",
                  port=port, source=source, user=user, host=host, packet_no=packet_no)
        return packet_no

    def _listen(self):
        if getattr(self, "_listener", None) is not None:
            return
        with self.home():
            self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("0.0.0.0", self.port))
        self._listener.listen(64)
        self._server = threading.Thread(target=self._serve_files, daemon=True)
        self._server.start()

    def _serve_raw(self, conn, command, packet_no, file_id, offset):
        bodies, rate, hold, fast = self.raw_offers[packet_no]
        body = bodies.get(file_id)
        if body is None:
            self.unserved.append((f"{packet_no:x}:{file_id:x}", "no such item"))
            return
        if command == GETFILEDATA:
            body = body[offset:]
        time.sleep(hold)
        conn.sendall(body[:fast])
        step = max(rate // 20, 1) if rate else 1 << 20
        for start in range(fast, len(body), step):
            conn.sendall(body[start:start + step])
            if rate:
                time.sleep(step / rate)
        conn.shutdown(socket.SHUT_WR)
        self.served.append((packet_no, file_id, len(body)))
        conn.recv(4)  # the receiver closes after the last byte

    def _serve_files(self):
        while not self._closed:
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve_one, args=(conn,), daemon=True).start()

    def _serve_one(self, conn):
        import os
        with conn:
            request = self._read_request(conn)
            try:
                command = int(request[4]) & COMMAND_MASK
                packet_no, file_id = int(request[5], 16), int(request[6], 16)
            except (IndexError, ValueError):
                self.unserved.append((b":".join(request), "not a request"))
                return
            if packet_no in self.raw_offers:
                offset = int(request[7], 16) if command == GETFILEDATA else 0
                try:
                    self._serve_raw(conn, command, packet_no, file_id, offset)
                except OSError as error:  # a receiver that gives up or is killed
                    self.unserved.append((b":".join(request), repr(error)))
                return
            path = self.offered.get(file_id)
            if path is None:
                self.unserved.append((b":".join(request), "nothing offered under that id"))
                return
            started, sent = time.monotonic(), 0
            if command == GETFILEDATA:
                with open(path, "rb") as source:
                    sent = conn.sendfile(source, int(request[7], 16))
            elif command == GETDIRFILES:
                self._send_folder(conn, path)
            conn.shutdown(socket.SHUT_WR)
            conn.recv(4)  # the receiver closes after the last byte
            if command == GETFILEDATA:
                self.file_serves.append((time.monotonic() - started, sent))

    @staticmethod
    def _read_request(conn):
        """The request's fields; TCP may hand them over in pieces, so read until its last field."""
        def complete(data):
            fields = data.split(b":")
            if len(fields) < 8:
                return False
            with contextlib.suppress(ValueError):
                return int(fields[4]) & COMMAND_MASK != GETFILEDATA or len(fields) >= 9
            return True

        data = b""
        conn.settimeout(10)
        with contextlib.suppress(OSError):
            while not complete(data):
                piece = conn.recv(512)
                if not piece:
                    break
                data += piece
        conn.settimeout(None)
        return data.split(b":")

    def _send_folder(self, conn, path):
        import os
        info = os.stat(path)
        if os.path.isdir(path):
            conn.sendall(folder_header(gbk(os.path.basename(path)), 0, FILE_DIR, info.st_mtime_ns // 10**9))
            for name in sorted(os.listdir(path)):
                self._send_folder(conn, os.path.join(path, name))
            conn.sendall(folder_header(b".", 0, FILE_RETPARENT, info.st_mtime_ns // 10**9))
        else:
            conn.sendall(folder_header(gbk(os.path.basename(path)), info.st_size, FILE_REGULAR,
                                       info.st_mtime_ns // 10**9))
            with open(path, "rb") as source:
                while chunk := source.read(1 << 20):
                    conn.sendall(chunk)

    # Receiving

    def _receive_loop(self):
        while not self._closed:
            try:
                data, ancillary, _, source = self.sock.recvmsg(65535, 256)
            except socket.timeout:
                continue
            except OSError:
                return
            destination = None
            for level, kind, value in ancillary:
                if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(value) >= 12:
                    destination = socket.inet_ntoa(value[8:12])
            self._handle(Packet(data, source, destination, time.monotonic()))

    def _handle(self, packet):
        with self._changed:
            packet.own = packet.valid and (packet.user, packet.host, packet.packet_no) in self._sent
            self.received.append(packet)
            if packet.valid and not packet.own and packet.mode in (BR_ENTRY, ANSENTRY, BR_ABSENCE):
                self.members[packet.source] = packet
            elif packet.valid and packet.mode == BR_EXIT:
                self.members.pop(packet.source, None)
            self._changed.notify_all()
        if self.on_packet:
            self.on_packet(packet)
        if not packet.valid or packet.own or self._closed:
            return
        # Answer from the address the datagram was sent to, unless it came by broadcast.
        reply_from = packet.destination
        if reply_from in (None, self.broadcast, "255.255.255.255"):
            reply_from = None
        if packet.mode == BR_ENTRY and self.answer_entries:
            self.answer_entry(packet.source[0], port=packet.source[1], source=reply_from)
        elif packet.mode == SENDMSG and packet.options & SENDCHECKOPT and self.answer_receipts:
            self.send(packet.source[0], RECVMSG, packet.packet_no.encode() + b"\0",
                      port=packet.source[1], source=reply_from)

    def wait_for(self, predicate, timeout=5.0, what="a matching datagram"):
        """The first received packet (earlier ones included) that satisfies predicate."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for packet in self.received:
                    if predicate(packet):
                        return packet
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"{self.user}@{self.host}: no {what} within {timeout} s; "
                                       f"received {self.received!r}")
                self._changed.wait(remaining)

    def wait_command(self, mode, source=None, timeout=5.0, where=None):
        """The first foreign packet of that command number (from that address, when given)."""
        def matches(packet):
            return (packet.valid and not packet.own and packet.mode == mode
                    and (source is None or packet.source[0] == source)
                    and (where is None or where(packet)))
        return self.wait_for(matches, timeout, f"command 0x{mode:02x}")

    def wait_receipt(self, packet_no, timeout=5.0):
        return self.wait_command(RECVMSG, timeout=timeout,
                                 where=lambda p: p.text.strip() == str(packet_no))

    def close(self):
        self._closed = True
        if getattr(self, "_listener", None) is not None:
            # close() alone leaves the server in accept(), and a signal restarts that call on the number's
            # next socket: a later peer's listener, whose requests it would drop. shutdown() ends it first.
            with contextlib.suppress(OSError):
                self._listener.shutdown(socket.SHUT_RDWR)
            self._server.join(timeout=2)
            self._listener.close()
        self._thread.join(timeout=2)
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_actions(peer, actions, emit):
    """Runs the command-line action list; returns the exit code."""
    i = 0

    def take(count):
        nonlocal i
        if i + count > len(actions):
            raise ValueError(f"action {actions[i - 1]!r} needs {count} argument(s)")
        values = actions[i:i + count]
        i += count
        return values

    while i < len(actions):
        action = actions[i]
        i += 1
        if action == "entry":
            emit({"sent": "entry", "packet_no": peer.broadcast_entry()})
        elif action == "exit":
            emit({"sent": "exit", "packet_no": peer.broadcast_exit()})
        elif action == "absence":
            emit({"sent": "absence", "packet_no": peer.broadcast_absence()})
        elif action in ("msg", "msg-noreceipt"):
            to, text = take(2)
            number = peer.send_message(to, text, receipt=(action == "msg"))
            emit({"sent": action, "to": to, "packet_no": number})
        elif action == "wait":
            command, seconds = take(2)
            try:
                packet = peer.wait_command(int(command, 0), timeout=float(seconds))
            except TimeoutError:
                emit({"timeout": command})
                return 1
            emit({"waited": command, "packet_no": packet.packet_no})
        elif action in ("sleep", "listen"):
            time.sleep(float(take(1)[0]))
        else:
            raise ValueError(f"unknown action {action!r}")
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--user", required=True)
    parser.add_argument("--host", default=socket.gethostname())
    parser.add_argument("--nickname")
    parser.add_argument("--group", default="")
    parser.add_argument("--bind", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=PORT)
    parser.add_argument("--broadcast", default="255.255.255.255")
    parser.add_argument("--no-answer", action="store_true", help="answer neither entries nor receipts")
    parser.add_argument("actions", nargs="*")
    args = parser.parse_args(argv)

    lock = threading.Lock()

    def emit(record):
        with lock:
            print(json.dumps(record, ensure_ascii=False), flush=True)

    peer = Peer(args.user, args.host, nickname=args.nickname, group=args.group, bind=args.bind,
                port=args.port, broadcast=args.broadcast, answer_entries=not args.no_answer,
                answer_receipts=not args.no_answer,
                on_packet=lambda packet: emit({"received": packet.as_dict()}))
    try:
        return run_actions(peer, args.actions, emit)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 2
    finally:
        peer.close()


if __name__ == "__main__":
    sys.exit(main())
