/*
 * Checks how the viewer's link treats image answers that are false, cut short or whole. A small
 * server on its own thread performs the handshake, reads one image request and holds its prepared
 * answer until the test releases it. The link reports through callbacks, which count under a mutex
 * and wake the waiting test. Each case uses a new server and a new link.
 */
#include "transfer/remote_viewer_link.h"

#include "transfer/remote_assist_frames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A server that takes the two channels as the real one does, then answers one image request with
// whatever the test wants to put on the image channel, once the test lets it.
class HostileServer {
public:
    explicit HostileServer(std::vector<BYTE> answer) : m_answer(std::move(answer))
    {
        m_listener = OpenSocket(SOCK_STREAM);
        // Port 0 lets the system choose a free port, which getsockname then reads back. The socket
        // listens before the thread starts, so the link may connect at once.
        BindSocket(m_listener, htonl(INADDR_LOOPBACK), 0);
        ListenSocket(m_listener, 5);
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &size);
        port = ntohs(bound.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HostileServer()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Set under the lock so that Serve cannot miss it between testing its condition and
            // going to sleep.
            m_ending = true;
        }
        m_released.notify_all();
        // Shutting down wakes a thread blocked in accept or recv. The sockets are closed only
        // after the join, so their numbers cannot be reused while Serve still works with them.
        shutdown(m_listener, SHUT_RDWR);
        for (SOCKET socket : {m_command.load(), m_image.load()})
            if (socket != INVALID_SOCKET) shutdown(socket, SHUT_RDWR);
        m_thread.join();
        for (SOCKET socket : {m_listener, m_command.load(), m_image.load()})
            if (socket != INVALID_SOCKET) CloseSocket(socket);
    }
    UINT port = 0;

    // The request was looked at while the image is awaited: the answer may go.
    void Answer()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_answerReleased = true;
        }
        m_released.notify_all();
    }

private:
    void Serve()
    {
        m_command = AcceptSocket(m_listener, nullptr, nullptr);
        if (m_command == INVALID_SOCKET) return;
        // The ack goes out before the second accept, because the viewer waits for it before
        // opening the image channel.
        SendFrame(m_command, nullptr, 0, kAssistAck, false);
        m_image = AcceptSocket(m_listener, nullptr, nullptr);
        if (m_image == INVALID_SOCKET) return;
        // 15 counts the 14 characters and the closing zero.
        SendFrame(m_command, "Connect is OK.", 15, kAssistVersion, false);
        BYTE request[8];
        // The request is two values of four bytes; MSG_WAITALL waits for all eight even if they
        // arrive apart.
        if (recv(m_image, request, sizeof request, MSG_WAITALL) != sizeof request) return;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // The flags keep a release that comes before this wait, so a notification sent early
            // is not lost.
            m_released.wait(guard, [this] { return m_answerReleased || m_ending; });
            if (m_ending) return;
        }
        // The link may already have closed its end; MSG_NOSIGNAL turns that into an error instead
        // of a signal that ends the process.
        send(m_image, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
        // Ends the data, so a link still waiting for the rest of a short image sees the end
        // instead of silence.
        shutdown(m_image, SHUT_WR);
    }

    std::vector<BYTE> m_answer;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_answerReleased = false, m_ending = false;
    SOCKET m_listener = INVALID_SOCKET;
    // Atomic because the destructor reads them while Serve may still be setting them.
    std::atomic<SOCKET> m_command{INVALID_SOCKET}, m_image{INVALID_SOCKET};
    std::thread m_thread;
};

std::vector<BYTE> Header(UINT size, UINT width, UINT height)
{
    std::vector<BYTE> header(13);
    header[0] = kAssistFrame;
    PutU32(header.data() + 1, size);
    PutU32(header.data() + 5, width);
    PutU32(header.data() + 9, height);
    return header;
}

// What a server puts on the image channel is believed only as far as it is whole and plausible: an
// image that is announced beyond any desktop, cut short, or not announced at all gives no picture, no
// allocation of the announced size and a link that is made anew.
TEST(RemoteViewerLinkTest, AnImageThatIsNotWholeOrPlausibleIsDropped)
{
    // Announces 4096 bytes but sends only 100 after the 13 of the header.
    std::vector<BYTE> cutShort = Header(4096, 10, 10);
    cutShort.resize(13 + 100);
    std::vector<BYTE> whole = Header(5, 2, 2);
    whole.insert(whole.end(), {1, 2, 3, 4, 5});
    struct Case {
        const char* name;
        std::vector<BYTE> answer;
        bool shown;
    } const cases[] = {
        {"4 GB announced", Header(0xFFFFFFF0u, 1280, 1024), false},
        {"a screen beyond any desktop", Header(1000, 0x7FFFFFFF, 2), false},
        {"cut short", cutShort, false},
        {"no header type", std::vector<BYTE>(13, 0), false},
        {"a whole image", whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.answer);
        // Declared before the link, so they outlive it and the callbacks never touch destroyed
        // locals.
        std::mutex lock;
        std::condition_variable changed;
        // -1 means not reported yet, which keeps a refused connection (0) apart from no answer.
        int connected = -1, shown = 0, missed = 0;
        std::size_t shownSize = 0;
        CRemoteViewerLink link;
        link.onConnected = [&](BOOL ok) {
            std::lock_guard<std::mutex> guard(lock);
            connected = ok;
            changed.notify_all();
        };
        link.onImage = [&](HGLOBAL block, UINT, UINT, UINT) {
            std::lock_guard<std::mutex> guard(lock);
            ++shown;
            shownSize = GlobalSize(block);
            // The callback owns the block it is given and must free it.
            GlobalFree(block);
            changed.notify_all();
        };
        link.onImageMissed = [&] {
            std::lock_guard<std::mutex> guard(lock);
            ++missed;
            changed.notify_all();
        };
        link.Connect(htonl(INADDR_LOOPBACK), server.port);
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return connected >= 0; }));
        ASSERT_EQ(connected, TRUE);
        EXPECT_EQ(link.Greeting(), "Connect is OK.");
        // The callbacks take this same mutex, so it is not held while the link is called.
        guard.unlock();
        EXPECT_TRUE(link.RequestImage(3, 0));
        // Certain to come while the first is awaited, as the server holds its answer until Answer
        // is called.
        EXPECT_FALSE(link.RequestImage(3, 0)) << "a second image asked while one is awaited";
        server.Answer();
        guard.lock();
        // Either callback ends the wait, so a wrong outcome fails at the checks below instead of
        // running into the time limit.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(15), [&] { return shown + missed > 0; }));
        EXPECT_EQ(shown, c.shown ? 1 : 0);
        if (c.shown) EXPECT_EQ(shownSize, 5u);
        // Read as soon as the miss is reported, so a link that reported first and disconnected
        // later could fail here.
        EXPECT_EQ(link.IsConnected() != FALSE, c.shown) << "the link went on after a broken image";
    }
}

}  // namespace
