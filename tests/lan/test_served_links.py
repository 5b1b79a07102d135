#!/usr/bin/env python3
"""Links and what is served:

- A folder offered by the real program's engine (file_host.cpp) holds links next to its files: links
  to the sender's private key in its own configuration folder (by absolute and by relative path), a link
  to that whole folder, a dangling link, a loop, and links that stay inside the offered folder. A plain
  IPMSG peer fetches the folder: the files and the inside links arrive whole, and not one byte of the
  key leaves the sender.
- A local writer swaps what was offered for a link between the offer and the fetch: an offered file
  becomes a link to the key, an offered folder a link to the configuration folder. Neither a normal file
  offer (the engine's) nor a share download (the real program answering a peer's request) serves a byte
  from behind the link."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_shares as shares_test  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG, parse_file_list  # noqa: E402

DONE = 0
HOST_SECONDS = "60"


def make_key(home):
    """The sender's private key in its configuration folder: (the folder, the key's path, its bytes)."""
    config = os.path.join(home, ".config", "tovik")
    os.makedirs(config, exist_ok=True)
    key = b"-----BEGIN PRIVATE KEY-----\n" + os.urandom(4096)
    path = os.path.join(config, "private.key")
    with open(path, "wb") as out:
        out.write(key)
    os.chmod(path, 0o600)
    return config, path, key


def swap_for_link(path, target):
    """What a local writer in the offered folder does: the entry goes, a link takes its name."""
    if os.path.isdir(path) and not os.path.islink(path):
        os.rename(path, path + ".moved")
    else:
        os.remove(path)
    os.symlink(target, path)


def fetched_bytes(fetch):
    """What a fetch brought (nothing when the sender closed the connection first). A file is asked for
    with the key's size: a sender that followed the link sends that many bytes."""
    try:
        return fetch()
    except (ConnectionError, ValueError, OSError):
        return b""


def offer_by_engine(a, c, carol, paths):
    """The engine on host a offers the paths to carol on host c: the offering program, the offer carol
    received and its listed files."""
    offerer = a.run([os.environ["TOVIK_FILE_HOST"], "--offer", c.address, HOST_SECONDS, *paths],
                    env={"QT_QPA_PLATFORM": "offscreen"})
    carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
    carol.broadcast_entry()
    offer = carol.wait_command(SENDMSG, source=a.address, timeout=10, where=lambda p: p.options & FILEATTACHOPT)
    return offerer, offer, parse_file_list(offer.extra.split(b"\0", 1)[1])


def write_files(root, contents):
    """Writes each relative path's bytes below root, making its folders."""
    for relative, data in contents.items():
        os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
        with open(os.path.join(root, relative), "wb") as out:
            out.write(data)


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
            config, key_path, key = make_key(a.home)

            offered = os.path.join(a.folder, "offered")
            contents = {"readme.txt": b"read me", os.path.join("docs", "report.bin"): os.urandom(200000)}
            write_files(offered, contents)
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

            offerer, offer, listed = offer_by_engine(a, c, carol, [offered])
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


    def assert_nothing_of(self, key, data):
        self.assertNotIn(key[:64], data)
        self.assertNotIn(b"PRIVATE KEY", data)

    def test_an_offered_file_or_folder_swapped_for_a_link_serves_nothing_behind_it(self):
        with netlab.Lan() as lan:
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol")
            config, key_path, key = make_key(a.home)
            offered = os.path.join(a.folder, "offered")
            write_files(offered, {"report.txt": b"the report", os.path.join("docs", "a.txt"): b"a document"})
            report, docs = os.path.join(offered, "report.txt"), os.path.join(offered, "docs")

            offerer, offer, files = offer_by_engine(a, c, carol, [report, docs])
            listed = {entry["name"]: entry for entry in files}
            self.assertEqual(set(listed), {b"report.txt", b"docs"})

            swap_for_link(report, key_path)
            swap_for_link(docs, config)
            with self.subTest("the file"), c.inside():
                data = fetched_bytes(
                    lambda: carol.fetch_file(a.address, offer.packet_no, listed[b"report.txt"]["id"], size=len(key)))
                self.assert_nothing_of(key, data)
            with self.subTest("the folder"):
                fetched = os.path.join(c.folder, "fetched")
                os.makedirs(fetched)
                with c.inside():
                    fetched_bytes(
                        lambda: carol.fetch_folder(a.address, offer.packet_no, listed[b"docs"]["id"], fetched))
                self.assert_nothing_of(key, b"".join(files_below(fetched).values()))
            offerer.stop()

    def test_a_share_download_swapped_for_a_link_serves_nothing_behind_it(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            _, key_path, key = make_key(a.home)
            root = os.path.join(a.folder, "share root")
            shares = shares_test.Shares()
            pub = shares.make_tree(root)
            with open(os.path.join(root, "secret", "private.key"), "wb") as out:
                out.write(key)
            shares.start(a, root)
            viewer = b.peer("viewer")
            viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)

            note = os.path.join(root, "note.txt")
            offer, files = shares.offered(viewer, a.address, shares_test.GETFILES, f"2_{shares_test.token(note)}")
            self.assertEqual([f["name"] for f in files], [b"note.txt"])
            inside_offer, inside = shares.offered(
                viewer, a.address, shares_test.GETFOLDERFILES,
                f"\\pub>1<{shares_test.token(pub + '/a.txt')}<a.txt;1<{shares_test.token(pub + '/sub')}<sub")
            by_name = {f["name"]: f for f in inside}
            self.assertEqual(set(by_name), {b"a.txt", b"sub"})

            # The shared file, a file inside the shared folder and a folder inside it, each swapped for a
            # link out of the share after the offer.
            swap_for_link(note, key_path)
            swap_for_link(os.path.join(pub, "a.txt"), key_path)
            swap_for_link(os.path.join(pub, "sub"), os.path.join(root, "secret"))
            with self.subTest("a shared file"), b.inside():
                self.assert_nothing_of(key, fetched_bytes(
                    lambda: viewer.fetch_file(a.address, offer.packet_no, files[0]["id"], size=len(key))))
            with self.subTest("a file inside a shared folder"), b.inside():
                self.assert_nothing_of(key, fetched_bytes(
                    lambda: viewer.fetch_file(a.address, inside_offer.packet_no, by_name[b"a.txt"]["id"], size=len(key))))
            with self.subTest("a folder inside a shared folder"):
                fetched = os.path.join(b.folder, "fetched")
                os.makedirs(fetched)
                with b.inside():
                    fetched_bytes(lambda: viewer.fetch_folder(a.address, inside_offer.packet_no,
                                                              by_name[b"sub"]["id"], fetched))
                arrived = b"".join(files_below(fetched).values())
                self.assert_nothing_of(key, arrived)
                self.assertNotIn(b"KEY", arrived)



if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
