/*
 * Opens real chat windows with a single peer and drives them as a user would, with clicks, keys
 * and resizes, then reads back geometry, grabbed pixels, settings and the view's document. The
 * fixture supplies the settings and the peer record, and its Open() makes the window, adds the
 * peer and shows it, in that order. Settings that matter while a window is being made must be set
 * before that call, while changes to the peer afterwards reach the window through its refresh and
 * update calls. Several tests also install process-wide hooks, such as links, scripts and the
 * caption switch, and take them away again before they end.
 */
#include "chat/chat_dlg.h"

#include "chat/picture_objects.h"
#include "common/bitmap_files.h"
#include "common/gif_writer.h"
#include "common/picture_files.h"
#include "desktop/file_dialog.h"
#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/color_math.h"
#include "controls/menu_table.h"
#include "controls/skinned_caption.h"
#include "settingsui/skin.h"
#include "media/head_photos.h"
#include "support/recorded_program_starts.h"
#include "support/test_folder.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include "controls/win_rect.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A chat window that records the commands its buttons raise.
class CommandRecordingChat : public CChatDlg {
public:
    // Each command is noted before the base class handles it, so the list keeps the order in which
    // they were raised, and the window still acts on them as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) commands.push_back(static_cast<UINT>(wParam));
        return CChatDlg::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// The windows are locals of the tests, not members, so they are gone before TearDown releases the
// peer they point to. The fixture holds one reference of its own, which keeps the record valid
// throughout the test.
class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With this setting Return in the input box sends, which the command test relies on.
        settings.SendMsgEnter = 1;
        peer = new BuddyRecord;
        RetainBuddy(peer);
        std::strcpy(peer->userName, "li");
        std::strcpy(peer->hostName, "PC");
        std::strcpy(peer->displayName, "小李");
        peer->address = inet_addr("198.18.0.2");
        peer->port = htons(2425);
    }
    void TearDown() override { ReleaseBuddy(peer); }

    // The settings pointer has to be in place before the handle is made, since making the window
    // already reads them, for example the stored height. The short pump lets the show and layout
    // events run before a test measures anything.
    void Open(CChatDlg& chat)
    {
        chat.m_pSettings = &settings;
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        chat.show();
        PumpFor(std::chrono::milliseconds(20));
    }

    // The window names each control after its numeric id, so the id as decimal text finds it. Only
    // direct children are searched, and the result is null when the control is missing or is not a
    // T.
    template <class T = QWidget>
    static T* ControlOf(const CChatDlg& chat, UINT id)
    {
        return chat.findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }

    // A fresh work folder for the settings, with its SendFace folder; the work folder.
    std::string UseFreshSendFaceFolder()
    {
        const std::string folder = FreshTestFolder();
        std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
        std::filesystem::create_directories(folder + "/tovik/SendFace");
        return folder;
    }

    CSettings settings;
    BuddyRecord* peer = nullptr;
};

}  // namespace

TEST_F(ChatWindowTest, OpensWithViewInputAndButtonsInPlace)
{
    CChatDlg chat;
    Open(chat);
    for (UINT id : {kChatMessageView, kChatInput, kChatSend, kChatClose, kChatShake, kChatSidePanel, kChatSendList})
        ASSERT_NE(ControlOf(chat, id), nullptr) << id;
    const QWidget* view = ControlOf(chat, kChatMessageView);
    const QWidget* input = ControlOf(chat, kChatInput);
    const QWidget* send = ControlOf(chat, kChatSend);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(send->isVisible());
    // View above input, Send under the input, all in the main area left of the side panel.
    EXPECT_LT(view->geometry().bottom(), input->geometry().top());
    EXPECT_GE(send->geometry().top(), input->geometry().bottom());
    // The input area takes 120 pixels, of which 33 are not the box itself, leaving a height of 87.
    EXPECT_EQ(input->geometry().height(), 120 - 33);
    // The main area ends where the side panel begins, at the window's width less
    // m_nSidePanelWidth.
    EXPECT_LE(send->geometry().right(), chat.width() - chat.m_nSidePanelWidth);
    EXPECT_TRUE(chat.m_viewMsg.isReadOnly());
    // Without files the receive sections stay hidden and the send section shows.
    EXPECT_FALSE(ControlOf(chat, kChatRecvList)->isVisible());
    EXPECT_FALSE(ControlOf(chat, kChatProgress)->isVisible());
    EXPECT_TRUE(ControlOf(chat, kChatSendList)->isVisible());
    EXPECT_FALSE(ControlOf(chat, kChatRequestControl)->isEnabled());
    // The empty send list's captions read whole, inside the list.
    const auto* sendList = ControlOf<QTableWidget>(chat, kChatSendList);
    const QHeaderView* header = sendList->horizontalHeader();
    for (int column = 0; column < sendList->columnCount(); ++column) {
        const QString caption = sendList->horizontalHeaderItem(column)->text();
        // A caption needs 10 pixels beyond its text width to be drawn uncut, and the check below
        // adds that all the columns together must still fit without scrolling.
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption) + 10) << column;
    }
    EXPECT_LE(header->length(), sendList->viewport()->width());
}

TEST_F(ChatWindowTest, ToolButtonsShowTheSkinsPictures)
{
    CSkin skin;
    skin.Load("标准");
    // Only the fifth link is filled, the one that hands out the skin's small images. It captures
    // the local skin, so it must be unregistered before this test returns.
    RegisterControlsLinks({{}, {}, {}, {}, [&skin] { return &skin.m_smallImages; }});
    CChatDlg chat;
    Open(chat);
    // The links are cleared before any button is grabbed, so the grabs below must show the
    // pictures without asking for them again.
    RegisterControlsLinks({});
    // Each tool button shows its picture left of its caption: colours that the face alone does not have.
    const QColor face = QColor(GetRValue(settings.ChatBkColor1), GetGValue(settings.ChatBkColor1),
                               GetBValue(settings.ChatBkColor1));
    for (UINT id : {kChatRemoteAssist, kChatVoice, kChatShareFiles, kChatFont, kChatFaces, kChatCapture,
                    kChatSendPicture, kChatDoodleMode, kChatSidePanel}) {
        QWidget* button = ControlOf(chat, id);
        const QImage image = button->grab().toImage();
        int pictured = 0;
        // The scan covers columns 2 to 19 at most, where the picture stands, and leaves out a 2
        // pixel edge so that the button's border is not counted.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < std::min(20, image.width() - 2); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The face colour, pure red and pure black do not count, so a button with only its
                // face and black text gets nowhere near the limit of 15 pixels.
                pictured += colour != face && colour != QColor(255, 0, 0) && colour != QColor(Qt::black) ? 1 : 0;
            }
        EXPECT_GT(pictured, 15) << id;
    }
}

TEST_F(ChatWindowTest, ButtonsAndTheInputBoxRaiseTheirCommands)
{
    CommandRecordingChat chat;
    Open(chat);
    QTest::mouseClick(ControlOf<QAbstractButton>(chat, kChatSend), Qt::LeftButton);
    QTest::mouseClick(ControlOf<QAbstractButton>(chat, kChatShake), Qt::LeftButton);
    chat.m_editInput.setFocus();
    QTest::keyClicks(&chat.m_editInput, "hi");
    QTest::keyClick(&chat.m_editInput, Qt::Key_Return);
    // The two clicks give Send and Shake, and Return gives the second Send. Typing "hi" raises no
    // command.
    EXPECT_EQ(chat.commands, (std::vector<UINT>{kChatSend, kChatShake, kChatSend}));
}

TEST_F(ChatWindowTest, SidePanelTogglesTheWindowWidth)
{
    CChatDlg chat;
    Open(chat);
    chat.resize(700, 450);
    PumpFor(std::chrono::milliseconds(20));
    chat.OnToggleSidePanel();
    // Hiding the panel takes its 168 pixels off the window: 700 - 168 = 532. Showing it again goes
    // back to the remembered 700, and each toggle also writes the state to ShowChatRightWnd.
    EXPECT_EQ(chat.width(), 532);
    EXPECT_FALSE(chat.m_bSidePanelShown);
    EXPECT_EQ(settings.ShowChatRightWnd, 0);
    EXPECT_FALSE(ControlOf(chat, kChatSendList)->isVisible());
    chat.OnToggleSidePanel();
    EXPECT_EQ(chat.width(), 700);
    EXPECT_EQ(settings.ShowChatRightWnd, 1);
    EXPECT_TRUE(ControlOf(chat, kChatSendList)->isVisible());

    // A saved width below 500 opens to 517.
    chat.OnToggleSidePanel();
    // The width is overwritten while the panel is hidden, because it is the value the next toggle
    // reads when it opens the panel.
    chat.m_nSavedWindowWidth = 480;
    chat.OnToggleSidePanel();
    EXPECT_EQ(chat.width(), 517);
}

TEST_F(ChatWindowTest, OpensInsideTheWorkAreaWithTheStoredHeight)
{
    struct Case {
        int stored, expected;
    };
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Heights from 260 to 600 are taken as stored, both ends included. The values just outside,
    // 259 and 601, fall back to 477, and the fallback is written back to the settings, as the
    // second check shows.
    for (const Case& c : {Case{259, 477}, Case{601, 477}, Case{260, 260}, Case{600, 600}}) {
        settings.SaveChatDlgHeight = 1;
        settings.ChatDlgHeight = c.stored;
        CChatDlg chat;
        chat.m_pSettings = &settings;
        chat.CreateWindowHandle();
        EXPECT_EQ(chat.height(), c.expected) << c.stored;
        EXPECT_EQ(settings.ChatDlgHeight, c.expected);
        EXPECT_TRUE(work.contains(chat.geometry())) << c.stored;
    }
}

TEST_F(ChatWindowTest, HiddenSidePanelOpensNarrowAndRestoresTheTemplateWidth)
{
    // The hidden state is only taken over from the settings when SaveShowRightStatus is on, so
    // both are set before the window is made.
    settings.SaveShowRightStatus = 1;
    settings.ShowChatRightWnd = 0;
    CChatDlg chat;
    Open(chat);
    // The template's 517 less the panel's 168 pixels is 349. No wider width was ever remembered,
    // so the toggle goes back to 517.
    EXPECT_EQ(chat.width(), 349);
    chat.OnToggleSidePanel();
    EXPECT_EQ(chat.width(), 517);
}

TEST_F(ChatWindowTest, BroughtBackFromTheTaskbarAsItWas)
{
    // Minimising must not lose the state before it, so both a normal and a maximised window go
    // through the same round trip.
    for (bool maximised : {false, true}) {
        CChatDlg chat;
        Open(chat);
        if (maximised) chat.showMaximized();
        chat.showMinimized();
        PumpFor(std::chrono::milliseconds(20));
        chat.ShowAndActivate(TRUE);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(chat.isMinimized()) << maximised;
        EXPECT_EQ(chat.isMaximized(), maximised);
        EXPECT_TRUE(chat.isVisible());
    }
}

TEST_F(ChatWindowTest, ALinkClickedInTheViewOpensAsOneArgumentAndKeepsTheSelection)
{
    RecordedProgramStarts started;
    CChatDlg chat;
    Open(chat);
    chat.resize(600, 450);
    const QString text = GbkToQString("看这里 http://example.com/页面 或 file:///etc/passwd 完");
    chat.m_viewMsg.setPlainText(text);
    QTextCursor selection(chat.m_viewMsg.document());
    selection.setPosition(0);
    // Positions 0 to 2 select "看这", which lies outside both links, so a click that moved the caret
    // or cleared the selection would be noticed.
    selection.setPosition(2, QTextCursor::KeepAnchor);
    chat.m_viewMsg.setTextCursor(selection);
    // The click lands 2 pixels right of the caret's place, which is on the character after the
    // position and not on the border between two.
    auto clickAt = [&chat](int position) {
        QTextCursor at(chat.m_viewMsg.document());
        at.setPosition(position);
        const QPoint point = chat.m_viewMsg.cursorRect(at).center() + QPoint(2, 0);
        QTest::mouseClick(chat.m_viewMsg.viewport(), Qt::LeftButton, {}, point);
    };
    // Two characters into "example", well inside the address, so the whole link has to be worked
    // out in both directions from the clicked character.
    clickAt(static_cast<int>(text.indexOf(QStringLiteral("example"))) + 2);
    clickAt(static_cast<int>(text.indexOf(QStringLiteral("passwd"))));  // not a web, ftp or mail address
    // One call only, and the address, Chinese path included, is a single argument ending at the
    // space. The file address started nothing.
    EXPECT_EQ(started.calls, (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.com/页面"}}));
    EXPECT_EQ(chat.m_viewMsg.textCursor().selectionStart(), 0);
    EXPECT_EQ(chat.m_viewMsg.textCursor().selectionEnd(), 2);
}

TEST_F(ChatWindowTest, EscapeClosesOnlyWhenTheSettingSaysSo)
{
    for (int escCloses : {0, 1}) {
        settings.EscCloseDlg = escCloses;
        CChatDlg chat;
        Open(chat);
        // The key goes to the input box, which has the focus in practice, so it has to get from
        // there to the window to close it.
        QTest::keyClick(&chat.m_editInput, Qt::Key_Escape);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(chat.isVisible(), escCloses == 0) << escCloses;
    }
}

TEST_F(ChatWindowTest, ClosingHidesTheWindowAndKeepsIt)
{
    // A second visible window shows that closing the chat affects the chat alone and leaves the
    // rest of the program's windows open.
    QWidget other;
    other.show();
    CChatDlg chat;
    Open(chat);
    chat.close();
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(chat.isVisible());
    // The window still has its handle: closing only hid it, so it can be shown again with its
    // content.
    EXPECT_NE(chat.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(other.isVisible());
}

TEST_F(ChatWindowTest, NeverSmallerThanTheMinimum)
{
    CChatDlg chat;
    Open(chat);
    chat.resize(100, 100);
    // A resize below the minimum is held at 348 by 260. The height is also the smallest stored one
    // that is accepted, and the width is one less than that of a window opened without its side
    // panel.
    EXPECT_EQ(chat.width(), 348);
    EXPECT_EQ(chat.height(), 260);
}

TEST_F(ChatWindowTest, PaintsThePeerInformationAndTheSendStrip)
{
    std::strcpy(peer->announcedNickname, "小李");
    CChatDlg chat;
    Open(chat);
    chat.resize(600, 450);
    QImage image = chat.grab().toImage();
    EXPECT_NE(chat.m_strPeerInfoTip.find("登录名:li"), std::string::npos);
    // The information starts 20 pixels below the panel's first 35, so at 55.
    EXPECT_EQ(chat.m_rcPeerInfo.top, 35 + 20);
    // No files: the picture band and the send section; the strip lies under the "发送文件" title.
    EXPECT_FALSE(IsRectEmpty(chat.m_rcPictureBand));
    EXPECT_EQ(chat.m_rcSendStrip.right - chat.m_rcSendStrip.left, 46);
    // The frames around the message area and the side panel end above their bottom coordinates
    // (client bottom - 30 and the panel's bottom - 5).
    const QColor frameColour = ToQColor(settings.ChatMsgWndFrameClr);
    // M is the x where the side panel starts; M + 50 is a column inside the panel, 100 one inside
    // the message area.
    const int M = chat.width() - chat.m_nSidePanelWidth;
    // A rectangle's bottom coordinate is not painted itself. At a height of 450 the message frame
    // ends at 420, so its last row is 419, which is height - 31, and the row after it must already
    // have another colour.
    for (const auto& [x, y] : {std::pair{100, chat.height() - 31}, std::pair{M + 50, chat.height() - 6}}) {
        EXPECT_EQ(image.pixelColor(x, y), frameColour) << x << "," << y;
        EXPECT_NE(image.pixelColor(x, y + 1), frameColour) << x << "," << y + 1;
    }

    // At 50 percent of the 46 pixel strip the first 23 are done, so 5 pixels from the left is red
    // and 5 from the right is still blue.
    chat.DrawSendProgress(50);
    image = chat.grab().toImage();
    const RECT strip = chat.m_rcSendStrip;
    EXPECT_EQ(image.pixelColor(strip.left + 5, strip.top + 1), QColor(255, 0, 0));   // the done half
    EXPECT_EQ(image.pixelColor(strip.right - 5, strip.top + 1), QColor(0, 0, 255));  // the rest
    chat.DrawSendProgress(100);
    EXPECT_EQ(CChatDlg::s_nSendDots, -1);
    // A value of -1 moves the dots on instead of showing a percentage. The counter stands at -1
    // after the finished transfer, so nine calls bring it to 8. It is static, shared by all chat
    // windows, so the reset at the end also matters to the tests that follow.
    for (int i = 0; i < 9; ++i) chat.DrawSendProgress(-1);
    EXPECT_EQ(CChatDlg::s_nSendDots, 8);
    chat.DrawSendProgress(-1);  // the tenth call clears the strip
    EXPECT_EQ(CChatDlg::s_nSendDots, -1);

    // A click on the picture band collapses the picture; the next expands it again.
    const QPoint band(chat.m_rcPictureBand.left + 2, chat.m_rcPictureBand.top + 2);
    QTest::mouseClick(&chat, Qt::LeftButton, {}, band);
    EXPECT_FALSE(chat.m_bPictureExpanded);
    QTest::mouseClick(&chat, Qt::LeftButton, {}, band);
    EXPECT_TRUE(chat.m_bPictureExpanded);
}

TEST_F(ChatWindowTest, ThePeersPersonalPictureShowsInItsBandAndFoldsAway)
{
    const std::string folder = FreshTestFolder();
    std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
    std::strcpy(peer->identity, "00E04C0000AA");
    QImage red(300, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::vector<BYTE> picture = EncodeBmpFile(red, 24);
    // The picture is filed under the peer's identity and the number 77. The record must announce
    // the same number before the window can find it.
    ASSERT_TRUE(StoreHeadPhoto(folder, picture.data(), picture.size(), 2, "00E04C0000AA", 77));
    CChatDlg chat;
    Open(chat);
    chat.resize(600, 450);
    const auto* control = ControlOf<CGifPictureCtrl>(chat, kChatPeerPicture);
    ASSERT_NE(control, nullptr);
    // The checks on the control come after a grab, which makes the window paint and so brings its
    // layout up to date.
    chat.grab();
    EXPECT_FALSE(control->isVisibleTo(&chat));  // nothing announced

    peer->personalPictureLength = 77;
    // Changing the record alone shows nothing; the window looks at the new number only when it is
    // told to refresh.
    chat.RefreshPeerRecord(peer);
    QImage shot = chat.grab().toImage();
    ASSERT_TRUE(control->isVisibleTo(&chat));
    // In the band under the information, shrunk to its width and centred.
    const RECT place = chat.m_rcPicture;
    EXPECT_EQ(control->geometry().topLeft(), QPoint(place.left, place.top));
    EXPECT_EQ(control->width(), place.right - place.left);
    // Grabbed again once the control is in place, so the image is sure to include it.
    shot = chat.grab().toImage();
    const QPoint middle = control->geometry().center();
    EXPECT_EQ(shot.pixelColor(middle), QColor(Qt::red));

    // A click on the band folds it away, the next brings it back.
    const QPoint band(chat.m_rcPictureBand.left + 2, chat.m_rcPictureBand.top + 2);
    QTest::mouseClick(&chat, Qt::LeftButton, {}, band);
    EXPECT_FALSE(control->isVisibleTo(&chat));
    QTest::mouseClick(&chat, Qt::LeftButton, {}, band);
    EXPECT_TRUE(control->isVisibleTo(&chat));

    // An animated picture plays in the band.
    const std::string gif = EncodeAnimatedGif({red, red.scaled(300, 150).convertToFormat(QImage::Format_RGB32)}, 10);
    // The GIF gets the number 79, so it is a different picture from 77 and not a second version of
    // it, and the window has to switch when the record announces it.
    ASSERT_TRUE(StoreHeadPhoto(folder, reinterpret_cast<const BYTE*>(gif.data()), gif.size(), 2, "00E04C0000AA", 79));
    peer->personalPictureLength = 79;
    chat.RefreshPeerRecord(peer);
    chat.grab();
    EXPECT_TRUE(control->isVisibleTo(&chat));
    // Playing is waited for while events run, rather than expected right after the grab.
    EXPECT_TRUE(PumpUntil([&] { return control->IsPlaying() != 0; }));
    // A hidden window stops the animation; shown again, it plays once more.
    chat.hide();
    EXPECT_FALSE(control->IsPlaying());
    chat.show();
    chat.grab();
    EXPECT_TRUE(control->isVisibleTo(&chat));
    EXPECT_TRUE(PumpUntil([&] { return control->IsPlaying() != 0; }));

    // A picture announced but not here hides the control.
    peer->personalPictureLength = 78;
    // The number 78 was never stored, and with the folder gone neither 77 nor 79 is left to be
    // shown in its place.
    std::filesystem::remove_all(HeadPhotoFolder(folder));
    chat.RefreshPeerRecord(peer);
    chat.grab();
    EXPECT_FALSE(control->isVisibleTo(&chat));
}

// With its own caption the window's controls, bands and clicks all sit in the client area inside the
// band and the borders, and the caption carries the window's title.
TEST_F(ChatWindowTest, WithItsOwnCaptionEverythingSitsInsideTheFrame)
{
    const std::string folder = FreshTestFolder();
    std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
    std::strcpy(peer->identity, "00E04C0000AA");
    QImage red(300, 150, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::vector<BYTE> picture = EncodeBmpFile(red, 24);
    ASSERT_TRUE(StoreHeadPhoto(folder, picture.data(), picture.size(), 2, "00E04C0000AA", 77));
    peer->personalPictureLength = 77;
    // A colour unlike the window's face, so the border pixel checked below cannot be mistaken for
    // the background.
    settings.MainBarFrameColor = RGB(30, 140, 90);
    // The switch is a global that counts while the window is made. It is turned off again straight
    // after Open, so the window keeps its own caption while later tests get ordinary ones.
    SetOwnCaptionSwitch(true);
    CChatDlg chat;
    Open(chat);
    SetOwnCaptionSwitch(false);
    chat.resize(600, 450);
    ASSERT_NE(SkinnedFrameOf(chat), nullptr);
    EXPECT_TRUE(chat.windowFlags() & Qt::FramelessWindowHint);
    const QRect client = ClientRectOf(chat);
    EXPECT_EQ(client, chat.rect().marginsRemoved(CSkinnedFrame::Margins()));
    // Only visible children whose names begin with a digit are checked, as those are the controls
    // named after their ids. The frame's own parts may lie outside the client area.
    for (QWidget* control : chat.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(&chat) && !control->objectName().isEmpty() && control->objectName()[0].isDigit())
            EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
    const QImage shot = chat.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 200), QColor(30, 140, 90));  // the left border, not the window's face
    EXPECT_EQ(shot.pixelColor(client.left(), 200), ToQColor(settings.ChatBkColor1));
    EXPECT_NE(chat.windowTitle(), QString());

    // The personal picture's band folds the picture where it is drawn.
    const auto* control = ControlOf<CGifPictureCtrl>(chat, kChatPeerPicture);
    ASSERT_TRUE(control->isVisibleTo(&chat));
    // The window's m_rc rectangles count from the client area's corner, while a child's geometry
    // counts from the window's, so the corner is added here.
    EXPECT_EQ(control->geometry().topLeft(), client.topLeft() + QPoint(chat.m_rcPicture.left, chat.m_rcPicture.top));
    // For the same reason the band's point is converted before the click; used as it is, it would
    // miss by the caption's height and the border's width.
    const QPoint band =
        ClientToWindow(chat, QRect(chat.m_rcPictureBand.left + 2, chat.m_rcPictureBand.top + 2, 1, 1)).topLeft();
    QTest::mouseClick(&chat, Qt::LeftButton, {}, band);
    EXPECT_FALSE(control->isVisibleTo(&chat));

    // The caption's close button closes as the window manager's would: the window hides and stays.
    SkinnedFrameOf(chat)->Act(CaptionPart::kClose, {});
    EXPECT_FALSE(chat.isVisible());
}

TEST_F(ChatWindowTest, PopupsTakeTheirItemStatesFromTheWindowsCommands)
{
    CChatDlg chat;
    Open(chat);
    // A menu of another part of the window enters its rows: one with a state of its own.
    bool optionOn = true;
    UINT ran = 0;
    // Both ids share one handler and one state. With optionOn true the test (id == 32833) ==
    // optionOn holds for 32833 only, and with it false for 32834 only, so exactly one row of the
    // pair is checked.
    chat.m_commands.Add(32833, 32834, [&](UINT id) { ran = id; },
                        [&](UINT id) { return CommandState{true, (id == 32833) == optionOn}; });
    // The menu mixes the window's own commands, the pair added above and ids without a handler.
    // One submenu holds only an unhandled id, the other a handled one.
    const auto menu = BuildMenu({MenuCommand(32838, "打开文件(&F)"), MenuCommand(32833, "隐藏"),
                                 MenuCommand(32834, "显示"), MenuCommand(39999, "无处理"),
                                 Submenu("子菜单", {MenuCommand(39998, "无处理")}),
                                 Submenu("另一个", {MenuCommand(32839, "打开目录(&D)")})});
    chat.OnInitMenuPopup(menu.get(), 0, FALSE);
    EXPECT_TRUE(FindMenuCommand(menu.get(), 32838)->isEnabled());  // the file panel's command
    EXPECT_TRUE(FindMenuCommand(menu.get(), 32833)->isChecked());
    EXPECT_FALSE(FindMenuCommand(menu.get(), 32834)->isChecked());
    EXPECT_FALSE(FindMenuCommand(menu.get(), 39999)->isEnabled());  // no handler: disabled
    // A submenu is as usable as its content: with no enabled row inside it is disabled, and one
    // enabled row is enough to keep it open.
    EXPECT_FALSE(FindMenuItemByText(menu.get(), "子菜单")->menuAction()->isEnabled());
    EXPECT_TRUE(FindMenuItemByText(menu.get(), "另一个")->menuAction()->isEnabled());
    optionOn = false;
    // States are asked for each time the popup opens, so the change shows only after this second
    // call.
    chat.OnInitMenuPopup(menu.get(), 0, FALSE);
    EXPECT_FALSE(FindMenuCommand(menu.get(), 32833)->isChecked());
    EXPECT_TRUE(FindMenuCommand(menu.get(), 32834)->isChecked());
    // The chosen item reaches its command as the window's WM_COMMAND.
    EXPECT_EQ(chat.SendMessage(WM_COMMAND, 32834, 0), 0);
    EXPECT_EQ(ran, 32834u);
    // The result is 0 when a handler took the command and 1 when none did.
    EXPECT_EQ(chat.SendMessage(WM_COMMAND, 39999, 0), 1);
}

TEST_F(ChatWindowTest, OwnMessagesShowTheirStillAndAnimatedPicturesFromTheInputBox)
{
    const std::string folder = UseFreshSendFaceFolder();
    QImage still(12, 12, QImage::Format_RGB32);
    still.fill(Qt::blue);
    const std::string gif = EncodeAnimatedGif({still, still}, 10);
    const std::string gifPath = folder + "/tovik/SendFace/00005002.gif";
    ASSERT_TRUE(WriteFileAtomically(gifPath, gif));
    CChatDlg chat;
    Open(chat);
    // The view and the input box have their own settings pointers, and Open() sets only the
    // window's.
    chat.m_viewMsg.m_pSettings = chat.m_editInput.m_pSettings = &settings;
    chat.m_editInput.InsertBitmap(still, 0x5001);
    chat.m_editInput.InsertGifFile(gifPath, 0x5002);
    const ChatFont font = DefaultChatFont();
    // Source 0 takes the pictures from the input box by id. Tag 00005001 is the bitmap put in as
    // 0x5001 and 00005002 the GIF; nothing was put in as 0x5003.
    chat.InsertTaggedBody(&font, "  a/~#>00005001<B~b/~#>00005002<G~c/~#>00005003<B~\n", FALSE, 0);
    const std::vector<PictureObject> shown = PictureObjectsOf(chat.m_viewMsg.document());
    ASSERT_EQ(shown.size(), 2u);  // a picture the input box does not hold is left out
    EXPECT_EQ(shown[0].value, 0x5001u);
    EXPECT_FALSE(shown[0].animated);
    EXPECT_EQ(shown[0].image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(shown[1].value, 0x5002u);
    EXPECT_TRUE(shown[1].animated);
}

TEST_F(ChatWindowTest, PeerUpdatesReachOnlyTheWindowOfThatPeer)
{
    CChatDlg chat;
    Open(chat);
    // The update starts as a copy that differs from the peer in nothing, so each step below
    // changes one field and shows what that field decides. The reference count is reset because
    // nobody holds the copy yet.
    BuddyRecord update = *peer;
    update.referenceCount = 0;
    std::strcpy(update.displayName, "李四");
    update.port = htons(2426);  // another program at the same address
    chat.UpdatePeerRecord(&update);
    EXPECT_STREQ(peer->displayName, "小李");
    update.port = peer->port;
    // Both sides now have an identity, and they differ in the last character only. With address
    // and port equal again, that alone has to keep the update out.
    std::strcpy(peer->identity, "001A2B3C4D5E");
    std::strcpy(update.identity, "001A2B3C4D5F");  // another identity
    chat.UpdatePeerRecord(&update);
    EXPECT_STREQ(peer->displayName, "小李");
    std::strcpy(update.identity, "001A2B3C4D5E");
    std::strcpy(update.userName, "LI");  // names compare without case
    chat.UpdatePeerRecord(&update);
    EXPECT_STREQ(peer->displayName, "李四");
    // Found at 0 means that the title line begins with the new name, not merely that it contains
    // it.
    EXPECT_EQ(QStringToGbk(chat.m_linkTitle.text()).find("李四"), 0u);
    update.peerModulus = nullptr;

    // The engine renames its own record in place: caption and title line follow.
    chat.show();
    std::strcpy(peer->displayName, "王五");
    // Here the window's own record has already changed, so there is nothing to copy and only the
    // shown texts have to be made again.
    chat.RefreshPeerRecord(peer);
    EXPECT_EQ(QStringToGbk(chat.m_linkTitle.text()).find("王五"), 0u);
    EXPECT_EQ(QStringToGbk(chat.windowTitle()).find("与 王五(PC)"), 0u);
}

TEST_F(ChatWindowTest, PictureButtonPutsChosenFilesIntoTheInputBox)
{
    const std::string folder = UseFreshSendFaceFolder();
    QImage still(14, 10, QImage::Format_RGB32);
    still.fill(Qt::red);
    // The upper-case extension of the first file and the text inside fake.png make sure that
    // neither the spelling nor the extension decides what is a picture.
    const std::string jpg = folder + "/photo.JPG", bmp = folder + "/shot.bmp", png = folder + "/screen.png",
                      gif = folder + "/wave.gif", text = folder + "/notes.txt", fake = folder + "/fake.png";
    ASSERT_TRUE(still.save(QString::fromStdString(jpg), "JPG"));
    ASSERT_TRUE(still.save(QString::fromStdString(bmp), "BMP"));
    ASSERT_TRUE(still.save(QString::fromStdString(png), "PNG"));
    ASSERT_TRUE(WriteFileAtomically(gif, EncodeAnimatedGif({still, still}, 10)));
    ASSERT_TRUE(WriteFileAtomically(text, "not a picture"));
    ASSERT_TRUE(WriteFileAtomically(fake, "not a picture either"));
    std::vector<std::string> said;
    // The script captures the local said and replaces the real message boxes, which would
    // otherwise wait for a user. It is removed before said goes out of scope.
    SetPromptScript([&](const PromptRecord& box) {
        said.push_back(box.text);
        return IDOK;
    });
    CChatDlg chat;
    Open(chat);
    chat.m_editInput.m_pSettings = &settings;
    // The order fixes the indexes used below: the first four files become put[0] to put[3], and
    // the last two give said[0] and said[1].
    for (const std::string& chosen : {jpg, bmp, png, gif, text, fake}) {
        // Each pass replaces the file dialog's answer, as the script refers to the loop's current
        // file and must not be used after that pass.
        SetOpenPathsScript([&](bool) { return std::vector<std::string>{chosen}; });
        QTest::mouseClick(ControlOf<QAbstractButton>(chat, kChatSendPicture), Qt::LeftButton);
    }
    SetOpenPathsScript({});
    SetPromptScript({});
    const std::vector<PictureObject> put = PictureObjectsOf(chat.m_editInput.document());
    ASSERT_EQ(put.size(), 4u);
    for (int i : {0, 1, 2}) {
        EXPECT_FALSE(put[i].animated) << i;
        EXPECT_EQ(put[i].size, QSizeF(14, 10)) << i;
        // JPEG does not keep colours exactly, so the red is only required to be above 200.
        EXPECT_GT(put[i].image.pixelColor(7, 5).red(), 200) << i;
    }
    EXPECT_TRUE(put[3].animated);
    // The GIF travels from the SendFace folder, under the id of its picture.
    EXPECT_TRUE(PathExists(GetPictureFilePath(folder, put[3].value, kPictureGif, FALSE, "SendFace")));
    // What is no picture is said, whatever its name.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "所选文件不是程序能读的图片:\r\n" + text);
    EXPECT_EQ(said[1], "所选文件不是程序能读的图片:\r\n" + fake);
}
