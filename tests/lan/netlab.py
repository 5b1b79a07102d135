"""A simulated LAN for tests: network namespaces joined by a bridge, addresses in 198.18.0.0/15.

    with netlab.Lan() as lan:              # exits with SKIP_CODE when the machine cannot do it
        a, b = lan.add_host("a"), lan.add_host("b")
        crowd = lan.add_crowd(1000, known_to=[a])   # one namespace carrying 1000 addresses
        proc = a.run(["tovik"])            # own HOME/XDG folders, own host name, output collected
        with b.peer(user="bob") as bob:    # an IPMSG test peer whose socket lives in b
            ...

The bridge lives in a "switch" namespace of its own; every host namespace has loopback and one
interface "eth0" on that bridge. Namespaces are named "tovik-<pid>-<n>"; everything is removed when
the Lan closes, at exit, on SIGTERM/SIGHUP, and (for runs that were killed) by the sweep of stale
namespaces whose process is gone at the start of the next run. Only addresses of the LAN's network
and loopback are ever configured.
"""

import atexit
import contextlib
import ctypes
import ipaddress
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import ipmsg_peer

SKIP_CODE = 77  # CTest's SKIP_RETURN_CODE for the lan tests
PREFIX = "tovik-"
TEST_NETWORK = ipaddress.ip_network("198.18.0.0/15")
_NAMESPACE = re.compile(r"^tovik-(\d+)-(\w+)$")
_TEMP_FOLDER = re.compile(r"^tovik-lan-(\d+)-")
_CLONE_NEWNET = 0x40000000

_libc = ctypes.CDLL(None, use_errno=True)
_open_lans = []
_counter = 0
_counter_lock = threading.Lock()


def _next_number():
    global _counter
    with _counter_lock:
        _counter += 1
        return _counter


def _ip(*args, namespace=None, input=None):
    command = ["ip"] + (["-n", namespace] if namespace else []) + list(args)
    result = subprocess.run(command, input=input, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: {result.stderr.strip()}")
    return result.stdout


def _setns(fd):
    if _libc.setns(fd, _CLONE_NEWNET) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))


@contextlib.contextmanager
def inside(namespace):
    """Moves the calling thread into the namespace; sockets made meanwhile stay there."""
    own = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
    target = os.open(f"/run/netns/{namespace}", os.O_RDONLY)
    try:
        _setns(target)
        try:
            yield
        finally:
            _setns(own)
    finally:
        os.close(target)
        os.close(own)


def unavailable_reason():
    """Why this machine cannot run the simulated LAN, or None."""
    if os.geteuid() != 0:
        return "needs root"
    if shutil.which("ip") is None or shutil.which("unshare") is None:
        return "needs iproute2 and util-linux"
    probe = f"{PREFIX}{os.getpid()}-probe"
    try:
        _ip("netns", "add", probe)
    except RuntimeError as error:
        return f"network namespaces unavailable: {error}"
    _ip("netns", "del", probe)
    return None


def skip_unless_available():
    reason = unavailable_reason()
    if reason:
        print(f"SKIP: {reason}", file=sys.stderr)
        sys.exit(SKIP_CODE)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def _kill_namespace_processes(namespace):
    result = subprocess.run(["ip", "netns", "pids", namespace], capture_output=True, text=True)
    for pid in result.stdout.split():
        with contextlib.suppress(ProcessLookupError):
            os.kill(int(pid), signal.SIGKILL)


def _delete_namespace(namespace):
    _kill_namespace_processes(namespace)
    subprocess.run(["ip", "netns", "del", namespace], capture_output=True)


def our_namespaces():
    """Names of all namespaces of this harness (any run)."""
    result = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True)
    names = [line.split()[0] for line in result.stdout.splitlines() if line.strip()]
    return [name for name in names if _NAMESPACE.match(name)]


def sweep_stale():
    """Removes namespaces and temporary folders left by runs whose process is gone."""
    for name in our_namespaces():
        if not _alive(int(_NAMESPACE.match(name).group(1))):
            _delete_namespace(name)
    temp = tempfile.gettempdir()
    for entry in os.listdir(temp):
        match = _TEMP_FOLDER.match(entry)
        if match and not _alive(int(match.group(1))):
            shutil.rmtree(os.path.join(temp, entry), ignore_errors=True)


def _close_all():
    for lan in list(_open_lans):
        lan.close()


def _on_signal(signum, _frame):
    # Unwinds the test so that its finally blocks and the Lan's close run.
    raise SystemExit(128 + signum)


def _install_cleanup():
    atexit.register(_close_all)
    if threading.current_thread() is threading.main_thread():
        for signum in (signal.SIGTERM, signal.SIGHUP):
            if signal.getsignal(signum) == signal.SIG_DFL:
                signal.signal(signum, _on_signal)


def wait_until(predicate, timeout, what):
    """The first true value of predicate(), polled until the timeout; TimeoutError names `what`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(f"no {what} within {timeout} s")


class Process:
    """A program started in a host namespace; its output goes to files in the host's folder."""

    def __init__(self, host, argv, popen, stdout_path, stderr_path):
        self.host, self.argv, self.popen = host, argv, popen
        self.stdout_path, self.stderr_path = stdout_path, stderr_path

    @property
    def pid(self):
        return self.popen.pid

    def wait(self, timeout=None):
        return self.popen.wait(timeout)

    def running(self):
        return self.popen.poll() is None

    def output(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def errors(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def stop(self, grace=2.0):
        """Ends the program's whole process group: SIGTERM, then SIGKILL after the grace time."""
        if self.popen.poll() is not None:
            return self.popen.returncode
        for signum, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.popen.pid, signum)
            try:
                return self.popen.wait(wait)
            except subprocess.TimeoutExpired:
                continue
        return self.popen.returncode


class Host:
    """A network namespace with loopback and eth0 on the LAN's bridge, and a folder of its own."""

    def __init__(self, lan, label, namespace, addresses, folder):
        self.lan, self.label, self.namespace = lan, label, namespace
        self.addresses = addresses
        self.folder = folder
        self.home = os.path.join(folder, "home")
        self.processes = []
        self.peers = []
        self.mac = None

    @property
    def address(self):
        return self.addresses[0]

    def inside(self):
        return inside(self.namespace)

    def environment(self):
        """The environment of programs run here: HOME and the XDG folders inside the host's folder, and
        no session bus."""
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.folder, "runtime"))
        # No program of a test reaches the desktop's session bus or starts one of its own (a bus that
        # is not there stops both); a test that wants a bus makes its own.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "no-session-bus")
        # The desktop tests click by the windows' client coordinates under the window manager's caption;
        # a test of the program's own captions clears this.
        env["TOVIK_SYSTEM_CAPTIONS"] = "1"
        return env

    def run(self, argv, env=None, hostname=None):
        """Starts argv in this namespace with the host's own home and host name (default: its label)."""
        number = len(self.processes) + 1
        base = os.path.join(self.folder, f"{number}-{os.path.basename(argv[0])}")
        environment = self.environment()
        environment.update(env or {})
        # A UTS namespace of its own gives the program the host's name.
        command = ["ip", "netns", "exec", self.namespace, "unshare", "--uts", "--",
                   "sh", "-c", 'hostname "$0" && exec "$@"', hostname or self.label, *argv]
        with open(base + ".out", "wb") as out, open(base + ".err", "wb") as err:
            popen = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                     env=environment, cwd=self.home, start_new_session=True)
        process = Process(self, argv, popen, base + ".out", base + ".err")
        self.processes.append(process)
        return process

    def execute(self, argv, timeout=30):
        """Runs argv here to its end; returns the CompletedProcess (text output)."""
        return subprocess.run(["ip", "netns", "exec", self.namespace, *argv], capture_output=True,
                              text=True, timeout=timeout, env=self.environment())

    def peer(self, user, host=None, **options):
        """An IPMSG test peer whose socket lives in this namespace (closed with the LAN)."""
        options.setdefault("broadcast", str(self.lan.broadcast))
        with self.inside():
            made = ipmsg_peer.Peer(user, host or self.label, **options)
        made.home = self.inside
        self.peers.append(made)
        return made

    def take_new_address(self):
        """The host gives up its address and takes a free one of the LAN, as after a new lease; its
        interface and hardware address stay. Returns the new address."""
        new = self.lan._allocate(1)[0]
        prefix = self.lan.network.prefixlen
        _ip("-batch", "-", namespace=self.namespace,
            input=f"address del {self.address}/{prefix} dev eth0\n"
                  f"address add {new}/{prefix} broadcast {self.lan.broadcast} dev eth0\n")
        # Deleting the only address took the route of the limited broadcast with it.
        _ip("route", "replace", "255.255.255.255", "dev", "eth0", namespace=self.namespace)
        self.addresses[0] = new
        return new

    def close(self):
        for made in self.peers:
            made.close()
        for process in self.processes:
            process.stop()


class Lan:
    """The switch namespace with its bridge and the hosts attached to it."""

    def __init__(self, network="198.18.0.0/16"):
        self.network = ipaddress.ip_network(network)
        if not self.network.subnet_of(TEST_NETWORK):
            raise ValueError(f"{network} lies outside {TEST_NETWORK}")
        self.broadcast = self.network.broadcast_address
        self._free = self.network.hosts()
        self.hosts = []
        self.namespaces = []
        self.closed = False
        sweep_stale()
        self.folder = tempfile.mkdtemp(prefix=f"tovik-lan-{os.getpid()}-")
        _open_lans.append(self)
        if len(_open_lans) == 1:
            _install_cleanup()
        try:
            self.switch = self._add_namespace()
            _ip("link", "add", "br0", "type", "bridge", namespace=self.switch)
            _ip("link", "set", "br0", "up", namespace=self.switch)
        except BaseException:
            self.close()
            raise

    def _add_namespace(self):
        name = f"{PREFIX}{os.getpid()}-{_next_number()}"
        _ip("netns", "add", name)
        self.namespaces.append(name)
        # Only the LAN's IPv4 addresses: no IPv6 link-local traffic on the bridge.
        with inside(name):
            for scope in ("default", "all"):
                with open(f"/proc/sys/net/ipv6/conf/{scope}/disable_ipv6", "w") as file:
                    file.write("1")
        _ip("link", "set", "lo", "up", namespace=name)
        return name

    def _allocate(self, count):
        try:
            return [str(next(self._free)) for _ in range(count)]
        except StopIteration:
            raise ValueError(f"{self.network} has no room for {count} more addresses") from None

    def _attach(self, label, addresses, subnet_prefix=None):
        namespace = self._add_namespace()
        port = f"p{namespace.rsplit('-', 1)[1]}"
        _ip("link", "add", "eth0", "netns", namespace, "type", "veth", "peer", "name", port,
            "netns", self.switch)
        _ip("link", "set", port, "master", "br0", "up", namespace=self.switch)
        prefix = subnet_prefix or self.network.prefixlen
        commands = [f"address add {addresses[0]}/{prefix} broadcast {self.broadcast} dev eth0"]
        commands += [f"address add {address}/{prefix} dev eth0" for address in addresses[1:]]
        _ip("-batch", "-", namespace=namespace, input="\n".join(commands) + "\n")
        _ip("link", "set", "eth0", "up", namespace=namespace)
        if subnet_prefix:
            _ip("route", "add", str(self.network), "dev", "eth0", namespace=namespace)
        # Without a default route the limited broadcast has no way out; it stays on the LAN's bridge.
        _ip("route", "add", "255.255.255.255", "dev", "eth0", namespace=namespace)
        folder = os.path.join(self.folder, label)
        host = Host(self, label, namespace, addresses, folder)
        for sub in ("home", "runtime"):
            os.makedirs(os.path.join(folder, sub), mode=0o700)
        host.mac = re.search(r"link/ether (\S+)", _ip("link", "show", "eth0", namespace=namespace)).group(1)
        self.hosts.append(host)
        return host

    def add_host(self, label=None, subnet_prefix=None):
        """A host with one address of the LAN. With subnet_prefix its address has that narrower prefix
        and a route puts the LAN's whole network on its link: most of the LAN lies beyond its subnet,
        reached without a gateway."""
        label = label or f"host{len(self.hosts) + 1}"
        return self._attach(label, self._allocate(1), subnet_prefix)

    def unanswered_addresses(self, count):
        """Addresses of the LAN that no host carries: nothing answers the ARP requests for them, so
        what is sent to them waits in the sender's kernel until it gives up (a forger's addresses)."""
        return self._allocate(count)

    def add_crowd(self, count, label="crowd", known_to=()):
        """One namespace carrying `count` addresses, to send datagrams from many hosts at once.

        Hosts in `known_to` get permanent neighbour entries for them, so that answering thousands
        of addresses does not overflow their ARP tables.
        """
        crowd = self._attach(label, self._allocate(count))
        lines = [f"neighbour replace {address} lladdr {crowd.mac} dev eth0 nud permanent"
                 for address in crowd.addresses]
        for host in known_to:
            _ip("-batch", "-", namespace=host.namespace, input="\n".join(lines) + "\n")
        return crowd

    def dump_output(self, stream=sys.stderr):
        """Writes what every program printed, for the log of a failed test."""
        for host in self.hosts:
            for process in host.processes:
                for path in (process.stdout_path, process.stderr_path):
                    text = ""
                    with contextlib.suppress(OSError), open(path, errors="replace") as file:
                        text = file.read()
                    if text:
                        print(f"--- {host.label}: {' '.join(process.argv)} ({path[-3:]})\n{text}",
                              file=stream)

    def close(self):
        if self.closed:
            return
        self.closed = True
        for host in self.hosts:
            with contextlib.suppress(Exception):
                host.close()
        for name in reversed(self.namespaces):
            _delete_namespace(name)
        shutil.rmtree(self.folder, ignore_errors=True)
        if self in _open_lans:
            _open_lans.remove(self)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            self.dump_output()
        self.close()
