#!/usr/bin/env python3
"""Crowds of announced hosts, each holding no more than its share, against a colleague that comes after
them:

- 250 announced addresses send one message and one room invitation each, which stay unread: the
  colleague's message that follows is receipted, shown and logged, and its invitation shown; what gave
  way for it is told in the program's notices;
- 8 announced addresses start never-finished pictures all the time: the colleague's two-chunk chat
  picture is acknowledged within 10 s."""

import os
import sys
import threading
import time
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import group_wire as gw  # noqa: E402
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, RECVMSG, SENDCHECKOPT, SENDMSG, build_packet, extended_version  # noqa: E402
from test_chat_messages import chat_log  # noqa: E402
from test_hostile_host import start_tovik  # noqa: E402
from test_hostile_pictures import PICTURE_CHUNK, PICTURE_FILE  # noqa: E402
from test_hostile_soak import held_lines  # noqa: E402
from test_receive_message import read_messages  # noqa: E402

CROWD = 250  # more than the unread queue, the invitations and the notices keep of hosts the user did not mark
CAROL_MAC = "00C0A0100007"
COLLEAGUE_ROOM = 0x7C01
COLLEAGUE_TEXT = "同事的消息 after the crowd"
TOLD_TITLES = {"未读消息过多", "群邀请过多"}
PICTURE_SENDERS = 8
PICTURE_ACK = 0xc1
ACKED_WITHIN = 10.0


@dataclass
class Picture:
    announced: int  # bytes
    chunk_count: int
    chunk_bytes: int

    def chunk(self, number, picture_id, user, mac):
        """The chunk datagram of that number, from the user speaking the extended header with mac."""
        data = bytes([number & 0xff]) * self.chunk_bytes
        header = b"%08x|%d|%d|%d|%d|%d|%d|0|0|00000000#" % (
            picture_id, self.announced, (number - 1) * self.chunk_bytes, self.chunk_count, number, len(data),
            PICTURE_FILE)
        return build_packet(int(time.time() * 1000) & 0x7FFFFFFF, user, "pc", PICTURE_CHUNK, header,
                            extended_version(mac)) + b"\0" + data


def crowd_mac(i):
    return "00AA%08X" % i


def announce(crowd_peer, crowd, target, name):
    """Each address of the crowd announces itself under a name and MAC text of its own, as a host of
    the LAN does."""
    for i, address in enumerate(crowd.addresses):
        data = build_packet(crowd_peer.next_packet_no(), f"{name}{i}", f"h{i}", BR_ENTRY,
                            f"{name}{i}".encode() + b"\0\0", extended_version(crowd_mac(i)))
        crowd_peer.send_raw(target.address, data, source=address)


class CrowdOfEquals(unittest.TestCase):
    def test_a_colleague_finds_room_after_a_crowd_of_messages_and_invitations(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            crowd = lan.add_crowd(CROWD, label="crowd", known_to=[a])
            senders = crowd.peer("crowd", answer_entries=False, answer_receipts=False)
            carol = c.peer("carol", host="PC3", extended_mac=CAROL_MAC)
            held, received = os.path.join(a.folder, "held.txt"), os.path.join(a.folder, "received.txt")
            program = start_tovik(a, {"TOVIK_HELD_DUMP": held, "TOVIK_RECEIVED_MESSAGE_DUMP": received})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            time.sleep(1)  # carol's answer to the entry lists her

            announce(senders, crowd, a, "s")
            time.sleep(1)
            for i, address in enumerate(crowd.addresses):
                mac = crowd_mac(i)
                message = build_packet(senders.next_packet_no(), f"s{i}", f"h{i}", SENDMSG | SENDCHECKOPT,
                                       f"hello {i}".encode() + b"\0", extended_version(mac))
                senders.send_raw(a.address, message, source=address)
                owner = "s%d(%s)" % (i, mac)
                invitation = gw.datagram(senders.next_packet_no(), f"s{i}", f"h{i}", mac, gw.INVITE,
                                         gw.short(0x1000 + i), gw.record(0x1000 + i, f"群{i}", owner, 46001.0, keeper=mac))
                senders.send_raw(a.address, invitation, source=address)
                time.sleep(0.01)
            time.sleep(3)

            number = carol.send_message(a.address, COLLEAGUE_TEXT)
            carol_owner = "carol(%s)" % CAROL_MAC
            gw.send(carol, CAROL_MAC, a.address, gw.INVITE, gw.short(COLLEAGUE_ROOM),
                    gw.record(COLLEAGUE_ROOM, "同事群", carol_owner, 46001.0, keeper=CAROL_MAC))
            carol.wait_receipt(number, timeout=5)
            netlab.wait_until(lambda: any(entry[0] == c.address and COLLEAGUE_TEXT in entry[3]
                                          for entry in read_messages(received)), 5, "carol's message shown")
            netlab.wait_until(lambda: COLLEAGUE_TEXT.encode("gbk") in chat_log(a), 5, "carol's message logged")

            def notice_texts():
                return [line[1] for line in held_lines(held) if line[0] == "notice-text"]
            netlab.wait_until(lambda: any("同事群" in text for text in notice_texts()), 5, "carol's invitation shown")
            lines = held_lines(held)
            told = {line[1] for line in lines if line[0] == "notice" and line[2:] == ["own"]} & TOLD_TITLES
            answered = {p.destination for p in list(senders.received) if p.mode == RECVMSG}
            print(f"{CROWD} announced senders: {len(answered)} messages receipted; "
                  f"{sum(1 for line in lines if line[0] == 'waiting')} waiting, "
                  f"{sum(1 for line in lines if line[0] == 'notice')} notices, told {sorted(told)}", file=sys.stderr)
            self.assertEqual(told, TOLD_TITLES, "what gave way was not told")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_never_finished_pictures_leave_a_colleague_s_picture_room(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            crowd = lan.add_crowd(PICTURE_SENDERS, label="pictures", known_to=[a])
            senders = crowd.peer("mallory", host="PCM", answer_entries=False)
            carol = c.peer("carol", host="PC3", extended_mac=CAROL_MAC)
            program = start_tovik(a)
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            announce(senders, crowd, a, "m")
            time.sleep(1)

            halt = threading.Event()
            never_finished = Picture(announced=400 * 1000, chunk_count=400, chunk_bytes=1000)

            def flood():
                picture = 0x50000000
                while not halt.is_set():
                    for i, address in enumerate(crowd.addresses):
                        for _ in range(8):
                            picture += 1
                            senders.send_raw(a.address, never_finished.chunk(1, picture, f"m{i}", crowd_mac(i)),
                                             source=address)
                    halt.wait(0.2)

            thread = threading.Thread(target=flood)
            thread.start()
            try:
                time.sleep(3)  # every picture slot is held
                picture = Picture(announced=2 * 1000, chunk_count=2, chunk_bytes=1000)
                began = time.monotonic()
                acked = set()
                while len(acked) < 2 and time.monotonic() - began < ACKED_WITHIN:
                    for number in {1, 2} - acked:
                        carol.send_raw(a.address, picture.chunk(number, 0x7C000001, "carol", CAROL_MAC))
                    time.sleep(1)  # a little sooner than a real sender sends again
                    acked = {int(p.raw.split(b":", 5)[5].split(b"|")[1].split(b"#")[0])
                             for p in list(carol.received) if p.mode == PICTURE_ACK and p.received_at >= began}
                took = time.monotonic() - began
            finally:
                halt.set()
                thread.join()
            print(f"{PICTURE_SENDERS} senders of never-finished pictures: the colleague's picture "
                  f"{sorted(acked)} acknowledged in {took:.1f} s", file=sys.stderr)
            self.assertEqual(acked, {1, 2}, "the colleague's picture was not acknowledged")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
