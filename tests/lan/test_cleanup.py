#!/usr/bin/env python3
"""The harness leaves nothing behind: not when its run is ended by SIGTERM, and after a SIGKILL
the next run's sweep removes the namespaces, folders and programs of the dead run. A closed test peer
leaves none of its threads running."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netlab  # noqa: E402
from ipmsg_peer import FILE_REGULAR  # noqa: E402

# A run that builds a small LAN with a program in it, reports what it made and waits to be ended.
CHILD = textwrap.dedent(f"""
    import sys, time
    sys.path.insert(0, {HERE!r})
    import netlab
    lan = netlab.Lan()
    program = lan.add_host("a").run(["sleep", "600"])
    lan.add_host("b")
    print(lan.folder, program.pid, *lan.namespaces, flush=True)
    time.sleep(600)
""")


def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except FileNotFoundError:
        return False


def eventually(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.05)
    return condition()


class Cleanup(unittest.TestCase):
    def start_child(self):
        child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, text=True,
                                 env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        self.addCleanup(child.stdout.close)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        folder, pid, *namespaces = child.stdout.readline().split()
        self.assertEqual(len(namespaces), 3)  # the switch and two hosts
        self.assertTrue(set(namespaces) <= set(netlab.our_namespaces()))
        self.assertTrue(running(int(pid)))
        return child, folder, int(pid), namespaces

    def assert_gone(self, folder, pid, namespaces):
        self.assertTrue(eventually(lambda: not running(pid)), "program still running")
        self.assertFalse(set(namespaces) & set(netlab.our_namespaces()))
        self.assertFalse(os.path.exists(folder))

    def test_sigterm_removes_everything(self):
        child, folder, pid, namespaces = self.start_child()
        child.terminate()
        self.assertEqual(child.wait(20), 128 + signal.SIGTERM)
        self.assert_gone(folder, pid, namespaces)

    def test_sweep_removes_what_a_killed_run_left(self):
        child, folder, pid, namespaces = self.start_child()
        child.kill()
        child.wait(10)
        self.assertTrue(set(namespaces) <= set(netlab.our_namespaces()))
        netlab.sweep_stale()
        self.assert_gone(folder, pid, namespaces)

    def test_lan_refuses_addresses_outside_the_test_range(self):
        for network in ("10.0.0.0/24", "198.20.0.0/16", "198.16.0.0/12"):
            with self.assertRaises(ValueError):
                netlab.Lan(network)


class ClosedPeer(unittest.TestCase):
    def test_a_closed_peer_leaves_no_thread_that_could_take_a_later_peer_s_connections(self):
        # A file server left waiting on the closed listener's number would take, once its call restarts,
        # the connections of the next listener that gets that number, and drop them unserved.
        with netlab.Lan() as lan:
            crowd = lan.add_crowd(1, label="senders")
            before = set(threading.enumerate())
            peer = crowd.peer("m")
            peer.offer_raw(crowd.addresses[0], "a file", [(b"a.txt", 1, FILE_REGULAR, b"a")])
            peer.close()
            left = [thread.name for thread in set(threading.enumerate()) - before if thread.is_alive()]
            self.assertEqual(left, [])


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
