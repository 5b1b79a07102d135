#!/usr/bin/env python3
"""Throughput of file serving between two simulated hosts, next to iperf3's on the same link.

Host a runs the file host (tests/lan/file_host.cpp) offering a 2 GB file and a folder of 10,000 small
files to host b, where a plain IPMSG client fetches them; iperf3 measures the same link in the same run.
Then the other way: the IPMSG client offers the folder to a file host on host c, which receives it.
Needs root (network namespaces). Run after a build:

    sudo python3 benchmarks/file_transfer_bench.py [build folder]
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "lan"))
import netlab  # noqa: E402
from ipmsg_peer import (ANSENTRY, BR_ENTRY, FILEATTACHOPT, GETFILEDATA, SENDMSG,  # noqa: E402
                        build_packet, parse_file_list)

BIG_BYTES = 2 << 30
SMALL_FILES = 10000


def fetch_to_nothing(peer, to, packet_no, file_id, size):
    """The size bytes of an offered file read and dropped; returns the count."""
    total = 0
    with socket.create_connection((to, 2425), timeout=60) as conn:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        conn.sendall(build_packet(peer.next_packet_no(), peer.user, peer.host, GETFILEDATA,
                                  b"%x:%x:0:" % (int(packet_no), file_id)))
        buffer = bytearray(4 << 20)
        view = memoryview(buffer)
        while total < size and (got := conn.recv_into(view, min(len(view), size - total))) > 0:
            total += got
    return total


def iperf3(lan_server, lan_client):
    server = lan_server.run(["iperf3", "-s", "-1"])
    time.sleep(1)
    result = lan_client.execute(["iperf3", "-c", lan_server.address, "-t", "5", "-J"], timeout=60)
    server.wait(timeout=10)
    return json.loads(result.stdout)["end"]["sum_received"]["bits_per_second"] / 8


def main():
    # The hosts run in folders of their own: the program's path must not be relative.
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
    file_host = os.path.join(build, "tests", "lan", "tovik_file_host")
    if not shutil.which("iperf3"):
        sys.exit("iperf3 is needed")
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

        link = iperf3(a, b)
        carol = b.peer("carol")
        offerer = a.run([file_host, "--offer", b.address, "120", os.path.join(source, "big.bin"),
                         os.path.join(source, "many")], env={"QT_QPA_PLATFORM": "offscreen"})
        carol.wait_command(BR_ENTRY, source=a.address, timeout=10)
        carol.broadcast_entry()
        offer = carol.wait_command(SENDMSG, source=a.address, timeout=10,
                                   where=lambda p: p.options & FILEATTACHOPT)
        listed = parse_file_list(offer.extra.split(b"\0", 1)[1])
        save = os.path.join(b.folder, "save")
        os.makedirs(save)
        with b.inside():
            started = time.monotonic()
            got = fetch_to_nothing(carol, a.address, offer.packet_no, listed[0]["id"], listed[0]["size"])
            big_seconds = time.monotonic() - started
            started = time.monotonic()
            carol.fetch_folder(a.address, offer.packet_no, listed[1]["id"], save)
            folder_seconds = time.monotonic() - started
        offerer.wait(timeout=30)
        assert got == BIG_BYTES, got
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
        served = got / big_seconds
        print(f"iperf3 on the link:        {link / 1e6:8.1f} MB/s")
        print(f"2 GB file served:          {served / 1e6:8.1f} MB/s in {big_seconds:.2f} s "
              f"({100 * served / link:.0f} % of iperf3)")
        print(f"folder of {SMALL_FILES} files:     {folder_seconds:8.2f} s served")
        print(f"folder of {SMALL_FILES} files:     {receive_seconds:8.2f} s received (from the offer)")


if __name__ == "__main__":
    netlab.skip_unless_available()
    main()
