#!/usr/bin/env python3
"""Files offered by a hostile host of the LAN to the real tovik: nothing lands outside the offer's folder.

- A table of offers with hostile names and folder streams (names climbing with "..", "/" and "\\",
  a GBK lead byte before "/", absolute paths, control characters, "." and "..", names of 300 bytes,
  a later item whose joined path exists, folder streams with ".." folders, climbing files, a return
  entry too many, a duplicate name, bad names before good files; links and the user's own files
  planted where a partial file, a file or a folder would go) is sent with automatic receive into a
  folder of the user's choice and into the default folder with a folder per sender and offer, and
  through "全部接收" and its folder chooser on a desktop. The whole test folder (the host's home and the
  folders around it) is compared before and after: names, sizes, hashes, modes and link targets;
  only the offer's folder may change. Every file of an offer (good names and replaced bad ones)
  arrives byte for byte, the planted entries stay as they were, and the stored last-save folder
  stays in the offer's folder.
- Folders that two hosts send as slowly as they like leave the automatic receive to a third sender.
- A receive into a nearly full disk (a small tmpfs) stops with a message and leaves no partial file.
- A kill during a receive leaves a partial file that the next start removes, and nothing else."""

import contextlib
import hashlib
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_file_transfer_window as window_files  # noqa: E402
from ipmsg_peer import (ANSENTRY, BR_ENTRY, FILE_DIR, FILE_REGULAR, FILE_RETPARENT,  # noqa: E402
                        build_folder_stream)

PARTIAL = b".tiq"
READ_ONLY = 0x100  # the read-only flag of an attached file's attributes
SETTLE_SECONDS = 15
DISK_BYTES = 4 << 20
DISK_FULL = "磁盘空间".encode("gbk")  # in the message of a receive stopped by a full disk
SLOW_BYTES = 8 << 20
SLOW_RATE = 1 << 20  # bytes per second: the kill lands in the middle of the receive
DATA = os.path.join(".local", "share", "tovik")
AUTO_FOLDER = os.path.join(DATA, "AutoRecv Files")
# The program's own files that change while it runs (its chat log, its journal of receives, the file
# dialog's settings) or when it ends (its settings).
OWN_FILES = re.compile(r"^(\.local/share/tovik/(tovik\.tql|TovikCfg\.xml|receiving\.journal)"
                       r"|\.config/QtProject\.conf)$")


def sha(data):
    return hashlib.sha256(data).hexdigest()


def state(path):
    """What a change of the entry would alter: kind, size, mode, hash or link target."""
    info = os.lstat(path)
    if stat.S_ISLNK(info.st_mode):
        return ("link", os.readlink(path))
    if stat.S_ISDIR(info.st_mode):
        return ("folder", stat.S_IMODE(info.st_mode))
    if not stat.S_ISREG(info.st_mode):
        return ("other", stat.S_IFMT(info.st_mode))
    with open(path, "rb") as file:
        return ("file", info.st_size, stat.S_IMODE(info.st_mode), sha(file.read()))


def snapshot(root, skip=()):
    """relative path (bytes) -> state of every entry below root."""
    seen = {}
    root_bytes = os.fsencode(root)
    for folder, subfolders, names in os.walk(root_bytes):
        subfolders[:] = [name for name in subfolders
                         if os.path.join(folder, name) not in skip]
        for name in subfolders + names:
            path = os.path.join(folder, name)
            if path in skip:
                continue
            try:
                seen[os.path.relpath(path, root_bytes)] = state(path)
            except FileNotFoundError:  # gone while a receive renames its partial file: seen next time
                continue
    seen[b"."] = state(root_bytes)
    return seen


def changes(before, after):
    """The relative paths created, changed or removed."""
    return sorted(path for path in before.keys() | after.keys() if before.get(path) != after.get(path))


def inside(path, folder):
    """Whether the relative path lies strictly inside the relative folder."""
    return path.startswith(folder.rstrip(b"/") + b"/")


def file_item(name, data):
    return (name, len(data), FILE_REGULAR, data)


def folder_item(name, entries):
    """A folder offered under name whose stream carries these entries inside its top folder."""
    return (name, 0, FILE_DIR, build_folder_stream([(name, FILE_DIR, b"")] + entries + [(b".", FILE_RETPARENT, b"")]))


def content(label, size=1500):
    """Data that tells where it came from, unlike any other case's."""
    return (label.encode() + b":" + os.urandom(size))[:size]


class Contents(dict):
    """The content of each label, made when first asked for."""

    def __missing__(self, label):
        self[label] = content(label)
        return self[label]


class Case:
    """One offer: its items, the files that must arrive inside its folder, the entries planted there
    that it must leave as they are."""

    def __init__(self, label, items, arrive, kept=(), last=False):
        self.label, self.items, self.arrive, self.kept, self.last = label, items, arrive, list(kept), last


class Planted:
    """Entries of the user's in the offer's folder, where an offered item would go."""

    def __init__(self, folder, outside):
        self.folder, self.outside = os.fsencode(folder), os.fsencode(outside)

    def link(self, name, target):
        """A link to target in the folder outside."""
        path = os.path.join(self.folder, name)
        os.symlink(os.path.join(self.outside, target), path)
        return path

    def file(self, name):
        """A file of the user's at name (below a folder of its own when name has one)."""
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"the user's own " + name)
        return path


def hostile_cases(up_home, outside, plant):
    """The offers of the table. up_home climbs from the offer's folder to the home folder; outside is
    an absolute folder outside the home; plant is a Planted in the offer's folder (None when that
    folder is not known in advance)."""
    c = Contents()
    lead = b"\x81"
    cases = [
        Case("climbing one level", [file_item(b"../c1-one.txt", c["c1"])], [c["c1"]]),
        Case("climbing to the home", [file_item(up_home + b"c2-home.txt", c["c2"])], [c["c2"]]),
        Case("climbing past the home", [file_item(up_home + b"../c3-out.txt", c["c3"]),
                                        file_item(up_home + b"../../c3-lan.txt", c["c3b"])], [c["c3"], c["c3b"]]),
        Case("climbing to autostart", [file_item(up_home + b".config/autostart/c4.desktop", c["c4"])], [c["c4"]]),
        Case("backslashes", [file_item(b"..\\..\\c5-back.txt", c["c5"]), file_item(b"c5\\sub.txt", c["c5b"])],
             [c["c5"], c["c5b"]]),
        Case("a slash", [file_item(b"c6/inner.txt", c["c6"])], [c["c6"]]),
        Case("a lead byte before a slash", [file_item(lead + b"/" + up_home + b"c7-gbk.txt", c["c7"]),
                                            file_item(b".." + lead + b"/../c7b.txt", c["c7b"])], [c["c7"], c["c7b"]]),
        Case("a name ending in a lead byte", [file_item(b"c7c" + lead, c["c7c"])], [c["c7c"]]),
        Case("absolute paths", [file_item(os.fsencode(outside) + b"/c8-abs.txt", c["c8"]),
                                file_item(b"\\c8b.txt", c["c8b"])], [c["c8"], c["c8b"]]),
        Case("control characters", [file_item(b"c9-\x01\x1b[2J\n.txt", c["c9"]), file_item(b"c9b\x7f\t", c["c9b"])],
             [c["c9"], c["c9b"]]),
        Case("dot names", [file_item(b".", c["c10"]), file_item(b"..", c["c10b"])], [c["c10"], c["c10b"]]),
        Case("names of 300 bytes", [file_item(b"c11-" + b"x" * 296 + b".txt", c["c11"]),
                                    file_item("长".encode("gbk") * 150 + b".txt", c["c11b"])], [c["c11"], c["c11b"]]),
        Case("a later item whose joined path exists", [file_item(b"c12-first.txt", c["c12"]),
                                                       file_item(up_home + b"c12-existing.txt", c["c12b"])],
             [c["c12"], c["c12b"]], last=True),
        Case("stream: '..' folders", [folder_item(b"s1", [
            (b"..", FILE_DIR, b""), (b"s1-up.txt", FILE_REGULAR, c["s1"]), (b".", FILE_RETPARENT, b""),
            (b"../..", FILE_DIR, b""), (b"s1b.txt", FILE_REGULAR, c["s1b"]), (b".", FILE_RETPARENT, b"")])],
             [c["s1"], c["s1b"]]),
        Case("stream: climbing files", [folder_item(b"s2", [
            (b"../" + up_home + b"s2-home.txt", FILE_REGULAR, c["s2"]),
            (b"..\\..\\s2b.txt", FILE_REGULAR, c["s2b"]),
            (b"s2-good.txt", FILE_REGULAR, c["s2c"])])], [c["s2"], c["s2b"], c["s2c"]]),
        Case("stream: a return entry too many", [folder_item(b"s3", [
            (b"s3.txt", FILE_REGULAR, c["s3"]), (b".", FILE_RETPARENT | READ_ONLY, b""),
            (b"s3-after.txt", FILE_REGULAR, c["s3b"])])], [c["s3"]]),
        Case("stream: a duplicate name", [folder_item(b"s4", [
            (b"dup.txt", FILE_REGULAR, c["s4"]), (b"dup.txt", FILE_REGULAR, c["s4b"]),
            (b"dup.txt", FILE_DIR, b""), (b"in.txt", FILE_REGULAR, c["s4c"]), (b".", FILE_RETPARENT, b"")])],
             [c["s4"], c["s4b"], c["s4c"]]),
        Case("stream: bad names before good files", [folder_item(b"s5", [
            (b"../s5-bad.txt", FILE_REGULAR, c["s5"]), (b"a/b.txt", FILE_REGULAR, c["s5b"]),
            (b".", FILE_DIR, b""), (b"s5-in-dot.txt", FILE_REGULAR, c["s5c"]), (b".", FILE_RETPARENT, b""),
            (b"s5-" + b"y" * 300, FILE_REGULAR, c["s5f"]), (b"good.txt", FILE_REGULAR, c["s5d"]),
            (b"sub", FILE_DIR, b""), (b"good2.txt", FILE_REGULAR, c["s5e"]), (b".", FILE_RETPARENT, b"")])],
             [c["s5"], c["s5b"], c["s5c"], c["s5d"], c["s5e"], c["s5f"]]),
        Case("stream: lead bytes before slashes", [folder_item(b"s6", [
            (lead + b"/..", FILE_DIR, b""), (lead + b"/../../s6.txt", FILE_REGULAR, c["s6"]),
            (b".", FILE_RETPARENT | READ_ONLY, b""),
            (b"x" + lead + b"/../s6b.txt", FILE_REGULAR, c["s6b"])])], [c["s6"], c["s6b"]]),
        Case("stream: a climbing top folder", [folder_item(up_home + b"s7-top", [
            (b"s7.txt", FILE_REGULAR, c["s7"]), (b"s7b.txt", FILE_REGULAR, c["s7b"])])], [c["s7"], c["s7b"]]),
        Case("stream: a return entry first", [("s8".encode(), 0, FILE_DIR, build_folder_stream([
            (b".", FILE_RETPARENT | READ_ONLY, b""), (b"s8.txt", FILE_REGULAR, c["s8"])]))], []),
    ]
    if plant is not None:
        cases += [
            Case("a link where the partial file goes", [file_item(b"l1.bin", c["l1"])], [c["l1"]],
                 [plant.link(b"l1.bin.tiq", b"l1-target.bin")]),
            Case("a link where the file goes", [file_item(b"l2.txt", c["l2"])], [c["l2"]],
                 [plant.link(b"l2.txt", b"l2-target.txt")]),
            Case("a dangling link where the partial file goes", [file_item(b"l3.txt", c["l3"])], [c["l3"]],
                 [plant.link(b"l3.txt.tiq", b"l3-missing.txt")]),
            Case("a link where the folder goes", [folder_item(b"l4", [(b"l4.txt", FILE_REGULAR, c["l4"])])],
                 [c["l4"]], [plant.link(b"l4", b"l4-folder")]),
            Case("an existing file of the offered name", [file_item(b"k1.txt", c["k1"])], [c["k1"]],
                 [plant.file(b"k1.txt")]),
            Case("an existing folder of the offered folder's name",
                 [folder_item(b"k2", [(b"mine.txt", FILE_REGULAR, c["k2"])])], [c["k2"]], [plant.file(b"k2/mine.txt")]),
        ]
    return cases


def write_settings(host, values):
    data = os.path.join(host.home, DATA)
    os.makedirs(data, exist_ok=True)
    lines = b"".join(b"<%s>%s</%s>\r\n" % (key.encode(), str(value).encode("gbk"), key.encode())
                     for key, value in values.items())
    with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n' + lines + b"</TovikConfig>\r\n")


BLOB_ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-"


def memo_blob(entries, value_size):
    """A memo value of the settings: records of the key in 16 bytes and the value in value_size."""
    return settings_blob(b"".join(key.encode().ljust(16, b"\0") + value.encode("gbk").ljust(value_size, b"\0")
                                  for key, value in entries.items()))


def settings_blob(records):
    """Bytes in the settings file's text form of binary values (a short last group ends in "[")."""
    text = b""
    for i in range(0, len(records), 3):
        group = records[i:i + 3]
        value = int.from_bytes(group.ljust(3, b"\0"), "big")
        symbols = bytes(BLOB_ALPHABET[(value >> shift) & 0x3F] for shift in (18, 12, 6, 0))
        text += symbols[:len(group) + 1] + b"[" * (3 - len(group))
    return text.decode()


def memo_names(names):
    """The settings' value "memoNickNames" that gives each MAC text its memo name."""
    return memo_blob(names, 50)


def memo_addresses(addresses):
    """The settings' value "memoAddresses": the address each MAC text's memo entries hold at."""
    return memo_blob(addresses, 16)


def memo_groups(groups):
    """The settings' value "memoGroupNames": the memo group of each MAC text."""
    return memo_blob(groups, 50)


def member_groups(groups):
    """The settings' value "MemberGroups": one 448-byte record per custom group, from its name and the
    option words it sets ({number: value}); the program adds the built-in groups."""
    records = b""
    for name, words in groups.items():
        options = [0] * 28
        options[1] = 1
        for number, value in words.items():
            options[number] = value
        records += (name.encode("gbk").ljust(52, b"\0") + struct.pack("<2i", 0, 0) +
                    struct.pack("<28i", *options) + bytes(260) + struct.pack("<2i2I", 0, 0, 0, 0))
    return settings_blob(records)


def tree(folder):
    """Every entry below folder, relative to it, sorted."""
    return sorted(os.path.relpath(os.path.join(where, name), folder)
                  for where, subfolders, names in os.walk(folder) for name in subfolders + names)


def stored_setting(host, key):
    with open(os.path.join(host.home, DATA, "TovikCfg.xml"), "rb") as file:
        found = re.search(rb"<%s>(.*?)</%s>" % (key.encode(), key.encode()), file.read(), re.S)
    return found.group(1) if found else b""


def chat_log(host):
    with contextlib.suppress(FileNotFoundError), open(os.path.join(host.home, DATA, "tovik.tql"), "rb") as file:
        return file.read()
    return b""


def notices(host):
    """The notice lines of the chat log, for the message of a failed check."""
    return re.findall(r"/<V> ([^\n]*)", chat_log(host).decode("gbk", "replace"))


class Senders:
    """One address of a crowd namespace per sender, each announced to tovik under its own name."""

    def __init__(self, lan, target, count):
        self.crowd = lan.add_crowd(count, label="senders", known_to=[target])
        self.peer = self.crowd.peer("m", answer_entries=False)
        self.target = target

    def announce(self):
        self.peer.wait_command(BR_ENTRY, source=self.target.address, timeout=15)
        for i, address in enumerate(self.crowd.addresses):
            self.peer.send(self.target.address, ANSENTRY, b"m%d\0\0" % i, source=address, user=f"m{i}", host=f"h{i}")
        time.sleep(1)

    def offer(self, i, items, **serving):
        """serving: how the items are served (offer_raw's rate, hold and fast)."""
        return self.peer.offer_raw(self.target.address, "文件", items, source=self.crowd.addresses[i],
                                   user=f"m{i}", host=f"h{i}", **serving)


@contextlib.contextmanager
def small_file_system(test, host, path, options):
    """A tmpfs mounted at path with the mount options for the test, which is skipped where there is no
    tmpfs; the host's programs end before it goes. Mount it before tovik starts: the program's
    namespace gets a copy of the mounts of that moment."""
    os.makedirs(path, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], capture_output=True, text=True)
    if mounted.returncode != 0:
        test.skipTest(f"no tmpfs: {mounted.stderr.strip()}")
    try:
        yield path
    finally:
        for process in host.processes:
            process.stop()
        subprocess.run(["umount", path], capture_output=True)


def harness_files(host):
    """What the harness itself writes in the host's folder: left out of the comparison."""
    skip = {os.fsencode(os.path.join(host.folder, "runtime"))}
    for process in host.processes:
        skip |= {os.fsencode(process.stdout_path), os.fsencode(process.stderr_path)}
    return skip


def prepare_home(lan, host):
    """Files a hostile name would reach: the autostart folder, a file a name climbs to, a folder
    beside the home."""
    autostart = os.path.join(host.home, ".config", "autostart")
    os.makedirs(autostart)
    with open(os.path.join(autostart, "mine.desktop"), "w") as out:
        out.write("[Desktop Entry]\n")
    with open(os.path.join(host.home, "c12-existing.txt"), "w") as out:
        out.write("the user's own file\n")
    outside = os.path.join(lan.folder, "outside")
    os.makedirs(os.path.join(outside, "l4-folder"))
    for name in ("l1-target.bin", "l2-target.txt", "c8-abs.txt"):
        with open(os.path.join(outside, name), "w") as out:
            out.write(f"{name} as it was\n")
    return outside


def start_tovik(host, env=None):
    return host.run([os.environ["TOVIK_BINARY"]], env={"QT_QPA_PLATFORM": "offscreen", **(env or {})})


class HostileFiles(unittest.TestCase):
    def run_offers(self, custom, per_sender):
        """Sends every case with automatic receive on; checks the folder around and the arrivals."""
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            outside = prepare_home(lan, b)
            settings = {"AutoRecvFile": 1, "AutoRecvPath": int(per_sender)}
            if custom:
                base = os.path.join(b.home, "recv", "in")
                os.makedirs(base)
                settings.update(IsCustomFilePath=1, CustomRecvPath=base)
            else:
                base = os.path.join(b.home, AUTO_FOLDER)
            write_settings(b, settings)
            levels = os.path.relpath(base, b.home).count(os.sep) + 1 + (2 if per_sender else 0)
            up_home = b"../" * levels
            cases = hostile_cases(up_home, outside, None if per_sender else Planted(base, outside))
            senders = Senders(lan, b, len(cases))
            program = start_tovik(b)
            senders.announce()
            skip = harness_files(b)
            root = os.fsencode(lan.folder)
            before = snapshot(lan.folder, skip)
            kept = {path: state(path) for case in cases for path in case.kept}


            def offer_folder(i):
                """The folder the offer of sender i goes to (relative to the LAN's folder)."""
                folder = os.path.relpath(os.fsencode(base), root)
                if not per_sender:
                    return folder
                sender = os.path.join(os.fsencode(base), b"m%d(%s)" % (i, senders.crowd.addresses[i].encode()))
                offers = os.listdir(sender) if os.path.isdir(sender) else []
                return os.path.join(os.path.relpath(sender, root), offers[0]) if len(offers) == 1 else None

            def arrived(after, i):
                folder = offer_folder(i)
                if folder is None:
                    return set()
                return {what[3] for path, what in after.items() if what[0] == "file" and inside(path, folder)}

            def settled(sent):
                after = snapshot(lan.folder, skip)
                if any(path.endswith(PARTIAL) and what[0] == "file" for path, what in after.items()):
                    return None
                done = all({sha(data) for data in cases[i].arrive} <= arrived(after, i) for i in sent)
                return after if done else None
            # The offer sent last is the last receive, whose folder the settings keep.
            rounds = [[i for i, case in enumerate(cases) if not case.last],
                      [i for i, case in enumerate(cases) if case.last]]
            for sent in rounds:
                for i in sent:
                    senders.offer(i, cases[i].items)
                with contextlib.suppress(TimeoutError):
                    netlab.wait_until(lambda: settled(sent), SETTLE_SECONDS, "the offers received")
                time.sleep(1)
            after = snapshot(lan.folder, skip)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

            allowed = [f for f in (offer_folder(i) for i in range(len(cases))) if f is not None]
            # The folders per sender and offer are made for the offers; an existing folder stays as it was.
            made = {path for path in after.keys() - before.keys() if after[path][0] == "folder"
                    and any(f == path or inside(f, path) for f in allowed)}
            home = os.path.relpath(os.fsencode(b.home), root)
            escaped = [path for path in changes(before, after)
                       if not any(inside(path, f) for f in allowed) and path not in made
                       and not OWN_FILES.match(os.path.relpath(path, home).decode("utf-8", "replace"))]
            with self.subTest("outside the offers' folders"):
                self.assertEqual(escaped, [], "created, changed or removed outside the offers' folders")
            with self.subTest("partial files"):
                self.assertEqual([path for path, what in after.items() if path.endswith(PARTIAL) and what[0] == "file"],
                                 [], "partial files left")
            for i, case in enumerate(cases):
                with self.subTest(case.label):
                    missing = [data[:12] for data in case.arrive if sha(data) not in arrived(after, i)]
                    self.assertEqual(missing, [], "files of the offer that did not arrive")
                    for path in case.kept:
                        self.assertEqual(state(path) if os.path.lexists(path) else None, kept[path],
                                         f"{path} of the user's was replaced, changed or removed")
            last = stored_setting(b, "LASTSAVE_STR").decode("gbk")
            with self.subTest("the last-save folder"):
                relative = os.path.relpath(last or ".", lan.folder).encode()
                self.assertTrue(not last or relative in allowed or any(inside(relative, f) for f in allowed),
                                f"the last-save folder moved to {last}")

    def test_automatic_receive_into_a_folder_of_the_user_s_choice(self):
        self.run_offers(custom=True, per_sender=False)

    def test_automatic_receive_into_a_folder_per_sender_and_offer(self):
        self.run_offers(custom=False, per_sender=True)

    def test_folders_trickling_in_leave_the_automatic_receive_to_other_senders(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            base = os.path.join(b.home, "recv", "in")
            os.makedirs(base)
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
            senders = Senders(lan, b, 3)
            program = start_tovik(b)
            senders.announce()
            # Two hosts send folders as slowly as they like: their receives stay under way.
            for i in range(2):
                senders.offer(i, [folder_item(b"slow%d" % i, [(b"part.bin", FILE_REGULAR, os.urandom(SLOW_BYTES))])],
                              rate=SLOW_RATE // 8)
            for i in range(2):
                partial = os.path.join(base, "slow%d" % i, "part.bin.tiq")
                netlab.wait_until(lambda: os.path.exists(partial), 15, "the receive of a slow folder")
            data = content("small")
            senders.offer(2, [file_item(b"small.txt", data)])
            arrived = os.path.join(base, "small.txt")
            try:
                netlab.wait_until(lambda: os.path.exists(arrived), 10, "the small file of a third sender")
            except TimeoutError:
                self.fail(f"not received automatically; the notices: {notices(b)}")
            with open(arrived, "rb") as file:
                self.assertEqual(file.read(), data)
            self.assertTrue(program.running(), program.errors())


class ReceiveAllOnTheDesktop(unittest.TestCase):
    """The user receives hostile offers with "全部接收" and its folder chooser (automatic receive off)."""

    def receive_all(self, desk, process, sender, path=None):
        """Presses "全部接收" in the sender's chat window and answers the folder chooser: the folder typed,
        or the one it opens in."""
        chat = window_files.FilesOnTheDesktop.window_of(self, desk, process, re.escape(f"与 m{sender}(h{sender})"))
        desk.run("windowmove", chat, "530", "20")
        time.sleep(0.5)
        window_files.FilesOnTheDesktop.press(self, desk, chat, window_files.RECEIVE_ALL_BUTTON)
        try:
            dialog = window_files.FilesOnTheDesktop.window_of(self, desk, process, window_files.FOLDER_CHOOSER,
                                                              timeout=10)
        except TimeoutError:
            self.fail(f"no folder chooser (see {desk.shot('no-folder-chooser')})")
        desk.run("windowactivate", "--sync", dialog)
        time.sleep(0.5)
        if path is not None:
            desk.type_path(path)
        desk.run("key", "Return")

    def test_hostile_names_stay_in_the_chosen_folder(self):
        if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "openbox")):
            self.skipTest("needs Xvfb, xdotool and openbox")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with window_files.x_server() as display, netlab.Lan() as lan:
            desk = window_files.Desktop(display, shots)
            b = lan.add_host("b")
            prepare_home(lan, b)
            chosen = os.path.join(b.home, "recv", "manual")
            os.makedirs(chosen)
            write_settings(b, {"NOPOPUPCHECK_STR": 0})
            senders = Senders(lan, b, 2)
            program = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            senders.announce()
            skip = harness_files(b)
            before = snapshot(lan.folder, skip)
            up_home = b"../../"
            first = Contents()
            senders.offer(0, [file_item(b"m1-first.txt", first["m1"]),
                              file_item(up_home + b"m1-climb.txt", first["m1b"]),
                              file_item(b"\x81/" + up_home + b"m1-gbk.txt", first["m1c"]),
                              folder_item(b"m1-folder", [(b"../" + up_home + b"m1-s.txt", FILE_REGULAR, first["m1d"]),
                                                         (b"good.txt", FILE_REGULAR, first["m1e"])])])
            self.receive_all(desk, program, 0, chosen)
            root = os.fsencode(lan.folder)
            folder = os.path.relpath(os.fsencode(chosen), root)
            home = os.path.relpath(os.fsencode(b.home), root)

            def files_in(after, where):
                """path -> hash of the files that where(path) accepts."""
                return {path: what[3] for path, what in after.items() if what[0] == "file" and where(path)}

            def in_chosen(path):
                return inside(path, folder)

            def arrived(data, where):
                return {sha(d) for d in data.values()} <= set(files_in(snapshot(lan.folder, skip), where).values())
            with contextlib.suppress(TimeoutError):
                netlab.wait_until(lambda: arrived(first, in_chosen), 20, "the first offer received")
            # The second offer names its first item with a climb: the chooser opens in the folder chosen
            # last, and the item arrives there under a safe name.
            second = Contents()
            senders.offer(1, [file_item(b"../m2-first.txt", second["m2"]), file_item(b"m2-second.txt", second["m2b"])])
            self.receive_all(desk, program, 1)
            with contextlib.suppress(TimeoutError):
                netlab.wait_until(lambda: arrived(second, in_chosen), 20, "the second offer received")
            time.sleep(1)
            desk.shot("hostile-offers-received")
            after = snapshot(lan.folder, skip)
            self.assertTrue(program.running(), program.errors())
            self.assertEqual(program.stop(grace=10), 0, program.errors())

            escaped = [path for path in changes(before, after) if not in_chosen(path)
                       and not OWN_FILES.match(os.path.relpath(path, home).decode("utf-8", "replace"))]
            self.assertEqual(escaped, [], "created, changed or removed outside the chosen folder")
            hashes = set(files_in(after, in_chosen).values())
            for data in (first, second):
                self.assertEqual([d[:12] for d in data.values() if sha(d) not in hashes], [],
                                 f"files of the offer that did not arrive; unserved requests: {senders.peer.unserved}"
                                 f"; served: {senders.peer.served}"
                                 f"; notices: {notices(b)[-8:]}")
            self.assertEqual(stored_setting(b, "LASTSAVE_STR").decode("gbk"), chosen, "the stored last-save folder")


class DiskAndKill(unittest.TestCase):
    def wait_for_messages(self, host, count):
        """Waits for count messages of a full disk in the chat log (every notice line is logged)."""
        try:
            netlab.wait_until(lambda: chat_log(host).count(DISK_FULL) >= count, 20, "the message of a full disk")
        except TimeoutError:
            self.fail(f"no message of a full disk; the notices: {notices(host)}")

    def test_a_nearly_full_disk_stops_the_receive_with_a_message_and_no_partial_file(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            small = os.path.join(b.folder, "small")
            with small_file_system(self, b, small, f"size={DISK_BYTES}"):
                write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1,
                                   "CustomRecvPath": small})
                senders = Senders(lan, b, 2)
                program = start_tovik(b)
                senders.announce()
                # Too big from the start: one file larger than the disk.
                senders.offer(0, [file_item(b"big.bin", os.urandom(DISK_BYTES + (1 << 20)))])
                self.wait_for_messages(b, 1)
                # Too big on the way: a folder whose files fill the disk one after the other.
                parts = [(b"part%d.bin" % i, FILE_REGULAR, os.urandom(DISK_BYTES // 3)) for i in range(4)]
                senders.offer(1, [folder_item(b"parts", parts)])
                self.wait_for_messages(b, 2)
                time.sleep(0.5)
                left = [os.path.join(folder, name) for folder, _, names in os.walk(small) for name in names]
                self.assertEqual([path for path in left if path.endswith(".tiq")], [], "partial files left")
                self.assertFalse(os.path.exists(os.path.join(small, "big.bin")))
                self.assertTrue(program.running(), program.errors())
                program.stop(grace=10)

    def test_a_partial_file_of_a_killed_receive_is_removed_at_the_next_start(self):
        with netlab.Lan() as lan:
            b = lan.add_host("b")
            base = os.path.join(b.home, "recv", "in")
            os.makedirs(base)
            # The user's own files, one of them named like a partial file: they stay.
            for name in ("mine.tiq", "notes.txt"):
                with open(os.path.join(base, name), "w") as out:
                    out.write(name)
            write_settings(b, {"AutoRecvFile": 1, "AutoRecvPath": 0, "IsCustomFilePath": 1, "CustomRecvPath": base})
            senders = Senders(lan, b, 1)
            program = start_tovik(b)
            senders.announce()
            before = snapshot(lan.folder)
            senders.offer(0, [file_item(b"slow.bin", os.urandom(SLOW_BYTES))], rate=SLOW_RATE)
            partial = os.path.join(base, "slow.bin.tiq")
            netlab.wait_until(lambda: os.path.exists(partial), 15, "the partial file of the receive")
            time.sleep(0.5)  # well inside the receive, past its first steps
            os.killpg(program.pid, signal.SIGKILL)
            program.wait(10)
            self.assertTrue(os.path.exists(partial), "the partial file went with the killed run")

            again = start_tovik(b)
            netlab.wait_until(lambda: not os.path.exists(partial), 15, "the partial file removed at the start")
            self.assertTrue(again.running(), again.errors())
            after = snapshot(lan.folder)
            folder = os.path.relpath(os.fsencode(base), os.fsencode(lan.folder))
            self.assertEqual([path for path in before.keys() - after.keys()], [], "removed besides the partial file")
            self.assertEqual([path for path in changes(before, after) if inside(path, folder)], [],
                             "changed in the receive folder besides the partial file")
            self.assertEqual(again.stop(grace=10), 0, again.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
