#!/usr/bin/env python3
"""A small automation client of Tovik on the session bus (python3-dbus): makes a data set, sets and
reads values, releases it, and prints the buddy list. Its objects live as long as its connection, so
it keeps one for all its calls. Prints one JSON object; the bus errors it meets are named in it.

Usage: automation_script.py [SECONDS [PATH]]
  SECONDS: how long to wait for a non-empty buddy list; PATH: an object path to try first (its
  error's name, or "ok", is printed as "probe")."""

import json
import sys
import time

import dbus

SERVICE = "org.tovik.Messenger"


def face(bus, path, name):
    return dbus.Interface(bus.get_object(SERVICE, path), "org.tovik.Messenger." + name)


def main():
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
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
