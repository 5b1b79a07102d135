"""An Xvfb for the benchmarks, and the moment a program's first window is mapped on it, seen from the X
server (through libX11; no window manager).

A watch is opened on the root window before the program starts; `wait_for(pid)` returns the
perf_counter time of the first top-level, non-override-redirect window whose _NET_WM_PID is pid, and
its title.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import time


def start_xvfb(display):
    """An Xvfb on display (":N"), ready for clients; terminate() it when done."""
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
            return server
        time.sleep(0.05)
    server.kill()
    sys.exit("Xvfb did not start")

_x = ctypes.CDLL(ctypes.util.find_library("X11"))
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                  ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x.XSetErrorHandler.argtypes = [ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
ANY_PROPERTY_TYPE = 0

# A window that is gone before its property is read only makes that read fail.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
_x.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("map", _MapEvent), ("pad", ctypes.c_long * 24)]


class WindowWatch:
    def __init__(self, display):
        self.display = _x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"no X display {display}")
        _x.XSelectInput(self.display, _x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        _x.XSync(self.display, 0)
        self.pid_atom = _x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.name_atom = _x.XInternAtom(self.display, b"_NET_WM_NAME", 0)

    def _property(self, window, atom):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x.XGetWindowProperty(self.display, window, atom, 0, 1024, 0, ANY_PROPERTY_TYPE, ctypes.byref(kind),
                                 ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                 ctypes.byref(data)) != 0 or not data.value:
            return None
        try:
            if fmt.value == 32:
                return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
            return ctypes.string_at(data, count.value).decode("utf-8", "replace")
        finally:
            _x.XFree(data)

    def wait_for(self, pid, timeout):
        """(time, title) of pid's first mapped window, or (None, None) after timeout seconds."""
        deadline = time.perf_counter() + timeout
        event = _Event()
        fd = _x.XConnectionNumber(self.display)
        while time.perf_counter() < deadline:
            if not _x.XPending(self.display):
                select.select([fd], [], [], max(0.0, deadline - time.perf_counter()))
                continue
            _x.XNextEvent(self.display, ctypes.byref(event))
            seen = time.perf_counter()
            if event.type != MAP_NOTIFY or event.map.override_redirect:
                continue
            if self._property(event.map.window, self.pid_atom) == pid:
                return seen, self._property(event.map.window, self.name_atom)
        return None, None

    def close(self):
        _x.XCloseDisplay(self.display)


def program_and_iptux(no_iptux):
    """The program TOVIK_BINARY names and iptux beside it (None when it is not wanted or not installed);
    the machine's load is printed first, since every figure is read against it."""
    if "TOVIK_BINARY" not in os.environ:
        sys.exit("TOVIK_BINARY names the program to measure")
    tovik = os.path.abspath(os.environ["TOVIK_BINARY"])
    iptux = None if no_iptux else shutil.which("iptux")
    if iptux is None and not no_iptux:
        print("iptux is not installed (apt-get install iptux): the program is measured alone")
    with open("/proc/loadavg") as file:
        print(f"load average before: {' '.join(file.read().split()[:3])}", flush=True)
    return tovik, iptux
