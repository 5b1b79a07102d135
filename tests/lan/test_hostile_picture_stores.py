#!/usr/bin/env python3
"""What hostile hosts make tovik keep on disk from pictures, beside a buddy the user marked:

- head photos: a listed host announcing a new identity before each 200 KB photo, the chunks of every
  photo naming the buddy's identity, and a claimant announcing the buddy's identity from another
  address: the buddy's photo stays as it sent it, no other photo is kept under its identity, and the
  folder holds no more than one address's bound beside it;
- received pictures: 2,000 one-chunk chat pictures from 8 announced hosts after the buddy's picture:
  the buddy's picture stays, the folder keeps within its bound, and what made way is told."""

import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, build_packet, extended_version  # noqa: E402
from test_hostile_crowd_of_equals import announce, crowd_mac  # noqa: E402
from test_hostile_files import memo_addresses, memo_names, write_settings  # noqa: E402
from test_hostile_pictures import PICTURE_CHUNK, PICTURE_FILE, picture_folder  # noqa: E402
from test_hostile_soak import held_lines  # noqa: E402

BUDDY_MAC = "00C0FFEE0086"
PURPOSE_HEAD = 1
UNCOMPRESSED = 1  # the picture's bytes as they are
PHOTOS_PER_ADDRESS = 16  # head and personal pictures of the 8 hosts one address may list
PHOTO_BYTES_PER_ADDRESS = 8 << 20
PICTURES_IN_ALL = 2000
PICTURE_BYTES_IN_ALL = 100 << 20
DROP_TITLE = "接收的图片过多"


def chunks(picture_id, picture, chunk_bytes, user, host, mac, *, purpose=0, kind=PICTURE_FILE, compression=1):
    """The chunk datagrams of a picture, sent from a client announcing mac."""
    count = (len(picture) + chunk_bytes - 1) // chunk_bytes
    for number in range(1, count + 1):
        offset = (number - 1) * chunk_bytes
        data = picture[offset:offset + chunk_bytes]
        header = b"%08x|%d|%d|%d|%d|%d|%d|%d|%d|00000000#" % (
            picture_id, len(picture), offset, count, number, len(data), kind, compression, purpose)
        yield build_packet(int(time.time() * 1000) & 0x7FFFFFFF, user, host, PICTURE_CHUNK, header,
                           extended_version(mac)) + b"\0" + data


def send_paced(peer, to, datagrams, source=None):
    for sent, datagram in enumerate(datagrams, 1):
        peer.send_raw(to, datagram, source=source)
        if sent % 40 == 0:
            time.sleep(0.01)


def head_photo(user, host, mac, picture_id, photo):
    """A head photo as a client answers the request for it: uncompressed bytes in 8 KB chunks."""
    return chunks(picture_id, photo, 8192, user, host, mac, purpose=PURPOSE_HEAD, kind=UNCOMPRESSED,
                  compression=0)


def start_with_buddy(host, buddy_host, env=None):
    write_settings(host, {"memoNickNames": memo_names({BUDDY_MAC: "LiSi"}),
                          "memoAddresses": memo_addresses({BUDDY_MAC: buddy_host.address})})
    return host.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", **(env or {})})


def photo_files(host):
    for root, _, files in os.walk(host.folder):
        if os.path.basename(root) == "UserHeadPhoto":
            return {name: os.path.join(root, name) for name in files}
    return {}


class HostilePictureStores(unittest.TestCase):
    def test_head_photos_stay_within_their_bound_and_never_replace_the_buddy_s(self):
        with netlab.Lan() as lan:
            a, b, c, d = (lan.add_host(label) for label in "abcd")
            buddy = c.peer("lisi", host="PC3", extended_mac=BUDDY_MAC)
            mallory = b.peer("mallory", host="PC2", extended_mac="00BB00000000")
            claimant = d.peer("lisi", host="PC4", extended_mac=BUDDY_MAC)
            program = start_with_buddy(a, c)
            for peer in (buddy, mallory, claimant):
                peer.wait_command(BR_ENTRY, source=a.address, timeout=15)
            time.sleep(1)  # their answers to the entry list them
            photo = b"BM" + random.Random(86).randbytes(20_000)
            send_paced(buddy, a.address, head_photo("lisi", "PC3", BUDDY_MAC, 0x86000001, photo))
            mine = "0%s%08x.bmp" % (BUDDY_MAC, len(photo))
            netlab.wait_until(lambda: mine in photo_files(a), 5, "the buddy's head photo kept")

            # Each photo under a new identity, its chunks naming the buddy's; then the claimant's.
            for i in range(100):
                mallory.version = extended_version("00BB%08X" % i)
                mallory.answer_entry(a.address)
                time.sleep(0.05)
                fake = b"BM" + bytes([i & 0xff]) * 200_000
                send_paced(mallory, a.address, head_photo("mallory", "PC2", BUDDY_MAC, 0x87000000 + i, fake))
            send_paced(claimant, a.address, head_photo("lisi", "PC4", BUDDY_MAC, 0x88000001, b"BM" + b"c" * 30_000))
            time.sleep(3)

            files = photo_files(a)
            buddy_files = sorted(name for name in files if name[1:13] == BUDDY_MAC)
            others = [path for name, path in files.items() if name[1:13] != BUDDY_MAC]
            other_bytes = sum(os.path.getsize(path) for path in others)
            self.assertIn(mine, files, "the buddy's photo was removed")
            with open(files[mine], "rb") as kept:
                kept_photo = kept.read()
            print(f"head photos: the buddy's {buddy_files}, {len(others)} others of {other_bytes} bytes",
                  file=sys.stderr)
            self.assertEqual(buddy_files, [mine], "a photo under the buddy's identity from another host")
            self.assertTrue(kept_photo == photo, "the buddy's photo was replaced")
            self.assertLessEqual(len(others), PHOTOS_PER_ADDRESS)
            self.assertLessEqual(other_bytes, PHOTO_BYTES_PER_ADDRESS)
            self.assertGreater(len(others), 0, "the listed host's own photo was not kept")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def test_a_crowd_s_pictures_never_remove_the_buddy_s_and_what_made_way_is_told(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            crowd = lan.add_crowd(8, label="pictures", known_to=[a])
            senders = crowd.peer("crowd", host="PCM", answer_entries=False)
            buddy = c.peer("lisi", host="PC3", extended_mac=BUDDY_MAC)
            held = os.path.join(a.folder, "held.txt")
            program = start_with_buddy(a, c, {"TOVIK_HELD_DUMP": held})
            buddy.wait_command(BR_ENTRY, source=a.address, timeout=15)
            announce(senders, crowd, a, "m")
            time.sleep(1)
            picture = b"GIF89a" + random.Random(6).randbytes(3000)
            send_paced(buddy, a.address, chunks(0x86600001, picture, 4096, "lisi", "PC3", BUDDY_MAC))
            mine = "%08x.gif" % 0x86600001
            netlab.wait_until(lambda: os.path.exists(os.path.join(picture_folder(a) or "", mine)), 5,
                              "the buddy's picture kept")

            for n in range(2000):
                i = n % len(crowd.addresses)
                one = b"GIF89a" + n.to_bytes(4, "big") * 200
                send_paced(senders, a.address, chunks(0x50000000 + n, one, 4096, f"m{i}", f"h{i}", crowd_mac(i)),
                           source=crowd.addresses[i])
                if n % 40 == 39:
                    time.sleep(0.01)
            time.sleep(4)  # the notice is told a moment after the drops

            folder = picture_folder(a)
            names = os.listdir(folder)
            self.assertIn(mine, names, "the buddy's picture was removed")
            total = sum(os.path.getsize(os.path.join(folder, name)) for name in names)
            with open(os.path.join(folder, mine), "rb") as kept:
                kept_picture = kept.read()
            told = {line[1] for line in held_lines(held) if line[0] == "notice" and line[2:] == ["own"]}
            print(f"2,000 pictures from 8 announced hosts: {len(names)} files of {total} bytes kept, "
                  f"told {sorted(told)}", file=sys.stderr)
            self.assertTrue(kept_picture == picture, "the buddy's picture was removed")
            self.assertLessEqual(len(names), PICTURES_IN_ALL)
            self.assertLessEqual(total, PICTURE_BYTES_IN_ALL)
            self.assertIn(DROP_TITLE, told, "what made way was not told")
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
