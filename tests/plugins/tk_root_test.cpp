#include "plugins/tk_root.h"

#include "common/byte_buffer.h"
#include "net/buddy_view_port.h"
#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugins/buddy_icon_source.h"
#include "plugins/root_host.h"
#include "plugins/tk_buddy.h"
#include "plugins/tk_buddy_classes.h"
#include "plugins/tk_buddy_collection.h"
#include "plugins/tk_data_classes.h"
#include "net/buddy_record.h"
#include "support/recording_event_sink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One call of SendPluginMessage as the host saw it. The recipients are kept as copied host names,
// so a later change to a buddy record does not alter what was logged.
struct SentMessage {
    std::vector<std::string> recipients;  // host names
    std::string text;
    std::vector<std::string> files;
    bool several;
};

// Answers the root's questions from plain public fields, so a test sets up a situation by filling
// them and reads back what the root asked for. Queries that can fail report success here;
// SendPluginMessage is the one whose answer a test can switch.
class FakeRootHost : public RootHost {
public:
    // Hands out borrowed pointers in the order of Add, which is the order the tests expect in
    // collections. The records stay owned by the host.
    std::vector<BuddyRecord*> KnownUsers() const override
    {
        std::vector<BuddyRecord*> users;
        for (const auto& buddy : buddies)
            users.push_back(buddy.get());
        return users;
    }
    // Head icon indices run from 0 to 90 under this count. The values 200 and 500 used below lie
    // outside it on purpose.
    int HeadIconCount() const override { return 91; }
    bool DataFolder(std::string* folder) const override
    {
        *folder = "/home/u/.local/share";
        return true;
    }
    bool Identity(OwnHostInfo* identity) const override
    {
        *identity = own;
        return true;
    }
    bool SendPluginMessage(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                           const std::vector<std::string>& files, bool several) override
    {
        SentMessage sent{{}, text, files, several};
        for (const BuddyRecord* buddy : recipients)
            sent.recipients.emplace_back(buddy->hostName);
        // Logged before the answer is given, so a send that is refused through the sends flag
        // still leaves an entry here.
        messages.push_back(sent);
        return sends;
    }
    HRESULT SelectUsers(const std::string&, const std::string&, const std::string&, long, bool,
                        std::string* result) override
    {
        *result = "198.18.0.2|198.18.0.3";
        return S_OK;
    }
    bool OpenChat(BuddyRecord* buddy) override
    {
        opened.emplace_back(buddy->hostName);
        return true;
    }
    void RefreshUsers() override { ++refreshes; }
    std::uintptr_t MainWindow() const override { return 0x1234; }

    // Appends a buddy with ordinary defaults that a test then overrides through the returned
    // reference. The record is a separate heap object, so the reference stays valid when later
    // calls make the vector grow.
    BuddyRecord& Add(const char* host, const char* dotted)
    {
        buddies.push_back(std::make_unique<BuddyRecord>());
        BuddyRecord& buddy = *buddies.back();
        std::strcpy(buddy.hostName, host);
        std::strcpy(buddy.userName, "login");
        std::strcpy(buddy.displayName, host);
        // Address and port are both stored in network byte order, as they would stand in a socket
        // address.
        buddy.address = inet_addr(dotted);
        buddy.port = htons(2425);
        buddy.extensionLevel = 1;
        buddy.headIcon = 4;
        return buddy;
    }

    std::vector<std::unique_ptr<BuddyRecord>> buddies;
    // The spaces on both sides of the nickname are there to show which side gets trimmed. The port
    // is in host order here, unlike the one in a buddy record.
    OwnHostInfo own{"  小明  ", "ming", "pc-ming", "198.18.0.1", "00AABBCCDDEE", 2425};
    std::vector<SentMessage> messages;
    std::vector<std::string> opened;
    int refreshes = 0;
    bool sends = true;
};

// Calls whichever string getter is passed in and returns its text. The result code is not looked
// at, so a getter that fails shows up through the text alone.
std::string Text(ITKBuddy& buddy, HRESULT (ITKBuddy::*getter)(BSTR*))
{
    ScopedBstr text;
    (buddy.*getter)(text.Out());
    return text.Gbk();
}

// Fetches one entry and asks it for the buddy interface. The result is empty when Item yields
// nothing. The cast is unchecked, so the argument has to be a buddy collection.
ComPtr<ITKBuddy> BuddyAt(IDispatch* users, std::int32_t index)
{
    ComPtr<IDispatch> item;
    static_cast<ITKBuddyCollection*>(users)->Item(index, item.Out());
    ComPtr<ITKBuddy> buddy;
    if (item) item->QueryInterface(IID_ITKBuddy, buddy.OutVoid());
    return buddy;
}

std::vector<std::string> HostsOf(IDispatch* users)
{
    std::int32_t count = 0;
    static_cast<ITKBuddyCollection*>(users)->GetCount(&count);
    std::vector<std::string> hosts;
    // The temporary pointer from BuddyAt lives until the end of the statement, which keeps the
    // buddy alive while its name is read.
    for (std::int32_t i = 0; i < count; ++i)
        hosts.push_back(Text(*BuddyAt(users, i).Get(), &ITKBuddy::GetHostName));
    return hosts;
}

class RootTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the data and buddy classes are registered
    // before any root is asked to produce such objects.
    static void SetUpTestSuite()
    {
        RegisterDataClasses();
        RegisterBuddyClasses();
    }
    void SetUp() override { root->SetHost(&host); }

    ComPtr<IConnectionPoint> Events()
    {
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(root->FindConnectionPoint(DIID__ITKRootEvents, point.Out()), S_OK);
        return point;
    }
    // Advises a new sink that reacts as told and offers the given verdict. The cookie is dropped,
    // so the sink stays connected for as long as the root does; the returned pointer lets the test
    // read its log.
    ComPtr<RecordingSink> Connect(RecordingSink::Answer answer = RecordingSink::Answer::Value, std::int32_t verdict = 0)
    {
        auto sink = ComPtr<RecordingSink>::Adopt(new RecordingSink(answer));
        sink->verdict = verdict;
        std::uintptr_t cookie = 0;
        EXPECT_EQ(Events()->Advise(sink.Get(), &cookie), S_OK);
        return sink;
    }

    // Declared before the root so that it is destroyed after it, since the root works with the
    // pointer set in SetUp.
    FakeRootHost host;
    ComPtr<CTKRoot> root = ComPtr<CTKRoot>::Adopt(new CTKRoot);
};

// A menu class that counts how often it was made, standing in for the program's menus.
int g_menusMade = 0;
class CountedMenu : public DispatchObject<ITKMenu> {
public:
    CountedMenu() { ++g_menusMade; }
    HRESULT AddItem(std::int32_t, BSTR, IDispatch*, BSTR, std::int32_t, std::int32_t*) override { return S_OK; }
    HRESULT RemoveItem(std::int32_t, std::int32_t, IDispatch*) override { return S_OK; }

protected:
    // The three identifiers share one pointer because the menu has a single line of interfaces.
    // Anything else gets null.
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenu;
        return offered ? static_cast<ITKMenu*>(this) : nullptr;
    }
};

TEST_F(RootTest, ObjectsByNameAreMadeOnceAndOtherNamesGiveNothing)
{
    RegisterClassObject(CLSID_TKMenu, ComPtr<IClassFactory>::Adopt(new ComClassFactory<CountedMenu>).Get());
    // The counter is global, so it starts from zero here to stay right when the test is repeated
    // in one process.
    g_menusMade = 0;
    ComPtr<IDispatch> first, second, other;
    EXPECT_EQ(root->GetObject(ScopedBstr("Tovik.Menu"), first.Out()), S_OK);
    EXPECT_EQ(root->GetObject(ScopedBstr("Tovik.Menu"), second.Out()), S_OK);
    EXPECT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(g_menusMade, 1);
    // Names are compared in their exact case; an unknown name is no error.
    EXPECT_EQ(root->GetObject(ScopedBstr("tovik.menu"), other.Out()), S_OK);
    EXPECT_FALSE(other);
    // A class that nobody serves cannot be made.
    EXPECT_EQ(root->GetObject(ScopedBstr("Tovik.Tools"), other.Out()), E_FAIL);
    // Registrations outlive the root. Left in place, this one would make the counted menu
    // available to later tests.
    RevokeClassObject(CLSID_TKMenu);
}

TEST_F(RootTest, TheConfigurationSetIsOneSetThatTheSettingsImageCarries)
{
    ComPtr<IDispatch> config, again;
    ASSERT_EQ(root->GetConfigData(config.Out()), S_OK);
    ASSERT_EQ(root->GetConfigData(again.Out()), S_OK);
    EXPECT_EQ(config.Get(), again.Get());
    // Written through the pointer that was handed out. The image below can contain the value just
    // because the root shares this set with its callers instead of giving them copies.
    static_cast<ITKData*>(config.Get())->SetString(ScopedBstr("colour"), ScopedBstr("蓝"));
    CByteBuffer image;
    root->WriteConfigImage(image);

    // A later run reads the image into its own set before any plug-in asks.
    auto next = ComPtr<CTKRoot>::Adopt(new CTKRoot);
    next->ReadConfigImage(image);
    ComPtr<IDispatch> restored;
    ASSERT_EQ(next->GetConfigData(restored.Out()), S_OK);
    ScopedBstr colour;
    static_cast<ITKData*>(restored.Get())->GetString(ScopedBstr("colour"), colour.Out());
    EXPECT_EQ(colour.Gbk(), "蓝");
}

TEST_F(RootTest, MyInfoComesInOrderWithTheNicknameTrimmedAndThePortSwapped)
{
    ScopedBstr name, hostName, ip, mac;
    std::int32_t port = 0;
    ASSERT_EQ(root->GetMyInfo(name.Out(), hostName.Out(), ip.Out(), mac.Out(), &port), S_OK);
    // Trimming takes the trailing spaces and leaves the two leading ones.
    EXPECT_EQ(name.Gbk(), "  小明");
    EXPECT_EQ(hostName.Gbk(), "pc-ming");
    EXPECT_EQ(ip.Gbk(), "198.18.0.1");
    EXPECT_EQ(mac.Gbk(), "00AABBCCDDEE");
    // 2425 is 0x0979; with its two bytes swapped it is 0x7909, which is 30985.
    EXPECT_EQ(port, 30985);
    // A nickname of nothing but spaces is trimmed to nothing, and the login name takes its place.
    host.own.nickname = "   ";
    root->GetMyInfo(name.Out(), hostName.Out(), ip.Out(), mac.Out(), &port);
    EXPECT_EQ(name.Gbk(), "ming");

    ScopedBstr path, version;
    EXPECT_EQ(root->GetDataPath(path.Out()), S_OK);
    EXPECT_EQ(path.Gbk(), "/home/u/.local/share/tovik");
    EXPECT_EQ(root->GetVersion(version.Out()), S_OK);
    EXPECT_EQ(version.Gbk(), "2.5a");
}

TEST_F(RootTest, WithoutAMainWindowTheHostsMethodsAnswerFalse)
{
    root->SetHost(nullptr);
    ComPtr<IDispatch> users;
    ScopedBstr name, hostName, ip, mac, picked, path;
    // Marker values that show who writes: the port keeps its 7 because a call answered with
    // S_FALSE leaves it alone, while the window loses its 99 because GetMainWnd succeeds and
    // writes 0.
    std::int32_t port = 7;
    std::uintptr_t window = 99;
    EXPECT_EQ(root->GetUsers(users.Out()), S_FALSE);
    EXPECT_EQ(root->GetUser(ScopedBstr("198.18.0.2"), users.Out()), S_FALSE);
    EXPECT_EQ(root->GetMyInfo(name.Out(), hostName.Out(), ip.Out(), mac.Out(), &port), S_FALSE);
    EXPECT_EQ(port, 7);
    EXPECT_EQ(root->GetDataPath(path.Out()), S_FALSE);
    EXPECT_EQ(root->SendMsg(ScopedBstr("198.18.0.2"), ScopedBstr("hi"), ScopedBstr("")), S_FALSE);
    EXPECT_EQ(root->SelectUsers(ScopedBstr("t"), ScopedBstr("all"), ScopedBstr(""), 0, VARIANT_FALSE, picked.Out()),
              S_FALSE);
    EXPECT_EQ(picked.Gbk(), "");
    EXPECT_EQ(root->OpenChat(ScopedBstr("198.18.0.2")), S_FALSE);
    EXPECT_EQ(root->RefreshUsers(), S_FALSE);
    EXPECT_EQ(root->GetMainWnd(&window), S_OK);
    EXPECT_EQ(window, 0u);
}

TEST_F(RootTest, SnapshotsCopyTheRecordsAndPickTheirIcon)
{
    BuddyRecord& full = host.Add("pc-a", "198.18.0.2");
    std::strcpy(full.displayName, "阿甲");
    std::strcpy(full.announcedNickname, "jia");
    std::strcpy(full.localGroup, "同事");
    std::strcpy(full.peerGroup, "研发");
    std::strcpy(full.identity, "0011223344AA");
    std::strcpy(full.version, "3.0");
    std::strcpy(full.personalText, "在忙");
    // The head icon stays at the default 4, so the extension level alone makes the difference in
    // the icon check below.
    host.Add("pc-plain", "198.18.0.3").extensionLevel = 0;
    BuddyRecord& custom = host.Add("pc-custom", "198.18.0.4");
    custom.headIcon = 200;  // beyond the list: the announced icon serves
    custom.announcedHeadIcon = 6;
    BuddyRecord& lost = host.Add("pc-lost", "198.18.0.5");
    lost.headIcon = lost.announcedHeadIcon = 500;

    ComPtr<IDispatch> users;
    ASSERT_EQ(root->GetUsers(users.Out()), S_OK);
    EXPECT_EQ(HostsOf(users.Get()), (std::vector<std::string>{"pc-a", "pc-plain", "pc-custom", "pc-lost"}));
    ComPtr<ITKBuddy> a = BuddyAt(users.Get(), 0);
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetMemoName), "阿甲");
    // The user name of a snapshot is the announced nickname. The record's own userName field comes
    // out as the login name instead.
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetUserName), "jia");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetMemoGroup), "同事");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetGroup), "研发");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetLoginName), "login");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetMAC), "0011223344AA");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetVersion), "3.0");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetIP), "198.18.0.2");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetPersonalText), "在忙");
    std::int32_t number = 0;
    a->GetIPNumber(&number);
    // The interface passes the address as a signed number, so it is cast back before it is
    // compared with the unsigned value in network order.
    EXPECT_EQ(static_cast<std::uint32_t>(number), inet_addr("198.18.0.2"));
    a->GetPort(&number);
    EXPECT_EQ(static_cast<std::uint32_t>(number), htons(2425));

    // The icon index of each as the picture source is asked for it.
    std::vector<int> asked;
    // The source gets the index and gives back no picture, as the test cares about the question
    // alone. It refers to a local vector, so it has to be removed before the test returns.
    SetBuddyIconSource([&asked](bool, int index) -> std::uintptr_t {
        asked.push_back(index);
        return 0;
    });
    for (std::int32_t i = 0; i < 4; ++i) {
        std::uintptr_t icon = 1;
        BuddyAt(users.Get(), i)->GetIcon(VARIANT_TRUE, &icon);
    }
    SetBuddyIconSource({});
    // A valid head icon is asked for one higher: 4 gives 5. A buddy at extension level 0 gives 0.
    // With 200 out of range the announced 6 gives 7, and with both at 500 the result is 1.
    EXPECT_EQ(asked, (std::vector<int>{5, 0, 7, 1}));

    // A snapshot does not follow the buddy.
    std::strcpy(full.hostName, "renamed");
    EXPECT_EQ(Text(*a.Get(), &ITKBuddy::GetHostName), "pc-a");
}

TEST_F(RootTest, GroupsMatchWithoutTrailingSpacesOnEitherSide)
{
    std::strcpy(host.Add("pc-a", "198.18.0.2").localGroup, "同事");
    std::strcpy(host.Add("pc-b", "198.18.0.3").localGroup, "同事  ");
    std::strcpy(host.Add("pc-c", "198.18.0.4").peerGroup, "同事");
    std::strcpy(host.Add("pc-d", "198.18.0.5").localGroup, "同事们");
    ComPtr<IDispatch> users;
    // The flag picks the field: false compares the local group, true the peer group. The tab goes
    // with the spaces on the asking side, and the two spaces stored for pc-b are ignored as well.
    // pc-d shows that a longer name with the same beginning does not match.
    ASSERT_EQ(root->GetUsersOfGroup(ScopedBstr("同事 \t"), VARIANT_FALSE, users.Out()), S_OK);
    EXPECT_EQ(HostsOf(users.Get()), (std::vector<std::string>{"pc-a", "pc-b"}));
    ASSERT_EQ(root->GetUsersOfGroup(ScopedBstr("同事"), VARIANT_TRUE, users.Out()), S_OK);
    EXPECT_EQ(HostsOf(users.Get()), (std::vector<std::string>{"pc-c"}));
    // A group without members is a success with an empty collection, not S_FALSE.
    ASSERT_EQ(root->GetUsersOfGroup(ScopedBstr("无人"), VARIANT_FALSE, users.Out()), S_OK);
    EXPECT_TRUE(HostsOf(users.Get()).empty());
}

TEST_F(RootTest, OneUserByExactAddress)
{
    host.Add("pc-a", "198.18.0.2");
    ComPtr<IDispatch> user;
    ASSERT_EQ(root->GetUser(ScopedBstr("198.18.0.2"), user.Out()), S_OK);
    EXPECT_EQ(Text(*static_cast<ITKBuddy*>(user.Get()), &ITKBuddy::GetHostName), "pc-a");
    // The pointer held pc-a before this call, so the check below also shows that a failed lookup
    // does not leave the earlier buddy with the caller.
    EXPECT_EQ(root->GetUser(ScopedBstr("198.18.0.9"), user.Out()), S_FALSE);
    EXPECT_FALSE(user);
    EXPECT_EQ(root->OpenChat(ScopedBstr("198.18.0.9")), S_FALSE);
    EXPECT_EQ(root->OpenChat(ScopedBstr("198.18.0.2")), S_OK);
    EXPECT_EQ(host.opened, std::vector<std::string>{"pc-a"});
}

TEST_F(RootTest, ThePickerTheRefreshAndTheWindowAreTheMainWindows)
{
    ScopedBstr picked;
    // The fake ignores the arguments, so this shows that the host's text and result code come back
    // unchanged, not how the arguments are passed on.
    EXPECT_EQ(root->SelectUsers(ScopedBstr("选人"), ScopedBstr("ALL"), ScopedBstr(""), 2, VARIANT_TRUE, picked.Out()),
              S_OK);
    EXPECT_EQ(picked.Gbk(), "198.18.0.2|198.18.0.3");
    EXPECT_EQ(root->RefreshUsers(), S_OK);
    EXPECT_EQ(host.refreshes, 1);
    std::uintptr_t window = 0;
    EXPECT_EQ(root->GetMainWnd(&window), S_OK);
    EXPECT_EQ(window, 0x1234u);
}

TEST_F(RootTest, SendMsgOffersExistingFilesOnceAndSendsToKnownAddresses)
{
    host.Add("pc-a", "198.18.0.2");
    host.Add("pc-b", "198.18.0.3");
    const std::string file = UserDataHome() + "/offer.txt";
    CreateFolderTree(UserDataHome());
    ASSERT_TRUE(WriteFileAtomically(file, "x"));
    const std::string missing = UserDataHome() + "/missing.txt";
    // A path of 260 characters for which no file is created. It has to drop out of the offer just
    // as the missing one does.
    const std::string tooLong = "/" + std::string(259, 'a');

    struct Case {
        const char* what;
        std::string addresses, text, files;
        HRESULT answer;
        std::vector<std::string> recipients;  // empty: nothing sent
        std::vector<std::string> offered;
        bool several;
    };
    // Addresses and files are lists split at the bar, with spaces around an address ignored. In
    // the second case file, missing, file shrinks to one offered file, which is enough to send
    // without text. In the last, three addresses of which two are known reach two recipients and
    // set the several flag; the unknown one is skipped without an error.
    const std::vector<Case> cases = {
        {"text to one", "198.18.0.2", "hi", "", S_OK, {"pc-a"}, {}, false},
        {"empty text with a file", " 198.18.0.2 ", "", file + "|" + missing + "|" + file, S_OK, {"pc-a"}, {file}, false},
        {"empty text, no existing file", "198.18.0.2", "", missing + "|" + tooLong, S_FALSE, {}, {}, false},
        {"no address", " | ", "hi", "", S_FALSE, {}, {}, false},
        {"nobody has the address", "198.18.0.9", "hi", "", S_FALSE, {}, {}, false},
        {"two addresses", "198.18.0.2|198.18.0.9|198.18.0.3", "hi", "", S_OK, {"pc-a", "pc-b"}, {}, true},
    };
    for (const Case& c : cases) {
        // The host keeps its log from case to case, and the size check below expects exactly one
        // message.
        host.messages.clear();
        EXPECT_EQ(root->SendMsg(ScopedBstr(c.addresses), ScopedBstr(c.text), ScopedBstr(c.files)), c.answer) << c.what;
        if (c.recipients.empty()) {
            EXPECT_TRUE(host.messages.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        EXPECT_EQ(host.messages[0].recipients, c.recipients) << c.what;
        EXPECT_EQ(host.messages[0].text, c.text) << c.what;
        EXPECT_EQ(host.messages[0].files, c.offered) << c.what;
        EXPECT_EQ(host.messages[0].several, c.several) << c.what;
    }
    // A job that refuses (the list is being rebuilt) started nothing.
    host.sends = false;
    // The address is known and the text is not empty, so the host's refusal is what turns the
    // answer into S_FALSE.
    EXPECT_EQ(root->SendMsg(ScopedBstr("198.18.0.2"), ScopedBstr("hi"), ScopedBstr("")), S_FALSE);
}

TEST_F(RootTest, UserEventsCarryTheTupleAndASinkThatThrowsIsPassedOver)
{
    // Connected ahead of the listening sink, so that an exception ending the round would keep the
    // events from the second one.
    auto throwing = Connect(RecordingSink::Answer::Throw);
    auto listening = Connect();
    const std::vector<std::string> user = {"阿甲", "jia", "pc-a", "login", "同事", "研发", "198.18.0.2", "0011223344AA"};
    root->FireOnUserEnter(user);
    root->FireOnUserExit(user);
    root->FireOnSkinChange(1, 2, 3, 4);
    root->FireOnFolderBarChange(0, 2);
    const std::string tuple = " 阿甲 jia pc-a login 同事 研发 198.18.0.2 0011223344AA";
    // A log line starts with the event's number, followed by its arguments in order. The eight
    // strings of the user tuple must keep their positions, since they carry no names.
    EXPECT_EQ(listening->events, (std::vector<std::string>{"1" + tuple, "2" + tuple, "3 1 2 3 4", "4 0 2"}));
    // Throwing does not disconnect a sink: it was called for each of the four events.
    EXPECT_EQ(throwing->events.size(), 4u);
}

TEST_F(RootTest, VerdictsCombineWithDropWinningAndOtherwiseTheLastThatSpoke)
{
    struct Case {
        std::vector<std::int32_t> verdicts;
        long combined;
    };
    // A verdict of -1 wins wherever it stands, as in -2, -1, -3. Without one, the last verdict
    // other than 0 counts: -3, -2 gives -2, while -4, 0 stays at -4 because 0 means the sink had
    // no opinion.
    const std::vector<Case> cases = {
        {{}, 0}, {{-3, -2}, -2}, {{-1, -2}, -1}, {{-2, -1, -3}, -1}, {{-4, 0}, -4}, {{0, 7}, 7},
    };
    for (const Case& c : cases) {
        auto fresh = ComPtr<CTKRoot>::Adopt(new CTKRoot);
        // Connect works on the fixture's root, so the fresh one is swapped in. Sinks of the
        // previous case would otherwise still be connected and add their verdicts.
        std::swap(root, fresh);
        std::vector<ComPtr<RecordingSink>> sinks;
        for (std::int32_t verdict : c.verdicts)
            sinks.push_back(Connect(RecordingSink::Answer::Value, verdict));
        // Starts at a value that no case expects, so the case without sinks proves that 0 is
        // really written.
        long verdict = 99;
        root->FireBeforeRecvMsg({"阿甲", "pc-a", "同事", "198.18.0.2", "0011223344AA", "你好", "{/font;}"},
                                &verdict);
        EXPECT_EQ(verdict, c.combined) << ::testing::PrintToString(c.verdicts);
        // Every sink finds the cell at 0, whatever the one before it wrote.
        for (const auto& sink : sinks)
            EXPECT_EQ(sink->events, std::vector<std::string>{
                                        "5 阿甲 pc-a 同事 198.18.0.2 0011223344AA 你好 {/font;} cell 0"});
    }
}

TEST(BuddyObjects, ACollectionClosesTheGapOfARemovedEntry)
{
    auto collection = ComPtr<CTKBuddyCollection>::Adopt(new CTKBuddyCollection);
    // The local pointer is released at the end of each turn, so the entries read back later are
    // alive because the collection holds on to them.
    for (const char* name : {"a", "b", "c"}) {
        auto buddy = ComPtr<CTKBuddy>::Adopt(new CTKBuddy);
        buddy->SetHostName(ScopedBstr(name));
        collection->Add(buddy.Get());
    }
    // Indices start at 0, so 3 is one past the last of three entries. After the removal of entry
    // 0, index 2 is out of range too.
    EXPECT_EQ(collection->Remove(3), E_FAIL);
    EXPECT_EQ(collection->Remove(0), S_OK);
    EXPECT_EQ(HostsOf(collection.Get()), (std::vector<std::string>{"b", "c"}));
    ComPtr<IDispatch> none;
    EXPECT_EQ(collection->Item(2, none.Out()), E_FAIL);
    EXPECT_EQ(collection->Item(-1, none.Out()), E_FAIL);
}

TEST(BuddyObjects, TheIconIsTheStoredIndexInTheListAskedFor)
{
    std::vector<std::pair<bool, int>> asked;
    SetBuddyIconSource([&asked](bool firstList, int index) -> std::uintptr_t {
        asked.emplace_back(firstList, index);
        return index < 91 ? 0x100 + index : 0;
    });
    auto buddy = ComPtr<CTKBuddy>::Adopt(new CTKBuddy);
    // The flag given when storing does not decide the list used later: 5 is stored with false and
    // asked for with true. The index goes to the source as it is, so the step of one seen in the
    // root's snapshots is not added here.
    buddy->SetIcon(VARIANT_FALSE, 5);
    std::uintptr_t icon = 0;
    buddy->GetIcon(VARIANT_TRUE, &icon);
    EXPECT_EQ(icon, 0x105u);
    buddy->SetIcon(VARIANT_TRUE, 400);
    buddy->GetIcon(VARIANT_FALSE, &icon);
    // The source has no picture for 400, and its 0 is passed on as the icon.
    EXPECT_EQ(icon, 0u);
    SetBuddyIconSource({});
    EXPECT_EQ(asked, (std::vector<std::pair<bool, int>>{{true, 5}, {false, 400}}));
}

}  // namespace
