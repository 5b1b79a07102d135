#include "transfer/remote_view_dlg.h"

#include "platform/message_box.h"
#include "support/fake_remote_desktop.h"
#include "support/pump_events.h"
#include "transfer/remote_assist_server.h"
#include "transfer/remote_viewer_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QTest>

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The viewer against the server of the assisted side, on loopback, over a fake desktop of a size.
class RemoteViewerTest : public ::testing::Test {
protected:
    void Start(int width = kFakeScreenWidth, int height = kFakeScreenHeight)
    {
        serving = true;
        granted = false;
        viewing = true;
        linkEnded = false;
        ends = 0;
        SetRemoteDesktopOpener([this, width, height] { return std::make_unique<FakeDesktop>(log, width, height); });
        server = std::make_unique<CRemoteAssistServer>(0);
        server->supporterAddress = htonl(INADDR_LOOPBACK);
        server->serving = [this] { return serving.load(); };
        server->controlGranted = [this] { return granted.load(); };
        ASSERT_TRUE(server->Listen());
        runner = std::thread([this] {
            server->Run();
            linkEnded = true;
        });
        viewer = std::make_unique<CRemoteViewDlg>();
        viewer->stillViewing = [this] { return viewing.load(); };
        viewer->onEnded = [this](DWORD address) {
            ++ends;
            endedAddress = address;
        };
    }
    void TearDown() override
    {
        viewer.reset();
        if (server) server->Stop();
        if (runner.joinable()) runner.join();
        SetRemoteDesktopOpener({});
        SetPromptScript({});
    }
    void Connect(UINT compression, UINT colourMode = 3)
    {
        viewer->SetCompression(compression);
        viewer->SetColourMode(colourMode);
        viewer->SetConnection(htonl(INADDR_LOOPBACK), server->ListeningPort(), 24, 50);
        ASSERT_TRUE(PumpUntil([this] { return !viewer->Screen().Image().isNull(); }));
    }
    // A press and release of the left button at a point of the picture.
    void Click(QPoint at)
    {
        QWidget* area = const_cast<CRemoteScreenWnd&>(viewer->Screen()).viewport();
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, at);
    }

    DesktopLog log;
    std::unique_ptr<CRemoteAssistServer> server;
    std::thread runner;
    std::unique_ptr<CRemoteViewDlg> viewer;
    std::atomic<bool> serving{true}, granted{false}, viewing{true}, linkEnded{false};
    int ends = 0;
    DWORD endedAddress = 0;
};

// Every lossless coding shows the desktop pixel for pixel, at sizes whose rows need padding too.
TEST_F(RemoteViewerTest, ShowsTheDesktopInEveryLosslessCoding)
{
    struct Case {
        int width, height;
        UINT compression;
    } const cases[] = {{64, 48, 0}, {37, 21, 1}, {101, 7, 2}, {64, 48, 4}, {33, 40, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " coding " + std::to_string(c.compression));
        Start(c.width, c.height);
        Connect(c.compression);
        const QImage shown = viewer->Screen().Image().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, FakeScreen(c.width, c.height));
        TearDown();
    }
}

TEST_F(RemoteViewerTest, JpegAndFewerColoursKeepTheSizeAndTheColoursNearly)
{
    Start(64, 48);
    Connect(3);
    QImage shown = viewer->Screen().Image();
    ASSERT_EQ(shown.size(), QSize(64, 48));
    const QRgb expected = FakeScreen().pixel(40, 10), got = shown.pixel(40, 10);
    EXPECT_NEAR(qRed(got), qRed(expected), 40);
    EXPECT_NEAR(qGreen(got), qGreen(expected), 40);
    viewer->SetCompression(0);
    viewer->SetColourMode(2);  // 256 colours
    ASSERT_TRUE(PumpUntil([this] { return viewer->Screen().Image().format() == QImage::Format_Indexed8; }));
    EXPECT_EQ(viewer->Screen().Image().size(), QSize(64, 48));
}

// Input reaches the desktop only while the assisted user's grant stands on both sides: the viewer's
// mask and the server's own test.
TEST_F(RemoteViewerTest, InputGoesOnlyWhileControlIsGranted)
{
    Start();
    Connect(0);
    Click(QPoint(10, 12));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(log.Take().empty()) << "a view-only viewer sent input";

    viewer->SetControlMask(kViewerEverything);  // the viewer thinks it may, the user did not grant it
    Click(QPoint(10, 12));
    PumpFor(std::chrono::milliseconds(CRemoteViewerLink::kAckWaitMs * 2));
    EXPECT_TRUE(log.Take().empty()) << "the server applied input without the grant";

    // A click that follows the refused input closely may still be dropped with it (its answer was not
    // yet overdue on a loaded machine): the user clicks again, as a user would.
    granted = true;
    const std::vector<std::string> expected = {"move 10,12", "left down", "move 10,12", "left up"};
    std::vector<std::string> events;
    for (int attempt = 0; attempt < 3 && events.size() < expected.size(); ++attempt) {
        Click(QPoint(10, 12));
        PumpUntil([&] {
            for (std::string& event : log.Take()) events.push_back(event);
            return events.size() >= expected.size();
        });
    }
    ASSERT_GE(events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), expected);
}

// The session's end closes the viewer and reports it once; so does the helper's own close, and a
// viewer destroyed while an image is on its way ends without waiting for it.
TEST_F(RemoteViewerTest, EveryEndIsReportedOnceAndEndsTheLink)
{
    Start();
    Connect(0);
    viewing = false;
    ASSERT_TRUE(PumpUntil([this] { return ends == 1; }));
    EXPECT_EQ(endedAddress, htonl(INADDR_LOOPBACK));
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(PumpUntil([this] { return linkEnded.load(); }));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ends, 1);
    TearDown();

    Start();
    Connect(0);
    SetPromptScript([](const PromptRecord&) { return IDNO; });
    viewer->close();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ends, 0) << "a No to the question kept the viewer";
    SetPromptScript([](const PromptRecord&) { return IDYES; });
    viewer->close();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(PumpUntil([this] { return linkEnded.load(); }));
    TearDown();

    Start(1280, 1024);
    Connect(0);
    viewer->SetInterval(10);
    PumpFor(std::chrono::milliseconds(15));  // a frame of 3.75 MB is under way
    viewer.reset();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(PumpUntil([this] { return linkEnded.load(); }));
}

}  // namespace

namespace {

// JPEG is true colour, so choosing it sets the colours and greys their items; F10 toggles full screen
// and is forwarded too when keys are allowed.
TEST_F(RemoteViewerTest, JpegSetsTrueColourAndF10TogglesFullScreen)
{
    Start();
    Connect(0);
    viewer->SetColourMode(1);
    viewer->SetCompression(3);
    EXPECT_EQ(viewer->ColourMode(), 3u);
    int greyed = 0;
    for (QAction* item : viewer->findChildren<QAction*>())
        if (item->isCheckable() && !item->isEnabled()) ++greyed;
    EXPECT_EQ(greyed, 3);

    granted = true;
    viewer->SetControlMask(kViewerEverything);
    viewer->show();
    QWidget* screen = const_cast<CRemoteScreenWnd*>(&viewer->Screen());
    QTest::keyPress(screen, Qt::Key_F10);
    QTest::keyRelease(screen, Qt::Key_F10);
    EXPECT_TRUE(viewer->windowState() & Qt::WindowFullScreen);
    std::vector<std::string> events;
    ASSERT_TRUE(PumpUntil([&] {
        for (std::string& event : log.Take()) events.push_back(event);
        return events.size() >= 2;
    }));
    EXPECT_EQ(events, (std::vector<std::string>{"key 121 down", "key 121 up"}));
    QTest::keyPress(screen, Qt::Key_F10);
    EXPECT_FALSE(viewer->windowState() & Qt::WindowFullScreen);
}

}  // namespace
