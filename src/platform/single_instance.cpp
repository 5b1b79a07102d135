/*
 * Holds an flock on a file for as long as the program runs and listens on a Unix socket beside it.
 * Acquire has to return true before Listen is called, since Listen deletes the socket file it
 * finds. A start that is refused the lock calls BringRunningForward, and its bare connection is
 * the whole message. The knock arrives through a Qt notifier, so Listen needs a thread with an
 * event loop.
 */
#include "platform/single_instance.h"

#include "platform/own_places.h"
#include "platform/text_encoding.h"

#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// XDG_RUNTIME_DIR, else a private folder of the user's own under /tmp.
std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime != nullptr && *runtime != '\0'
                                   ? std::string(runtime)
                                   : "/tmp/tovik-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for the closing zero that the memset provides: with a 108-byte
    // sun_path, 107 characters fit.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

}  // namespace

SingleInstance::SingleInstance(std::string name)
    : m_lockPath(RuntimeFolder() + "/" + name + ".lock"), m_socketPath(RuntimeFolder() + "/" + name + ".sock")
{
    SetOwnPlace("runtime lock", Utf8ToGbk(m_lockPath));
    SetOwnPlace("runtime socket", Utf8ToGbk(m_socketPath));
}

// The notifier goes before the descriptor it watches. The socket file is removed only by the
// object that listened, and while the lock is still held, so a newer start cannot lose its own.
// Closing the lock file last releases the lock.
SingleInstance::~SingleInstance()
{
    delete m_notifier;
    if (m_listenFd != -1) {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd != -1) close(m_lockFd);
}

bool SingleInstance::Acquire(int waitMs)
{
    // The descriptor is kept after a timeout, so Acquire can be called again. O_CLOEXEC matters
    // because an flock lasts as long as any copy of its descriptor, even one in a started program.
    if (m_lockFd == -1) m_lockFd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Where no lock can be made no other start can hold one either: the program runs unguarded.
    if (m_lockFd == -1) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // flock has no timeout of its own, so it is tried every 5 ms; a waitMs of 0 gives a single
    // attempt.
    while (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SingleInstance::Listen(std::function<void()> onKnock)
{
    sockaddr_un address;
    if (m_listenFd != -1 || !FillAddress(m_socketPath, address)) return;
    m_onKnock = std::move(onKnock);
    // The lock is held, so a socket file left here belongs to a start that ended without cleaning up.
    unlink(m_socketPath.c_str());
    // Non-blocking, so that accept4 in the handler returns at once if the connection has gone by
    // then.
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd == -1) return;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 4) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] {
        // Nothing is read from the peer. Further knocks in the queue keep the socket readable and
        // activate the notifier again.
        const int peer = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer == -1) return;
        close(peer);
        if (m_onKnock) m_onKnock();
    });
}

bool SingleInstance::BringRunningForward() const
{
    sockaddr_un address;
    if (!FillAddress(m_socketPath, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return false;
    // A connection succeeds once it is queued, so true means that somebody listens, not that
    // onKnock has already run.
    const bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}
