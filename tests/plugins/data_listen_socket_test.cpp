#include "plugins/data_listen_socket.h"

#include "platform/async_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// What the data channel answers a peer on `end` that names a plug-in; empty for nothing.
std::string AskForPlugin(int end)
{
    CAsyncSocket peer;
    peer.Attach(end);
    char block[40] = "{00000000-0000-0000-0000-000000000000}";
    if (peer.Send(block, sizeof block) != static_cast<int>(sizeof block)) return {};
    char reply[6] = {};
    if (peer.Receive(reply, sizeof reply) != 6) return {};
    return std::string(reply, 6);
}

int ThreadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// True once the serving side has closed its end.
bool ClosedByServer(int end)
{
    char byte;
    return ::recv(end, &byte, 1, MSG_DONTWAIT) == 0;
}

}  // namespace

TEST(DataListenSocket, AnswersAnyNamedPluginThatNoneRunsHere)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CDataListenSocket().ServeDataConnection(ends[0]);
    EXPECT_EQ(AskForPlugin(ends[1]), "NODLL\0"s);
}

TEST(DataListenSocket, SilentConnectionsHoldFewThreads)
{
    const int threadsBefore = ThreadCount();
    std::vector<int> silent;
    for (int i = 0; i < 60; ++i) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        CDataListenSocket().ServeDataConnection(ends[0]);
        silent.push_back(ends[1]);
    }
    EXPECT_LE(ThreadCount() - threadsBefore, 16);
    EXPECT_GE(std::count_if(silent.begin(), silent.end(), ClosedByServer), 60 - 16);
    // The silent peers go, and a peer that names a plug-in is answered again.
    for (const int end : silent)
        ::close(end);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(ThreadCount(), threadsBefore);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CDataListenSocket().ServeDataConnection(ends[0]);
    EXPECT_EQ(AskForPlugin(ends[1]), "NODLL\0"s);
}
