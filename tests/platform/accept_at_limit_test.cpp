#include "platform/sockets.h"
#include "support/every_descriptor_taken.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kWaiting = 5;

// In a child process (its descriptors are its own): a listener with connections waiting, then every
// descriptor taken. Each accept fails at the limit but takes one connection off the queue, which its
// client sees closed; afterwards nothing waits. The exit code tells what went wrong.
int AcceptAtTheLimit()
{
    const SOCKET listener = OpenSocket(SOCK_STREAM);
    if (listener < 0 || BindSocket(listener, inet_addr("127.0.0.1"), 0) != 0 || ListenSocket(listener, 16) != 0)
        return 10;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    std::vector<int> clients;
    for (int i = 0; i < kWaiting; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) return 11;
        clients.push_back(client);
    }
    if (!TakeEveryDescriptor()) return 12;

    for (int i = 0; i < kWaiting; ++i) {
        if (AcceptSocket(listener, nullptr, nullptr) != INVALID_SOCKET || errno != EMFILE) return 20 + i;
    }
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 0) != 0) return 30;  // the queue is empty
    for (const int client : clients) {
        char byte;
        const ssize_t read = ::recv(client, &byte, 1, MSG_DONTWAIT);
        if (!(read == 0 || (read < 0 && errno == ECONNRESET))) return 40;
    }
    return 0;
}

TEST(AcceptAtTheLimit, AWaitingConnectionIsClosedInsteadOfLeftOnTheQueue)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(AcceptAtTheLimit());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
