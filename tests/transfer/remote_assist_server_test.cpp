/*
 * Runs a real assist server on its own thread over a fake desktop and talks to it in raw bytes
 * over loopback sockets. The fixture starts the server, and Link opens the command channel and
 * then the image channel, the order the server expects. Tests send command blocks and check the
 * answering bytes, the input logged by the fake desktop and the messages the report window
 * collects while events are pumped. Two atomic flags, read by the server through callbacks, play
 * the user's consent to be watched and to be controlled.
 */
#include "transfer/remote_assist_server.h"

#include "common/packed_dib.h"
#include "net/remote_sessions.h"
#include "platform/message_window.h"
#include "support/fake_remote_desktop.h"
#include "support/pump_events.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/screen_image_coding.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = kFakeScreenWidth, kHeight = kFakeScreenHeight;

// The window the server reports to: its status lines and whether the link ended.
class ReportWindow : public MessageWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam carries a pointer to the text; it is copied into a string here, so the list does
        // not depend on the sender's buffer.
        if (message == WM_ASSIST_STATUS) texts.push_back(reinterpret_cast<const char*>(wParam));
        if (message == WM_ASSIST_LINK_ENDED) {
            ++ended;
            viewerLeft = wParam == kAssistViewerLeft;
        }
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> texts;
    int ended = 0;
    bool viewerLeft = false;  // the last end came with the viewer's own word
};

void PutU32(std::vector<BYTE>& out, UINT value)
{
    // Least significant byte first, whatever the host's order: 0x141 goes out as 41 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

class AssistServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opener, window and callbacks are in place before the thread starts, since Run may use
        // them at once. Listen comes first too, so that ListeningPort is known and a test can
        // connect before Run gets to accept.
        SetRemoteDesktopOpener([this] { return std::make_unique<FakeDesktop>(log); });
        window.CreateWindowHandle();
        server = std::make_unique<CRemoteAssistServer>(0);
        server->notifyWindow = window.GetSafeHwnd();
        server->supporterAddress = htonl(INADDR_LOOPBACK);
        server->serving = [this] { return serving.load(); };
        server->controlGranted = [this] { return granted.load(); };
        ASSERT_TRUE(server->Listen());
        runner = std::thread([this] { server->Run(); });
    }
    void TearDown() override
    {
        // The order matters: the server must have left Run before it is destroyed, and the opener
        // goes last because it captures this fixture. A test may have joined the runner itself,
        // hence the joinable test.
        for (SOCKET socket : opened) CloseSocket(socket);
        server->Stop();
        if (runner.joinable()) runner.join();
        server.reset();
        window.DestroyWindow();
        SetRemoteDesktopOpener({});
    }

    // A connection to the server from that loopback address.
    SOCKET Connect(const char* from = "127.0.0.1")
    {
        const SOCKET socket = OpenSocket(SOCK_STREAM);
        // A silent server makes recv fail after two seconds instead of hanging the test.
        timeval wait{2, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        BindSocket(socket, inet_addr(from), 0);
        EXPECT_EQ(ConnectSocket(socket, htonl(INADDR_LOOPBACK), htons(server->ListeningPort())), 0);
        opened.push_back(socket);
        return socket;
    }
    // Exactly count bytes, or fewer when the connection ends first.
    static std::vector<BYTE> Receive(SOCKET socket, std::size_t count)
    {
        std::vector<BYTE> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            // TCP may deliver a block in pieces, so the loop gathers them; an end, an error or the
            // time limit stops it with what has come so far.
            const ssize_t n = recv(socket, bytes.data() + got, count - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }
    static bool Closed(SOCKET socket)
    {
        BYTE byte;
        // Only an orderly end gives 0. A timeout or a reset gives -1 and a waiting byte gives 1,
        // and these count as not closed.
        return recv(socket, &byte, 1, 0) == 0;
    }
    static void Send(SOCKET socket, std::vector<BYTE> bytes) { send(socket, bytes.data(), bytes.size(), 0); }
    static std::vector<BYTE> Command(BYTE type, std::vector<UINT> arguments = {})
    {
        // One type byte, then four bytes for each argument: a mouse move with x and y takes 9
        // bytes.
        std::vector<BYTE> block = {type};
        for (UINT argument : arguments) PutU32(block, argument);
        return block;
    }
    // Both channels of the agreed viewer; the greeting is read.
    void Link()
    {
        command = Connect();
        // The ack is awaited before the second connection is made, so the server cannot mistake
        // which channel is which.
        ASSERT_EQ(Receive(command, 1), std::vector<BYTE>{kAssistAck});
        image = Connect();
        BYTE greeting[512];
        greetingLength = static_cast<int>(recv(command, greeting, sizeof greeting, 0));
        ASSERT_GT(greetingLength, 0);
        greetingText.assign(reinterpret_cast<char*>(greeting), greetingLength);
    }
    // One ack, or none within a short wait.
    bool Acked()
    {
        // The shorter limit of 300 ms stays on the command socket for later reads. The buffer has
        // room for two bytes so that a doubled ack gives n == 2 and fails.
        timeval wait{0, 300000};
        setsockopt(command, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        BYTE answer[2];
        const ssize_t n = recv(command, answer, sizeof answer, 0);
        return n == 1 && answer[0] == kAssistAck;
    }

    DesktopLog log;
    ReportWindow window;
    std::atomic<bool> serving{true}, granted{false};
    std::unique_ptr<CRemoteAssistServer> server;
    std::thread runner;
    std::vector<SOCKET> opened;
    SOCKET command = INVALID_SOCKET, image = INVALID_SOCKET;
    std::string greetingText;
    int greetingLength = 0;
};

TEST_F(AssistServerTest, OnlyTheAgreedViewerGetsTheChannels)
{
    // Strangers try both before the first channel and between the two; neither attempt may cost
    // the agreed viewer its place.
    EXPECT_TRUE(Closed(Connect("127.0.0.2")));
    command = Connect();
    ASSERT_EQ(Receive(command, 1), std::vector<BYTE>{kAssistAck});
    EXPECT_TRUE(Closed(Connect("127.0.0.3")));
    image = Connect();
    BYTE greeting[512];
    const int length = static_cast<int>(recv(command, greeting, sizeof greeting, 0));
    ASSERT_GT(length, 1);
    const std::string text(reinterpret_cast<char*>(greeting), length);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // The port the system gave this end is the one the server must report for Client[0]; it comes
    // in network order.
    getsockname(command, reinterpret_cast<sockaddr*>(&local), &size);
    const std::string port = std::to_string(server->ListeningPort());
    // 38 is 1 type byte, 16 for the first line with its CR LF and 21 for the name label. The
    // literal is split because \x01 would otherwise take the C of Connect as another hex digit.
    EXPECT_EQ(text.substr(0, 38), "\x01" "Connect is OK.\r\nServer Computer Name:");
    EXPECT_NE(text.find(",IP:127.0.0.1,Port:" + port + ".\r\nClient[0]:IP=127.0.0.1  Port=" +
                        std::to_string(ntohs(local.sin_port)) + ".\r\nClient[1]:IP=127.0.0.1  Port="),
              std::string::npos)
        << text;
    // The closing zero byte is sent as part of the text.
    EXPECT_EQ(text.back(), '\0');
    ASSERT_TRUE(PumpUntil([this] { return window.texts.size() >= 2; }));
    EXPECT_EQ(window.texts[0], "开始远程协助，等待对方连接...\n");
    EXPECT_EQ(window.texts[1], "对方已可观看您的桌面。\n");
}

TEST_F(AssistServerTest, AnswersVersionAndScreenSize)
{
    Link();
    Send(command, Command(kAssistVersion));
    EXPECT_EQ(Receive(command, 2), (std::vector<BYTE>{kAssistVersion, '4'}));
    Send(command, Command(kAssistScreenSize));
    // This answer has no type byte, just width and height of four bytes each.
    const std::vector<BYTE> size = Receive(command, 8);
    ASSERT_EQ(size.size(), 8u);
    EXPECT_EQ(GetU32(size.data()), static_cast<UINT>(kWidth));
    EXPECT_EQ(GetU32(size.data() + 4), static_cast<UINT>(kHeight));
}

TEST_F(AssistServerTest, ServesTheDesktopInTheColoursAndCodingAsked)
{
    Link();
    struct Ask {
        UINT colourMode, compression;
        int bits;
    };
    // The colour mode decides the bits per pixel: here 3 gives 24, 2 gives 8, 0 gives 1 and 7
    // gives 4.
    for (const Ask ask : {Ask{3, 2, 24}, Ask{3, 1, 24}, Ask{2, 0, 8}, Ask{0, 5, 1}, Ask{7, 4, 4}, Ask{3, 3, 24}}) {
        SCOPED_TRACE(std::to_string(ask.colourMode) + "/" + std::to_string(ask.compression));
        // A frame takes two steps: the command on one channel, then eight bytes with colour mode
        // and compression on the other, where the image comes back.
        Send(command, Command(kAssistFrame));
        std::vector<BYTE> request;
        PutU32(request, ask.colourMode);
        PutU32(request, ask.compression);
        Send(image, request);
        // Type at byte 0, then the coded size at 1, the width at 5 and the height at 9; the size
        // does not count these 13 bytes.
        const std::vector<BYTE> header = Receive(image, 13);
        ASSERT_EQ(header.size(), 13u);
        EXPECT_EQ(header[0], kAssistFrame);
        EXPECT_EQ(GetU32(header.data() + 5), static_cast<UINT>(kWidth));
        EXPECT_EQ(GetU32(header.data() + 9), static_cast<UINT>(kHeight));
        const std::vector<BYTE> coded = Receive(image, GetU32(header.data() + 1));
        ASSERT_EQ(coded.size(), GetU32(header.data() + 1));
        HGLOBAL block = GlobalAllocZeroed(coded.size());
        std::memcpy(GlobalLock(block), coded.data(), coded.size());
        HGLOBAL dib = DecodeScreenImage(block, ask.compression);
        GlobalFree(block);
        ASSERT_NE(dib, nullptr);
        const BYTE* info = GlobalLock(dib);
        // Byte 14 of a bitmap header is the low byte of its bits per pixel. Coding 3 is JPEG,
        // which decodes to 24 bits.
        EXPECT_EQ(ask.compression == 3 ? 24 : ask.bits, info[14]);
        const QImage shown = DibToBitmap(dib);
        GlobalFree(dib);
        ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
        // Fewer colours or JPEG change the pixels, so only lossless 24-bit frames are compared
        // exactly.
        if (ask.bits == 24 && ask.compression != 3)
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), FakeScreen());
    }
}

TEST_F(AssistServerTest, InputOnlyWhileControlIsGranted)
{
    Link();
    Send(command, Command(kAssistMouseMove, {10, 20}));
    EXPECT_FALSE(Acked());
    Send(command, Command(kAssistKeyDown, {0x41, 0}));
    EXPECT_FALSE(Acked());
    EXPECT_TRUE(log.Take().empty());

    granted = true;
    struct Input {
        std::vector<BYTE> command;
        std::vector<std::string> events;
    };
    // For buttons the third argument tells whether the pointer moves first: 1 gives a move before
    // the press, 0 gives none. The wheel takes only the low 16 bits, signed: of 0xABCDFF88 that is
    // 0xFF88, or -120.
    const Input inputs[] = {
        {Command(kAssistMouseMove, {10, 20}), {"move 10,20"}},
        {Command(kAssistLeftDown, {5, 6, 1}), {"move 5,6", "left down"}},
        {Command(kAssistLeftUp, {5, 6, 0}), {"left up"}},
        {Command(kAssistRightDouble, {1, 2, 0}), {"right down", "right up", "right down", "right up"}},
        {Command(kAssistKeyDown, {0x141, 0}), {"key 65 down"}},  // only the low byte counts
        {Command(kAssistKeyUp, {0x0D, 0}), {"key 13 up"}},
        {Command(kAssistWheel, {7, 8, 0xABCDFF88}), {"move 7,8", "wheel -120"}},
        {Command(40, {1, 2, 3}), {}},  // not an input command: no answer
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(static_cast<int>(input.command[0]));
        Send(command, input.command);
        // The ack is awaited before the log is read, since the server applies input on its own
        // thread. Input that reaches the desktop is answered, and a command that does nothing is
        // not.
        EXPECT_EQ(Acked(), !input.events.empty());
        EXPECT_EQ(log.Take(), input.events);
    }

    // The grant withdrawn: input stops again.
    granted = false;
    Send(command, Command(kAssistMouseMove, {1, 1}));
    EXPECT_FALSE(Acked());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(AssistServerTest, AFrameAfterTheUserCancelledEndsTheLink)
{
    Link();
    // The link is already up, so it is the next frame command that meets the withdrawn consent.
    serving = false;
    Send(command, Command(kAssistFrame));
    EXPECT_TRUE(Closed(command));
    ASSERT_TRUE(PumpUntil([this] { return window.ended == 1; }));
    EXPECT_FALSE(window.viewerLeft);
    // Two texts came from linking; the third is the error.
    ASSERT_TRUE(PumpUntil([this] { return window.texts.size() == 3; }));
    EXPECT_EQ(window.texts.back(), "接收数据错误，对方可能已经取消了远程协助或网络问题等。");
}

TEST_F(AssistServerTest, ExitEndsTheLinkWithoutTheErrorText)
{
    Link();
    Send(command, Command(kAssistExit));
    EXPECT_TRUE(Closed(command));
    // Run returns by itself after the exit command, without Stop. Once it is joined the server
    // sends nothing more, so a short pump shows the final counts.
    runner.join();
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(window.ended, 1);
    EXPECT_TRUE(window.viewerLeft) << "the asker reads that the helper ended it, not the network";
    EXPECT_EQ(window.texts.size(), 2u);
}

}  // namespace
