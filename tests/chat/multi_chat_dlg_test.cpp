// The multi-person window over the buddy panel's engine: its recipient list (filled, sorted,
// preselected, kept current) and its send, through the recipients' one-to-one windows for one or two
// and through one send job for more, with files and pictures.
#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_links.h"
#include "chat/multi_chat_dlg.h"
#include "chat/multi_chat_owner.h"
#include "controls/color_math.h"
#include "controls/skinned_caption.h"
#include "controls/splitter_bar.h"

#include "app/messenger_app.h"
#include "chat/panel_engine_fixture.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/engine/send_job_wnd.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/picture_chunks.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"
#include "support/shown_tooltip.h"
#include "support/test_folder.h"
#include "transfer/file_share_manager.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>

#include <arpa/inet.h>
#include <fstream>
#include <map>
#include <set>

namespace {

constexpr DWORD kEntryAnswer = 0x03;

// Walks from the tail through GetPrev until it meets null, so an empty list gives 0.
int CountOf(const CNodeList& list)
{
    int count = 0;
    for (ListNode* node = list.GetTail(); node != nullptr; node = list.GetPrev(node)) ++count;
    return count;
}
constexpr DWORD kExit = 0x02;

// Plays the buddy panel for the window under test. A test sets selection and roomKeys as the
// answers, and opened only records requests. OpenChatWindow goes to the real application, so sends
// to one or two recipients pass through real one-to-one windows that stay hidden.
class FakeOwner : public MultiChatOwner {
public:
    explicit FakeOwner(CMessengerApp& app) : m_app(app) {}
    std::vector<BuddyRecord*> SelectedBuddies() override { return selection; }
    bool IsGroupRoomMember(const std::string& key) override { return roomKeys.count(key) != 0; }
    CChatDlg* OpenChatWindow(BuddyRecord* buddy) override { return m_app.OpenChatWindow(buddy, ChatShowMode::kFindOrCreateHidden); }
    void OpenChatWith(BuddyRecord* buddy) override { opened.push_back(buddy); }

    std::vector<BuddyRecord*> selection;
    std::set<std::string> roomKeys;
    std::vector<BuddyRecord*> opened;

private:
    CMessengerApp& m_app;
};

class MultiChatDlgTest : public PanelEngineTest {
protected:
    // The base fixture comes first because the peers are fed to its engine. The three listed peers
    // differ in group, address and level, and the fourth is moved to the black list by writing the
    // group into its host record.
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        AddPeer("li", "198.18.0.7", "小李", "研发部", "AABBCCDDEE07", 4);
        AddPeer("wang", "198.18.0.8", "小王", "测试部", "AABBCCDDEE08", 4);
        AddPeer("zhao", "198.18.0.9", "老赵", "", "AABBCCDDEE09", 0);
        BuddyRecord* stranger = AddPeer("hei", "198.18.0.10", "黑客", "", "AABBCCDDEE10", 4);
        std::strcpy(stranger->localGroup, kBlackListGroup);
        // Answers each message box with OK and keeps its text, so a test can check what the user
        // would have been told.
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        app.MultiChatWindow() = std::make_unique<CMultiChatDlg>();
        // The links are set before the window is created, since its list and its sends work
        // through the engine and the owner.
        window().SetLinks(MultiChatEngineContextOf(*engine), &owner);
        window().CreateWindowHandle();
        window().show();
        // Drops whatever the setup sent, so a test sees only its own datagrams.
        manager->sent.clear();
    }
    // Takes things down from the outside in: the multi-person window, the send jobs, the
    // one-to-one windows, and last the engine in the base fixture. The prompt script goes first
    // because it captures this object.
    void TearDown() override
    {
        SetPromptScript({});
        app.MultiChatWindow().reset();
        // The tail is fetched anew on each turn, because deleting a job takes its node out of the
        // list and the old pointer can't be followed any further.
        while (ListNode* node = engine->SendJobs().GetTail())
            engine->DeleteFinishedJob(static_cast<CSendJobWnd*>(node));
        app.ChatRegistry().DeleteAll();
        PanelEngineTest::TearDown();
    }

    CMultiChatDlg& window() { return *app.MultiChatWindow(); }

    // Hands the engine an entry answer as if it had come from the network, then returns the record
    // the engine made of it. The tests treat a peer of level 0 as a plain client, which gets no
    // picture chunks.
    BuddyRecord* AddPeer(const char* user, const char* dotted, const char* nickname, const char* group,
                         const char* mac, int level)
    {
        const MsgPacket entry = PacketFrom(user, "PC", dotted, kEntryAnswer, nickname, group, mac, level);
        engine->OnAnsEntry(&entry);
        return engine->Hosts().FindByAddress(&entry);
    }
    // Looks a peer up by address and port, both in network byte order. 2425 is the port the peers
    // of SetUp are found under.
    BuddyRecord* Peer(const char* dotted)
    {
        HostId host;
        host.address = inet_addr(dotted);
        host.port = htons(2425);
        return engine->Hosts().FindByAddress(&host);
    }
    // The first column from top to bottom, so comparisons check the order as well as the content.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < window().m_listUsers.rowCount(); ++row)
            names.push_back(window().m_listUsers.GetItemText(row, 0));
        return names;
    }
    // Replaces the choice rather than adding to it. A row is found by its item data, which holds
    // the pointer to the buddy's record, so this works whatever the sort order. An address without
    // a row selects nothing.
    void Choose(const std::vector<const char*>& dotted)
    {
        window().m_listUsers.clearSelection();
        for (const char* address : dotted)
            for (int row = 0; row < window().m_listUsers.rowCount(); ++row)
                if (window().m_listUsers.GetItemData(row) == reinterpret_cast<quintptr>(Peer(address)))
                    window().m_listUsers.selectionModel()->select(window().m_listUsers.model()->index(row, 0),
                                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The messages sent, by the last byte of the address: command and body.
    std::map<int, std::pair<DWORD, std::string>> SentMessages()
    {
        std::map<int, std::pair<DWORD, std::string>> messages;
        for (const auto& [datagram, packet] : TakeSent()) {
            if ((packet.command & 0xFF) == kCommandPictureChunk) {
                // Chunks are only counted, per recipient, and the counts add up over the calls
                // within a test.
                ++pictureChunks[ntohl(datagram.address) & 0xFF];
                continue;
            }
            // Only the low byte names the command. The options in the higher bits are ignored for
            // the match but kept in the stored value, where the tests look for them.
            if ((packet.command & 0xFF) == (kCommandMessageWithCheck & 0xFF))
                messages[ntohl(datagram.address) & 0xFF] = {packet.command, packet.data};
        }
        return messages;
    }

    FakeOwner owner{app};
    std::vector<std::string> boxes;
    std::map<int, int> pictureChunks;
};

}  // namespace

// The host list's entry of this program itself is nobody to send to: the list leaves it out.
TEST_F(MultiChatDlgTest, TheUsersOwnEntryIsNoRecipient)
{
    manager->m_localAddress = inet_addr("198.18.0.9");  // 老赵's entry stands for this program here
    manager->m_port = htons(2425);
    window().FillUserList(FALSE, 0, "", FALSE, "");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"小李", "小王"}));
}

TEST_F(MultiChatDlgTest, TheListLeavesOutTheBlackListSortsByTheClickedColumnAndFollowsTheEngine)
{
    window().FillUserList(FALSE, 0, "", FALSE, "");
    // By display name, byte by byte: "老" (0xC0CF) before "小" (0xD0A1).
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"老赵", "小李", "小王"}));
    // The number in the title counts the listed rows, so the buddy on the black list is missing
    // from it too.
    EXPECT_EQ(QStringToGbk(window().windowTitle()), "与多人对话中---(在线人数: 3)");

    // A column click flips the direction whatever the column, sorts by it and clears the choice.
    Choose({"198.18.0.7"});
    // A field need not sit in the column of the same number, so its place is asked for; a negative
    // answer would mean it isn't shown.
    const int addressColumn = window().m_listUsers.ColumnOfField(5);
    ASSERT_GE(addressColumn, 0);
    window().m_listUsers.horizontalHeader()->sectionClicked(addressColumn);
    // The first sort was ascending, so this click makes it descending: .9, .8, .7.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"老赵", "小王", "小李"}));
    EXPECT_TRUE(window().SelectedRecipients().empty());
    EXPECT_EQ(window().m_nChosenCount, 0);

    // While the window is seen, buddies coming and going reach its list.
    engine->SetIdentityPassDone(1);
    AddPeer("sun", "198.18.0.11", "小孙", "", "AABBCCDDEE11", 4);
    EXPECT_EQ(window().m_listUsers.rowCount(), 4);
    EXPECT_EQ(RowNames().front(), "小孙");  // the highest address first
    const MsgPacket exit = PacketFrom("li", "PC", "198.18.0.7", kExit, "");
    engine->OnBrExit(&exit);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"小孙", "老赵", "小王"}));
    EXPECT_EQ(QStringToGbk(window().windowTitle()), "与多人对话中---(在线人数: 3)");
}

TEST_F(MultiChatDlgTest, FramesEndOnePixelBeforeTheirRightAndBottomCoordinates)
{
    window().resize(640, 480);
    const QImage image = window().grab().toImage();
    const QColor frame = ToQColor(window().m_pSettings->ChatMsgWndFrameClr);
    // B is the bottom edge and M the left edge of the side panel, the coordinates the frames are
    // laid out from.
    const int B = window().height();
    const int M = window().width() - window().m_nSidePanelWidth;
    // The input box's frame ends above B - 30, the side panel's above B - 5.
    for (const auto& [x, y] : {std::pair{100, B - 31}, std::pair{M + 50, B - 6}}) {
        EXPECT_EQ(image.pixelColor(x, y), frame) << x << "," << y;
        EXPECT_NE(image.pixelColor(x, y + 1), frame) << x << "," << y + 1;
    }
}

TEST_F(MultiChatDlgTest, WithItsOwnCaptionTheFramesAndControlsMoveIntoTheClientArea)
{
    // The switch needs to be on only while the window is created. It is turned off straight
    // afterwards so that windows created later keep the usual caption.
    SetOwnCaptionSwitch(true);
    CMultiChatDlg own;
    own.SetLinks(MultiChatEngineContextOf(*engine), &owner);
    own.CreateWindowHandle();
    SetOwnCaptionSwitch(false);
    own.show();
    own.resize(640, 480);
    ASSERT_NE(SkinnedFrameOf(own), nullptr);
    const QRect client = ClientRectOf(own);
    const QImage image = own.grab().toImage();
    const QColor frame = ToQColor(own.m_pSettings->ChatMsgWndFrameClr);
    // QRect's bottom() and right() name the last pixel inside, so one is added to get the edges
    // that B and M stand for in the test above.
    const int B = client.bottom() + 1;
    const int M = client.right() + 1 - own.m_nSidePanelWidth;
    for (const auto& [x, y] : {std::pair{client.left() + 100, B - 31}, std::pair{M + 50, B - 6}}) {
        EXPECT_EQ(image.pixelColor(x, y), frame) << x << "," << y;
        EXPECT_NE(image.pixelColor(x, y + 1), frame) << x << "," << y + 1;
    }
    // Looks only at direct children that are shown and whose object name starts with a digit;
    // other children may lie outside the client area.
    for (QWidget* control : own.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(&own) && !control->objectName().isEmpty() && control->objectName()[0].isDigit())
            EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();

    // The splitter above the input box follows the cursor in client terms.
    const int before = own.m_nInputHeight;
    // The point lies 20 pixels above the present top of the input box, measured from the client
    // area's bottom, so the box has to grow by exactly 20.
    const QPoint cursor = own.mapToGlobal(QPoint(client.left() + 100, B - before - 20));
    const POINT at{cursor.x(), cursor.y()};
    // The message carries the address of a local variable, so it has to be handled before the call
    // returns; the height is checked right after.
    own.SendMessage(WM_SPLITTER_MOVE, reinterpret_cast<WPARAM>(&at), 1);
    EXPECT_EQ(own.m_nInputHeight, before + 20);
}

TEST_F(MultiChatDlgTest, AnOpeningPreselectsThePanelsSelectionAndTheNamedBuddies)
{
    owner.selection = {Peer("198.18.0.8")};
    // The last argument names buddies by their MAC, each closed by "#". Here it adds 小李 to 小王, who
    // comes from the panel's selection.
    window().FillUserList(TRUE, 0, "", FALSE, "AABBCCDDEE07#");
    // Compared as a set because the order of the recipients doesn't matter here.
    std::set<BuddyRecord*> chosen;
    for (BuddyRecord* buddy : window().SelectedRecipients()) chosen.insert(buddy);
    EXPECT_EQ(chosen, (std::set<BuddyRecord*>{Peer("198.18.0.7"), Peer("198.18.0.8")}));
    EXPECT_EQ(window().m_nChosenCount, 2);

    // A named group replaces the panel's selection.
    window().FillUserList(TRUE, 0, "测试部", TRUE, "");
    // 小王 is the one peer in this group, and 小李, preselected by the call before, is no longer
    // chosen.
    EXPECT_EQ(window().SelectedRecipients(), std::vector<BuddyRecord*>{Peer("198.18.0.8")});
}

TEST_F(MultiChatDlgTest, TwoRecipientsGetTheMessageThroughTheirOwnWindowsWithTheMarkTheFontAndThePictures)
{
    window().FillUserList(FALSE, 0, "", FALSE, "");
    Choose({"198.18.0.7", "198.18.0.8"});
    // Bold, so that the font trailer in the messages stems from a font the user has chosen.
    window().m_chatFont.lfWeight = 700;
    window().m_editInput.ClearAndSetText("大家好");
    QImage drawing(40, 30, QImage::Format_RGB32);
    drawing.fill(Qt::red);
    window().m_editInput.InsertBitmap(drawing, 0x12345);
    window().OnSend();

    const auto messages = SentMessages();
    ASSERT_EQ(messages.size(), 2u);
    for (const int host : {7, 8}) {
        const auto& [command, body] = messages.at(host);
        EXPECT_NE(command & kOptionMultiRecipient, 0u) << host;
        // rfind with position 0 tests only the start, so the text has to lead the body, ahead of
        // the picture tag and the trailer.
        EXPECT_EQ(body.rfind("大家好", 0), 0u) << body;
        EXPECT_NE(body.find("{/font;"), std::string::npos) << "the chosen font goes to one or two";
        EXPECT_GT(pictureChunks[host], 0) << "the picture follows through the window";
    }
    // Each recipient's own window took the message over, hidden, and echoes it.
    ASSERT_EQ(CountOf(*app.ChatWindows()), 2);
    // The windows are nodes of the application's list, so a node can be cast back to its window.
    // One of the two is enough to look at.
    auto* chat = static_cast<CChatDlg*>(app.ChatWindows()->GetTail());
    EXPECT_FALSE(chat->isVisible());
    EXPECT_NE(chat->m_viewMsg.toPlainText().indexOf(GbkToQString("大家好")), -1);
    EXPECT_TRUE(boxes.empty());
    // Sent: the input box is empty, and the window hides after the send by default.
    EXPECT_TRUE(window().m_editInput.toPlainText().isEmpty());
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MultiChatDlgTest, ThreeOrMoreShareOneJobWithoutTheFontTrailerWithTheCheckedFiles)
{
    // Keeps the window open after the send, so that what is left in it can be checked below.
    settings.MutiChatCloseWnd = 0;
    const std::string folder = FreshTestFolder();
    const std::string sent = folder + "/a.txt", kept = folder + "/b.txt";
    for (const std::string& path : {sent, kept}) std::ofstream(path) << "x";
    window().FillUserList(FALSE, 0, "", FALSE, "");
    // Queued files reach the visible list only through AddFilesToList. The rows keep the order
    // given, which makes b.txt row 1.
    window().QueueSendFiles(GatherDroppedFiles({sent, kept}));
    window().AddFilesToList();
    window().m_listSend.SetCheck(1, FALSE);  // the second row stays behind, unchecked
    // Three is the number from which a single job takes over. 老赵 is among them as the plain
    // client.
    Choose({"198.18.0.7", "198.18.0.8", "198.18.0.9"});
    window().m_chatFont.lfWeight = 700;
    window().m_editInput.ClearAndSetText("开会了");
    QImage drawing(40, 30, QImage::Format_RGB32);
    drawing.fill(Qt::blue);
    window().m_editInput.InsertBitmap(drawing, 0x23456);
    window().OnSend();

    const auto messages = SentMessages();
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& [host, message] : messages) {
        EXPECT_NE(message.first & kOptionMultiRecipient, 0u) << host;
        EXPECT_NE(message.first & IPMSG_FILEATTACHOPT, 0u) << host;
        EXPECT_EQ(message.second.find("{/font;"), std::string::npos) << "no trailer for three or more";
    }
    // One offer holding the one checked file serves the three recipients; the unchecked file is
    // not part of it.
    EXPECT_EQ(engine->calls, std::vector<std::string>{"offer of 1"});
    EXPECT_EQ(CountOf(*app.ChatWindows()), 0) << "no one-to-one window is touched";
    EXPECT_EQ(CountOf(engine->SendJobs()), 1);
    // The pictures go in chunks to the program's own recipients; the plain client is told about.
    EXPECT_GT(pictureChunks[7], 0);
    EXPECT_GT(pictureChunks[8], 0);
    // Uses count because operator[] would create the entry it is asking about.
    EXPECT_EQ(pictureChunks.count(9), 0u);
    // One box in all, and the number in it is 1: only 老赵 misses the picture.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("有 1 个用户"), std::string::npos) << boxes[0];
    // The window stays with an empty input box and only the unchecked row, still unchecked.
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().m_editInput.toPlainText().isEmpty());
    ASSERT_EQ(window().m_sendFiles.size(), 1u);
    EXPECT_EQ(window().m_sendFiles[0].path, kept);
    // The sent row is gone, so b.txt has moved up from row 1 to row 0 and kept its unchecked state
    // on the way.
    EXPECT_FALSE(window().m_listSend.GetCheck(0));
}

TEST_F(MultiChatDlgTest, TheWindowsTipsAreBlue)
{
    EXPECT_NE(RestPointerAt(window().m_btnSend, QPoint(5, 5)).indexOf(QStringLiteral("Enter")), -1);
    EXPECT_TRUE(ShownTipDrawsIn(QColor(0, 0, 255)));
    // The tip is shared by the whole program and would otherwise remain visible into the next
    // test.
    QToolTip::hideText();
}

TEST_F(MultiChatDlgTest, NothingGoesWithoutRecipientsOrContentAndARefusedSendKeepsTheMessage)
{
    window().FillUserList(FALSE, 0, "", FALSE, "");
    window().m_editInput.ClearAndSetText("hi");
    window().OnSend();  // nobody chosen
    EXPECT_TRUE(SentMessages().empty());
    // A press without recipients must not cost the user the typed text.
    EXPECT_EQ(QStringToGbk(window().m_editInput.toPlainText()), "hi");

    Choose({"198.18.0.7", "198.18.0.8", "198.18.0.9"});
    window().m_editInput.ClearAndSetText("");
    window().OnSend();  // nothing to send
    EXPECT_TRUE(SentMessages().empty());
    EXPECT_TRUE(window().isVisible());

    // A list being rebuilt refuses the send, through the job and through the one-to-one windows alike,
    // once: the text and the ticked file stay for the next try, and the window stays open. The
    // one-to-one windows show, log and offer nothing of the refused send.
    const std::string file = FreshTestFolder() + "/a.txt";
    std::ofstream(file) << "x";
    window().QueueSendFiles(GatherDroppedFiles({file}));
    window().AddFilesToList();
    std::vector<std::string> logged;
    // Only the log call is exchanged in the copy; the other links go on working as registered. The
    // originals are put back at the end, because the new function refers to a local of this test.
    const ChatLinks shellLinks = GetChatLinks();
    ChatLinks spying = shellLinks;
    spying.writeChatLogPair = [&logged](const HostId&, const std::string&, const std::string&, const std::string&,
                                        const ChatFont&, const std::string& heading, const ChatFont&,
                                        const std::string& text) {
        logged.push_back(heading);
        logged.push_back(text);
    };
    RegisterChatLinks(spying);
    // Counts the message over the views of the one-to-one windows, so a window that exists but
    // shows nothing adds 0.
    const auto shown = [this] {
        int count = 0;
        for (ListNode* node = app.ChatWindows()->GetTail(); node != nullptr;
             node = app.ChatWindows()->GetPrev(node))
            count += static_cast<CChatDlg*>(node)->m_viewMsg.toPlainText().count(QStringLiteral("hi"));
        return count;
    };
    // Three recipients take the way through the job, two the way through their own windows. The
    // pair comes last on purpose: its choice, text and file are what the final send below uses.
    for (const std::vector<const char*>& chosen :
         {std::vector<const char*>{"198.18.0.7", "198.18.0.8", "198.18.0.9"},
          std::vector<const char*>{"198.18.0.7", "198.18.0.8"}}) {
        boxes.clear();
        Choose(chosen);
        window().m_editInput.ClearAndSetText("hi");
        // A count above zero means the list is being rebuilt. It is lowered right after the press,
        // so only this send is refused.
        ++ListUpdateCount;
        window().OnSend();
        --ListUpdateCount;
        EXPECT_TRUE(SentMessages().empty()) << chosen.size();
        EXPECT_EQ(CountOf(engine->SendJobs()), 0);
        // Exactly one box, even where two windows would each have had reason to complain.
        EXPECT_EQ(boxes, std::vector<std::string>{"正忙...正稍候重试!"});
        EXPECT_EQ(QStringToGbk(window().m_editInput.toPlainText()), "hi");
        ASSERT_EQ(window().m_sendFiles.size(), 1u);
        EXPECT_TRUE(window().m_listSend.GetCheck(0));
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(shown(), 0);
        EXPECT_TRUE(logged.empty());
        // The refused send must leave no share behind, or the file would stay on offer to people
        // who never got the message.
        EXPECT_TRUE(engine->Shares()->Shares().empty());
    }
    // Once the list is quiet the same press sends to both, shown and logged once in each window.
    window().OnSend();
    EXPECT_EQ(SentMessages().size(), 2u);
    EXPECT_TRUE(window().m_sendFiles.empty());
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(logged.size(), 4u);  // a header and a line each
    // One share for each recipient, since each one-to-one window makes its own offer; the job for
    // three or more makes a single one.
    EXPECT_EQ(engine->Shares()->Shares().size(), 2u);
    RegisterChatLinks(shellLinks);
}
