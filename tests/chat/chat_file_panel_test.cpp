#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_links.h"
#include "common/settings.h"
#include "controls/skinned_list.h"
#include "desktop/file_dialog.h"
#include "net/buddy_list.h"
#include "platform/message_box.h"
#include "platform/program_path.h"
#include "platform/text_encoding.h"
#include "transfer/file_share_manager.h"
#include "support/pump_events.h"
#include "support/recorded_program_starts.h"
#include "support/recording_msg_manager.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>

namespace {

class ChatFilePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FreshTestFolder();
        peer = new BuddyRecord;
        RetainBuddy(peer);
        std::strcpy(peer->userName, "li");
        std::strcpy(peer->hostName, "PC");
        peer->address = inet_addr("198.18.0.2");
        peer->port = htons(2425);
        chat.m_pSettings = &settings;
        hosts.EnableIndex(kAddressIndex);
        hosts.Add(peer);
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        chat.show();
        PumpFor(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        chat.hide();
        hosts.Remove(peer);
        ReleaseBuddy(peer);
    }

    // The peer's message with its text and attached-file list.
    MsgPacket Offer(DWORD packetNo, const std::string& body, const std::string& list) const
    {
        MsgPacket packet;
        packet.address = peer->address;
        packet.port = peer->port;
        packet.packetNumber = static_cast<LONG>(packetNo);
        packet.command = 0x20 | IPMSG_FILEATTACHOPT;
        std::memcpy(packet.data, body.c_str(), body.size() + 1);
        std::memcpy(packet.data + body.size() + 1, list.c_str(), list.size() + 1);
        packet.bodyLength = static_cast<LONG>(body.size() + 1);
        return packet;
    }

    CSkinListCtrl* List(UINT id) const { return chat.findChild<CSkinListCtrl*>(QString::number(id)); }
    QPushButton* Button(UINT id) const { return chat.findChild<QPushButton*>(QString::number(id)); }

    std::string folder;
    CSettings settings;
    CBuddyList hosts;
    BuddyRecord* peer = nullptr;
    CChatDlg chat;
};

TEST_F(ChatFilePanelTest, AnOfferFillsTheReceiveListInItsColours)
{
    ASSERT_NE(chat.m_filePanel, nullptr);
    const MsgPacket packet = Offer(0x40, "files", "0:报告.txt:400:5f5e1000:1:\a1:tree:0:5f5e1000:2:\a");
    // As the engine delivers it: the window attached with the host list, the message taken, then shown.
    chat.Attach({.hosts = &hosts, .settings = &settings});
    chat.TakeReceivedMessage(&packet);
    chat.ShowRecvMessage(&packet, FALSE, FALSE);
    CSkinListCtrl* received = List(kChatRecvList);
    ASSERT_EQ(received->GetItemCount(), 2);
    EXPECT_EQ(received->GetItemText(0, 0), "报告.txt");
    EXPECT_EQ(received->GetItemText(0, 1), "文件");
    EXPECT_EQ(received->GetItemText(1, 1), "目录");
    EXPECT_EQ(received->GetItemText(1, 2), "");  // a folder of unknown size
    EXPECT_EQ(received->item(0, 0)->foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(Button(kChatReceiveAll)->isEnabled());
    EXPECT_TRUE(chat.m_bFilesListed);
    // The arrival time, in a column a narrow panel hides, is on every cell's tip too.
    const std::string time = received->GetItemText(0, 4);
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(received->item(0, 0)->toolTip(), GbkToQString("收到时间: " + time));
}

TEST_F(ChatFilePanelTest, ChosenFilesJoinTheSendListOnceAndUntickedOnesStay)
{
    std::ofstream(folder + "/a.txt") << "a";
    std::ofstream(folder + "/b.txt") << "bb";
    chat.m_filePanel->AddSendPaths({folder + "/a.txt", folder + "/b.txt", folder + "/a.txt"});
    CSkinListCtrl* send = List(kChatSendList);
    ASSERT_EQ(send->GetItemCount(), 2);
    EXPECT_EQ(send->GetItemText(1, 0), "b.txt");
    EXPECT_TRUE(send->GetCheck(0));
    send->SetCheck(0, FALSE);
    EXPECT_EQ(chat.m_filePanel->CheckedSendPaths(), std::vector<std::string>{folder + "/b.txt"});
    chat.m_filePanel->OnRemoveCheckedFiles();  // "取消" takes the ticked rows away
    ASSERT_EQ(send->GetItemCount(), 1);
    EXPECT_EQ(send->GetItemText(0, 0), "a.txt");
}

// A drop as Qt hands it out: the entry goes to the widget under the point and climbs to the first
// that takes it; the drop then goes to that one.
void DropAt(QWidget& window, QPoint at, const QMimeData& data)
{
    QWidget* under = window.childAt(at);
    QWidget* target = under != nullptr ? under : &window;
    const QPointF local = target->mapFrom(&window, QPointF(at));
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(ChatFilePanelTest, FilesDroppedAnywhereOnTheWindowJoinTheSendList)
{
    chat.resize(700, 560);
    PumpFor(std::chrono::milliseconds(20));
    std::ofstream(GbkToUtf8(folder + "/报告.txt")) << "report";
    std::ofstream(folder + "/b.txt") << "bb";
    // A file manager's drag: the files' URLs and their paths as text.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(GbkToQString(folder + "/报告.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(folder + "/b.txt"))});
    data.setText(data.urls().front().toLocalFile());
    struct Place {
        const char* what;
        QWidget* widget;
    } places[] = {
        {"the send list", List(kChatSendList)},
        {"the message view", chat.findChild<QWidget*>(QString::number(kChatMessageView))},
        {"the input box", chat.findChild<QWidget*>(QString::number(kChatInput))},
        {"the window itself", &chat},
    };
    for (const Place& place : places) {
        ASSERT_NE(place.widget, nullptr) << place.what;
        chat.m_filePanel->OnRemoveCheckedFiles();
        ASSERT_EQ(List(kChatSendList)->GetItemCount(), 0);
        const QPoint at = place.widget == &chat ? QPoint(2, chat.height() / 2)
                                                 : place.widget->mapTo(&chat, place.widget->rect().center());
        DropAt(chat, at, data);
        EXPECT_EQ(List(kChatSendList)->GetItemCount(), 2) << place.what;
    }
    EXPECT_EQ(chat.m_editInput.toPlainText(), "");  // the paths were not typed into the input box
}

// With DragSendFileDirect on, files dropped on the window, or on the peer's row of the buddy list, go
// at once with the message; without it they only join the send list.
TEST_F(ChatFilePanelTest, ADropSendsAtOnceOnlyWhenTheSettingsAskForIt)
{
    RecordingMsgManager manager;
    CFileShareManager shares(&settings);
    chat.Attach({.manager = &manager, .hosts = &hosts, .settings = &settings, .shares = &shares});
    chat.resize(700, 560);
    PumpFor(std::chrono::milliseconds(20));
    std::ofstream(folder + "/a.txt") << "a";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder + "/a.txt"))});
    const auto offers = [&manager] {
        return std::count_if(manager.sent.begin(), manager.sent.end(), [](const SentDatagram& datagram) {
            return datagram.bytes.find("0:a.txt:") != std::string::npos;
        });
    };

    settings.DragSendFileDirect = 0;
    DropAt(chat, QPoint(2, chat.height() / 2), data);
    EXPECT_EQ(offers(), 0);
    EXPECT_EQ(List(kChatSendList)->GetItemCount(), 1);
    chat.m_filePanel->OnRemoveCheckedFiles();

    settings.DragSendFileDirect = 1;
    DropAt(chat, QPoint(2, chat.height() / 2), data);
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(List(kChatSendList)->GetItemCount(), 0);  // offered, so off the list

    chat.QueueSendFiles(GatherDroppedFiles({folder + "/a.txt"}));
    chat.FillSendFileList(FALSE);  // the buddy menu's "发送文件": listed only
    EXPECT_EQ(offers(), 1);
    chat.FillSendFileList(TRUE);  // a drop on the buddy's row
    EXPECT_EQ(offers(), 2);
}

// A picture or doodle for a plain IPMSG client cannot go: the user is asked, and on Yes the running
// program is offered to the peer instead; on No nothing is sent.
TEST_F(ChatFilePanelTest, APlainPeerIsOfferedTheProgramWhenTheUserAgrees)
{
    RecordingMsgManager manager;
    CFileShareManager shares(&settings);
    chat.Attach({.manager = &manager, .hosts = &hosts, .settings = &settings, .shares = &shares});
    peer->extensionLevel = 0;
    chat.m_bDoodleMode = TRUE;
    std::vector<std::string> asked;
    for (const int answer : {IDNO, IDYES}) {
        SetPromptScript([&](const PromptRecord& box) {
            asked.push_back(box.text);
            return answer;
        });
        chat.OnSend();
        SetPromptScript({});
    }
    chat.m_bDoodleMode = FALSE;
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("您是否发送您的Tovik程序给对方"), std::string::npos);
    ASSERT_EQ(manager.sent.size(), 1u);  // only the Yes sent anything
    const std::string& offer = manager.sent[0].bytes;
    EXPECT_NE(offer.find("想发送图片和表情给你"), std::string::npos);
    const std::string program = CurrentProgramPath();
    EXPECT_NE(offer.find(":" + program.substr(program.rfind('/') + 1) + ":"), std::string::npos) << offer;
}

// A received file opens with the desktop's handler, and its folder shows, each as one argument
// however the peer named the file: nothing received is run or read as a command.
TEST_F(ChatFilePanelTest, AReceivedFileOpensAndShowsItsFolderAsOneArgument)
{
    const std::string hostile = folder + "/-x; rm -rf ~, $(touch y).sh";
    FileEntry row;
    row.status = kRowReceived;
    row.isFile = 1;
    std::snprintf(row.name, sizeof row.name, "%s", "-x; rm -rf ~, $(touch y).sh");
    std::snprintf(row.path, sizeof row.path, "%s", hostile.c_str());
    chat.m_filePanel->ReceivedRowAdded(row);
    chat.m_filePanel->FillReceivedFileList();
    List(kChatReceivedList)->selectRow(0);
    {
        RecordedProgramStarts started;
        chat.m_filePanel->OnOpenReceivedFile();
        chat.m_filePanel->OnOpenReceivedFolder();
        EXPECT_EQ(started.calls,
                  (std::vector<std::vector<std::string>>{{"xdg-open", hostile}, {"xdg-open", folder}}));
    }

    // Nothing on the desktop opens folders: the user is told, not left waiting.
    std::vector<PromptRecord> told;
    SetPromptScript([&](const PromptRecord& box) {
        told.push_back(box);
        return IDOK;
    });
    SetProgramStarter([](const std::string&, const std::vector<std::string>&) {
        return ProgramStartResult{ENOENT, SystemErrorText(ENOENT)};
    });
    chat.m_filePanel->OnOpenReceivedFolder();
    SetProgramStarter({});
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }));
    SetPromptScript({});
    EXPECT_TRUE(told[0].text.starts_with("无法打开文件夹“" + folder + "”：")) << told[0].text;

    // "关闭" clears the received rows; with nothing left to list the panel lays out without the lists.
    chat.m_bFilesListed = TRUE;
    chat.m_filePanel->OnClearReceivedList();
    EXPECT_EQ(List(kChatReceivedList)->GetItemCount(), 0);
    EXPECT_FALSE(chat.m_bFilesListed);
}

// Files listed in a hidden side panel open it at the window's width with the panel, an offer even
// while the window is not shown; the stored preference for new windows stays as the user left it.
TEST_F(ChatFilePanelTest, ListedFilesOpenAHiddenSidePanel)
{
    chat.OnToggleSidePanel();
    ASSERT_FALSE(chat.m_bSidePanelShown);
    const int narrow = chat.width();
    std::ofstream(folder + "/a.txt") << "a";
    chat.m_filePanel->AddSendPaths({folder + "/a.txt"});
    EXPECT_TRUE(chat.m_bSidePanelShown);
    EXPECT_GT(chat.width(), narrow);
    EXPECT_EQ(settings.ShowChatRightWnd, 0);

    chat.m_filePanel->OnRemoveCheckedFiles();
    chat.OnToggleSidePanel();
    chat.hide();
    chat.TakeFileOffer(Offer(0x41, "", "0:b.txt:1:5f5e1000:1:\a"));
    EXPECT_TRUE(chat.m_bSidePanelShown);
    EXPECT_EQ(List(kChatRecvList)->GetItemCount(), 1);
}

// A new offer appends its rows: the rows listed before stay as they are, so an offer costs the same
// however many wait.
TEST_F(ChatFilePanelTest, AnOfferAppendsItsRowsToTheReceiveList)
{
    chat.TakeFileOffer(Offer(0x41, "", "0:a.txt:1:5f5e1000:1:\a"));
    const QTableWidgetItem* first = List(kChatRecvList)->item(0, 0);
    chat.TakeFileOffer(Offer(0x42, "", "0:b.txt:1:5f5e1000:1:\a1:c.txt:1:5f5e1000:1:\a"));
    ASSERT_EQ(List(kChatRecvList)->GetItemCount(), 3);
    EXPECT_EQ(List(kChatRecvList)->item(0, 0), first);
    EXPECT_EQ(List(kChatRecvList)->item(2, 0)->text(), "c.txt");
    EXPECT_GE(List(kChatRecvList)->columnWidth(0),
              List(kChatRecvList)->sizeHintForIndex(List(kChatRecvList)->model()->index(2, 0)).width());
}

// "全部接收" asks for a name when one item waits and for a folder when several do.
TEST_F(ChatFilePanelTest, ReceiveAllAsksForAFolderWhenSeveralItemsWait)
{
    std::vector<std::string> dialogs;
    SetSaveFileScript([&dialogs](const SaveFileRequest& request) {
        dialogs.push_back("save " + request.defaultName);
        return std::optional<std::string>();
    });
    SetOpenPathsScript([&dialogs](bool folder) {
        dialogs.push_back(folder ? "folder" : "open");
        return std::vector<std::string>();
    });
    const auto receiveAll = [this] { QTest::mouseClick(Button(kChatReceiveAll), Qt::LeftButton); };
    chat.TakeFileOffer(Offer(0x41, "", "0:a.txt:1:5f5e1000:1:\a"));
    receiveAll();
    chat.TakeFileOffer(Offer(0x42, "", "0:b.txt:1:5f5e1000:1:\a1:c:0:5f5e1000:2:\a"));
    receiveAll();
    SetSaveFileScript({});
    SetOpenPathsScript({});
    EXPECT_EQ(dialogs, (std::vector<std::string>{"save a.txt", "folder"}));
    EXPECT_EQ(List(kChatRecvList)->GetItemCount(), 3);  // cancelled: all still wait
}

// The automatic receive of an offer says so in the notice popup, with the peer's link and the
// lifetime of InfoDelayTime5.
TEST_F(ChatFilePanelTest, TheAutomaticReceiveOfAnOfferIsNoticed)
{
    std::vector<NoticeRequest> notices;
    ChatLinks links;
    links.showNotice = [&notices](const NoticeRequest& notice) { notices.push_back(notice); };
    RegisterChatLinks(std::move(links));
    std::strcpy(peer->displayName, "小李");
    std::strcpy(peer->peerGroup, "研发");
    settings.AutoRecvFile = 1;
    settings.IsCustomFilePath = 1;
    std::snprintf(settings.CustomRecvPath, sizeof settings.CustomRecvPath, "%s", folder.c_str());
    settings.InfoDelayTime[5] = 7;
    chat.TakeFileOffer(Offer(0x42, "", "0:a.txt:1:5f5e1000:1:\a1:b:0:5f5e1000:2:\a"));
    RegisterChatLinks({});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "自动接收文件通知");
    EXPECT_EQ(notices[0].text, "小李(PC)给您发了 2 个文件(夹)，由于您设置了自动接收文件功能，现开始自动接收.\r\n"
                               "对方IP:198.18.0.2\r\n对方组名:我的好友(研发)");
    EXPECT_EQ(notices[0].link, "#IP:" + std::to_string(static_cast<LONG>(peer->address)));
    EXPECT_EQ(notices[0].lifetime, 7);
}

}  // namespace
