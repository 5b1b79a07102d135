#!/usr/bin/env python3
"""The Debian package made by CPack holds the program, its desktop entry and icon and the plug-ins
folder; every package it depends on is one this machine has; and the program unpacked from it starts
from its desktop entry's command line and announces itself on the LAN."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ENTRY  # noqa: E402


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines():
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


def installed(package):
    status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True)
    return status.returncode == 0 and status.stdout.endswith(" installed")


class InstalledPackage(unittest.TestCase):
    def test_package_installs_and_starts_from_its_desktop_entry(self):
        if shutil.which("cpack") is None or shutil.which("dpkg-deb") is None:
            self.skipTest("cpack or dpkg-deb is missing")
        with tempfile.TemporaryDirectory(prefix="tovik-package-") as work:
            made = subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config", os.environ["TOVIK_CPACK_CONFIG"]],
                                  capture_output=True, text=True, timeout=240)
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
            packages = [name for name in os.listdir(work) if name.endswith(".deb")]
            self.assertEqual(len(packages), 1, packages)
            package = os.path.join(work, packages[0])

            # Every dependency (or one of its alternatives) is a package a fresh machine gets from apt.
            depends = subprocess.run(["dpkg-deb", "-f", package, "Depends"], capture_output=True, text=True,
                                     check=True).stdout
            self.assertIn("libqt6widgets6", depends)
            for clause in filter(None, (part.strip() for part in depends.split(","))):
                names = [choice.split()[0] for choice in clause.split("|")]
                self.assertTrue(any(installed(name) for name in names), clause)

            root = os.path.join(work, "root")
            subprocess.run(["dpkg-deb", "-x", package, root], check=True)
            usr = os.path.join(root, "usr")
            self.assertTrue(os.path.isdir(os.path.join(usr, "lib", "tovik", "Plugins")))
            self.assertTrue(os.path.isfile(os.path.join(usr, "share", "icons", "hicolor", "scalable", "apps",
                                                        "tovik.svg")))
            entry = desktop_entry(os.path.join(usr, "share", "applications", "tovik.desktop"))
            self.assertEqual((entry["Type"], entry["Icon"], entry["Terminal"]), ("Application", "tovik", "false"))
            command = shlex.split(entry["Exec"])
            self.assertEqual(command, ["tovik"])

            with netlab.Lan() as lan:
                a, c = lan.add_host("a"), lan.add_host("c")
                carol = c.peer("carol")
                path = os.path.join(usr, "bin") + os.pathsep + os.environ.get("PATH", "")
                program = a.run(command, env={"PATH": path, "QT_QPA_PLATFORM": "offscreen"})
                entry_packet = carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
                self.assertTrue(entry_packet.version.startswith("1_qzh4_"), entry_packet.version)
                self.assertTrue(program.running(), program.errors())
                # The program the desktop started is the unpacked one, not the build tree's.
                self.assertEqual(os.path.realpath(f"/proc/{self.program_pid(program)}/exe"),
                                 os.path.realpath(os.path.join(usr, "bin", "tovik")))
                program.stop()

    @staticmethod
    def program_pid(process):
        """The pid of the program itself under the namespace and host-name wrappers."""
        pid = process.pid
        for _ in range(50):
            children = open(f"/proc/{pid}/task/{pid}/children").read().split()
            if not children:
                return pid
            pid = int(children[0])
        return pid


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
