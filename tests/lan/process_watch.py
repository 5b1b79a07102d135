"""What the hostile-host tests watch of a running program: its CPU time, threads, memory and
descriptors from /proc, and whether a normal peer is still answered in time."""

import os
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    """The share of one core the process used over the next seconds."""
    used, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - used) / (time.monotonic() - start)


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def descriptor_count(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def wait_idle(pid, timeout):
    """Waits until the process used under a tenth of a core for half a second."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        used = cpu_seconds(pid)
        time.sleep(0.5)
        if cpu_seconds(pid) - used < 0.05:
            return True
    return False


def answer_time(peer, to, timeout=5.0):
    """Seconds until a message from peer to the program was acknowledged."""
    sent = time.monotonic()
    number = peer.send_message(to, "还在吗")
    peer.wait_receipt(number, timeout=timeout)
    return time.monotonic() - sent
