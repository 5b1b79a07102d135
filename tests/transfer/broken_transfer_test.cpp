#include "platform/stream_io.h"
#include "support/test_folder.h"
#include "transfer/file_receive_job.h"
#include "transfer/file_serving_job.h"
#include "transfer_loopback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Either side of a transfer breaks off at a random moment, 50 times: a file under its own name is
// always the whole file, and the side that stays goes on to the next transfer.
TEST(BrokenTransfer, AnEndAtAnyMomentLeavesNoFileThatLooksWhole)
{
    const std::string root = FreshTestFolder();
    std::mt19937 random(20);
    std::string bytes(3 << 20, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::ofstream(root + "/source.bin", std::ios::binary) << bytes;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const std::string save = root + "/save" + std::to_string(round);
        fs::create_directories(save);
        const bool senderBreaks = round % 2 == 0;
        const auto breakAfterMs = std::uniform_int_distribution<int>(0, 20)(random);
        LoopbackPair pair;
        FileServingJob serving;
        serving.connection = std::make_unique<TcpConnection>();
        serving.connection->socket = pair.sender;
        serving.request.command = kCommandGetFileData;
        serving.limits.transMax = 8192;
        serving.state = kServeFileData;
        serving.served = RealPath(root + "/source.bin");
        ASSERT_TRUE(OpenFileForSending(serving));
        serving.running = true;
        std::thread server([&] { ServeFile(serving, 3, [](bool) {}); });

        FileReceiveJob receiving;
        receiving.socket = pair.receiver;
        receiving.bufferSize = 4096;
        BeginReceive(receiving, OfferedItem("f.bin", bytes.size(), 1600000000, kItemFile), save);
        receiving.running = true;
        std::thread receiver([&] { ReceiveItem(receiving, 3, [](bool) {}); });

        std::this_thread::sleep_for(std::chrono::milliseconds(breakAfterMs));
        // The connection goes as it does when a process dies: the other side sees it closed or reset.
        shutdown(senderBreaks ? pair.sender : pair.receiver, SHUT_RDWR);
        receiver.join();
        CloseSocket(pair.receiver);
        pair.receiver = INVALID_SOCKET;
        server.join();

        if (fs::exists(save + "/f.bin")) {
            EXPECT_EQ(receiving.state, kReceiveDone);
            EXPECT_EQ(ReadAll(save + "/f.bin"), bytes);
        } else {
            EXPECT_EQ(receiving.state, kReceiveFailed);
            // A receiver that went after every byte was handed to the network looks done to the sender.
            if (senderBreaks) {
                EXPECT_EQ(serving.state, kServeFailed);
            }
        }
        EXPECT_FALSE(fs::exists(save + "/f.bin.tiq"));
    }
}

}  // namespace
