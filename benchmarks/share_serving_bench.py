#!/usr/bin/env python3
"""Processor time of the program per served shared file, a file 30 folders deep in a share beside one at
the share's top, in one run.

Host a runs tovik sharing one folder; a plain IPMSG peer on host b asks for a file inside it (0x97) and
fetches the offer, round after round, alternating the deep file and the top one. Printed are tovik's
processor seconds (all its threads) per served file of each, and their ratio (the target: the deep file
at most 1.3x the top one). Needs root (network namespaces). Run after a build:

    sudo python3 benchmarks/share_serving_bench.py [build folder] [--rounds 400]
"""

import argparse
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "lan"))
import netlab  # noqa: E402
from file_transfer_bench import cpu_seconds  # noqa: E402
import test_shares as shares_test  # noqa: E402
from ipmsg_peer import BR_ENTRY, FILEATTACHOPT, SENDMSG, gbk, parse_file_list  # noqa: E402

GETFOLDERFILES = 0x97
DEPTH = 30
FILE_BYTES = 4096


def serve_once(viewer, a, folder, path):
    """One request for the file at path inside folder (the request's "\\pub\\..." form) and its fetch."""
    body = f"{folder}>1<{shares_test.token(path)}<x.bin"
    number = viewer.next_packet_no()
    asked = time.monotonic()
    viewer.send_raw(a.address, b"1_qzh4_0#0#AABBCCDDEEF1#0#0#0#2.5a:%d:viewer:pc:%d:" % (number, GETFOLDERFILES)
                    + gbk(body) + b"\0")
    offer = viewer.wait_command(SENDMSG, source=a.address, timeout=10,
                                where=lambda p: p.received_at > asked and p.options & FILEATTACHOPT)
    files = parse_file_list(offer.raw.split(b":", 5)[5].split(b"\0", 1)[1])
    data = viewer.fetch_file(a.address, offer.packet_no, files[0]["id"], size=FILE_BYTES)
    if len(data) != FILE_BYTES:
        sys.exit(f"{folder}: {len(data)} bytes served")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    parser.add_argument("--rounds", type=int, default=400)
    args = parser.parse_args()
    os.environ["TOVIK_BINARY"] = os.path.abspath(os.path.join(args.build, "tovik"))
    with netlab.Lan() as lan:
        a, b = lan.add_host("a"), lan.add_host("b")
        root = os.path.join(a.folder, "share root")
        pub = os.path.join(root, "pub")
        deep = os.path.join(pub, *[f"d{level}" for level in range(1, DEPTH + 1)])
        os.makedirs(deep)
        for folder in (pub, deep):
            with open(os.path.join(folder, "x.bin"), "wb") as out:
                out.write(b"x" * FILE_BYTES)
        with open(os.path.join(root, "note.txt"), "w") as out:
            out.write("note")
        program = shares_test.Shares().start(a, root)
        viewer = b.peer("viewer")
        viewer.wait_command(BR_ENTRY, source=a.address, timeout=10)
        cases = {"top": ("\\pub", os.path.join(pub, "x.bin")),
                 f"{DEPTH} deep": ("\\pub\\" + "\\".join(f"d{level}" for level in range(1, DEPTH + 1)),
                                   os.path.join(deep, "x.bin"))}
        for folder, path in cases.values():  # warm up: windows, caches
            for _ in range(20):
                serve_once(viewer, a, folder, path)
        spent = dict.fromkeys(cases, 0.0)
        for _ in range(args.rounds):
            for name, (folder, path) in cases.items():
                before = cpu_seconds(program.pid)
                serve_once(viewer, a, folder, path)
                time.sleep(0.02)  # the end of the transfer is handled before the next is counted
                spent[name] += cpu_seconds(program.pid) - before
        top, nested = (spent[name] / args.rounds for name in cases)
        print(f"served shared files of {FILE_BYTES} bytes, {args.rounds} of each, alternating:")
        print(f"  at the share's top: {top * 1e3:.3f} ms of processor time each")
        print(f"  {DEPTH} folders deep:   {nested * 1e3:.3f} ms each")
        print(f"  deep / top: {nested / top:.2f}x (target at most 1.30x)")


if __name__ == "__main__":
    main()
