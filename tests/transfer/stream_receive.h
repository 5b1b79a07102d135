#pragma once
// Aids of the receive tests: folder-stream headers as a sender writes them, and a receive of bytes sent
// in pieces (with a pause between them, then a close) into a save folder.
#include "platform/stream_io.h"
#include "transfer/file_receive_job.h"
#include "transfer/folder_stream_header.h"
#include "transfer_loopback.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline std::string Header(const std::string& name, std::uint64_t size, DWORD attributes)
{
    return FormatFolderEntryHeader({name, size, attributes, 1500000000, 1500000000});
}

inline std::string Return()
{
    return FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0});
}

struct ReceiveOutcome {
    int state = kReceiveFailed;
    ReceiveFault fault = ReceiveFault::kNone;
    std::vector<RenamedItem> renamed;
};

inline ReceiveOutcome ReceivePieces(const std::vector<std::string>& pieces, const SharedFileRecord& offered,
                                    const std::string& save,
                                    const std::function<void(FileReceiveJob&)>& prepare = nullptr,
                                    std::chrono::milliseconds pause = std::chrono::milliseconds(2))
{
    LoopbackPair pair;
    std::thread sender([&] {
        for (const std::string& piece : pieces) {
            // A receiver that gave up is sent nothing more.
            if (SendBytes(pair.sender, piece.data(), static_cast<int>(piece.size())) <= 0) break;
            std::this_thread::sleep_for(pause);
        }
        CloseSocket(pair.sender);
        pair.sender = INVALID_SOCKET;
    });
    FileReceiveJob job;
    job.socket = pair.receiver;
    BeginReceive(job, offered, save);
    if (prepare) prepare(job);
    job.running = true;
    ReceiveItem(job, 3, [](bool) {});
    // A receive that stopped early must not leave the sender blocked on a full connection.
    CloseSocket(pair.receiver);
    pair.receiver = INVALID_SOCKET;
    sender.join();
    return {job.state, job.fault, job.renamedItems};
}
