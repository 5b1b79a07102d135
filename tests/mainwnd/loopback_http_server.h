/*
 * Serves canned HTTP answers over a real loopback socket, so that client code can be tested
 * without a network. The constructor binds and listens before it starts the thread, so Url is
 * usable and connections queue as soon as it returns. The thread takes one connection at a time,
 * notes the request, sends the answer found for its path and closes. The destructor ends the
 * thread before the members go away.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the web fetches' tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Answers GET requests on 127.0.0.1 from a table of path -> whole response; the request lines seen
// are kept.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::map<std::string, std::string> responses) : m_responses(std::move(responses))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The port was left at 0, so the system picks a free one at bind; getsockname tells which.
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        // Shutting the listener down wakes the thread from a blocking accept, whose failure ends
        // Serve. Without that, join could wait forever.
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<std::string> requests;

private:
    void Serve()
    {
        while (!m_stop) {
            const int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0) return;
            std::string request;
            char buffer[4096];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers, or until the peer closes or fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // Stored before the answer goes out, headers included.
            requests.push_back(request);
            // Skips "GET " and stops at the next space: in "GET /a HTTP/1.1" that space is at 6,
            // so two characters from 4 give "/a".
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            const auto found = m_responses.find(path);
            const std::string response =
                found != m_responses.end() ? found->second : "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            // MSG_NOSIGNAL keeps a client that has already hung up from ending the test program
            // with SIGPIPE.
            send(connection, response.data(), response.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    std::map<std::string, std::string> m_responses;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A whole 200 answer with the body.
inline std::string HttpOk(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
