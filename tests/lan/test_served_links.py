#!/usr/bin/env python3
"""A folder offered by the real program's engine (file_host.cpp) holds links next to its files: links
to the sender's private key in its own configuration folder (by absolute and by relative path), a link
to that whole folder, a dangling link, a loop, and links that stay inside the offered folder. A plain
IPMSG peer fetches the folder: the files and the inside links arrive whole, and not one byte of the
key leaves the sender."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG, parse_file_list  # noqa: E402

DONE = 0
HOST_SECONDS = "60"


def files_below(root):
    """relative path -> bytes of every file below root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as source:
                found[os.path.relpath(path, root)] = source.read()
    return found


class ServedLinks(unittest.TestCase):
    def test_links_out_of_an_offered_folder_serve_nothing(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            config = os.path.join(a.home, ".config", "tovik")
            os.makedirs(config, exist_ok=True)
            key = b"-----BEGIN PRIVATE KEY-----\n" + os.urandom(4096)
            key_path = os.path.join(config, "private.key")
            with open(key_path, "wb") as out:
                out.write(key)
            os.chmod(key_path, 0o600)

            offered = os.path.join(a.folder, "offered")
            os.makedirs(os.path.join(offered, "docs"))
            contents = {"readme.txt": b"read me", os.path.join("docs", "report.bin"): os.urandom(200000)}
            for relative, data in contents.items():
                with open(os.path.join(offered, relative), "wb") as out:
                    out.write(data)
            links = {
                "key": key_path,
                os.path.join("docs", "key"): os.path.relpath(key_path, os.path.join(offered, "docs")),
                "config": config,
                "gone": os.path.join(offered, "no-such-file"),
                "loop": ".",
                "report-link": os.path.join("docs", "report.bin"),
                "docs-link": "docs",
            }
            for name, target in links.items():
                os.symlink(target, os.path.join(offered, name))

            offerer = a.run([os.environ["TOVIK_FILE_HOST"], "--offer", c.address, HOST_SECONDS, offered],
                            env={"QT_QPA_PLATFORM": "offscreen"})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
            carol.broadcast_entry()
            offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                       where=lambda p: p.options & FILEATTACHOPT)
            listed = parse_file_list(offer.extra.split(b"\0", 1)[1])
            self.assertEqual([entry["name"] for entry in listed], [b"offered"])

            fetched = os.path.join(c.folder, "fetched")
            os.makedirs(fetched)
            with c.inside():
                carol.fetch_folder(a.address, offer.packet_no, listed[0]["id"], fetched)
            self.assertEqual(offerer.wait(timeout=30), DONE, offerer.errors())

            arrived = files_below(os.path.join(fetched, "offered"))
            report = contents[os.path.join("docs", "report.bin")]
            expected = dict(contents)
            expected["report-link"] = report
            expected[os.path.join("docs-link", "report.bin")] = report
            self.assertEqual(arrived, expected)
            everything = b"".join(arrived.values())
            self.assertNotIn(key[:64], everything)
            self.assertNotIn(b"PRIVATE KEY", everything)


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
