#!/usr/bin/env python3
"""What one host of the LAN can do to a running tovik without taking its service away:

- a hundred TCP connections to the messenger port that the attacker never uses, and a hundred silent
  ones to the plug-in data port: each is closed by tovik, its CPU stays idle, its threads stay few,
  and the port still takes new connections;
- messages with the file option pop up a chat window; SIGTERM then still ends the run at once, the
  settings are written on the way out, and temporary files that a killed save had left are gone
  since start-up;
- host-list, information and absence requests from sources tovik does not know, or forged from many
  addresses, draw no answer over 30 times their size;
- host-list answers that nobody asked for leave the host list as it was;
- messages from 30,000 senders it never saw keep its memory small, and a normal peer is still answered
  at once afterwards."""

import os
import signal
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from process_watch import cpu_seconds, rss_bytes, thread_count, wait_idle  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, PORT, SENDCHECKOPT, SENDMSG, build_packet  # noqa: E402

PLUGIN_PORT = socket.htons(PORT)  # the messenger port with its two bytes swapped
CONNECTIONS = 100
IDLE_SHARE = 0.05  # of one core, while nothing but the silent connections is going on
SERVING_THREADS = 16
LEFTOVER = ".tovik-0123456789abcdef.tmp"
BR_ISGETLIST2, GETLIST, ANSLIST, GETINFO, GETABSENCEINFO = 0x18, 0x12, 0x13, 0x40, 0x50
KNOWN_HOSTS = 150  # enough for a host list that fills a datagram
AMPLIFICATION = 30
UNKNOWN_SENDERS = 30000
RSS_LIMIT = 150 << 20
ANSWER_WITHIN = 1.0


def closed_by_peer(connection):
    try:
        return connection.recv(1, socket.MSG_DONTWAIT) == b""
    except (BlockingIOError, InterruptedError):
        return False
    except OSError:
        return True


def listed(path):
    try:
        with open(path, encoding="utf-8") as file:
            return sorted(file.read().splitlines())
    except FileNotFoundError:
        return []


def start_tovik(host, env=None):
    return host.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", **(env or {})})


class HostileHost(unittest.TestCase):
    def open_silent(self, host, address, port):
        """Connections opened one after the other (the listener's queue is short) and left silent."""
        opened = []
        with host.inside():
            for _ in range(CONNECTIONS):
                connection = socket.socket()
                connection.setblocking(False)
                connection.connect_ex((address, port))
                opened.append(connection)
                time.sleep(0.01)
        for connection in opened:
            self.addCleanup(connection.close)
        return opened

    def test_silent_connections_are_closed_and_cost_nothing(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            watcher = b.peer("watcher")
            program = start_tovik(a)
            watcher.wait_command(BR_ENTRY, source=a.address, timeout=10)
            threads_before = thread_count(program.pid)

            messenger = self.open_silent(b, a.address, PORT)
            plugin = self.open_silent(b, a.address, PLUGIN_PORT)
            netlab.wait_until(lambda: all(closed_by_peer(c) for c in messenger), 10,
                              "the close of every connection to the messenger port")
            self.assertLessEqual(thread_count(program.pid), threads_before + SERVING_THREADS)
            self.assertGreaterEqual(sum(closed_by_peer(c) for c in plugin), CONNECTIONS - SERVING_THREADS)

            time.sleep(0.5)
            used, start = cpu_seconds(program.pid), time.monotonic()
            time.sleep(3)
            share = (cpu_seconds(program.pid) - used) / (time.monotonic() - start)
            self.assertLess(share, IDLE_SHARE, f"{share:.0%} of a core while idle")

            # The port still takes a new connection (and closes it).
            with b.inside():
                late = socket.create_connection((a.address, PORT), timeout=2)
            self.addCleanup(late.close)
            netlab.wait_until(lambda: closed_by_peer(late), 2, "the close of a later connection")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_sigterm_after_a_popped_up_window_saves_and_ends(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            config = os.path.join(a.home, ".config", "tovik")
            data = os.path.join(a.home, ".local", "share", "tovik")
            leftovers = []
            for folder in (config, data):
                os.makedirs(folder, exist_ok=True)
                leftovers.append(os.path.join(folder, LEFTOVER))
                with open(leftovers[-1], "w") as file:
                    file.write("half a save")
            dump = os.path.join(a.folder, "received.txt")
            sender = b.peer("sender")
            program = start_tovik(a, {"TOVIK_RECEIVED_MESSAGE_DUMP": dump})
            sender.wait_command(BR_ENTRY, source=a.address, timeout=10)
            netlab.wait_until(lambda: not any(os.path.exists(path) for path in leftovers), 2,
                              "removal of the leftovers of a killed save")

            # A chat window pops up: Qt's own quit could stop at the main window, which only hides.
            for number in range(4):
                sender.send(a.address, SENDMSG | SENDCHECKOPT | FILEATTACHOPT, b"file offer",
                            user=f"f{number}", host="h")
            netlab.wait_until(lambda: os.path.exists(dump) and open(dump).read().count("\n") >= 4, 5,
                              "the messages in a chat window")

            settings = os.path.join(data, "TovikCfg.xml")  # where the settings are kept by default
            signalled = time.time()
            os.kill(program.pid, signal.SIGTERM)
            self.assertEqual(program.wait(timeout=10), 0, program.errors())
            self.assertGreaterEqual(os.path.getmtime(settings), signalled - 0.01)

    def test_requests_from_unknown_or_forged_sources_draw_no_large_answer(self):
        with netlab.Lan() as lan:
            a = lan.add_host("a")
            known = lan.add_crowd(KNOWN_HOSTS, label="known", known_to=[a])
            forged = lan.add_crowd(50, label="forged", known_to=[a])
            sizes = {}  # source address -> bytes received from tovik
            listener = forged.peer("listener", answer_entries=False)
            program = start_tovik(a)
            peers = known.peer("known", answer_entries=False)
            peers.wait_command(BR_ENTRY, source=a.address, timeout=10)
            for i, address in enumerate(known.addresses):
                peers.answer_entry(a.address, source=address, user=f"k{i}", host="kh")
            time.sleep(2)

            requests = [(GETLIST, b""), (GETLIST, b"0"), (BR_ISGETLIST2, b""), (GETINFO, b""),
                        (GETABSENCEINFO, b"")]
            sent = {}
            for i, address in enumerate(forged.addresses):
                command, extra = requests[i % len(requests)]
                data = build_packet(1000 + i, "a", "b", command, extra)
                sent[address] = len(data)
                listener.send_raw(a.address, data, source=address)
                time.sleep(0.01)
            time.sleep(2)
            for packet in list(listener.received):
                if packet.source[0] == a.address and packet.destination in sent:
                    sizes[packet.destination] = sizes.get(packet.destination, 0) + len(packet.raw)
            for address, size in sizes.items():
                self.assertLessEqual(size, AMPLIFICATION * sent[address],
                                     f"{size} bytes to {address} for a request of {sent[address]}")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_unsolicited_host_lists_leave_the_host_list_unchanged(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            dump = os.path.join(a.folder, "hosts.txt")
            buddy = c.peer("carol", host="PC3")
            attacker = b.peer("mallory", answer_entries=False)
            program = start_tovik(a, {"TOVIK_HOST_LIST_DUMP": dump})
            buddy.wait_command(BR_ENTRY, source=a.address, timeout=10)
            buddy.answer_entry(a.address)
            netlab.wait_until(lambda: any(line.startswith(c.address) for line in listed(dump)), 5,
                              "the buddy in the host list")
            time.sleep(1)
            before = listed(dump)

            broadcast = lan.broadcast
            lines = [("carol", "PC3", 0, c.address, "renamed"),  # the buddy renamed
                     ("mallory", "PCM", 0, c.address, "replaced"),  # another user at its address
                     ("eve", "PCE", 0x10000, "198.18.200.1", "dialup"),  # would get exit datagrams
                     ("bcast", "PCB", 0, str(broadcast), "broadcast")]
            body = f"    0\a{len(lines):5d}\a".encode()
            for user, host, options, address, name in lines:
                body += f"{user}\a{host}\a{options}\a{address}\a30985\a{name}\a\b\a".encode()
            for _ in range(10):
                attacker.send(a.address, ANSLIST, body + b"\0")
            time.sleep(2)
            self.assertEqual(listed(dump), before)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_unknown_senders_keep_memory_bounded_and_a_peer_is_answered(self):
        with netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            flood = b.peer("flood", answer_entries=False, answer_receipts=False)
            normal = c.peer("carol", host="PC3")
            program = start_tovik(a)
            normal.wait_command(BR_ENTRY, source=a.address, timeout=10)
            time.sleep(1)

            # Each sender is new: its own user name, one message, from the same socket.
            for i in range(UNKNOWN_SENDERS):
                flood.send(a.address, SENDMSG, b"x\0", user=f"alt{i}", host="h")
                if i % 200 == 199:
                    time.sleep(0.05)
            self.assertTrue(wait_idle(program.pid, 120), "tovik still busy two minutes after the flood")
            rss = rss_bytes(program.pid)
            self.assertLess(rss, RSS_LIMIT, f"{rss >> 20} MB after {UNKNOWN_SENDERS} unknown senders")

            number = normal.send_message(a.address, "还在吗")
            normal.wait_receipt(number, timeout=ANSWER_WITHIN)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
