#!/usr/bin/env python3
"""Throughput of file serving and receiving between two simulated hosts, next to the platform's own pace.

Host a runs the file host (tests/lan/file_host.cpp) offering a 2 GB file, a folder holding it and a folder
of 10,000 small files to host b, where a plain IPMSG client fetches them; iperf3 measures the same link in
the same run, before each fetch of the big file, and so does a plain whole-file sendfile read the way the
fetch reads. Printed are the serving rate of the file and of the folder next to both (the medians of the
ratios, and the best) and the file host's CPU seconds per GiB served. Then the other way: the IPMSG client
offers the 2 GB file to a file host on host c, which receives it, next to a plain writer on host c (4 MiB
reads written to a file) fetching the same offer from the same client, the two taking turns going first:
the rate and the CPU seconds per GiB of both, and their ratios. Last the folder of small files both ways. Needs root (network namespaces)
and iperf3 (a Debian package: `apt-get install iperf3`). Run after a build:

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
from ipmsg_peer import (ANSENTRY, BR_ENTRY, FILEATTACHOPT, GETDIRFILES, GETFILEDATA, SENDMSG,  # noqa: E402
                        build_packet, parse_file_list, receive_exactly)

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


def fetch_folder_to_nothing(peer, to, packet_no, file_id):
    """The stream of an offered folder read to its end, its files' bytes dropped; returns their count."""
    total, depth = 0, 0
    with connect_when_listening(to, 2425) as conn:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        conn.sendall(build_packet(peer.next_packet_no(), peer.user, peer.host, GETDIRFILES,
                                  b"%x:%x:" % (int(packet_no), file_id)))
        while True:
            head = receive_exactly(conn, 5)
            fields = (head + receive_exactly(conn, int(head[:4], 16) - 5)).split(b":")
            size, kind = int(fields[2], 16), int(fields[3], 16) & 0xFF
            if kind == 2:  # a folder
                depth += 1
            elif kind == 3:  # the return from one
                depth -= 1
                if depth == 0:
                    return total
            else:
                total += read_to_nothing(conn, size)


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


# A plain writer of one offered file: 4 MiB reads written to a file, the process's CPU seconds printed.
PLAIN_WRITER = """
import os, resource, socket, sys
sys.path.insert(0, sys.argv[1])
from ipmsg_peer import GETFILEDATA, build_packet
def cpu():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime
before = cpu()
conn = socket.create_connection((sys.argv[2], 2425))
conn.sendall(build_packet(1, b"writer", b"c", GETFILEDATA, sys.argv[3].encode() + b":0:0:"))
buffer = memoryview(bytearray(4 << 20))
with open(sys.argv[4], "wb") as out:
    while got := conn.recv_into(buffer):
        out.write(buffer[:got])
conn.close()
print(cpu() - before)
"""


def served_seconds(peer, count):
    """The time of the peer's count-th whole file served, from the request to the receiver's close."""
    netlab.wait_until(lambda: len(peer.file_serves) >= count, 120, "the end of a served file")
    return peer.file_serves[count - 1][0]


def plain_writer(host, peer, peer_address, packet_no, path):
    """Seconds and CPU seconds of a plain writer on host fetching the peer's offered file 0 into path."""
    os.sync()
    count = len(peer.file_serves) + 1
    process = host.run([sys.executable, "-c", PLAIN_WRITER, os.path.join(here, "..", "tests", "lan"),
                        peer_address, "%x:0" % packet_no, path])
    process.wait(timeout=120)
    seconds = served_seconds(peer, count)
    os.remove(path)
    return seconds, float(process.output())


def ratios_text(values):
    return f"{statistics.median(values):.2f}x (best {max(values):.2f}x)"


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
        big = os.path.join(source, "big.bin")
        os.makedirs(os.path.join(source, "many"))
        os.makedirs(os.path.join(source, "holding"))
        with open(big, "wb") as out:
            chunk = os.urandom(16 << 20)
            for _ in range(BIG_BYTES // len(chunk)):
                out.write(chunk)
        # The folder holds the same file (a second name of it): served as a folder stream.
        os.link(big, os.path.join(source, "holding", "big.bin"))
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

        links, rates, ratios, plains, folder_plains, cpu_per_gib = [], [], [], [], [], []
        for run in range(options.runs):
            # A host of its own for each file host: the port of the one before may still be taken.
            server = a if run == 0 else lan.add_host(f"a{run}")
            link = iperf3(server, b)
            plain = plain_sendfile(server, b, big, BIG_BYTES)
            offerer, offer, listed = offered(server, [big, os.path.join(source, "holding")])
            with b.inside():
                cpu_before = cpu_seconds(offerer.pid)
                started = time.monotonic()
                got = fetch_to_nothing(carol, server.address, offer.packet_no, listed[0]["id"], listed[0]["size"])
                big_seconds = time.monotonic() - started
                cpu = cpu_seconds(offerer.pid) - cpu_before
                started = time.monotonic()
                in_folder = fetch_folder_to_nothing(carol, server.address, offer.packet_no, listed[1]["id"])
                folder_seconds = time.monotonic() - started
            offerer.wait(timeout=30)
            assert got == BIG_BYTES and in_folder == BIG_BYTES, (got, in_folder)
            served = got / big_seconds
            folder_served = in_folder / folder_seconds
            print(f"  iperf3 {link / 1e6:8.1f} MB/s, plain sendfile {plain / 1e6:8.1f} MB/s, served "
                  f"{served / 1e6:8.1f} MB/s ({served / link:.2f}x iperf3, {served / plain:.2f}x plain), "
                  f"{cpu / (got / (1 << 30)):.2f} s CPU per GiB; in a folder {folder_served / 1e6:8.1f} MB/s "
                  f"({folder_served / plain:.2f}x plain)", flush=True)
            links.append(link)
            rates.append(served)
            ratios.append(served / link)
            plains.append(served / plain)
            folder_plains.append(folder_served / plain)
            cpu_per_gib.append(cpu / (got / (1 << 30)))

        # The file host receives the big file from the IPMSG client, and a plain writer fetches it, each
        # first in every other run.
        def received(receiving_host, save):
            """Seconds and CPU seconds of a file host on receiving_host receiving the big file into save."""
            receiver = receiving_host.run([file_host, "--receive", b.address, "120", save],
                                          env={"QT_QPA_PLATFORM": "offscreen"})
            carol.wait_command(BR_ENTRY, source=receiving_host.address, timeout=10)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=receiving_host.address, timeout=10)
            os.sync()
            count = len(carol.file_serves) + 1
            cpu_before = cpu_seconds(receiver.pid)
            with b.inside():
                carol.offer_files(receiving_host.address, "", [big])
            seconds = served_seconds(carol, count)
            cpu = cpu_seconds(receiver.pid) - cpu_before
            assert receiver.wait(timeout=60) == 0
            assert os.path.getsize(os.path.join(save, "big.bin")) == BIG_BYTES
            os.remove(os.path.join(save, "big.bin"))
            return seconds, cpu

        def written(receiving_host, save):
            with b.inside():
                packet_no = carol.offer_files(receiving_host.address, "", [big])
            return plain_writer(receiving_host, carol, b.address, packet_no, os.path.join(save, "plain.bin"))

        received_ratios, writer_rates, received_rates, writer_cpus, received_cpus, cpu_ratios = [], [], [], [], [], []
        for run in range(options.runs):
            receiving_host = c if run == 0 else lan.add_host(f"c{run}")
            save = os.path.join(receiving_host.folder, "save")
            os.makedirs(save)
            if run % 2 == 0:
                writer_seconds, writer_cpu = written(receiving_host, save)
                seconds, cpu = received(receiving_host, save)
            else:
                seconds, cpu = received(receiving_host, save)
                writer_seconds, writer_cpu = written(receiving_host, save)
            gib = BIG_BYTES / (1 << 30)
            print(f"  plain writer {BIG_BYTES / writer_seconds / 1e6:8.1f} MB/s, {writer_cpu / gib:.2f} s CPU per GiB; "
                  f"received {BIG_BYTES / seconds / 1e6:8.1f} MB/s ({writer_seconds / seconds:.2f}x), "
                  f"{cpu / gib:.2f} s CPU per GiB ({cpu / writer_cpu:.2f}x)", flush=True)
            writer_rates.append(BIG_BYTES / writer_seconds)
            received_rates.append(BIG_BYTES / seconds)
            received_ratios.append(writer_seconds / seconds)
            writer_cpus.append(writer_cpu / gib)
            received_cpus.append(cpu / gib)
            cpu_ratios.append(cpu / writer_cpu)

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
        receiving_host = lan.add_host("e")
        received = os.path.join(receiving_host.folder, "save")
        os.makedirs(received)
        receiver = receiving_host.run([file_host, "--receive", b.address, "120", received],
                                      env={"QT_QPA_PLATFORM": "offscreen"})
        carol.wait_command(BR_ENTRY, source=receiving_host.address, timeout=10)
        carol.broadcast_entry()
        carol.wait_command(ANSENTRY, source=receiving_host.address, timeout=10)
        with b.inside():
            started = time.monotonic()
            carol.offer_files(receiving_host.address, "", [os.path.join(source, "many")])
            receiver.wait(timeout=120)
            receive_seconds = time.monotonic() - started
        assert len(os.listdir(os.path.join(received, "many"))) == SMALL_FILES
        print(f"iperf3 on the link:        {statistics.median(links) / 1e6:8.1f} MB/s (median of {options.runs})")
        print(f"2 GB file served:          {statistics.median(rates) / 1e6:8.1f} MB/s, "
              f"{statistics.median(ratios):.2f}x iperf3, {ratios_text(plains)} a plain sendfile "
              f"(medians of the ratios), {statistics.median(cpu_per_gib):.2f} s CPU per GiB")
        print(f"2 GB file in a folder:     {ratios_text(folder_plains)} a plain sendfile")
        print(f"2 GB file received:        {statistics.median(received_rates) / 1e6:8.1f} MB/s, "
              f"{ratios_text(received_ratios)} a plain writer ({statistics.median(writer_rates) / 1e6:.1f} MB/s); "
              f"{statistics.median(received_cpus):.2f} s CPU per GiB, "
              f"{statistics.median(cpu_ratios):.2f}x the writer's ({statistics.median(writer_cpus):.2f} s)")
        print(f"folder of {SMALL_FILES} files:     {folder_seconds:8.2f} s served")
        print(f"folder of {SMALL_FILES} files:     {receive_seconds:8.2f} s received (from the offer)")


if __name__ == "__main__":
    netlab.skip_unless_available()
    main()
    with open("/proc/loadavg") as file:
        print(f"load average after: {' '.join(file.read().split()[:3])}")
