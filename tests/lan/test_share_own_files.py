#!/usr/bin/env python3
"""Nothing of the program's own is served from a share: tovik on the simulated LAN shares the user's
home folder (and ~/.config, and its own data folder) without a password, with its settings, keys,
secret, chat log (kept where the settings put it, inside the home) and runtime socket all inside the
home; a peer lists the shares and fetches the home folder whole.

- The whole fetch holds every file of the user's and no file of the program's: none by path, and no
  file whose bytes are those of a file of the program's own folders.
- The listings of the home, of ~/.config and of the data folder's parent name none of them, and a
  request that names one (its listing, or an item inside it) gets nothing.
- The data folder shared on its own is no share: it is left out of the share list and offers nothing.
"""

import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_shares as shares_test  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, GETDIRFILES, SENDMSG, build_packet, parse_file_list  # noqa: E402
from ipmsg_peer import read_folder_stream  # noqa: E402

GETLIST, ANSLIST, GETFILES = 0x90, 0x91, 0x93
GETFOLDER, ANSFOLDER, GETFOLDERFILES = 0x98, 0x99, 0x97
token = shares_test.token
USER_FILES = {"Documents/report.txt": b"the user's report\n", ".bashrc": b"alias ll='ls -l'\n",
              "notes/todo.txt": b"buy milk\n", ".config/editor/editor.conf": b"tabs=4\n"}
CHAT_LOG = "notes/chat.tql"  # the chat log, where the settings put it
SOCKET = "run/NOLV_CLASS.sock"  # the runtime socket through which a second start finds the first
OWN = (".config/tovik", ".local/share/tovik", SOCKET, "run/NOLV_CLASS.lock", CHAT_LOG)


class ShareOwnFiles(unittest.TestCase):
    helper = shares_test.Shares()

    def start(self, lan):
        a, b = lan.add_host("a"), lan.add_host("b")
        home = a.home
        for name, data in USER_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(home, name)), exist_ok=True)
            with open(os.path.join(home, name), "wb") as out:
                out.write(data)
        with open(os.path.join(home, CHAT_LOG), "wb") as out:
            out.write(b"CHAT-LOG-OF-THE-USER")
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        data = os.path.join(home, ".local", "share", "tovik")
        os.makedirs(data, exist_ok=True)
        shares = f"1::{home}||2::{home}/.config||3::{data}"
        with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
            out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<FileShareInfo>'
                      + shares.encode("gbk") + b"</FileShareInfo>\r\n<LOGCHECK_STR>1</LOGCHECK_STR>\r\n<LOGFILE_STR>"
                      + os.path.join(home, CHAT_LOG).encode("gbk") + b"</LOGFILE_STR>\r\n</TovikConfig>\r\n")
        a.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": runtime})
        viewer = b.peer("viewer")
        viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)
        # The key pairs and their secret are made at the start.
        netlab.wait_until(lambda: os.path.exists(os.path.join(home, ".config", "tovik", "user.secret")), 10,
                          "the user's secret")
        netlab.wait_until(lambda: os.path.exists(os.path.join(home, SOCKET)), 10, "the runtime socket")
        return a, viewer

    def offered_files(self, viewer, a, command, body):
        offer = self.helper.ask(viewer, a.address, command, body, SENDMSG)
        if offer is None or not offer.options & FILEATTACHOPT:
            return offer, []
        return offer, parse_file_list(offer.raw.split(b":", 5)[5].split(b"\0", 1)[1])

    def fetch_whole(self, a, viewer, destination):
        offer, files = self.offered_files(viewer, a, GETFILES, f"1_{token(a.home)}")
        self.assertEqual([f["name"] for f in files], [os.path.basename(a.home).encode()])
        with viewer.home():
            conn = socket.socket()
        with conn:
            conn.settimeout(30)
            conn.connect((a.address, viewer.port))
            conn.sendall(build_packet(viewer.next_packet_no(), viewer.user, viewer.host, GETDIRFILES,
                                      b"%x:%x:" % (int(offer.packet_no), files[0]["id"])))
            os.makedirs(destination)
            return read_folder_stream(conn, destination)

    def listed_names(self, viewer, a, folder):
        packet = self.helper.ask(viewer, a.address, GETFOLDER, f"1::{token(os.path.join(a.home, *folder[1:]))}::"
                                 + "\\" + "\\".join(folder), ANSFOLDER)
        self.assertIsNotNone(packet, f"a listing of {folder}")
        return [entry[1] for entry in self.helper.listing(packet)]

    def test_the_home_folder_fetched_whole_holds_none_of_the_program_s_own_files(self):
        with netlab.Lan() as lan:
            a, viewer = self.start(lan)
            home = os.path.basename(a.home)
            own_bytes = own_contents(a.home)
            self.assertIn(b"CHAT-LOG-OF-THE-USER", own_bytes)
            self.assertGreater(len(own_bytes), 3, "the program's files were made")

            destination = os.path.join(a.folder, "fetched")
            written = self.fetch_whole(a, viewer, destination)
            got = {}
            for at, _, names in os.walk(os.path.join(destination, home)):
                for name in names:
                    with open(os.path.join(at, name), "rb") as file:
                        got[os.path.relpath(os.path.join(at, name), os.path.join(destination, home))] = file.read()
            for name, data in USER_FILES.items():
                self.assertEqual(got.get(name), data, f"the user's {name} is served")
            for path, data in got.items():
                self.assertFalse(any(path == own or path.startswith(own + "/") for own in OWN), path)
                self.assertNotIn(data, own_bytes, f"{path} holds the bytes of a file of the program's own")
            print(f"home fetched whole: {len(written)} entries, {len(got)} files", file=sys.stderr)

            # Not listed, and a request naming one gets nothing.
            self.assertNotIn("tovik", self.listed_names(viewer, a, [home, ".local", "share"]))
            self.assertNotIn("tovik", self.listed_names(viewer, a, [home, ".config"]))
            self.assertNotIn("chat.tql", self.listed_names(viewer, a, [home, "notes"]))
            self.assertIn("todo.txt", self.listed_names(viewer, a, [home, "notes"]))
            config = os.path.join(a.home, ".config")
            self.assertIsNone(self.helper.ask(viewer, a.address, GETFOLDER,
                                              f"1::{token(os.path.join(config, 'tovik'))}::\\{home}\\.config\\tovik",
                                              ANSFOLDER, timeout=1.0))
            for folder, name in ((f"\\{home}\\.config", "tovik"), (f"\\{home}\\.config\\tovik", "user.secret"),
                                 (f"\\{home}\\notes", "chat.tql"), (f"\\{home}\\run", "NOLV_CLASS.sock")):
                with self.subTest(f"{folder}\\{name}"):
                    path = os.path.join(a.home, *folder.split("\\")[2:], name)
                    _, files = self.offered_files(viewer, a, GETFOLDERFILES, f"{folder}>1<{token(path)}<{name}")
                    self.assertEqual(files, [])

            # The data folder shared on its own is no share; ~/.config is, without the program's folder.
            shares = self.helper.listing(self.helper.ask(viewer, a.address, GETLIST, "", ANSLIST))
            self.assertEqual(sorted(entry[1] for entry in shares), sorted([home, ".config"]))
            data = os.path.join(a.home, ".local", "share", "tovik")
            _, files = self.offered_files(viewer, a, GETFILES, f"3_{token(data)}")
            self.assertEqual(files, [])


def own_contents(home):
    """The contents of the program's own files inside the home, the empty ones left out."""
    contents = set()
    for place in OWN:
        path = os.path.join(home, place)
        paths = [os.path.join(at, n) for at, _, names in os.walk(path) for n in names] if os.path.isdir(path) else [path]
        for each in paths:
            if os.path.isfile(each):
                with open(each, "rb") as file:
                    contents.add(file.read())
    contents.discard(b"")
    return contents


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
