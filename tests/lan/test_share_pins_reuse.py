#!/usr/bin/env python3
"""A share's pins hold what a reused inode cannot fake: tovik on the simulated LAN shares a folder of a
loop-mounted ext4 (made by the test in a mount namespace of its own); a peer lists it, which pins it.
The folder is then removed and made anew, and ext4 gives the new one the old folder's inode on the same
device: the share is no longer listed, and neither its listing nor a download of it is served."""

import ctypes
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
import test_shares as shares_test  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG  # noqa: E402

GETLIST, ANSLIST, GETFILES = 0x90, 0x91, 0x93
GETFOLDER, ANSFOLDER = 0x98, 0x99
CLONE_NEWNS = 0x20000
token = shares_test.token


def own_mount_namespace():
    """Moves this process (still single-threaded) into a mount namespace of its own, whose mounts go
    with it; the programs it starts get a copy."""
    if ctypes.CDLL(None, use_errno=True).unshare(CLONE_NEWNS) != 0:
        raise OSError(ctypes.get_errno(), "unshare")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)


class SharePinsReuse(unittest.TestCase):
    helper = shares_test.Shares()

    def shared_names(self, viewer, a):
        packet = self.helper.ask(viewer, a.address, GETLIST, "", ANSLIST, timeout=2.0)
        return [] if packet is None else [entry[1] for entry in self.helper.listing(packet) if len(entry) > 1]

    def test_a_folder_made_anew_with_the_old_inode_is_not_served(self):
        if not all(os.path.exists(tool) or subprocess.run(["which", tool], capture_output=True).returncode == 0
                   for tool in ("mkfs.ext4", "losetup")):
            self.skipTest("needs mkfs.ext4 and loop devices")
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            image, disk = os.path.join(a.folder, "disk.img"), os.path.join(a.folder, "disk")
            with open(image, "wb") as out:
                out.truncate(16 << 20)
            subprocess.run(["mkfs.ext4", "-q", image], check=True)
            os.makedirs(disk)
            mounted = subprocess.run(["mount", "-o", "loop", image, disk], capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest(f"no loop mount: {mounted.stderr.strip()}")
            self.addCleanup(subprocess.run, ["umount", "-l", disk], capture_output=True)
            pub = os.path.join(disk, "pub")
            os.makedirs(pub)
            with open(os.path.join(pub, "real.txt"), "w") as out:
                out.write("the shared folder's file")
            before = os.stat(pub)
            self.helper.start(a, disk)  # shares <disk>/pub and <disk>/note.txt, stored without pins
            viewer = b.peer("viewer")
            viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)
            self.assertIn("pub", self.shared_names(viewer, a), "pinned at this first listing")
            with open(os.path.join(a.home, ".local", "share", "tovik", "TovikSharePins.txt")) as pins:
                self.assertRegex(pins.read(), r"/pub::[0-9./]*/\d+\.\d+\.\d+$", "stamped")

            subprocess.run(["rm", "-rf", pub], check=True)
            os.makedirs(pub)
            with open(os.path.join(pub, "impostor.txt"), "w") as out:
                out.write("not the shared folder")
            after = os.stat(pub)
            if (after.st_dev, after.st_ino) != (before.st_dev, before.st_ino):
                self.skipTest("the file system gave the new folder another inode")

            self.assertNotIn("pub", self.shared_names(viewer, a))
            self.assertIsNone(self.helper.ask(viewer, a.address, GETFOLDER, f"1::{token(pub)}::\\pub", ANSFOLDER,
                                              timeout=1.0))
            offer = self.helper.ask(viewer, a.address, GETFILES, f"1_{token(pub)}", SENDMSG, timeout=1.0)
            self.assertTrue(offer is None or not offer.options & FILEATTACHOPT, "nothing offered")


if __name__ == "__main__":
    netlab.skip_unless_available()
    own_mount_namespace()
    unittest.main()
