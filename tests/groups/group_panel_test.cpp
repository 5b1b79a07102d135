// The group panel over a buddy panel without an engine, whose network manager records what it sends,
// and over the shell's group views with fake group windows: filling, creating a group, opening one,
// message modes, unread counts and leaving.
#include "app/app_group_views.h"
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/settings.h"
#include "common/settings_links.h"
#include "controls/dialog_fields.h"
#include "controls/user_list_ctrl.h"
#include "groups/group_admin_dialogs.h"
#include "groups/group_commands.h"
#include "groups/group_panel_dlg.h"
#include "groups/group_panel_rules.h"
#include "groups/group_test_peer.h"
#include "groups/group_tree_rows.h"
#include "groups/group_wire.h"
#include "groups/new_group_dlg.h"
#include "mainwnd/group_panel_opening.h"
#include "mainwnd/modal_answer.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

constexpr DWORD kRoom = 0x51;
constexpr DWORD kOther = 0x52;
constexpr char kLocalKey[] = "0011223344AA";  // RecordingMsgManager's
constexpr char kAliceKey[] = "AAAAAAAAAA01";

// Keeps what the commands do to a window as lists of keys and lines, so a test can compare them
// afterwards. The keys are copied as strings and stay readable when the buddy's record is gone.
class FakeWindow : public GroupWindowView {
public:
    void AddMember(BuddyRecord* member) override { added.push_back(member->identity); }
    // Goes by what was ever added; RemoveMember does not take a key out of that list. A window
    // that was filled once therefore counts as filled for the rest of the test.
    BOOL HasMembers() const override { return !added.empty(); }
    void RemoveMember(BuddyRecord* member) override { removed.push_back(member->identity); }
    void AddNoticeLine(const std::string& line, COLORREF) override { lines.push_back(line); }
    std::vector<GroupMember> GroupMembers() const override { return members; }

    std::vector<std::string> added, removed, lines;
    std::vector<GroupMember> members;
};

// The shell's group views with fake group windows, opened on demand.
class ViewsWithFakeWindows : public CAppGroupViews {
public:
    using CAppGroupViews::CAppGroupViews;
    // Looks up without creating, so a group whose window was not opened gives null. A test can
    // also put a window here itself through windows[id]. The map keeps its elements in place, so a
    // pointer to one window stays valid when others are opened.
    GroupWindowView* FindGroupWindow(DWORD groupId) override
    {
        const auto found = windows.find(groupId);
        return found != windows.end() ? &found->second : nullptr;
    }
    // The first call for a group creates its window and later calls return the same one. Each call
    // is logged, so a second opening shows in the list even though no new window is made.
    GroupWindowView* OpenGroupWindow(const GroupRecord& record, GroupShowMode show, GroupCreateMode) override
    {
        opened.push_back({record.id, show});
        return &windows[record.id];
    }
    std::map<DWORD, FakeWindow> windows;
    std::vector<std::pair<DWORD, GroupShowMode>> opened;
};

// The keeper key is this machine's own, so the record is not one that belongs to another machine.
// The name is copied without a length check and must fit the field.
GroupRecord Room(DWORD id, const char* name)
{
    GroupRecord record;
    record.id = id;
    std::strcpy(record.name, name);
    std::strcpy(record.keeperKey, kLocalKey);
    return record;
}

// The tree holds Unicode text while records and wire texts are GBK bytes, so the item's text is
// converted before it is compared with a literal.
std::string Text(const QTreeWidgetItem* item)
{
    return QStringToGbk(item->text(0));
}

// Joins the real group commands to a recording network manager and fake windows. SetUp builds
// everything but the panel. A test first calls HoldRooms if it wants groups, then MakePanel,
// because the tree is filled while the dialog initializes.
class GroupPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        settings.ResetToDefaults();
        std::strcpy(settings.NICKNAMESTR_STR, "小张");
        buddyPanel = std::make_unique<PanelInShell>(app);
        // The views are built before the panel exists, so they get a function that is asked for
        // the tree view at the time of use. It returns null until a panel with a window is there,
        // and again after TearDown has reset it.
        views = std::make_unique<ViewsWithFakeWindows>(
            app.GroupRegistry(), app.ShellOfEngine().Access(), buddyPanel->engine.Hosts(),
            [this]() -> GroupTreeView* {
                return panel != nullptr && panel->GetSafeHwnd() != nullptr ? panel.get() : nullptr;
            });
        // Takes the views by reference, so it is made after them and must be destroyed before
        // them.
        commands =
            std::make_unique<CGroupCommands>(GroupEngineContextOf(buddyPanel->engine), *app.Groups(), *views);
        buddyPanel->engine.SetSettings(&settings);
        buddyPanel->engine.SetManager(&manager);
        buddyPanel->engine.Hosts().EnableIndex(kNameIndex);
        manager.m_groupAddress = inet_addr("226.81.9.8");
        SettingsLinks links;
        ConnectGroupStore(links, *app.Groups());
        // Set after ConnectGroupStore so that this function is the one a save calls. It hands on
        // the store's own bytes and keeps a copy, which lets a test see that a save happened and
        // what it wrote.
        links.groupRooms = [this] {
            saved = app.Groups()->RecordsToSave();
            return saved;
        };
        SetSettingsLinks(links);
        AddHost(self, "me", kLocalKey, "198.18.0.1");
        AddHost(alice, "alice", kAliceKey, "198.18.0.2");
        // Answers the message boxes that would otherwise wait for a user. The answer is read when
        // a box appears, so a test can switch between IDYES and IDNO from one command to the next.
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The links and the prompt script are held outside the fixture and their functions capture
        // it, so they are replaced before its members are destroyed.
        SetSettingsLinks({});
        SetPromptScript({});
        // The panel goes first, since its links point to the views and, through the leave
        // function, to the commands.
        panel.reset();
        buddyPanel->engine.Hosts().Remove(&self);
        buddyPanel->engine.Hosts().Remove(&alice);
    }
    void AddHost(BuddyRecord& record, const char* name, const char* key, const char* ip)
    {
        std::strcpy(record.displayName, name);
        std::strcpy(record.userName, name);
        std::strcpy(record.hostName, (std::string("pc-") + name).c_str());
        std::strcpy(record.identity, key);
        // Address and port are in network byte order, as the sent datagrams carry them, so the
        // tests can compare a datagram's address with a record's directly.
        record.address = inet_addr(ip);
        record.port = htons(2425);
        record.extensionLevel = 4;
        RetainBuddy(&record);  // the test's own, never freed by the list
        buddyPanel->engine.Hosts().Add(&record);
    }
    void HoldRooms()
    {
        // Writing the records straight into the store skips AppendAccepted, which would also fill
        // the id map. The map is therefore filled by hand, 0x51 giving "00000051". Memberships
        // come last, because the store refuses one for a group it does not hold.
        app.Groups()->m_records = {Room(kRoom, "研发群"), Room(kOther, "闲聊")};
        app.Groups()->m_idMap = {{kRoom, GroupIdText(kRoom)}, {kOther, GroupIdText(kOther)}};
        app.Groups()->AddMembership(kRoom, kAliceKey);
        app.Groups()->AddMembership(kOther, "FFFFFFFFFFFF");  // a member who is not online
    }
    void MakePanel()
    {
        GroupPanelLinks links = GroupPanelLinksOf(*buddyPanel, nullptr);
        links.views = views.get();
        // Leaving goes through the same commands object the tests call directly, so the panel's
        // command and the commands act on one store and one set of views. The function runs only
        // when the user leaves, long after SetUp has made the commands.
        links.leaveGroup = [this](DWORD groupId) { commands->LeaveGroup(groupId, commands->OwnDepartureText()); };
        panel = std::make_unique<CGroupPanelDlg>(links);
        panel->OnInitDialog();
    }
    // Selecting is more than a marker: when the current item changes, the panel refills a member
    // node that is empty. Choosing the group that is current already changes nothing.
    void Select(DWORD groupId) { panel->m_tree.setCurrentItem(panel->m_tree.FindGroupItem(groupId)); }
    // The members are not direct children of the group's item but hang below a node of their own,
    // which this returns. The group must be in the tree.
    QTreeWidgetItem* Node(DWORD groupId) { return CGroupTreeCtrl::MemberNodeOf(panel->m_tree.FindGroupItem(groupId)); }

    // Members are destroyed in reverse order, so the panel, commands, views and buddy panel go
    // before the records, manager, settings and app they point to. Keep this order when adding a
    // member.
    CMessengerApp app;
    CSettings settings;
    RecordingMsgManager manager;
    BuddyRecord self, alice;
    std::unique_ptr<PanelOverTestEngine> buddyPanel;
    std::unique_ptr<ViewsWithFakeWindows> views;
    std::unique_ptr<CGroupCommands> commands;
    std::unique_ptr<CGroupPanelDlg> panel;
    std::vector<std::string> prompts;
    int answer = IDYES;
    std::vector<GroupRecordBytes> saved;  // what the last save of the group rooms wrote
};

TEST_F(GroupPanelTest, ListsTheHeldGroupsWithTheirMembersOnline)
{
    HoldRooms();
    MakePanel();
    CGroupTreeCtrl& tree = panel->m_tree;
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(Text(tree.topLevelItem(0)), "创建一个群");
    EXPECT_EQ(CGroupTreeCtrl::ItemImage(tree.topLevelItem(0)), kCreateGroupImage);
    EXPECT_EQ(Text(tree.topLevelItem(1)), "研发群");
    EXPECT_EQ(Text(tree.topLevelItem(2)), "闲聊");
    // Only members found in the host list get a row. The first room has alice, who is online; the
    // second has only a key that no host carries, so its node stays empty although the membership
    // is held.
    ASSERT_EQ(Node(kRoom)->childCount(), 1);
    EXPECT_EQ(CGroupTreeCtrl::ItemMember(Node(kRoom)->child(0)), &alice);
    EXPECT_EQ(Node(kOther)->childCount(), 0);

    // The tree is the group commands' view: a buddy that went leaves it, one that comes back returns
    // when the buddy panel offers it to the groups.
    EXPECT_EQ(views->GroupTree(), panel.get());
    // Takes the buddy out of the tree but leaves the membership in the store. That is why
    // ShowMemberOnline can put alice back under her room afterwards.
    views->RemoveBuddy(&alice);
    EXPECT_EQ(Node(kRoom)->childCount(), 0);
    commands->ShowMemberOnline(&alice);
    EXPECT_EQ(Node(kRoom)->childCount(), 1);

    // A node emptied by departures fills again when its group is selected.
    panel->m_tree.DeleteMemberItem(kRoom, &alice);
    Select(kRoom);
    EXPECT_EQ(Node(kRoom)->childCount(), 1);
}

TEST_F(GroupPanelTest, WithTooFewImagesThereIsNoCreateEntry)
{
    // With 88 images kept, the create entry is left out and the rooms move up by one. Item 0 is
    // then a room, so a position in the tree alone does not tell whether an item is the create
    // entry.
    app.HeadImages().Small() = app.HeadImages().Small().mid(0, 88);
    HoldRooms();
    MakePanel();
    ASSERT_EQ(panel->m_tree.topLevelItemCount(), 2);
    EXPECT_EQ(Text(panel->m_tree.topLevelItem(0)), "研发群");
    EXPECT_NE(panel->m_tree.FindGroupItem(kRoom), nullptr);
}

TEST_F(GroupPanelTest, CreatingAGroupInvitesTheChosenAndTheCreatorsOwnInvitationMakesIt)
{
    MakePanel();
    // The dialog runs inside OnTreeDblClk, which returns only when it closes. The steps that fill
    // it in must therefore be registered before the double click.
    WhenDialogShows<CNewGroupDlg>([](CNewGroupDlg& dialog) {
        ASSERT_EQ(dialog.m_list->GetItemCount(), 2);  // the host list's last record first
        EXPECT_EQ(dialog.m_list->GetItemText(0, 0), "me");
        // The creator is ticked from the start because the creator's own invitation is what later
        // makes the group on this machine. Others are invited only when ticked, as alice is below.
        EXPECT_TRUE(dialog.m_list->GetCheck(0));
        EXPECT_FALSE(dialog.m_list->GetCheck(1));
        dialog.m_list->SetCheck(1, TRUE);
        SetEditText(dialog.m_nameEdit, "新群");
        dialog.OnOK();
    });
    // The first item is the create entry, so the double click starts a new group instead of
    // opening one.
    panel->m_tree.setCurrentItem(panel->m_tree.topLevelItem(0));
    panel->OnTreeDblClk();

    // The group address is joined as soon as the invitations go out, before any record is held
    // here.
    EXPECT_TRUE(manager.m_joined);
    ASSERT_EQ(manager.sent.size(), 2u);
    std::vector<std::unique_ptr<MsgPacket>> invitations;
    for (const SentDatagram& datagram : manager.sent)
        invitations.push_back(ParseAsReceived(datagram, datagram.address, datagram.port));
    EXPECT_EQ(manager.sent[0].address, self.address);
    EXPECT_EQ(manager.sent[1].address, alice.address);
    GroupRecord record;
    ASSERT_TRUE(ReadAttachedRecord(*invitations[0], &record));
    // The command sits in the low byte and 0x200000 is a flag above it. Code that compares
    // commands has to mask first, or a flagged invitation would not be recognized.
    EXPECT_EQ(invitations[0]->command, kCommandGroupInvite | 0x200000);
    EXPECT_STREQ(record.name, "新群");
    EXPECT_STREQ(record.owner, "小张(0011223344AA)");
    // The id is drawn anew on each run, so the test checks only that it is not zero and uses the
    // id from the packet from here on.
    EXPECT_NE(record.id, 0u);
    EXPECT_GT(record.created, 40000.0);
    EXPECT_TRUE(app.Groups()->m_records.empty());  // nothing until the own invitation comes back

    manager.sent.clear();
    // Handing back the packet that was addressed to the creator takes the same path as one from
    // the network: the record enters the store and, through the views, the tree.
    commands->OnGroupInvite(invitations[0].get());
    ASSERT_NE(panel->m_tree.FindGroupItem(record.id), nullptr);
    EXPECT_EQ(Text(panel->m_tree.FindGroupItem(record.id)), "新群");
    ASSERT_NE(app.Groups()->Find(record.id), nullptr);

    // The invited host's joined notice makes it a member; the same from a host not invited does not.
    PeerManager invited{kAliceKey, "198.18.0.2"};
    PeerManager uninvited{"AAAAAAAAAA77", "198.18.0.77"};
    // Both notices carry the same body and differ in their sender. The uninvited one is sent
    // first, so its refusal is seen while the group has no other joined member.
    commands->OnGroupMemberJoined(uninvited.Send(kCommandGroupMemberJoined, FormatMarkedBody(record.id, "")).get());
    commands->OnGroupMemberJoined(invited.Send(kCommandGroupMemberJoined, FormatMarkedBody(record.id, "")).get());
    EXPECT_TRUE(app.Groups()->IsMember(record.id, kAliceKey));
    EXPECT_FALSE(app.Groups()->IsMember(record.id, "AAAAAAAAAA77"));
}

TEST_F(GroupPanelTest, CancellingOrMissingTheManagerCreatesNothing)
{
    MakePanel();
    WhenDialogShows<CNewGroupDlg>([](CNewGroupDlg& dialog) { dialog.reject(); });
    panel->CreateGroup();
    EXPECT_TRUE(manager.sent.empty());
    // Joining waits for OK in the dialog, so a cancelled creation leaves the connection as it was.
    EXPECT_FALSE(manager.m_joined);

    buddyPanel->engine.SetManager(nullptr);
    panel->CreateGroup();  // no dialog at all: nothing to answer it
    buddyPanel->engine.SetManager(&manager);
}

TEST_F(GroupPanelTest, OpeningAGroupClearsItsUnreadCountAndFillsAnEmptyWindow)
{
    HoldRooms();
    MakePanel();
    // Changing the count in the store does not touch the tree. The item's text follows only when
    // UpdateGroupItemText builds it again: 2 adds "(2条新信息)", 0 leaves the bare name.
    app.Groups()->Find(kRoom)->unreadCount = 2;
    panel->UpdateGroupItemText(kRoom);
    EXPECT_EQ(Text(panel->m_tree.FindGroupItem(kRoom)), "研发群(2条新信息)");

    panel->m_tree.DeleteMemberItem(kRoom, &alice);
    Select(kRoom);  // refills the node
    panel->m_tree.DeleteMemberItem(kRoom, &alice);
    // The room is current already, so Qt reports no change and the node stays empty. The double
    // click must still give the new window its online member.
    panel->m_tree.setCurrentItem(panel->m_tree.FindGroupItem(kRoom));
    panel->OnTreeDblClk();
    ASSERT_EQ(views->opened.size(), 1u);
    EXPECT_EQ(views->opened[0].second, GroupShowMode::kRestored);
    EXPECT_EQ(app.Groups()->Find(kRoom)->unreadCount, 0);
    EXPECT_EQ(Text(panel->m_tree.FindGroupItem(kRoom)), "研发群");
    EXPECT_THAT(views->windows[kRoom].added, ElementsAre(kAliceKey));

    // A window that lists members already is left as it is; a "#QUNID:" link opens like the tree.
    views->ShowGroupFromNotice(kRoom);
    EXPECT_EQ(views->opened.size(), 2u);
    // The second opening finds that the window has members and adds none, so alice is not listed
    // twice.
    EXPECT_EQ(views->windows[kRoom].added.size(), 1u);
    views->ShowGroupFromNotice(0x999);  // not held
    EXPECT_EQ(views->opened.size(), 2u);
}

TEST_F(GroupPanelTest, MessageModesAreCheckedAndStored)
{
    HoldRooms();
    MakePanel();
    Select(kRoom);
    std::unique_ptr<QMenu> menu = panel->MakeGroupMenu();
    // Captures the menu pointer by reference, so after the menu is made again the same function
    // looks at the new one.
    const auto checked = [&](UINT id) { return FindMenuCommand(menu.get(), id)->isChecked(); };
    EXPECT_TRUE(checked(32946));
    EXPECT_TRUE(FindMenuCommand(menu.get(), ID_GROUP_MODIFY_INFO)->isEnabled());
    EXPECT_TRUE(FindMenuCommand(menu.get(), ID_GROUP_LEAVE)->isEnabled());

    // The command carries no group id; the panel applies it to the selected group. 32948 is mode
    // 2, and the other room keeps 0.
    panel->SendMessage(WM_COMMAND, 32948);
    EXPECT_EQ(app.Groups()->Find(kRoom)->messageMode, 2);
    EXPECT_EQ(app.Groups()->Find(kOther)->messageMode, 0);
    // The ticks are set while the menu is built, so a mode change shows only in a menu made
    // afterwards.
    menu = panel->MakeGroupMenu();
    EXPECT_TRUE(checked(32948));
    EXPECT_FALSE(checked(32946));

    // Stored at once.
    ASSERT_EQ(saved.size(), 2u);
    GroupRecord stored;
    // A save writes the records as raw bytes in the store's order, so the first entry is the first
    // room. They are copied into a real record instead of being read through a cast, which keeps
    // the alignment right.
    std::memcpy(&stored, saved[0].data(), sizeof stored);
    EXPECT_EQ(stored.id, kRoom);
    EXPECT_EQ(stored.messageMode, 2);

    // Nothing selected, or the create entry: no group to set.
    panel->m_tree.setCurrentItem(panel->m_tree.topLevelItem(0));
    // 32949 would be mode 4. The room keeps 2, so the command does not fall back on the group that
    // was selected before.
    panel->SendMessage(WM_COMMAND, 32949);
    EXPECT_EQ(app.Groups()->Find(kRoom)->messageMode, 2);
}

TEST_F(GroupPanelTest, LeavingAGroupAsksThenTellsTheMembers)
{
    HoldRooms();
    MakePanel();
    // HoldRooms only fills the store, so the group address is joined by hand. Without this the
    // checks on m_joined below would show nothing about leaving.
    manager.JoinGroupAddr();
    // Naming the key creates the window, so the commands find one for this room although none was
    // opened. The reference stays valid because map elements do not move.
    FakeWindow& window = views->windows[kRoom];
    window.members = {alice};
    Select(kRoom);

    answer = IDNO;
    panel->SendMessage(WM_COMMAND, ID_GROUP_LEAVE);
    EXPECT_THAT(prompts, ElementsAre("您是否真的要离开群-  研发群?"));
    EXPECT_NE(app.Groups()->Find(kRoom), nullptr);

    answer = IDYES;
    panel->SendMessage(WM_COMMAND, ID_GROUP_LEAVE);
    EXPECT_EQ(app.Groups()->Find(kRoom), nullptr);
    EXPECT_FALSE(app.Groups()->IsMember(kRoom, kAliceKey));
    EXPECT_EQ(panel->m_tree.FindGroupItem(kRoom), nullptr);
    const std::string departure = "小张(MYPC)(0011223344AA) 离开了此群.";
    // The notice goes out twice with the same body, once to the group address and once straight to
    // alice. Room 0x51 appears as eight hex digits, 00000051.
    EXPECT_THAT(TakeSentGroupPackets(manager),
                ElementsAre("c8 226.81.9.8:2425 QUNMSGMARK#00000051#" + departure,
                            "c8 198.18.0.2:2425 QUNMSGMARK#00000051#" + departure));
    EXPECT_THAT(window.lines, ElementsAre(departure));
    EXPECT_THAT(window.removed, ElementsAre(kLocalKey));
    // The rooms share one group address, so leaving one must not leave the address while another
    // is held. It is given up with the last room, as checked below.
    EXPECT_TRUE(manager.m_joined);  // one group is left

    Select(kOther);
    panel->SendMessage(WM_COMMAND, ID_GROUP_LEAVE);
    EXPECT_FALSE(manager.m_joined);  // the last one went
    // Only the create entry is left.
    EXPECT_EQ(panel->m_tree.topLevelItemCount(), 1);
}

TEST_F(GroupPanelTest, TheOwnerEditsTheRoomWhileOthersAreRefusedOrOnlyShownIt)
{
    HoldRooms();
    // The reference points into the store's vector and is used only for this preparation. Later
    // checks call Find again, because a change to the records could move them.
    GroupRecord& room = *app.Groups()->Find(kRoom);
    std::strcpy(room.owner, "小张(0011223344AA)");
    std::strcpy(room.ownerPassword, "pw");
    room.modified = 46000.0;
    MakePanel();
    Select(kRoom);
    // Prepares the answer to the next password dialog, so it has to be called before each command
    // that asks. Role and password are captured by value because the dialog shows after this
    // function has returned.
    const auto prompt = [](GroupRole role, const char* password) {
        WhenDialogShows<CGroupPasswordDlg>([role, password](CGroupPasswordDlg& dialog) {
            (role == GroupRole::kOwner ? dialog.m_owner : role == GroupRole::kMember ? dialog.m_member
                                                                                       : dialog.m_administrator)
                ->click();
            SetEditText(dialog.m_passwordEdit, password);
            dialog.OnOK();
        });
    };

    // The password is "pw", so "PW" shows that upper and lower case count. A refusal ends the
    // command with a message, and no editor opens.
    prompt(GroupRole::kOwner, "PW");
    panel->SendMessage(WM_COMMAND, ID_GROUP_MODIFY_INFO);
    prompt(GroupRole::kMember, "");
    panel->SendMessage(WM_COMMAND, ID_GROUP_MANAGE_MEMBERS);
    EXPECT_THAT(prompts, ElementsAre("密码不正确!\n请输入创建此群时设置的群主密码。",
                                     "您无此权限!\n成员不能管理群成员，请选择群主或管理员并输入密码。"));

    // A member sees the record read-only, without its passwords; nothing changes.
    prompt(GroupRole::kMember, "");
    // One command shows two dialogs in turn, first the password prompt and then the editor, so
    // both answers are registered before it is sent.
    WhenDialogShows<CGroupInfoDlg>([](CGroupInfoDlg& editor) {
        EXPECT_TRUE(editor.m_noticeEdit->isReadOnly());
        EXPECT_EQ(EditText(editor.m_ownerEdit), "");
        // The number is shown in decimal: 0x51 is 81.
        EXPECT_EQ(EditText(editor.m_numberEdit), "81");
        editor.OnOK();
    });
    panel->SendMessage(WM_COMMAND, ID_GROUP_MODIFY_INFO);
    // OK in the read-only editor sends nothing. Taking the packets also empties the record of sent
    // ones, so the next check sees only what follows.
    EXPECT_THAT(TakeSentGroupPackets(manager), ::testing::IsEmpty());

    // The owner renames the room and changes its notice: stored, shown in the tree, sent to the room.
    prompt(GroupRole::kOwner, "pw");
    WhenDialogShows<CGroupInfoDlg>([](CGroupInfoDlg& editor) {
        EXPECT_FALSE(editor.m_noticeEdit->isReadOnly());
        EXPECT_EQ(editor.m_ownerEdit->echoMode(), QLineEdit::Password);
        SetEditText(editor.m_nameEdit, "发布群");
        SetTextBoxText(editor.m_noticeEdit, "周五发布");
        editor.OnOK();
    });
    panel->SendMessage(WM_COMMAND, ID_GROUP_MODIFY_INFO);
    EXPECT_STREQ(app.Groups()->Find(kRoom)->notice, "周五发布");
    // The edit moves the time of change past 46000.0, the value set above.
    EXPECT_GT(app.Groups()->Find(kRoom)->modified, 46000.0);
    EXPECT_EQ(Text(panel->m_tree.FindGroupItem(kRoom)), "发布群");
    // 2000c9 is command c9 with the same flag bit 0x200000 that the invitation carries. The change
    // goes to the group address only.
    EXPECT_THAT(TakeSentGroupPackets(manager), ElementsAre("2000c9 226.81.9.8:2425 QUNMSGMARK#00000051#"));

    // The owner unticks a member: confirmed, then the member's machine is told to leave. On the owner's
    // machine the prompt starts on the owner, ready for the password.
    WhenDialogShows<CGroupPasswordDlg>([](CGroupPasswordDlg& dialog) {
        EXPECT_TRUE(dialog.m_owner->isChecked());
        EXPECT_TRUE(dialog.m_passwordEdit->isEnabled());
        SetEditText(dialog.m_passwordEdit, "pw");
        dialog.OnOK();
    });
    // The row is searched by name, so the test does not depend on the order of the list.
    WhenDialogShows<CGroupMembersDlg>([](CGroupMembersDlg& members) {
        for (int row = 0; row < members.m_list->GetItemCount(); ++row)
            if (members.m_list->GetItemText(row, 0) == "alice") members.m_list->SetCheck(row, FALSE);
        members.OnOK();
    });
    // The two refusals above are still in the list and ElementsAre compares all of it, so it is
    // emptied before the next prompt.
    prompts.clear();
    panel->SendMessage(WM_COMMAND, ID_GROUP_MANAGE_MEMBERS);
    // The counts come from comparing the ticks with the members held before: nobody newly ticked,
    // alice unticked, hence 0 and 1. One packet follows, sent straight to her.
    EXPECT_THAT(prompts, ElementsAre("您是否要新增 0 个成员，删除 1 个成员?"));
    EXPECT_THAT(TakeSentGroupPackets(manager), ElementsAre("c7 198.18.0.2:2425 00000051|#"));
}

}  // namespace
