#include "platform/async_select.h"

#include "platform/message_window.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <unordered_map>

namespace {

using EventReport = std::function<void(long event, int error)>;

// How a watch's report hands the event on.
enum class Delivery {
    kQueued,      // the report may leave the reading to later work it queues
    kImmediate,   // the event has been handled when the report returns
};

// Watches one socket on the thread that made it. Readiness is turned into one event at a time: for a
// queued report the notifier is switched off while the event is reported and switched on again by a
// queued call, which runs after whatever the report queued (a posted window message) has been handled.
// A report that handles the event at once needs none of that: the notifier stays on and fires again
// only while something still waits.
class SocketWatch : public QObject {
public:
    SocketWatch(SOCKET socket, long events, EventReport report, Delivery delivery)
        : m_socket(socket), m_events(events), m_report(std::move(report)), m_delivery(delivery)
    {
        m_stream = GetIntOption(socket, SOL_SOCKET, SO_TYPE) == SOCK_STREAM;
        m_connectPending = (events & FD_CONNECT) != 0;
        if ((events & (FD_READ | FD_ACCEPT | FD_CLOSE)) != 0) {
            m_read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
            m_read->setEnabled(!m_connectPending);
            connect(m_read, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        }
        if (m_connectPending) {
            m_write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
            connect(m_write, &QSocketNotifier::activated, this, [this] { OnWritable(); });
        }
    }

    // Stops every notification at once; the object itself goes later, as it may be reporting now.
    void Cancel()
    {
        m_cancelled = true;
        if (m_read != nullptr) m_read->setEnabled(false);
        if (m_write != nullptr) m_write->setEnabled(false);
        deleteLater();
    }

private:
    void OnReadable()
    {
        if (m_delivery == Delivery::kImmediate) {
            Report(m_events & FD_READ, 0);
            return;
        }
        m_read->setEnabled(false);
        long event = 0;
        int error = 0;
        if ((m_events & FD_ACCEPT) != 0) {
            event = FD_ACCEPT;
        } else if (m_stream) {
            char byte;
            const ssize_t peeked = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (peeked > 0) {
                event = m_events & FD_READ;
            } else if (peeked == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                error = peeked == 0 ? 0 : errno;
                event = m_events & FD_CLOSE;
                m_closed = true;  // the end of a connection is reported once
            }
        } else {
            event = m_events & FD_READ;
        }
        if (event != 0) {
            Report(event, error);
        } else if (m_closed) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_cancelled && !m_closed) m_read->setEnabled(true);
            },
            Qt::QueuedConnection);
    }

    void OnWritable()
    {
        m_write->setEnabled(false);
        m_connectPending = false;
        const int error = GetIntOption(m_socket, SOL_SOCKET, SO_ERROR);
        Report(FD_CONNECT, error < 0 ? errno : error);
        if (!m_cancelled && m_read != nullptr && error == 0) m_read->setEnabled(true);
    }

    void Report(long event, int error)
    {
        if (!m_cancelled) m_report(event, error);
    }

    SOCKET m_socket;
    long m_events;
    EventReport m_report;
    Delivery m_delivery;
    bool m_stream = false;
    bool m_connectPending = false;
    bool m_closed = false;
    bool m_cancelled = false;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
};

std::mutex g_watchMutex;
std::unordered_map<SOCKET, SocketWatch*> g_watches;

bool IsOpenDescriptor(SOCKET socket)
{
    return socket >= 0 && ::fcntl(socket, F_GETFD) >= 0;
}

int Select(SOCKET socket, long events, EventReport report, Delivery delivery)
{
    if (!IsOpenDescriptor(socket)) {
        errno = EBADF;
        return SOCKET_ERROR;
    }
    std::lock_guard lock(g_watchMutex);
    if (const auto found = g_watches.find(socket); found != g_watches.end()) {
        found->second->Cancel();
        g_watches.erase(found);
    }
    if (events != 0 && report)
        g_watches.emplace(socket, new SocketWatch(socket, events, std::move(report), delivery));
    return 0;
}

}  // namespace

int SelectSocketEvents(SOCKET socket, long events, EventReport report)
{
    return Select(socket, events, std::move(report), Delivery::kQueued);
}

int WSAAsyncSelect(SOCKET socket, HWND window, UINT message, long events)
{
    if (events != 0 && !IsWindow(window)) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    // A selected socket never blocks the window's thread.
    if (events != 0 && SetNonBlocking(socket, true) != 0) return SOCKET_ERROR;
    // A datagram's event is handled at once by the window, which is on this thread: a posted message
    // would cost a wake-up and an event-loop pass per datagram, and the notifier two more switches.
    if (GetIntOption(socket, SOL_SOCKET, SO_TYPE) == SOCK_DGRAM) {
        return Select(socket, events, [socket, window, message](long event, int error) {
            SendMessage(window, message, static_cast<WPARAM>(socket), WSAMAKESELECTREPLY(event, error));
        }, Delivery::kImmediate);
    }
    return Select(socket, events, [socket, window, message](long event, int error) {
        PostMessage(window, message, static_cast<WPARAM>(socket), WSAMAKESELECTREPLY(event, error));
    }, Delivery::kQueued);
}
