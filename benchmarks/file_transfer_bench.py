#!/usr/bin/env python3
"""Throughput of file serving between two simulated hosts, next to iperf3's on the same link.

Host a runs the file host (tests/lan/file_host.cpp) offering a 2 GB file and a folder of 10,000 small
files to host b, where a plain IPMSG client fetches them; iperf3 measures the same link in the same run,
before each fetch of the big file, and so does a plain whole-file sendfile read the way the fetch reads.
Printed are the serving rate next to both (the medians of the ratios) and the file host's CPU seconds per
GiB served. Then the other way: the IPMSG client offers the
folder to a file host on host c, which receives it. Needs root (network namespaces) and iperf3 (a Debian
package: `apt-get install iperf3`). Run after a build:

    sudo python3 benchmarks/file_transfer_bench.py [build folder] [--runs 3]
"""

import argparse
import json
import os
import shutil
import socket
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "lan"))
import netlab  # noqa: E402
from ipmsg_peer import (ANSENTRY, BR_ENTRY, FILEATTACHOPT, GETFILEDATA, SENDMSG,  # noqa: E402
                        build_packet, parse_file_list)

BIG_BYTES = 2 << 30
SMALL_FILES = 10000
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the process (all its threads)."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def connect_when_listening(to, port):
    """A connection to port, tried for five seconds: an offer can come a moment before the port listens."""
    for _ in range(50):
        try:
            return socket.create_connection((to, port), timeout=60)
        except ConnectionRefusedError:
            time.sleep(0.1)
    sys.exit(f"{to} does not take connections on port {port}")


def read_to_nothing(conn, size):
    """Reads size bytes (or up to the end) into one buffer and drops them; returns the count."""
    total = 0
    buffer = bytearray(4 << 20)
    view = memoryview(buffer)
    while total < size and (got := conn.recv_into(view, min(len(view), size - total))) > 0:
        total += got
    return total


def fetch_to_nothing(peer, to, packet_no, file_id, size):
    """The size bytes of an offered file read and dropped; returns the count."""
    with connect_when_listening(to, 2425) as conn:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        conn.sendall(build_packet(peer.next_packet_no(), peer.user, peer.host, GETFILEDATA,
                                  b"%x:%x:0:" % (int(packet_no), file_id)))
        return read_to_nothing(conn, size)


# A plain server of one file: the whole file in one sendfile on each connection, for the reference of
# what this link and this reader take without the protocol.
PLAIN_SERVER = """
import os, socket, sys
listener = socket.create_server((sys.argv[1], 5202))
conn, _ = listener.accept()
with open(sys.argv[2], "rb") as source:
    conn.sendfile(source)
conn.close()
"""


def plain_sendfile(server, client, path, size):
    """Bytes per second of a whole-file sendfile from server, read on client as the fetch reads."""
    process = server.run([sys.executable, "-c", PLAIN_SERVER, server.address, path])
    with client.inside():
        with connect_when_listening(server.address, 5202) as conn:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
            started = time.monotonic()
            got = read_to_nothing(conn, size)
            seconds = time.monotonic() - started
    process.wait(timeout=30)
    return got / seconds


def iperf3(lan_server, lan_client):
    server = lan_server.run(["iperf3", "-s", "-1"])
    time.sleep(1)
    result = lan_client.execute(["iperf3", "-c", lan_server.address, "-t", "5", "-J"], timeout=60)
    server.wait(timeout=10)
    return json.loads(result.stdout)["end"]["sum_received"]["bits_per_second"] / 8


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=3, help="fetches of the big file, each after iperf3")
    options = parser.parse_args()
    # The hosts run in folders of their own: the program's path must not be relative.
    file_host = os.path.join(os.path.abspath(options.build), "tests", "lan", "tovik_file_host")
    if not shutil.which("iperf3"):
        sys.exit("iperf3 is needed: apt-get install iperf3")
    with open("/proc/loadavg") as file:
        print(f"load average before: {' '.join(file.read().split()[:3])}", flush=True)
    with netlab.Lan() as lan:
        a, b, c = lan.add_host("a"), lan.add_host("b"), lan.add_host("c")
        source = os.path.join(a.folder, "source")
        os.makedirs(os.path.join(source, "many"))
        with open(os.path.join(source, "big.bin"), "wb") as out:
            chunk = os.urandom(16 << 20)
            for _ in range(BIG_BYTES // len(chunk)):
                out.write(chunk)
        for i in range(SMALL_FILES):
            with open(os.path.join(source, "many", f"{i:05d}.txt"), "w") as out:
                out.write(str(i))

        carol = b.peer("carol")

        def offered(server, paths):
            """A file host on server offering paths to carol, its offer and the files listed."""
            host = server.run([file_host, "--offer", b.address, "600", *paths],
                              env={"QT_QPA_PLATFORM": "offscreen"})
            carol.wait_command(BR_ENTRY, source=server.address, timeout=10)
            carol.broadcast_entry()
            message = carol.wait_command(SENDMSG, source=server.address, timeout=10,
                                         where=lambda p: p.options & FILEATTACHOPT)
            return host, message, parse_file_list(message.extra.split(b"\0", 1)[1])

        ratios, rates, links, cpu_per_gib, plains = [], [], [], [], []
        for run in range(options.runs):
            # A host of its own for each file host: the port of the one before may still be taken.
            server = a if run == 0 else lan.add_host(f"a{run}")
            link = iperf3(server, b)
            plain = plain_sendfile(server, b, os.path.join(source, "big.bin"), BIG_BYTES)
            offerer, offer, listed = offered(server, [os.path.join(source, "big.bin")])
            with b.inside():
                cpu_before = cpu_seconds(offerer.pid)
                started = time.monotonic()
                got = fetch_to_nothing(carol, server.address, offer.packet_no, listed[0]["id"], listed[0]["size"])
                big_seconds = time.monotonic() - started
                cpu = cpu_seconds(offerer.pid) - cpu_before
            offerer.wait(timeout=30)
            assert got == BIG_BYTES, got
            served = got / big_seconds
            print(f"  iperf3 {link / 1e6:8.1f} MB/s, plain sendfile {plain / 1e6:8.1f} MB/s, served "
                  f"{served / 1e6:8.1f} MB/s ({served / link:.2f}x iperf3, {served / plain:.2f}x plain), "
                  f"{cpu / (got / (1 << 30)):.2f} s CPU per GiB", flush=True)
            plains.append(served / plain)
            links.append(link)
            rates.append(served)
            ratios.append(served / link)
            cpu_per_gib.append(cpu / (got / (1 << 30)))

        server = lan.add_host("d")
        offerer, offer, listed = offered(server, [os.path.join(source, "many")])
        save = os.path.join(b.folder, "save")
        os.makedirs(save)
        with b.inside():
            started = time.monotonic()
            carol.fetch_folder(server.address, offer.packet_no, listed[0]["id"], save)
            folder_seconds = time.monotonic() - started
        offerer.wait(timeout=30)
        assert len(os.listdir(os.path.join(save, "many"))) == SMALL_FILES

        # The file host receives the folder from the IPMSG client.
        received = os.path.join(c.folder, "save")
        os.makedirs(received)
        receiver = c.run([file_host, "--receive", b.address, "120", received], env={"QT_QPA_PLATFORM": "offscreen"})
        carol.wait_command(BR_ENTRY, source=c.address, timeout=10)
        carol.broadcast_entry()
        carol.wait_command(ANSENTRY, source=c.address, timeout=10)
        with b.inside():
            started = time.monotonic()
            carol.offer_files(c.address, "", [os.path.join(source, "many")])
            receiver.wait(timeout=120)
            receive_seconds = time.monotonic() - started
        assert len(os.listdir(os.path.join(received, "many"))) == SMALL_FILES
        print(f"iperf3 on the link:        {statistics.median(links) / 1e6:8.1f} MB/s (median of {options.runs})")
        print(f"2 GB file served:          {statistics.median(rates) / 1e6:8.1f} MB/s, "
              f"{statistics.median(ratios):.2f}x iperf3, {statistics.median(plains):.2f}x a plain sendfile "
              f"(medians of the ratios), "
              f"{statistics.median(cpu_per_gib):.2f} s CPU per GiB")
        print(f"folder of {SMALL_FILES} files:     {folder_seconds:8.2f} s served")
        print(f"folder of {SMALL_FILES} files:     {receive_seconds:8.2f} s received (from the offer)")


if __name__ == "__main__":
    netlab.skip_unless_available()
    main()
    with open("/proc/loadavg") as file:
        print(f"load average after: {' '.join(file.read().split()[:3])}")
