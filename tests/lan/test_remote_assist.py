#!/usr/bin/env python3
"""Remote assistance on the simulated LAN: tovik (a test host that asks as the chat window's assist
button will, under a private Xvfb) asks peer b for help; b agrees, is confirmed and connects to TCP
2426, where it gets the desktop in images that decode to what the X server shows, while a stranger
(host c) is refused. Input is applied only after tovik's user granted control, and moves the real
cursor; b's exit ends the link and tovik's assistance."""

import os
import socket
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import x_server  # noqa: E402

ASSIST_PORT = 2426
ASK, AGREED, CONFIRMED, DELIVERED = 0xb0, 0xb1, 0xb3, 0xba
CONTROL_OFFER, CONTROL_AGREED, CONTROL_GRANTED, CONTROL_DELIVERED = 0xb5, 0xb6, 0xb8, 0xbc
VERSION, ACK, FRAME, MOUSE_MOVE, EXIT = 1, 3, 17, 33, 223


def receive_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def lzw_decode(stream):
    """The self-checking LZW stream: "LZW!", length, CRC-32, then 9- to 12-bit codes, each least
    significant bit first, packed from the top bit of each byte. Written from the stream's
    description, apart from the program's code."""
    assert stream[:4] == b"LZW!"
    total, crc = struct.unpack("<II", stream[4:12])
    bits = "".join(f"{byte:08b}" for byte in stream[12:])
    out = bytearray()
    entries = [(None, 1)] * 256
    width, count, added, cursor, at = 9, 256, 0, 256, 0
    while len(out) < total:
        code = int(bits[at:at + width][::-1], 2)
        at += width
        if code > 255:
            start, length = entries[code]
            for i in range(length):
                out.append(out[start + i])
        else:
            length = 1
            out.append(code)
        new = (len(out) - length, length + 1)
        if added < 3840:
            entries.append(new)
            added += 1
        else:
            entries[cursor] = new
            cursor = 256 if cursor == 4095 else cursor + 1
        count += 1
        if count == 1 << width and width < 12:
            width += 1
    assert zlib.crc32(bytes(out)) == crc
    return bytes(out)


def screen_pixels(display, points):
    """The RGB colours of those points of the X server's root window."""
    raw = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=20).stdout
    width = 1280
    return [tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x, y in points]


def steady_points(display, points, samples=4):
    """The points whose colour stays the same over a few snapshots, with that colour: a window that
    flashes its caption to ask for attention is left out."""
    shots = []
    for _ in range(samples):
        shots.append(screen_pixels(display, points))
        time.sleep(0.25)
    return {point: shots[0][i] for i, point in enumerate(points) if all(shot[i] == shots[0][i] for shot in shots)}


def dib_pixel(dib, x, y):
    header, width, height, _, bits = struct.unpack("<IiiHH", dib[:16])
    assert bits == 24
    row = (width * 3 + 3) & ~3
    at = header + (height - 1 - y) * row + x * 3
    blue, green, red = dib[at:at + 3]
    return red, green, blue


class RemoteAssist(unittest.TestCase):
    def test_the_agreed_viewer_sees_and_controls_the_desktop_and_a_stranger_is_refused(self):
        netlab.skip_unless_available()
        with x_server() as display, netlab.Lan() as lan:
            a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
            subprocess.run(["xdotool", "mousemove", "5", "5"], env={**os.environ, "DISPLAY": display}, check=True)
            viewer = b.peer("helper", extended_mac="AABBCCDDEE02")
            host = a.run([os.environ["TOVIK_ASSIST_HOST"], b.address, "60", "--offer-control"],
                         env={"DISPLAY": display})
            try:
                viewer.broadcast_entry()
                asked = viewer.wait_command(ASK, source=a.address, timeout=20)
                viewer.send(a.address, DELIVERED)
                viewer.send(a.address, AGREED)
                viewer.wait_command(CONFIRMED, source=a.address, timeout=10)
                netlab.wait_until(lambda: "serving" in host.output(), 10, "the server to run")
                self.assertIn("asked: 同意远程协助:", host.output())
                self.assertIsNotNone(asked)

                # A stranger is closed at once, before and between the viewer's connections.
                stranger = c.peer("stranger")
                with stranger.connect(a.address, ASSIST_PORT) as refused:
                    self.assertEqual(refused.recv(16), b"")
                command = viewer.connect(a.address, ASSIST_PORT)
                self.assertEqual(command.recv(5), bytes([ACK]))
                with stranger.connect(a.address, ASSIST_PORT) as refused:
                    self.assertEqual(refused.recv(16), b"")
                image = viewer.connect(a.address, ASSIST_PORT)
                greeting = command.recv(512)
                self.assertTrue(greeting.startswith(b"\x01Connect is OK.\r\nServer Computer Name:a,IP:%s,Port:2426."
                                                    % a.address.encode()), greeting)
                self.assertIn(b"Client[1]:IP=%s  Port=%d." % (b.address.encode(), image.getsockname()[1]), greeting)

                command.sendall(bytes([VERSION]))
                self.assertEqual(command.recv(2), b"\x014")

                # One image, 24 bits, LZW: it decodes to what the X server shows (windows may still be
                # opening: each point matches the screen as it was just before or just after).
                points = [(x, y) for x in range(3, 1280, 160) for y in range(3, 900, 150)]
                before = steady_points(display, points)
                command.sendall(bytes([FRAME]))
                image.sendall(struct.pack("<II", 3, 2))
                header = receive_exactly(image, 13)
                kind, size, width, height = struct.unpack("<BIII", header)
                self.assertEqual((kind, width, height), (FRAME, 1280, 900))
                dib = lzw_decode(receive_exactly(image, size))
                self.assertEqual(struct.unpack("<iiHH", dib[4:16]), (1280, 900, 1, 24))
                after = steady_points(display, points)
                steady = {point: colour for point, colour in before.items() if after.get(point) == colour}
                self.assertGreater(len(steady), len(points) // 2)
                # A window that flashes up between the two looks (a popup, a blink) can still differ.
                differing = {point: (dib_pixel(dib, *point), colour) for point, colour in steady.items()
                             if dib_pixel(dib, *point) != colour}
                self.assertLessEqual(len(differing), len(steady) // 10, differing)

                # Input before the grant gets no answer; after it, it moves the real cursor.
                command.settimeout(0.5)
                command.sendall(bytes([MOUSE_MOVE]) + struct.pack("<II", 300, 400))
                with self.assertRaises(socket.timeout):
                    command.recv(2)
                viewer.wait_command(CONTROL_OFFER, source=a.address, timeout=10)
                viewer.send(a.address, CONTROL_DELIVERED)
                viewer.send(a.address, CONTROL_AGREED)
                viewer.wait_command(CONTROL_GRANTED, source=a.address, timeout=10)
                netlab.wait_until(lambda: "control granted" in host.output(), 10, "the grant")
                command.settimeout(5)
                command.sendall(bytes([MOUSE_MOVE]) + struct.pack("<II", 321, 123))
                self.assertEqual(command.recv(2), bytes([ACK]))
                where = subprocess.run(["xdotool", "getmouselocation"], env={**os.environ, "DISPLAY": display},
                                       capture_output=True, text=True, check=True).stdout
                self.assertTrue(where.startswith("x:321 y:123 "), where)

                command.sendall(bytes([EXIT]))
                self.assertEqual(command.recv(16), b"")
                self.assertEqual(host.wait(timeout=15), 0)
                self.assertIn("ended", host.output())
                command.close()
                image.close()
            finally:
                if host.running():
                    lan.dump_output()


if __name__ == "__main__":
    unittest.main()
