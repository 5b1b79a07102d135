#!/usr/bin/env python3
"""Two tovik programs and a crowd of plain IPMSG clients on the simulated LAN: each program's buddy
tree holds the others under the right group headers, in name order, with the member counts in the
headers; a client that leaves and a program that quits lose their rows and lower the counts.

The rows are read from the file that tovik writes when TOVIK_BUDDY_VIEW_DUMP names one."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import BR_ABSENCE, BR_ENTRY, BR_EXIT, gbk  # noqa: E402

# Plain clients: (user and nickname, announced group). Sent in this order, shown in name order.
CLIENTS = (("zoe", "研发部"), ("amy", "研发部"), ("kim", "研发部"), ("bob", ""))


def read_view(path):
    """The dumped tree as [(header text, [(address, display name, image)])]."""
    try:
        with open(path, encoding="utf-8") as file:
            lines = file.read().splitlines()
    except FileNotFoundError:
        return []
    groups = []
    for fields in (line.split("\t") for line in lines):
        if fields[0] == "group":
            groups.append((fields[1], []))
        elif fields[0] == "buddy" and groups:
            groups[-1][1].append((fields[1], fields[2], fields[3]))
    return groups


def group_of(view, name):
    """Header text and member names of the group whose header starts with name + "("."""
    for header, rows in view:
        if header.startswith(name + "("):
            return header, [row[1] for row in rows]
    return None


def view_where(path, condition):
    """A poll for netlab.wait_until: the dumped view once condition(view) holds."""
    def poll():
        view = read_view(path)
        return view if condition(view) else None
    return poll


def address_row(view, address):
    for header, rows in view:
        for row in rows:
            if row[0] == address:
                return header, row
    return None


class BuddyView(unittest.TestCase):
    def test_groups_order_counts_and_departures(self):
        with netlab.Lan() as lan:
            a, b = lan.add_host("a"), lan.add_host("b")
            crowd = lan.add_crowd(len(CLIENTS), label="clients")
            clients = crowd.peer("clients", answer_entries=False)
            views = {host.label: os.path.join(host.folder, "view.txt") for host in (a, b)}
            programs = {host.label: host.run([os.environ["TOVIK_BINARY"]],
                                             env={"TOVIK_BUDDY_VIEW_DUMP": views[host.label],
                                                  "QT_QPA_PLATFORM": "offscreen"})
                        for host in (a, b)}
            for host in (a, b):
                clients.wait_command(BR_ENTRY, source=host.address, timeout=10)

            # Each program sees the other once its view is live.
            for me, other in ((a, b), (b, a)):
                netlab.wait_until(lambda: address_row(read_view(views[me.label]), other.address), 10,
                           f"{other.label} in {me.label}'s view")

            for (name, group), address in zip(CLIENTS, crowd.addresses):
                clients.send(clients.broadcast, BR_ENTRY, gbk(name) + b"\0" + gbk(group) + b"\0",
                             source=address, user=name, host=name.upper())

            for me, other in ((a, b), (b, a)):
                full = ("研发部(3)", ["amy", "kim", "zoe"])
                view = netlab.wait_until(view_where(views[me.label], lambda v: group_of(v, "研发部") == full),
                                         10, f"the group of three in {me.label}'s view")
                ungrouped = group_of(view, "对方未分组好友")
                self.assertIsNotNone(ungrouped, view)
                self.assertIn("bob", ungrouped[1])
                # A plain client has no head picture: image 0; the other program shows its head icon.
                self.assertEqual(address_row(view, crowd.addresses[3])[1][2], "0")
                header, row = address_row(view, other.address)
                self.assertNotEqual(row[2], "0")
                members = group_of(view, header.rsplit("(", 1)[0])[1]
                self.assertEqual(header, f"{header.rsplit('(', 1)[0]}({len(members)})")
                self.assertEqual(members, sorted(members))

            # kim leaves: its row goes and the count follows, in both programs.
            clients.send(clients.broadcast, BR_EXIT, gbk("kim") + b"\0" + gbk("研发部") + b"\0",
                         source=crowd.addresses[2], user="kim", host="KIM")
            for host in (a, b):
                left = ("研发部(2)", ["amy", "zoe"])
                netlab.wait_until(view_where(views[host.label], lambda v: group_of(v, "研发部") == left),
                                  5, f"kim's departure from {host.label}'s view")

            # b quits: a drops its row and lowers the count of b's group.
            header, _ = address_row(read_view(views["a"]), b.address)
            name = header.rsplit("(", 1)[0]
            count = int(header.rsplit("(", 1)[1].rstrip(")"))
            self.assertEqual(programs["b"].stop(grace=5), 0, programs["b"].errors())
            view = netlab.wait_until(view_where(views["a"], lambda v: address_row(v, b.address) is None),
                                     5, "b's departure from a's view")
            after = group_of(view, name)
            # An automatic group may go with its last member.
            if not (count == 1 and after is None):
                self.assertEqual(after[0], f"{name}({count - 1})")
            self.assertEqual(programs["a"].stop(grace=5), 0, programs["a"].errors())


    def test_a_client_that_changes_its_group_leaves_the_old_group(self):
        with netlab.Lan() as lan:
            hosts = [lan.add_host("a"), lan.add_host("b")]
            crowd = lan.add_crowd(2, label="clients")
            clients = crowd.peer("clients", answer_entries=False)
            views = {host.label: os.path.join(host.folder, "view.txt") for host in hosts}
            programs = [host.run([os.environ["TOVIK_BINARY"]],
                                 env={"TOVIK_BUDDY_VIEW_DUMP": views[host.label], "QT_QPA_PLATFORM": "offscreen"})
                        for host in hosts]
            for host in hosts:
                clients.wait_command(BR_ENTRY, source=host.address, timeout=10)

            def announce(command, index, name, group):
                clients.send(clients.broadcast, command, gbk(name) + b"\0" + gbk(group) + b"\0",
                             source=crowd.addresses[index], user=name, host=name.upper())

            def counted(view, name):
                """The clients under the group, when its header counts every row it holds."""
                found = group_of(view, name)
                if found is None or found[0] != f"{name}({len(found[1])})":
                    return None
                return [member for member in found[1] if member in ("amy", "bob")]

            # Two clients without a group; then bob announces one, as a client does after the user
            # changed its group, and then another.
            announce(BR_ENTRY, 0, "amy", "")
            announce(BR_ENTRY, 1, "bob", "")
            for host in hosts:
                netlab.wait_until(view_where(views[host.label], lambda v: counted(v, "对方未分组好友") == ["amy", "bob"]),
                                  10, f"the two ungrouped clients in {host.label}'s view")
            for old, group in (("对方未分组好友", "销售部"), ("销售部", "市场部")):
                announce(BR_ABSENCE, 1, "bob", group)
                for host in hosts:
                    view = netlab.wait_until(view_where(views[host.label], lambda v: counted(v, group) == ["bob"]),
                                             5, f"bob under {group} in {host.label}'s view")
                    # The old group lost bob and counts what it still shows (an emptied one may go).
                    left = group_of(view, old)
                    if left is not None:
                        self.assertEqual(left[0], f"{old}({len(left[1])})", view)
                        self.assertNotIn("bob", left[1], view)
            for program in programs:
                self.assertEqual(program.stop(grace=5), 0, program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
