#include "plugins/data_listen_socket.h"

#include "platform/async_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>

using namespace std::string_literals;

TEST(DataListenSocket, AnswersAnyNamedPluginThatNoneRunsHere)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CDataListenSocket().ServeDataConnection(ends[0]);
    CAsyncSocket peer;
    peer.Attach(ends[1]);
    char block[40] = "{00000000-0000-0000-0000-000000000000}";
    ASSERT_EQ(peer.Send(block, sizeof block), static_cast<int>(sizeof block));
    char reply[6] = {};
    ASSERT_EQ(peer.Receive(reply, sizeof reply), 6);
    EXPECT_EQ(std::string(reply, 6), "NODLL\0"s);
}
