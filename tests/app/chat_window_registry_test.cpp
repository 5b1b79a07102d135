// The chat-window registry: which peer a window belongs to, what a new window gets (the engine, a
// news link, the request for the peer's personal text), and the registry's small helpers.
#include "mainwnd/tray_main_dlg_fixture.h"
#include "net/buddy_order.h"
#include "net/engine/send_job_wnd.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "support/keyed_settings.h"
#include "support/pump_events.h"

#include <QCoreApplication>
#include <QPointer>

#include <arpa/inet.h>
#include <cstring>

namespace {

class ChatWindowRegistryTest : public TrayMainDlgTest {
protected:
    // Another record of li's names, outside the host list (which holds one record per name).
    BuddyRecord* AnotherLi()
    {
        auto* buddy = new BuddyRecord(MakeBuddy({.name = "li", .host = "liPC", .user = "li"}));
        RetainBuddy(buddy);
        buddies.push_back(buddy);
        return buddy;
    }
    // A host that announced itself, listed at 198.18.0.(10 + n).
    BuddyRecord* AnnouncedHost(const std::string& name, int n)
    {
        auto* peer = new BuddyRecord(MakeBuddy(
            {.name = name, .host = name + "PC", .user = name, .ip = "198.18.0." + std::to_string(10 + n)}));
        std::strncpy(peer->identity, ("AABBCCDD00" + std::to_string(10 + n)).c_str(),
                     sizeof peer->identity - 1);
        peer->announced = TRUE;
        RetainBuddy(peer);
        buddies.push_back(peer);
        EXPECT_TRUE(panel->engine.Hosts().Add(peer));
        return peer;
    }
    std::vector<CChatDlg*> VisibleChats()
    {
        std::vector<CChatDlg*> visible;
        const CNodeList& windows = app.ChatRegistry().Windows();
        for (ListNode* node = windows.GetTail(); node != nullptr; node = windows.GetPrev(node))
            if (auto* chat = static_cast<CChatDlg*>(node); chat->isVisible()) visible.push_back(chat);
        return visible;
    }
    int PersonalTextRequests() const
    {
        int count = 0;
        for (const SentDatagram& datagram : manager.sent)
            count += datagram.bytes.find(":119:0") != std::string::npos ? 1 : 0;  // 0x77 with body 0
        return count;
    }
};

}  // namespace

TEST(CompareBuddyRecordsByMode, NamesAddressAndPortAsEachModeSays)
{
    HostId a{"li", "LIPC", inet_addr("198.18.0.5"), 2425};
    const struct {
        HostId b;
        int mode1, mode2, mode3;
    } cases[] = {
        {{"LI", "lipc", inet_addr("198.18.0.5"), 2425}, 0, 0, 0},   // case ignored
        {{"li", "LIPC", inet_addr("198.18.0.5"), 2426}, 0, -1, -1},  // another port
        {{"li", "LIPC", inet_addr("198.18.0.4"), 2425}, 0, 1, 1},    // address as stored, unsigned
        {{"wang", "LIPC", inet_addr("198.18.0.5"), 2425}, -1, -1, 0},
        {{"li", "APC", inet_addr("198.18.0.5"), 2425}, 1, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareBuddyRecords(&a, &c.b, 1) < 0 ? -1 : CompareBuddyRecords(&a, &c.b, 1) > 0, c.mode1)
            << c.b.userName << c.b.port;
        EXPECT_EQ(CompareBuddyRecords(&a, &c.b, 2) < 0 ? -1 : CompareBuddyRecords(&a, &c.b, 2) > 0, c.mode2);
        EXPECT_EQ(CompareBuddyRecords(&a, &c.b, 3), c.mode3);
    }
    EXPECT_EQ(CompareBuddyRecords(&a, &a, 0), -1);
    EXPECT_EQ(CompareBuddyRecords(&a, &a, 4), -1);
}

TEST(GetFileFolderPathOf, KeepsTheFinalSeparator)
{
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\a\\b.exe", "C:\\a\\"}, {"\\b.exe", "\\"}, {"/opt/tovik/tovik", "/opt/tovik/"},
        {"/tovik", "/"},             {"b.exe", "/"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(GetFileFolderPath(path), folder) << path;
}

TEST_F(ChatWindowRegistryTest, APeerIsOneWindowByNamesAddressAndPort)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01");
    EXPECT_EQ(app.OpenChatWindow(li, ChatShowMode::kFindOnly), nullptr);  // find only: nothing made
    EXPECT_TRUE(app.ChatWindows()->IsEmpty());

    CChatDlg* shown = app.OpenChatWindow(li, ChatShowMode::kFindOnly, ChatCreateMode::kShown);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(app.OpenChatWindow(li, ChatShowMode::kFindOnly), shown);

    // The same names at another port, or back with a new address, are other windows.
    BuddyRecord* otherPort = AnotherLi();
    otherPort->port = htons(2426);
    BuddyRecord* moved = AnotherLi();
    moved->address = inet_addr("198.18.0.77");
    CChatDlg* second = app.OpenChatWindow(otherPort, ChatShowMode::kFindOrCreateHidden);
    CChatDlg* third = app.OpenChatWindow(moved, ChatShowMode::kFindOrCreateHidden);
    EXPECT_NE(second, shown);
    EXPECT_NE(third, shown);
    EXPECT_NE(second, third);
    EXPECT_FALSE(second->isVisible());
}

TEST_F(ChatWindowRegistryTest, ANewWindowIsAttachedAndAsksForThePersonalTextOnce)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01");
    li->extensionLevel = 1;
    BuddyRecord* plain = OnlineBuddy("plain", "");  // a plain client is not asked
    plain->extensionLevel = 0;
    BuddyRecord* known = OnlineBuddy("known", "AABBCCDDEE03");
    known->extensionLevel = 1;
    known->personalTextPresent = TRUE;

    CChatDlg* chat = app.OpenChatWindow(li, ChatShowMode::kFindOrCreateHidden);
    app.OpenChatWindow(plain, ChatShowMode::kFindOrCreateHidden);
    app.OpenChatWindow(known, ChatShowMode::kFindOrCreateHidden);
    EXPECT_EQ(chat->m_pMsgManager, &manager);
    EXPECT_EQ(PersonalTextRequests(), 1);
    app.OpenChatWindow(li, ChatShowMode::kShow);  // found again: not asked again
    EXPECT_EQ(PersonalTextRequests(), 1);
}

TEST_F(ChatWindowRegistryTest, NewsLinksGoRoundRobinToNewWindowsOnly)
{
    app.AddNewsLink(11, "one", "https://a.invalid/");
    app.AddNewsLink(12, "two", "https://b.invalid/");
    app.AddNewsLink(13, "three", "https://c.invalid/");
    std::vector<DWORD> given;
    for (const char* name : {"a", "b", "c"}) {
        BuddyRecord* buddy = OnlineBuddy(name, "");
        given.push_back(app.OpenChatWindow(buddy, ChatShowMode::kFindOrCreateHidden)->m_dwSideLinkId);
        app.OpenChatWindow(buddy, ChatShowMode::kShow);  // an open window takes none
    }
    CChatDlg* fourth = app.OpenChatWindow(OnlineBuddy("d", ""), ChatShowMode::kFindOrCreateHidden);
    given.push_back(fourth->m_dwSideLinkId);
    EXPECT_EQ(given, (std::vector<DWORD>{11, 12, 13, 11}));
    EXPECT_EQ(fourth->m_strSideLinkText, "one");
    EXPECT_EQ(fourth->m_strSideLinkUrl, "https://a.invalid/");
}

namespace {

// Lets the windows that were freed go, as the event loop does after their close.
void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(ChatWindowRegistryTest, AClosedIdleWindowIsFreedAndTheNextMessageOpensANewOne)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01");
    QPointer<CChatDlg> chat = app.OpenChatWindow(li, ChatShowMode::kShow);
    ASSERT_FALSE(chat.isNull());
    const LONG references = li->referenceCount;
    chat->close();
    EXPECT_EQ(chat->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(app.ChatWindows()->IsEmpty());
    EXPECT_EQ(app.OpenChatWindow(li, ChatShowMode::kFindOnly), nullptr);  // gone from the registry at once
    RunDeferredDeletes();
    EXPECT_TRUE(chat.isNull());
    EXPECT_EQ(li->referenceCount, references - 1);  // the window's reference went with it

    // A message for li now waits in a record of its own; opening it makes a new, working window.
    ChatEndpoint* waiting =
        app.ChatRegistry().OpenEndpoint(li, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kNone);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(dynamic_cast<CChatDlg*>(waiting), nullptr);
    panel->QueuePendingWindow(waiting, PendingKind::kChat);
    window->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP);  // the user opens what waits
    CChatDlg* opened = app.OpenChatWindow(li, ChatShowMode::kFindOnly);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_NE(opened->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(panel->m_pendingWindows.empty());
}

TEST_F(ChatWindowRegistryTest, AWindowWithSomethingPendingIsKeptWhenClosed)
{
    enum Pending { kOptionOff, kWaitingInTheQueue, kUnconfirmedMessage };
    for (const Pending pending : {kOptionOff, kWaitingInTheQueue, kUnconfirmedMessage}) {
        BuddyRecord* li = OnlineBuddy("li" + std::to_string(pending), "AABBCCDDEE0" + std::to_string(pending));
        settings.CloseDialogDeleteRes = pending == kOptionOff ? 0 : 1;
        QPointer<CChatDlg> chat = app.OpenChatWindow(li, ChatShowMode::kShow);
        ASSERT_FALSE(chat.isNull());
        if (pending == kWaitingInTheQueue) {
            chat->hide();
            panel->QueuePendingWindow(chat.data(), 0);
        }
        if (pending == kUnconfirmedMessage) {
            chat->m_sendStates.resize(1);
            chat->m_sendStates[0].SetBuddy(li);
            chat->m_sendStates[0].state = 3;
        }
        chat->close();
        RunDeferredDeletes();
        ASSERT_FALSE(chat.isNull()) << pending;
        EXPECT_FALSE(chat->isVisible());
        EXPECT_EQ(app.OpenChatWindow(li, ChatShowMode::kFindOnly), chat.data()) << pending;

        // Once the last receipt is in, the resend timer frees the hidden window.
        if (pending == kUnconfirmedMessage) {
            chat->m_sendStates[0].state = kConfirmed;
            chat->SendMessage(WM_TIMER, kMessageResendTimer);
            RunDeferredDeletes();
            EXPECT_TRUE(chat.isNull());
        }
    }
}

// Windows shown unasked (a shake, an answer of the program's own that went unacknowledged) pass the
// bound of popped windows by class: announced hosts that ask and never acknowledge hold at most the
// listed hosts' part, and a buddy's window still pops up.
TEST_F(ChatWindowRegistryTest, WindowsShownUnaskedShareTheBoundOfPoppedWindows)
{
    app.SetMainWindow(window.get());
    panel->engine.Hosts().EnableIndex(kAddressIndex);
    const auto host = [&](const std::string& name, int n) { return AnnouncedHost(name, n); };
    const SourceBounds& bounds = PoppedChats::kBounds;
    const std::size_t listedPart = bounds.inAll - bounds.forMarked;
    std::vector<RecordingChat*> chats;
    for (std::size_t i = 0; i <= listedPart; ++i)
        chats.push_back(ChatWith(host("p" + std::to_string(i), static_cast<int>(i))));
    // A hidden window of one sender goes to the unread queue; a shake then shows it through the bound.
    panel->QueuePendingWindow(chats.front(), PendingKind::kChat);
    for (std::size_t i = 0; i < listedPart; ++i) {
        ASSERT_TRUE(app.ChatRegistry().PopUpUnasked(chats[i])) << i;
        chats[i]->show();
    }
    EXPECT_FALSE(panel->IsPendingWindow(chats.front(), static_cast<int>(PendingKind::kChat)));
    EXPECT_FALSE(app.ChatRegistry().PopUpUnasked(chats.back()));  // no room left for listed hosts
    EXPECT_TRUE(app.ChatRegistry().PopUpUnasked(chats.front()));  // shown already: nothing more to bound

    // The buddy's window finds the part kept for marked hosts.
    BuddyRecord* buddy = host("pal", 99);
    settings.memoNickNames[buddy->identity] = "老王";
    settings.memoAddresses[buddy->identity] = "198.18.0.109";
    RecordingChat* buddyChat = ChatWith(buddy);
    EXPECT_TRUE(app.ChatRegistry().PopUpUnasked(buddyChat));
    buddyChat->show();

    chats.front()->hide();  // the user dealt with one: room for another
    EXPECT_TRUE(app.ChatRegistry().PopUpUnasked(chats.back()));
    app.SetMainWindow(nullptr);
}

// Every way the network asks for a window to show passes that bound, a window made for the asking
// (the peer of a running assistance, under new names each time) as much as one opened and shown; a
// window found is left as it is.
TEST_F(ChatWindowRegistryTest, EveryWindowTheNetworkShowsPassesTheBound)
{
    app.SetMainWindow(window.get());
    panel->engine.Hosts().EnableIndex(kAddressIndex);
    const std::size_t listedPart = PoppedChats::kBounds.inAll - PoppedChats::kBounds.forMarked;
    const struct {
        ChatShowMode show;
        ChatCreateMode create;
    } asks[] = {{ChatShowMode::kShow, ChatCreateMode::kNone},
                {ChatShowMode::kBringToFront, ChatCreateMode::kNone},
                {ChatShowMode::kFindOnly, ChatCreateMode::kShown}};
    int n = 0;
    for (const auto& ask : asks) {
        for (std::size_t i = 0; i < listedPart + 3; ++i, ++n)
            panel->engine.Port().OpenChatWindow(AnnouncedHost("h" + std::to_string(n), n), ask.show, ask.create);
        const std::vector<CChatDlg*> visible = VisibleChats();
        EXPECT_EQ(visible.size(), listedPart) << static_cast<int>(ask.show);
        for (CChatDlg* chat : visible) chat->hide();  // the user dealt with them: room for the next ask
    }

    BuddyRecord* found = AnnouncedHost("found", n);
    RecordingChat* hidden = ChatWith(found);
    EXPECT_EQ(panel->engine.Port().OpenChatWindow(found, ChatShowMode::kFindOnly, ChatCreateMode::kShown), hidden);
    EXPECT_FALSE(hidden->isVisible());
    app.SetMainWindow(nullptr);
}

// A peer's key answer with a key the provider refuses: the error box must not run its own event loop
// inside the send pass, where the program's end (or a closed send) frees the send state the pass then
// writes to. The boxes' script stands for a modal box: what it does happens while the box would wait.
TEST_F(ChatWindowRegistryTest, AKeyAnswerThatCannotBeUsedLeavesNoSendStateToBeFreedUnderIt)
{
    MakeKeySet("registry", 512, kBaseSetCapability, &settings.baseKeys);
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01", "198.18.0.7");
    li->optionBits |= kOptionEncrypted;
    CMsgEngine& engine = panel->engine;
    MsgPacket answer;
    answer.address = li->address;
    answer.port = li->port;
    answer.command = kCommandAnsPubKey;
    // 272 bits: shorter than any key the provider imports.
    std::snprintf(answer.data, sizeof answer.data, "1001:10001-%s", std::string(68, '7').c_str());
    for (const bool chatWindow : {true, false}) {
        SCOPED_TRACE(chatWindow ? "the program ends under the chat window's send" : "the send job is closed");
        CSendJobWnd* job = nullptr;
        if (chatWindow) {
            CChatDlg* chat = app.OpenChatWindow(li, ChatShowMode::kShow);
            ASSERT_NE(chat, nullptr);
            ASSERT_TRUE(chat->SendChatMessage("hi", 0, FALSE, FALSE, FALSE));
        } else {
            job = new CSendJobWnd;
            job->CreateWindowHandle();
            job->Prepare(&manager, &engine.Hosts(), &settings, nullptr, nullptr, nullptr, engine.GetSafeHwnd(),
                         engine.SendJobLinks());
            engine.SendJobs().AddHead(job);
            job->AddRecipient(li);
            job->CreateRecipientStates(1);
            job->m_nFinishedHalves = 1;
            ASSERT_TRUE(job->SendText("hi", {}, FALSE, FALSE, FALSE, FALSE));
        }
        manager.sent.clear();
        std::vector<std::string> boxes;
        SetPromptScript([&](const PromptRecord& box) {
            boxes.push_back(box.text);
            if (chatWindow)
                app.ChatRegistry().DeleteAll();
            else
                engine.DeleteFinishedJob(job);
            return IDOK;
        });
        engine.OnAnsPubKey(&answer);
        // Without a cipher the message goes out plain at once, and the failing step is shown after.
        ASSERT_EQ(manager.sent.size(), 1u);
        RecvBuffer buffer;
        FillReceiveBuffer(manager.sent[0].bytes, li->address, li->port, &buffer);
        MsgPacket sent;
        ASSERT_TRUE(manager.ParsePacket(&buffer, &sent));
        EXPECT_EQ(sent.command & (kOptionEncrypted | 0xFF), kCommandSendMsg);
        EXPECT_EQ(std::string(sent.data).rfind("hi", 0), 0u) << sent.data;
        ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
        EXPECT_EQ(boxes, std::vector<std::string>{"CryptImportKey error = 80090004"});
        SetPromptScript({});
        EXPECT_TRUE(app.ChatWindows()->IsEmpty());
        EXPECT_TRUE(engine.SendJobs().IsEmpty());
    }
    CryptDestroyKey(settings.baseKeys.privateKey);
    CryptReleaseContext(settings.baseKeys.provider, 0);
    settings.baseKeys = {};
}
