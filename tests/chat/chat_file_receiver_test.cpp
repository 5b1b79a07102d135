#include "chat/chat_file_receiver.h"

#include "common/settings.h"
#include "net/message_commands.h"
#include "net/packet.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"
#include "support/recording_msg_manager.h"
#include "support/test_folder.h"
#include "transfer/folder_stream_header.h"
#include "transfer/receive_slots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A sender on loopback: each accepted connection reads its request and gets the next canned answer,
// then the sender waits for the receiver to close. `requests` keeps what was asked.
class CannedSender {
public:
    // hangUp: the sender goes right after its answer instead of waiting for the receiver.
    explicit CannedSender(std::deque<std::string> answers, bool hangUp = false)
        : m_answers(std::move(answers)), m_hangUp(hangUp)
    {
        m_listener = OpenSocket(SOCK_STREAM);
        BindSocket(m_listener, htonl(INADDR_LOOPBACK), 0);
        ListenSocket(m_listener, 4);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length);
        port = bound.sin_port;
        m_thread = std::thread([this] { Serve(); });
    }
    ~CannedSender()
    {
        shutdown(m_listener, SHUT_RDWR);
        CloseSocket(m_listener);
        m_thread.join();
    }

    DWORD port = 0;
    std::vector<std::string> requests;

private:
    void Serve()
    {
        while (!m_answers.empty()) {
            const SOCKET socket = AcceptSocket(m_listener, nullptr, nullptr);
            if (socket == INVALID_SOCKET) return;
            char request[260] = {};
            const int got = ReceiveBytes(socket, request, 259);
            requests.emplace_back(request, got > 0 ? got : 0);
            const std::string answer = m_answers.front();
            m_answers.pop_front();
            SendBytes(socket, answer.data(), static_cast<int>(answer.size()));
            char ignored[4];
            if (!m_hangUp) ReceiveBytes(socket, ignored, sizeof ignored);
            CloseSocket(socket);
        }
    }

    std::deque<std::string> m_answers;
    bool m_hangUp;
    SOCKET m_listener = INVALID_SOCKET;
    std::thread m_thread;
};

// The window side: scripted answers, and the worker's messages handed to the receiver.
class ScriptedWindow : public MessageWindow, public FileReceiveWindow {
public:
    ScriptedWindow() { CreateWindowHandle(); }
    ~ScriptedWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_RECEIVE_PROGRESS) receiver->UpdateTransferProgress();
        if (message == WM_RECEIVE_SOCKET) receiver->OnWorkerEnd(wParam);
        if (message == WM_RECEIVE_WAITS) receiver->OnReceiveWaits(wParam);
        return MessageWindow::WindowProc(message, wParam, lParam);
    }

    HWND ReceiveWindow() override { return GetSafeHwnd(); }
    std::optional<std::string> ChooseSavePath(const std::string& name, const std::string&) override
    {
        asked.push_back("save " + name);
        if (duringQuestion) duringQuestion();
        if (savePaths.empty()) return std::nullopt;
        const std::string path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    // The folder chooser takes the next of savePaths too.
    std::optional<std::string> ChooseReceiveFolder() override
    {
        asked.push_back("folder");
        if (savePaths.empty()) return std::nullopt;
        const std::string path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    int AskOverwrite(const std::string& text) override
    {
        asked.push_back(text);
        return overwriteAnswer;
    }
    bool AskYesNo(const std::string& text) override
    {
        asked.push_back(text);
        return yes && std::find(declined.begin(), declined.end(), text) == declined.end();
    }
    void ShowError(const std::string& text, const std::string&) override { errors.push_back(text); }
    void AddNoticeLine(const std::string& text, COLORREF) override { lines.push_back(text); }
    void RowsChanged() override {}
    void RowsAdded(std::size_t first) override { addedFrom.push_back(first); }
    void ReceivedRowAdded(const FileEntry& row) override { received.push_back(row.path); }
    void ShowProgress(int percent, const std::string&) override { progress.push_back(percent); }
    void AutoReceiveStarted(int count) override { autoStarted = count; }
    void EnableOfferButtons(bool, bool) override {}
    void SendPendingReadNotice() override { ++readNotices; }

    CChatFileReceiver* receiver = nullptr;
    // What happens while the save dialog is open (its event loop runs).
    std::function<void()> duringQuestion;
    std::deque<std::string> savePaths;
    int overwriteAnswer = kOverwriteFile;
    bool yes = true;
    std::vector<std::string> declined;  // questions answered no whatever yes says
    std::vector<std::string> asked, errors, lines, received;
    std::vector<int> progress;
    std::vector<std::size_t> addedFrom;
    int autoStarted = 0;
    int readNotices = 0;
};

class ChatFileReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshTestFolder();
        settings.ResetToDefaults();
        std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
        std::strcpy(peer.displayName, "carol");
        peer.address = htonl(INADDR_LOOPBACK);
        window.receiver = &receiver;
        receiver.Attach(&settings, &manager, &peer, &budget);
        autoRule.Attach(&settings, &peer, &budget);
    }

    // An offer of the sender's files, as the peer's message carries it.
    int Offer(const CannedSender& sender, const std::string& list, DWORD packetNo = 0x51)
    {
        MsgPacket packet;
        packet.address = htonl(INADDR_LOOPBACK);
        packet.port = sender.port;
        packet.packetNumber = static_cast<LONG>(packetNo);
        return receiver.AddOffer(packet, list, 1700000000);
    }

    // Pumps the worker's messages until no receive runs.
    void WaitForEnd()
    {
        WaitUntil([this] { return !receiver.IsReceiving() && (receiver.Offers().empty() || !receiver.Rows().empty()); });
    }

    template <typename Done>
    void WaitUntil(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The automatic receive on, into path (made here); perSender: a folder per sender and offer below it.
    void ReceiveAutomaticallyInto(const std::string& path, int perSender)
    {
        settings.AutoRecvFile = 1;
        settings.AutoRecvPath = perSender;
        settings.IsCustomFilePath = 1;
        std::snprintf(settings.CustomRecvPath, sizeof settings.CustomRecvPath, "%s", path.c_str());
        std::filesystem::create_directories(path);
    }

    // The notice lines that told of a changed name.
    std::vector<std::string> RenameNotices() const
    {
        std::vector<std::string> notices;
        for (const std::string& line : window.lines)
            if (line.find("不能直接使用") != std::string::npos) notices.push_back(line);
        return notices;
    }

    std::string folder;
    CSettings settings{0, 0};
    RecordingMsgManager manager;
    BuddyRecord peer;
    ScriptedWindow window;
    std::int64_t now = 0;
    AutoReceiveBudget budget{[this] { return now; }};
    CChatFileReceiver receiver{window};
    AutoReceiveRule autoRule;  // the receiver's rule over the same settings and peer
};

TEST_F(ChatFileReceiverTest, ReceiveAllFetchesEachFileIntoTheChosenFolder)
{
    CannedSender sender({"hello", "", "world!"});
    ASSERT_EQ(Offer(sender, "0:a.txt:5:5f5e1000:1:\a1:empty:0:5f5e1000:1:\a2:b.txt:6:5f5e1000:1:\a"), 3);
    ASSERT_EQ(receiver.Rows().size(), 3u);
    EXPECT_EQ(receiver.Rows()[0].offerNumber, 1);
    window.savePaths.push_back(folder);
    receiver.OnReceiveAll();
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "hello");
    EXPECT_EQ(ReadFile(folder + "/b.txt"), "world!");
    EXPECT_TRUE(std::filesystem::exists(folder + "/empty"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.txt.tiq"));
    EXPECT_TRUE(receiver.Rows().empty());
    EXPECT_EQ(window.received.size(), 3u);
    EXPECT_TRUE(receiver.Offers().empty());
    ASSERT_EQ(sender.requests.size(), 3u);
    EXPECT_NE(sender.requests[2].find(":96:51:2:0:"), std::string::npos);  // GETFILEDATA of index 2
    EXPECT_EQ(receiver.LastSummary().rfind("文件全部接收完成。总共大小: ", 0), 0u);
    EXPECT_NE(receiver.LastSummary().find("3个文件"), std::string::npos);
}

// Every slot is held (strangers and listed hosts fill their parts, other buddies the rest): a buddy's
// file is received at once, in the place of a stranger's receive, which stops; while the slots are the
// buddies' own, a stranger's receive waits, the chat says so, and it runs once a slot is given back.
TEST_F(ChatFileReceiverTest, ABuddysFileTakesASlotFromStrangersAndAWaitingReceiveIsSaid)
{
    ReceiveSlots& pool = SharedReceiveSlots();
    const std::atomic<bool> keepGoing{true};
    std::atomic<int> stopped{0};
    std::vector<SourceLedger::Item> held;
    for (std::size_t n = 0; n < kReceiveSlotBounds.inAll; ++n) {
        const SourceClass crowd = n < kReceiveSlotBounds.strangers ? SourceClass::kStranger
                                  : n < kReceiveSlotBounds.inAll - kReceiveSlotBounds.forMarked ? SourceClass::kListed
                                                                                                 : SourceClass::kMarked;
        held.push_back(pool.Acquire(inet_addr("198.18.3.1") + htonl(static_cast<DWORD>(n)), crowd, keepGoing,
                                     [&stopped](SlotLoss) { ++stopped; }));
    }
    receiver.Attach(&settings, &manager, &peer, &budget, [](const HostId&) { return SourceClass::kMarked; });
    {
        CannedSender sender({"hello"});
        ASSERT_EQ(Offer(sender, "0:a.txt:5:5f5e1000:1:\a"), 1);
        window.savePaths.push_back(folder + "/a.txt");
        receiver.OnReceiveAll();
        WaitForEnd();
        EXPECT_EQ(ReadFile(folder + "/a.txt"), "hello");
        EXPECT_EQ(stopped, 1);
    }

    // The buddies' own slots: every one held by a marked host.
    for (const SourceLedger::Item slot : held) pool.Release(slot);
    held.clear();
    for (std::size_t n = 0; n < kReceiveSlotBounds.inAll; ++n)
        held.push_back(pool.Acquire(inet_addr("198.18.4.1") + htonl(static_cast<DWORD>(n)), SourceClass::kMarked,
                                     keepGoing, [](SlotLoss) {}));
    receiver.Attach(&settings, &manager, &peer, &budget);
    CannedSender sender({"world"});
    ASSERT_EQ(Offer(sender, "0:b.txt:5:5f5e1000:1:\a", 0x52), 1);
    window.savePaths.push_back(folder + "/b.txt");
    receiver.OnReceiveAll();
    const std::string waits = "同时接收的文件太多，文件 b.txt 正在等待接收，轮到时会自动开始。";
    WaitUntil([&] { return std::find(window.lines.begin(), window.lines.end(), waits) != window.lines.end(); });
    EXPECT_TRUE(receiver.IsReceiving());
    pool.Release(held.front());
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + "/b.txt"), "world");
    EXPECT_EQ(std::count(window.lines.begin(), window.lines.end(), waits), 1);
    for (const SourceLedger::Item slot : held) pool.Release(slot);
}

// The connection closes in the middle of an item (the sender stopped, or a passing fault): nothing of
// the item stays, the user reads why and what had come, and the offer keeps waiting, so that a second
// receive takes the file whole.
TEST_F(ChatFileReceiverTest, AConnectionClosedMidwayLeavesTheOfferWaitingForAnotherTry)
{
    const std::string whole(100, 'a');
    CannedSender sender({"only part", whole}, true), next({});
    ASSERT_EQ(Offer(sender, "0:a.txt:64:5f5e1000:1:\a1:b.txt:5:5f5e1000:1:\a"), 2);
    ASSERT_EQ(Offer(next, "0:c.txt:5:5f5e1000:1:\a", 0x52), 1);
    window.savePaths.push_back(folder + "/a.txt");
    receiver.OnReceiveFile(0);
    WaitUntil([this] { return !receiver.IsReceiving() && receiver.LastSummary().rfind("文件接收失败", 0) == 0; });
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.txt.tiq"));
    ASSERT_EQ(receiver.Rows().size(), 3u);
    for (const FileEntry& row : receiver.Rows()) EXPECT_EQ(row.status, kRowWaiting) << row.name;
    EXPECT_EQ(std::string(receiver.Rows()[0].name), "a.txt");
    ASSERT_EQ(receiver.Offers().size(), 2u);
    EXPECT_TRUE(manager.sent.empty()) << "nothing released";
    // The user is told why, and what came: the bytes of the removed part, no whole file.
    const std::vector<std::string> told(window.lines.end() - 3, window.lines.end());
    EXPECT_EQ(told[0], "文件 " + folder + "/a.txt 接收中断：对方关闭了连接。");
    EXPECT_EQ(told[1].rfind("文件接收失败。已接收: 9B", 0), 0u) << told[1];  // the 9 bytes of "only part"
    EXPECT_NE(told[1].find("共0个完整的文件，未接收完: a.txt"), std::string::npos);
    EXPECT_EQ(told[2], "这些文件仍在等待接收，可以再次接收: a.txt, b.txt");

    window.savePaths.push_back(folder + "/a.txt");
    receiver.OnReceiveFile(0);
    WaitUntil([this] { return !receiver.IsReceiving() && receiver.Rows().size() == 2; });
    EXPECT_EQ(ReadFile(folder + "/a.txt"), whole);
    EXPECT_EQ(sender.requests.size(), 2u);
}

// The user stops a running receive of all files: the first file stays, the partial one goes, the
// summary says what arrived instead of "全部接收完成", and the stopped file waits again (nothing is
// released at the sender): a second "全部接收" takes it whole.
TEST_F(ChatFileReceiverTest, AStoppedReceiveWaitsAgainAndIsTakenWholeLater)
{
    const std::string big(100000, 'x');
    CannedSender sender({"hello", std::string(5000, 'x'), big});  // the second stalls after 5000 bytes
    ASSERT_EQ(Offer(sender, "0:a.txt:5:5f5e1000:1:\a1:big.bin:186a0:5f5e1000:1:\a"), 2);
    window.savePaths.push_back(folder);
    receiver.OnReceiveAll();
    WaitUntil([this] {
        const FileReceiveJob* job = receiver.ActiveJob();
        return job != nullptr && job->item.name == "big.bin" && job->received == 5000;
    });
    ASSERT_TRUE(std::filesystem::exists(folder + "/big.bin.tiq"));
    manager.sent.clear();
    receiver.OnStopTransfer();
    EXPECT_FALSE(receiver.IsReceiving());
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "hello");
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.bin.tiq"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.bin"));
    EXPECT_EQ(receiver.LastSummary().rfind("文件接收已中断。已接收: 5KB", 0), 0u) << receiver.LastSummary();
    EXPECT_NE(receiver.LastSummary().find("共1个完整的文件，未接收完: big.bin"), std::string::npos);
    // The stop is the user's, not an error.
    EXPECT_EQ(window.lines.back(), "您中断了文件传送，这些文件仍在等待接收，可以再次接收: big.bin");
    for (const char* error : {"文件传送错误!", "取消文件传送!"})
        EXPECT_EQ(std::count(window.lines.begin(), window.lines.end(), error), 0) << error;
    ASSERT_EQ(receiver.Rows().size(), 1u);
    EXPECT_EQ(receiver.Rows()[0].status, kRowWaiting);
    EXPECT_EQ(receiver.Offers().size(), 1u);
    EXPECT_TRUE(manager.sent.empty()) << "nothing released";

    window.savePaths.push_back(folder + "/big.bin");
    receiver.OnReceiveAll();
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + "/big.bin"), big);
    EXPECT_TRUE(receiver.Offers().empty());
    EXPECT_EQ(receiver.LastSummary().rfind("文件全部接收完成", 0), 0u) << receiver.LastSummary();
}

// A "files withdrawn" only marks the offer of that sender and packet number, for anyone on the LAN can
// send it from the sender's place: a waiting offer stays (a line names its files, once), a receive under
// way goes on. The stream the sender then ends, in the middle or before any byte, is the withdrawal: the
// offer goes. Without the mark a close before any byte is a busy sender: the rows stay, taken later.
TEST_F(ChatFileReceiverTest, AWithdrawalMarksTheOfferAndOnlyTheSendersStreamEndsIt)
{
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    CannedSender sender({std::string(5000, 'x'), ""}, true);  // 5000 of 100000 bytes, then nothing: it goes
    ASSERT_EQ(Offer(sender, "0:big.bin:186a0:5f5e1000:1:\a"), 1);
    ASSERT_EQ(Offer(sender, "0:b.txt:5:5f5e1000:1:\a1:c.txt:5:5f5e1000:1:\a", 0x52), 2);
    receiver.OnOfferWithdrawn(loopback, sender.port + 1, 0x52);  // another port: not its sender
    EXPECT_FALSE(receiver.Offers()[1].withdrawalHeard);
    for (int forged = 0; forged < 3; ++forged) receiver.OnOfferWithdrawn(loopback, sender.port, 0x52);
    EXPECT_EQ(window.lines, std::vector<std::string>{"对方说已取消发送这些文件（如仍想要，可以再接收试试）: b.txt, c.txt"});
    EXPECT_EQ(receiver.Rows().size(), 3u);

    window.savePaths.push_back(folder + "/big.bin");
    receiver.OnReceiveFile(0);
    receiver.OnOfferWithdrawn(loopback, sender.port, 0x51);
    EXPECT_TRUE(receiver.IsReceiving()) << "a datagram ends no receive";
    WaitUntil([this] { return !receiver.IsReceiving(); });
    EXPECT_EQ(window.lines.back(), "对方已取消发送这些文件，无法接收: big.bin");
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.bin.tiq"));
    ASSERT_EQ(receiver.Offers().size(), 1u);
    EXPECT_EQ(receiver.Offers()[0].packetNo, 0x52u);

    // The marked offer asked for again: the sender closes before any byte, and it goes.
    window.savePaths.push_back(folder + "/b.txt");
    receiver.OnReceiveFile(0);
    WaitUntil([this] { return !receiver.IsReceiving(); });
    EXPECT_TRUE(receiver.Offers().empty());
    EXPECT_TRUE(receiver.Rows().empty());
    EXPECT_EQ(window.lines.back(), "对方已取消发送这些文件，无法接收: b.txt, c.txt");

    // Unmarked, a close before any byte is a busy sender: the row waits, and a later receive takes it.
    CannedSender busy({"", "hello"}, true);
    ASSERT_EQ(Offer(busy, "0:d.txt:5:5f5e1000:1:\a", 0x53), 1);
    window.savePaths.push_back(folder + "/d.txt");
    receiver.OnReceiveFile(0);
    WaitUntil([this] { return !receiver.IsReceiving(); });
    EXPECT_EQ(window.lines.back(), "对方正忙，暂时不能发送这些文件，请稍后再接收: d.txt");
    ASSERT_EQ(receiver.Rows().size(), 1u);
    EXPECT_EQ(receiver.Rows()[0].status, kRowWaiting);
    window.savePaths.push_back(folder + "/d.txt");
    receiver.OnReceiveFile(0);
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + "/d.txt"), "hello");
}

// A sender the user marked is bounded by its progress alone (the minimum rate); every other sender
// also by the time its size allows.
TEST_F(ChatFileReceiverTest, OnlyAMarkedSendersReceiveHasNoTotalTime)
{
    for (const SourceClass sourceClass : {SourceClass::kStranger, SourceClass::kListed, SourceClass::kMarked}) {
        receiver.Attach(&settings, &manager, &peer, &budget, [sourceClass](const HostId&) { return sourceClass; });
        CannedSender sender({""});
        ASSERT_EQ(Offer(sender, "0:f:5:5f5e1000:1:\a"), 1);
        window.savePaths = {folder + "/f"};
        receiver.OnReceiveAll();
        ASSERT_NE(receiver.ActiveJob(), nullptr);
        EXPECT_EQ(receiver.ActiveJob()->timeBound.bytesPerSecond == 0, sourceClass == SourceClass::kMarked);
        receiver.OnStopTransfer();
        receiver.RejectAllFiles(FALSE);
    }
}

// A client that writes UTF-8 writes its folder streams in UTF-8 too: every name inside the top folder
// is read so, a GBK name among them is still read right, and one in neither arrives under a safe name
// shown escaped.
TEST_F(ChatFileReceiverTest, AUtf8PeersFolderStreamKeepsItsNames)
{
    const std::string deep = "\xe6\xb7\xb1\xe5\xb1\x82";        // 深层 in UTF-8
    const std::string report = "\xe6\x8a\xa5\xe5\x91\x8a.txt";  // 报告.txt in UTF-8
    const std::string gbkName = "\xb1\xa8\xb8\xe6-gbk.txt";     // 报告-gbk.txt in GBK
    const std::string neither = "bad\xff\xfe.txt";
    const std::string stream = FormatFolderEntryHeader({"top", 0, kItemFolder, 1600000000, 0}) +
                               FormatFolderEntryHeader({deep, 0, kItemFolder, 1600000000, 0}) +
                               FormatFolderEntryHeader({deep + "2", 0, kItemFolder, 1600000000, 0}) +
                               FormatFolderEntryHeader({report, 2, kItemFile, 1600000000, 0}) + "ok" +
                               FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0}) +
                               FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0}) +
                               FormatFolderEntryHeader({gbkName, 1, kItemFile, 1600000000, 0}) + "g" +
                               FormatFolderEntryHeader({neither, 1, kItemFile, 1600000000, 0}) + "n" +
                               FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0});
    CannedSender sender({stream});
    MsgPacket packet;
    packet.address = htonl(INADDR_LOOPBACK);
    packet.port = sender.port;
    packet.packetNumber = 0x51;
    packet.command = kOptionUtf8;
    ASSERT_EQ(receiver.AddOffer(packet, "0:top:0:5f5e1000:2:\a", 1700000000), 1);
    window.savePaths.push_back(folder + "/top");
    receiver.OnReceiveFile(0);
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + GbkToUtf8("/top/深层/深层2/报告.txt")), "ok");
    EXPECT_EQ(ReadFile(folder + GbkToUtf8("/top/报告-gbk.txt")), "g");
    EXPECT_EQ(ReadFile(folder + "/top/bad__.txt"), "n");
    EXPECT_EQ(RenameNotices(), std::vector<std::string>{
                                   "对方发来的文件名“bad\\xFF\\xFE.txt”不能直接使用，已改名为“bad__.txt”。"});
}

TEST_F(ChatFileReceiverTest, AHostileFolderStreamStaysInsideTheFolderAndTheUserIsTold)
{
    // A folder whose first entry climbs out of it; the stream then breaks off, so its empty folders go.
    const std::string stream = FormatFolderEntryHeader({"top", 0, kItemFolder, 1600000000, 0}) +
                               FormatFolderEntryHeader({"..", 0, kItemFolder, 1600000000, 0});
    CannedSender sender({stream}, true);
    ASSERT_EQ(Offer(sender, "0:top:0:5f5e1000:2:\a"), 1);
    window.savePaths.push_back(folder + "/save/top");
    std::filesystem::create_directories(folder + "/save");
    receiver.OnReceiveFile(0);
    WaitForEnd();
    EXPECT_EQ(window.errors, std::vector<std::string>{});
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        made.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, std::vector<std::string>{"save"});
    EXPECT_TRUE(std::any_of(window.lines.begin(), window.lines.end(),
                            [](const std::string& line) { return line.find("__") != std::string::npos; }));
}

// Items received at once into a chosen folder are each asked about when they exist there, the first
// too; "全部覆盖" ends the questions for the batch and "取消" ends it with nothing written. The save
// dialog of a single item asked already.
TEST_F(ChatFileReceiverTest, ExistingFilesAreAskedAboutUnlessTheSaveDialogAsked)
{
    for (const char* name : {"a", "b", "c", "d", "f"})
        std::ofstream(folder + "/" + name) << "old";
    CannedSender sender({"A", "B", "C", "D", "E"});
    ASSERT_EQ(Offer(sender, "0:a:1:5f5e1000:1:\a1:b:1:5f5e1000:1:\a2:c:1:5f5e1000:1:\a"), 3);
    window.savePaths.push_back(folder);
    window.overwriteAnswer = kOverwriteAll;
    receiver.OnReceiveAll();
    WaitForEnd();
    EXPECT_EQ(window.asked, (std::vector<std::string>{"folder", "文件: " + folder + "/a 已存在，您是否要覆盖此文件?"}));
    for (const auto& [name, bytes] : {std::pair{"a", "A"}, {"b", "B"}, {"c", "C"}})
        EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;

    window.asked.clear();
    ASSERT_EQ(Offer(sender, "0:d:1:5f5e1000:1:\a", 0x52), 1);
    window.savePaths.push_back(folder + "/d");
    window.overwriteAnswer = kSkipFile;
    receiver.OnReceiveAll();
    WaitForEnd();
    EXPECT_EQ(window.asked, std::vector<std::string>{"save d"});
    EXPECT_EQ(ReadFile(folder + "/d"), "D");

    window.asked.clear();
    ASSERT_EQ(Offer(sender, "0:e:1:5f5e1000:1:\a1:f:1:5f5e1000:1:\a", 0x53), 2);
    window.savePaths.push_back(folder);
    receiver.OnReceiveAll();
    WaitForEnd();
    EXPECT_EQ(window.asked, (std::vector<std::string>{"folder", "文件: " + folder + "/f 已存在，您是否要覆盖此文件?"}));
    EXPECT_EQ(ReadFile(folder + "/e"), "E");
    EXPECT_EQ(ReadFile(folder + "/f"), "old");
    ASSERT_EQ(receiver.Rows().size(), 1u);
    EXPECT_EQ(receiver.Rows()[0].status, kRowWaiting);
    EXPECT_NE(std::find(window.lines.begin(), window.lines.end(), "取消文件传送!"), window.lines.end());
}

// The sender withdrew its offer and later offers the same file again: accepting the old row finds the
// offer gone, which removes its row and says so; "全部拒收" then takes every offer left, also after a
// single-file receive ended "receive all".
TEST_F(ChatFileReceiverTest, AWithdrawnOfferGoesWhenAcceptedAndRejectingAllLeavesNoRow)
{
    CannedSender withdrawn({""}, true), again({}), third({});
    ASSERT_EQ(Offer(withdrawn, "0:a.txt:100:5f5e1000:1:\a", 0x51), 1);
    ASSERT_EQ(Offer(again, "0:a.txt:100:5f5e1000:1:\a", 0x52), 1);
    receiver.OnOfferWithdrawn(htonl(INADDR_LOOPBACK), withdrawn.port, 0x51);
    window.lines.clear();
    window.savePaths.push_back(folder + "/a.txt");
    receiver.OnReceiveFile(0);
    WaitUntil([this] { return receiver.Rows().size() == 1; });
    ASSERT_EQ(receiver.Rows().size(), 1u);
    EXPECT_EQ(receiver.Rows()[0].offerNumber, 1);
    ASSERT_EQ(receiver.Offers().size(), 1u);
    EXPECT_EQ(receiver.Offers()[0].packetNo, 0x52u);
    EXPECT_EQ(window.lines, std::vector<std::string>{"对方已取消发送这些文件，无法接收: a.txt"});
    EXPECT_TRUE(receiver.LastSummary().empty()) << "no failed receive of 0 bytes is reported";
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.txt"));

    ASSERT_EQ(Offer(third, "0:b.txt:5:5f5e1000:1:\a", 0x53), 1);
    receiver.RejectAllFiles(TRUE);
    EXPECT_TRUE(receiver.Rows().empty());
    EXPECT_TRUE(receiver.Offers().empty());
    EXPECT_EQ(again.requests.size() + third.requests.size(), 0u);
}

// The sender hears of a rejection once the offer has no file left, and not before.
TEST_F(ChatFileReceiverTest, RejectingAnOfferReleasesItAtTheSender)
{
    CannedSender first({}), second({});
    ASSERT_EQ(Offer(first, "0:a.txt:5:5f5e1000:1:\a1:b.txt:6:5f5e1000:1:\a", 0x51), 2);
    ASSERT_EQ(Offer(second, "0:c.txt:5:5f5e1000:1:\a", 0x52), 1);
    const auto releases = [this] {
        std::vector<std::string> numbers;
        for (const SentDatagram& datagram : manager.sent) {
            const std::size_t at = datagram.bytes.find(":97:");  // the release command, 0x61
            if (at != std::string::npos) numbers.push_back(datagram.bytes.substr(at + 4, datagram.bytes.find('\0', at) - at - 4));
        }
        return numbers;
    };
    window.declined = {"您还有未接收的文件,您是否继续全部接收?"};  // no going on to the next offer after the first
    receiver.OnRejectFile(0);
    EXPECT_EQ(releases(), std::vector<std::string>{});
    receiver.OnRejectFile(0);
    EXPECT_EQ(releases(), std::vector<std::string>{"81"});
    receiver.RejectAllFiles(FALSE);
    EXPECT_EQ(releases(), (std::vector<std::string>{"81", "82"}));
    EXPECT_EQ(window.readNotices, 2);  // each rejection by the user read the message first
    EXPECT_TRUE(receiver.Rows().empty());
    EXPECT_EQ(first.requests.size() + second.requests.size(), 0u);
}

// "全部接收" over several offers asks for one folder, once: every offer waiting then goes into it without
// a question between, a name that exists there is still asked about, an offer that came during the run
// is asked about at its end, and the run ends with one summary line.
TEST_F(ChatFileReceiverTest, ReceiveAllTakesEveryWaitingOfferIntoOneFolder)
{
    std::ofstream(folder + "/c.txt") << "old";
    CannedSender sender({"A", "B", "C", "D"});
    ASSERT_EQ(Offer(sender, "0:a.txt:1:5f5e1000:1:\a", 0x51), 1);
    ASSERT_EQ(Offer(sender, "0:b.txt:1:5f5e1000:1:\a", 0x52), 1);
    ASSERT_EQ(Offer(sender, "0:c.txt:1:5f5e1000:1:\a", 0x53), 1);
    window.savePaths.push_back(folder);
    window.yes = false;
    receiver.OnReceiveAll();
    ASSERT_EQ(Offer(sender, "0:d.txt:1:5f5e1000:1:\a", 0x54), 1);
    WaitUntil([this] { return !receiver.IsReceiving() && receiver.Offers().size() == 1; });
    for (const auto& [name, bytes] : {std::pair{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}})
        EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
    EXPECT_EQ(window.asked, (std::vector<std::string>{"folder", "文件: " + folder + "/c.txt 已存在，您是否要覆盖此文件?",
                                                      "您还有未接收的文件,您是否继续全部接收?"}));
    ASSERT_EQ(receiver.Rows().size(), 1u);
    EXPECT_EQ(std::string(receiver.Rows()[0].name), "d.txt");
    EXPECT_EQ(window.lines.size(), 1u) << "one summary for the three offers";
    EXPECT_NE(receiver.LastSummary().find("共3个文件"), std::string::npos) << receiver.LastSummary();
}

// An offer that came during a "全部接收" goes, on the user's yes, into the run's folder without a second
// pick, and the run still ends with one summary.
TEST_F(ChatFileReceiverTest, AnOfferThatCameDuringTheRunJoinsItsFolderOnYes)
{
    CannedSender sender({"A", "B", "C"});
    ASSERT_EQ(Offer(sender, "0:a.txt:1:5f5e1000:1:\a", 0x51), 1);
    ASSERT_EQ(Offer(sender, "0:b.txt:1:5f5e1000:1:\a", 0x52), 1);
    window.savePaths.push_back(folder);
    receiver.OnReceiveAll();
    ASSERT_EQ(Offer(sender, "0:c.txt:1:5f5e1000:1:\a", 0x53), 1);
    WaitUntil([this] { return !receiver.IsReceiving() && receiver.Offers().empty(); });
    for (const auto& [name, bytes] : {std::pair{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}})
        EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
    EXPECT_EQ(window.asked, (std::vector<std::string>{"folder", "您还有未接收的文件,您是否继续全部接收?"}));
    EXPECT_EQ(window.lines.size(), 2u) << "the two offers taken at first, then the one that came";
}

// One sender's offers are listed up to a bound, each new one only appending its rows. Those past it wait
// behind the list, kept at the sender: offers forged from the sender's address that fill the list delay
// its real one, which a freed place lists, rather than refuse it. Past a second bound offers are
// released at the sender. The user is told once of each.
TEST_F(ChatFileReceiverTest, OffersPastTheListWaitBehindItAndOnlyThoseBeyondAreRefused)
{
    CannedSender sender({});
    const auto told = [this](const char* words) {
        return std::count_if(window.lines.begin(), window.lines.end(),
                             [words](const std::string& line) { return line.find(words) != std::string::npos; });
    };
    const auto releases = [this] {
        return std::count_if(manager.sent.begin(), manager.sent.end(), [](const SentDatagram& datagram) {
            // The release (0x61) marked as the program's refusal (0x8000000), not the user's.
            return datagram.bytes.find(":134217825:") != std::string::npos;
        });
    };
    const std::size_t listed = PendingFileOffers::kMaxWaitingOffers;
    const std::size_t behind = PendingFileOffers::kMaxOffersBehind;
    for (DWORD n = 0; n < listed + behind + 8; ++n) {
        const char* list = n == listed ? "0:real.txt:1:5f5e1000:1:\a" : "0:a.txt:1:5f5e1000:1:\a";
        EXPECT_EQ(Offer(sender, list, 0x100 + n), n < listed ? 1 : 0) << n;
    }
    EXPECT_EQ(receiver.Offers().size(), listed);
    EXPECT_EQ(receiver.Rows().size(), listed);
    std::vector<std::size_t> appended(listed);
    for (std::size_t n = 0; n < listed; ++n)
        appended[n] = n;
    EXPECT_EQ(window.addedFrom, appended);
    EXPECT_EQ(releases(), 8) << "only the offers past both bounds are released";
    EXPECT_EQ(told("排在后面"), 1);
    EXPECT_EQ(told("都被拒收"), 1);

    // The user rejects one listed offer: the oldest behind the list, the real one, takes its place.
    window.declined = {"您还有未接收的文件,您是否继续全部接收?"};
    receiver.OnRejectFile(0);
    ASSERT_EQ(receiver.Offers().size(), listed);
    EXPECT_EQ(receiver.Offers().back().packetNo, 0x100 + listed);
    EXPECT_EQ(std::string(receiver.Rows().back().name), "real.txt");
    EXPECT_EQ(receiver.Rows().back().offerNumber, static_cast<int>(listed));
    EXPECT_EQ(Offer(sender, "0:b.txt:1:5f5e1000:1:\a", 0x300), 0) << "waits behind: room there again";
    EXPECT_EQ(releases(), 8);
    EXPECT_EQ(sender.requests.size(), 0u);

    // One the sender withdraws while it waits behind is listed in its turn, marked.
    receiver.OnOfferWithdrawn(htonl(INADDR_LOOPBACK), sender.port, 0x100 + listed + 1);
    receiver.OnRejectFile(0);
    EXPECT_EQ(receiver.Offers().back().packetNo, 0x100 + listed + 1);
    EXPECT_TRUE(receiver.Offers().back().withdrawalHeard);
}

}  // namespace

namespace {

TEST_F(ChatFileReceiverTest, TheAutomaticReceiveNeverOverwritesAndKeepsToItsBounds)
{
    ReceiveAutomaticallyInto(folder + "/auto/", 0);
    std::ofstream(folder + "/auto/a.txt") << "mine";
    CannedSender sender({"hello"});
    ASSERT_EQ(Offer(sender, "0:a.txt:5:5f5e1000:1:\a"), 1);
    EXPECT_EQ(window.autoStarted, 1);
    WaitForEnd();
    EXPECT_EQ(ReadFile(folder + "/auto/a.txt"), "mine");
    EXPECT_EQ(ReadFile(folder + "/auto/a(1).txt"), "hello");
    EXPECT_TRUE(window.asked.empty());

    // An offer past the bounds waits for the user.
    settings.AutoRecvMaxFiles = 1;
    CannedSender second({"x", "y"});
    ASSERT_EQ(Offer(second, "0:x:1:5f5e1000:1:\a1:y:1:5f5e1000:1:\a", 0x52), 2);
    WaitForEnd();
    EXPECT_EQ(receiver.Rows().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/auto/x"));
    ASSERT_FALSE(window.lines.empty());
    EXPECT_NE(window.lines.back().find("自动接收"), std::string::npos);
}

TEST_F(ChatFileReceiverTest, AutomaticPathsRunFolderSenderDateTimeAndName)
{
    settings.AutoRecvPath = 1;
    settings.IsCustomFilePath = 1;
    std::strcpy(peer.displayName, "a/b:c");
    for (const char* custom : {"/auto", "/auto/"}) {
        std::snprintf(settings.CustomRecvPath, sizeof settings.CustomRecvPath, "%s%s", folder.c_str(), custom);
        const std::string path = autoRule.MakeFolder(1700000000 + 3600 * 2 + 61);
        const std::string start = folder + "/auto/a_b_c(127.0.0.1)/";
        ASSERT_EQ(path.rfind(start, 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 9), " 00_14_21") << path;
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
    }
}

TEST_F(ChatFileReceiverTest, AGroupOverrideDecidesTheAutomaticMode)
{
    settings.MemberGroups.resize(1);
    settings.groupNameIndex["我的好友"] = "0";
    const struct {
        int groupValue, global, mode;
    } cases[] = {{13, 0, 3}, {3, 0, 0}, {3, 2, 2}, {10, 1, 0}};
    for (const auto& c : cases) {
        settings.MemberGroups[0].autoReceive = c.groupValue;
        settings.AutoRecvFile = c.global;
        EXPECT_EQ(autoRule.Mode(), c.mode) << c.groupValue << " " << c.global;
    }
    autoRule.SetManual(true);
    EXPECT_EQ(autoRule.Mode(), 0);
}

// Offered names that would climb out of the save folder, hide a separator or cannot be a file name:
// each becomes one safe name in the rule's folder or the user's, and the user hears of it.
TEST_F(ChatFileReceiverTest, HostileOfferedNamesStayInsideTheSaveFolder)
{
    const std::string longTitle(300, 'n');
    const struct {
        std::string offered, used, shown;
    } names[] = {
        {"good.txt", "good.txt", ""},
        {"../../evil.txt", ".._.._evil.txt", "../../evil.txt"},
        {"a/b.txt", "a_b.txt", "a/b.txt"},
        {"a\\c.txt", "a_c.txt", "a\\c.txt"},
        {"\x81/x.txt", "__x.txt", "\\x81/x.txt"},
        {longTitle + ".txt", std::string(226, 'n') + ".txt", longTitle + ".txt"},
        {"x\x01y.txt", "x_y.txt", "x\\x01y.txt"},
        {".", "_", "."},
        {"..", "__", ".."},
    };
    std::string list;
    std::deque<std::string> answers;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        list += std::to_string(i) + ":" + names[i].offered + ":1:5f5e1000:1:\a";
        answers.push_back(std::to_string(i));
    }
    // A short folder, so that the path of the long name stays within what a path may hold.
    char shortFolder[] = "/tmp/tovikXXXXXX";
    ASSERT_NE(mkdtemp(shortFolder), nullptr);
    const std::string base = shortFolder;
    settings.AutoRecvPath = 0;
    settings.IsCustomFilePath = 1;
    std::snprintf(settings.CustomRecvPath, sizeof settings.CustomRecvPath, "%s/r", base.c_str());
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        settings.AutoRecvFile = automatic ? 1 : 0;
        window.lines.clear();
        const std::string chosen = base + "/c";
        std::filesystem::create_directories(chosen);
        window.savePaths = {chosen};
        CannedSender sender(answers);
        ASSERT_EQ(Offer(sender, list), static_cast<int>(std::size(names)));
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(receiver.Rows()[i].name, names[i].used) << i;
        std::vector<std::string> expectedNotices;
        for (const auto& name : names)
            if (!name.shown.empty())
                expectedNotices.push_back("对方发来的文件名“" + name.shown + "”不能直接使用，已改名为“" + name.used + "”。");
        EXPECT_EQ(RenameNotices(), expectedNotices);

        if (!automatic) receiver.OnReceiveAll();
        WaitForEnd();
        const std::string saveFolder = automatic ? autoRule.MakeFolder(1700000000) : chosen;
        EXPECT_EQ(std::string(settings.LASTSAVE_STR), saveFolder);
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(ReadFile(saveFolder + "/" + names[i].used), std::to_string(i)) << names[i].used;
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(entry.path().parent_path().string(), saveFolder) << entry.path();
            ++files;
        }
        EXPECT_EQ(files, std::size(names));
        // The requests name the items by their index, as the sender listed them.
        ASSERT_EQ(sender.requests.size(), std::size(names));
        EXPECT_NE(sender.requests[5].find(":96:51:5:0:"), std::string::npos);
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    std::filesystem::remove_all(base);
}

// The job replaces an existing file only once the user agreed: in the save dialog, or by "覆盖" or
// "全部覆盖"; another name, or the automatic receive, never replaces.
TEST_F(ChatFileReceiverTest, AnExistingFileIsReplacedOnlyWhenTheUserAgreed)
{
    // A single file: the save dialog asked about one that exists; a new name replaces nothing.
    std::ofstream(folder + "/a") << "old";
    for (const auto& [name, replaces] : {std::pair{"a", TRUE}, {"new", FALSE}}) {
        CannedSender single({""});
        ASSERT_EQ(Offer(single, std::string("0:") + name + ":5:5f5e1000:1:\a"), 1);
        window.savePaths = {folder + "/" + name};
        receiver.OnReceiveAll();
        ASSERT_NE(receiver.ActiveJob(), nullptr);
        EXPECT_EQ(receiver.ActiveJob()->replaceExisting, replaces) << name;
        receiver.OnStopTransfer();
        receiver.RejectAllFiles(FALSE);
    }

    // Two files into a chosen folder: each is asked about.
    const struct {
        int answer;
        BOOL replace;
        const char* firstName;
        const char* secondName;
    } cases[] = {{kOverwriteFile, TRUE, "a", "b"}, {kOverwriteAll, TRUE, "a", "b"}, {kOtherName, FALSE, "other-a", "other-b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        for (const char* name : {"a", "b"})
            std::ofstream(folder + "/" + name) << "old";
        // The second file never arrives whole: its job is looked at while it waits, then stopped.
        CannedSender sender({"A", ""});
        ASSERT_EQ(Offer(sender, "0:a:1:5f5e1000:1:\a1:b:5:5f5e1000:1:\a"), 2);
        window.savePaths = {folder, folder + "/other-a", folder + "/other-b"};
        window.overwriteAnswer = c.answer;
        receiver.OnReceiveAll();
        ASSERT_NE(receiver.ActiveJob(), nullptr);
        EXPECT_EQ(receiver.ActiveJob()->offered.path, c.firstName);
        EXPECT_EQ(receiver.ActiveJob()->replaceExisting, c.replace);
        WaitUntil([&] { return receiver.ActiveJob() == nullptr || receiver.ActiveJob()->offered.path != c.firstName; });
        ASSERT_NE(receiver.ActiveJob(), nullptr);
        EXPECT_EQ(receiver.ActiveJob()->offered.path, c.secondName);
        EXPECT_EQ(receiver.ActiveJob()->replaceExisting, c.replace);
        receiver.OnStopTransfer();
        receiver.RejectAllFiles(FALSE);
    }

    // The automatic receive takes a free name and replaces nothing.
    settings.AutoRecvFile = 1;
    settings.AutoRecvPath = 0;
    const std::string autoFolder = autoRule.MakeFolder(0);
    std::ofstream(autoFolder + "/a") << "old";
    CannedSender automatic({""});
    ASSERT_EQ(Offer(automatic, "0:a:5:5f5e1000:1:\a"), 1);
    ASSERT_NE(receiver.ActiveJob(), nullptr);
    EXPECT_EQ(receiver.ActiveJob()->offered.path, "a(1)");
    EXPECT_FALSE(receiver.ActiveJob()->replaceExisting);
    receiver.OnStopTransfer();
}

// Below the base folder nothing is followed: a link where the sender's folder goes leaves its target
// as it is, and the offer waits for the user, who is told.
TEST_F(ChatFileReceiverTest, ALinkWhereTheSendersFolderGoesIsNotFollowed)
{
    ReceiveAutomaticallyInto(folder + "/auto", 1);
    std::filesystem::create_directories(folder + "/elsewhere");
    std::filesystem::create_directory_symlink(folder + "/elsewhere", folder + "/auto/carol(127.0.0.1)");
    CannedSender sender({"hello"});
    ASSERT_EQ(Offer(sender, "0:a.txt:5:5f5e1000:1:\a"), 1);
    WaitForEnd();
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/elsewhere"));
    EXPECT_EQ(window.autoStarted, 0);
    EXPECT_TRUE(sender.requests.empty());
    ASSERT_EQ(receiver.Rows().size(), 1u);
    ASSERT_FALSE(window.lines.empty());
    EXPECT_NE(window.lines.back().find("无法创建自动接收文件的文件夹"), std::string::npos);
}

// Every entry a folder stream makes counts against the automatic bound, its folders too: a stream of
// empty folders stops there and says so. It leaves no folder behind, neither its own nor the sender's
// and the offer's, and what went takes nothing from the sender's bound.
TEST_F(ChatFileReceiverTest, EmptyFoldersOfAStreamStopAtTheAutomaticBoundAndLeaveNothing)
{
    ReceiveAutomaticallyInto(folder + "/auto", 1);
    settings.AutoRecvMaxFiles = 5;
    std::string stream = FormatFolderEntryHeader({"top", 0, kItemFolder, 0, 0});
    for (int i = 0; i < 50; ++i) {
        stream += FormatFolderEntryHeader({"d" + std::to_string(i), 0, kItemFolder, 0, 0});
        stream += FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0});
    }
    CannedSender sender({stream + FormatFolderEntryHeader({"", 0, kItemReturn, 0, 0})});
    ASSERT_EQ(Offer(sender, "0:top:0:5f5e1000:2:\a"), 1);
    WaitForEnd();
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/auto"));
    EXPECT_NE(std::find(window.lines.begin(), window.lines.end(),
                        "接收的文件超出了自动接收的数量或大小限制，已停止接收。"),
              window.lines.end());
    EXPECT_EQ(budget.Left(peer.address, {5, 1 << 20}).files, 5u);
}

// The automatic receive of one sender is bounded over the hour, however many offers it sends; a
// receive that failed takes nothing from the bound, and the hour passing frees it.
TEST_F(ChatFileReceiverTest, RepeatedOffersShareTheSendersHourlyBound)
{
    settings.AutoRecvFile = 1;
    settings.AutoRecvPath = 0;
    settings.AutoRecvMaxFiles = 2;
    const std::string autoFolder = autoRule.MakeFolder(0);
    const auto rejectAll = [this] {
        receiver.RejectAllFiles(FALSE);
        ASSERT_TRUE(receiver.Rows().empty());
    };

    CannedSender failing({"only part"}, true);
    ASSERT_EQ(Offer(failing, "0:a:100:5f5e1000:1:\a"), 1);
    WaitForEnd();
    EXPECT_FALSE(std::filesystem::exists(autoFolder + "/a"));
    rejectAll();

    CannedSender sender({"B", "C", "E"});
    const struct {
        const char* name;
        std::int64_t at;
        bool received;
    } offers[] = {{"b", 0, true}, {"c", 10, true}, {"d", 20, false}, {"e", 3600 + 10, true}};
    DWORD packetNo = 0x60;
    for (const auto& offer : offers) {
        SCOPED_TRACE(offer.name);
        now = offer.at;
        window.autoStarted = 0;
        window.lines.clear();
        ASSERT_EQ(Offer(sender, std::string("0:") + offer.name + ":1:5f5e1000:1:\a", ++packetNo), 1);
        WaitForEnd();
        EXPECT_EQ(std::filesystem::exists(autoFolder + "/" + offer.name), offer.received);
        EXPECT_EQ(window.autoStarted, offer.received ? 1 : 0);
        if (offer.received) continue;
        ASSERT_FALSE(window.lines.empty());
        EXPECT_NE(window.lines.back().find("请手动接收"), std::string::npos);
        EXPECT_EQ(receiver.Rows().size(), 1u);
        rejectAll();
    }
}

}  // namespace
