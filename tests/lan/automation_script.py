#!/usr/bin/env python3
"""A small automation client of Tovik on the session bus (python3-dbus): makes a data set, sets and
reads values, releases it, and prints the buddy list. Its objects live as long as its connection, so
it keeps one for all its calls. Prints one JSON object; the bus errors it meets are named in it.

Usage: automation_script.py [SECONDS [PATH]]
  SECONDS: how long to wait for a non-empty buddy list; PATH: an object path to try first (its
  error's name, or "ok", is printed as "probe").
       automation_script.py SECONDS flood
  asks for more than the program gives a client: the XML text of a collection holding one 1 MiB set
  600 times, a short XML text of many empty sets, and day notes without end; prints the errors met
  and how many notes were taken."""

import json
import sys
import time

import dbus

SERVICE = "org.tovik.Messenger"


def face(bus, path, name):
    return dbus.Interface(bus.get_object(SERVICE, path), "org.tovik.Messenger." + name)


def error_of(call, *arguments):
    """The name of the error the call met, or "ok"."""
    try:
        call(*arguments)
        return "ok"
    except dbus.DBusException as error:
        return error.get_dbus_name()


def flood(bus, root):
    result = {}
    data = face(bus, root.CreateObject("Tovik.TKData"), "Data")
    data.SetBytes("b", dbus.ByteArray(b"x" * (1 << 20)))
    sets = face(bus, root.CreateObject("Tovik.TKDataCollection"), "DataCollection")
    for _ in range(600):
        sets.Add(data.object_path)
    result["toxml"] = error_of(sets.ToXML)
    empty = face(bus, root.CreateObject("Tovik.TKDataCollection"), "DataCollection")
    result["fromxml"] = error_of(empty.FromXML, "<TovikDataCollection>" + "<TovikData/>" * 600000
                                 + "</TovikDataCollection>")
    calendar = face(bus, root.CreateObject("Tovik.TKCalendar"), "Calendar")
    result["leap"] = bool(calendar.IsLeapYear(dbus.Int16(2000)))
    taken = 0
    for day in range(1, 2000):
        year, rest = divmod(day, 12 * 28)
        month, date = divmod(rest, 28)
        try:
            written = calendar.SetDayNote(dbus.Int16(2030 + year), dbus.Int16(month + 1), dbus.Int16(date + 1),
                                          "笔记" * 100, False)
        except dbus.DBusException as error:
            result["note"] = error.get_dbus_name()
            break
        if not written:
            result["note"] = "not written"
            break
        taken += 1
    result["notes"] = taken
    return result


def main():
    if sys.argv[2:] == ["flood"]:
        bus = dbus.SessionBus()
        print(json.dumps(flood(bus, face(bus, "/Root", "Root"))))
        return
    wait = float(sys.argv[1]) if len(sys.argv) > 1 else 0
    bus = dbus.SessionBus()
    root = face(bus, "/Root", "Root")
    result = {}
    if len(sys.argv) > 2:
        try:
            face(bus, sys.argv[2], "Data").GetCount()
            result["probe"] = "ok"
        except dbus.DBusException as error:
            result["probe"] = error.get_dbus_name()

    path = root.CreateObject("Tovik.TKData")
    data = face(bus, path, "Data")
    data.SetLong("count", 3)
    data.SetString("名字", "张三")
    result["path"] = str(path)
    result["count"] = [bool(value) if i == 0 else int(value) for i, value in enumerate(data.GetLong("count"))]
    result["name"] = [bool(value) if i == 0 else str(value) for i, value in enumerate(data.GetString("名字"))]
    result["keys"] = int(data.GetCount())
    result["xml"] = str(data.ToXML())
    data.Release()
    try:
        data.GetCount()
        result["released"] = "ok"
    except dbus.DBusException as error:
        result["released"] = error.get_dbus_name()

    deadline = time.monotonic() + wait
    while True:
        try:
            found, users = root.GetUsers()
            result["users"] = [{str(key): (str(value) if isinstance(value, dbus.String) else int(value))
                                for key, value in user.items()} for user in users]
            result["version"] = str(root.GetVersion())
        except dbus.DBusException as error:
            result["error"] = error.get_dbus_name()
        if result.get("users") or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    if result.get("users"):
        # A send to a listed user, and one to an address that nobody listed has: nothing goes there.
        result["sent"] = bool(root.SendMsg(result["users"][0]["IP"], "你好", ""))
        result["sent to nobody"] = bool(root.SendMsg("198.18.255.254", "你好", ""))
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
