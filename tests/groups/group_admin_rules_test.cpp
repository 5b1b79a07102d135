// The rules of a room's administration: who passes the password prompt for which task, what an edit
// changes in the record, the record's date texts, and the member manager's added and removed rows.
#include "groups/group_admin_rules.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr char kOwnerKey[] = "AABBCCDDEE01";

GroupRecord Room()
{
    GroupRecord record;
    record.id = 0x2a;
    std::strcpy(record.name, "研发群");
    std::strcpy(record.notice, "周五发布");
    std::strcpy(record.owner, "老王(AABBCCDDEE01)");
    std::strcpy(record.ownerPassword, "boss");
    std::strcpy(record.adminPassword, "");
    record.modified = 46001.0;
    return record;
}

MemberCandidateRow Row(const char* name, const char* key, BOOL selected)
{
    MemberCandidateRow row;
    std::strcpy(row.displayName, name);
    std::strcpy(row.hostName, (std::string("pc-") + name).c_str());
    std::strcpy(row.memberKey, key);
    row.address = inet_addr("198.18.0.5");
    row.selected = selected;
    return row;
}

}  // namespace

TEST(GroupAdminRulesTest, OnlyTheOwnerOnTheOwnersMachineEditsAndMembersNeverManage)
{
    const GroupRecord room = Room();
    const struct {
        GroupRole role;
        const char* password;
        const char* localKey;
        AdminGrant info, members;
    } cases[] = {
        {GroupRole::kOwner, "boss", kOwnerKey, AdminGrant::kEdit, AdminGrant::kEdit},
        {GroupRole::kOwner, "Boss", kOwnerKey, AdminGrant::kWrongPassword, AdminGrant::kWrongPassword},
        {GroupRole::kOwner, "boss ", kOwnerKey, AdminGrant::kWrongPassword, AdminGrant::kWrongPassword},
        // Every member's copy holds the password: on another machine it proves nothing.
        {GroupRole::kOwner, "boss", "AABBCCDDEE02", AdminGrant::kNoRight, AdminGrant::kNoRight},
        // An empty administrator password accepts the empty password; members refuse its record edits.
        {GroupRole::kAdministrator, "", "AABBCCDDEE02", AdminGrant::kView, AdminGrant::kEdit},
        {GroupRole::kAdministrator, "boss", kOwnerKey, AdminGrant::kWrongPassword, AdminGrant::kWrongPassword},
        {GroupRole::kMember, "anything", "AABBCCDDEE02", AdminGrant::kView, AdminGrant::kNoRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + c.localKey + " role " + std::to_string(static_cast<int>(c.role)));
        EXPECT_EQ(GrantAdministration(room, c.role, c.password, c.localKey, AdminTask::kGroupInfo), c.info);
        EXPECT_EQ(GrantAdministration(room, c.role, c.password, c.localKey, AdminTask::kMembers), c.members);
    }
}

// The prompt starts on the role this machine holds: the owner's on the machine that made the room;
// elsewhere the one role that can do the task; a refusal says what to do instead.
TEST(GroupAdminRulesTest, ThePromptStartsOnTheMachinesRoleAndRefusalsSayWhatToDo)
{
    const GroupRecord room = Room();
    EXPECT_EQ(StartingRole(room, kOwnerKey, AdminTask::kGroupInfo), GroupRole::kOwner);
    EXPECT_EQ(StartingRole(room, kOwnerKey, AdminTask::kMembers), GroupRole::kOwner);
    EXPECT_EQ(StartingRole(room, "AABBCCDDEE02", AdminTask::kGroupInfo), GroupRole::kMember);
    EXPECT_EQ(StartingRole(room, "AABBCCDDEE02", AdminTask::kMembers), GroupRole::kAdministrator);

    EXPECT_EQ(RefusalText(AdminGrant::kNoRight, GroupRole::kOwner, AdminTask::kGroupInfo),
              "您无此权限!\n群主密码只在创建此群的电脑上有效；在这台电脑上请选择管理员并输入管理员密码。");
    EXPECT_EQ(RefusalText(AdminGrant::kWrongPassword, GroupRole::kAdministrator, AdminTask::kMembers),
              "密码不正确!\n请输入群主设置的管理员密码。");
}

TEST(GroupAdminRulesTest, AnEditChangesOnlyWhatDifferedAndDatesTheRecord)
{
    const GroupRecord room = Room();
    EXPECT_EQ(InfoTextsFor(room, false).ownerPassword, "");  // never handed to a viewer
    EXPECT_EQ(InfoTextsFor(room, true).ownerPassword, "boss");

    GroupRecord same = room;
    bool renamed = true;
    EXPECT_FALSE(ApplyInfoTexts(same, InfoTextsFor(room, true), 46002.0, &renamed));
    EXPECT_FALSE(renamed);
    EXPECT_EQ(same.modified, 46001.0);

    // Only the owner password: still a change that goes out.
    GroupRecord edited = room;
    GroupInfoTexts texts = InfoTextsFor(room, true);
    texts.ownerPassword = "new";
    EXPECT_TRUE(ApplyInfoTexts(edited, texts, 46002.0, &renamed));
    EXPECT_FALSE(renamed);
    EXPECT_STREQ(edited.ownerPassword, "new");
    EXPECT_EQ(edited.modified, 46002.0);

    // A rename; a text longer than its field is cut before a whole character.
    texts = InfoTextsFor(room, true);
    texts.name = std::string(48, 'a') + "群";  // 48 + 2 bytes: the last character does not fit 49
    edited = room;
    EXPECT_TRUE(ApplyInfoTexts(edited, texts, 46003.0, &renamed));
    EXPECT_TRUE(renamed);
    EXPECT_EQ(std::string(edited.name), std::string(48, 'a'));
    EXPECT_STREQ(edited.notice, "周五发布");
}

TEST(GroupAdminRulesTest, RecordDatesAreShownOnlyWhenACalendarHasThem)
{
    EXPECT_EQ(RecordDateText(25569.5), "1970-01-01 12:00:00");
    EXPECT_EQ(RecordDateText(46000.25), "2025-12-09 06:00:00");
    EXPECT_EQ(RecordDateText(-1.0), "");
    EXPECT_EQ(RecordDateText(1e300), "");
    EXPECT_EQ(RecordDateText(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(GroupAdminRulesTest, TicksBecomeAddedAndRemovedMembersByKey)
{
    const std::vector<MemberCandidateRow> initial = {Row("老王", kOwnerKey, TRUE), Row("小李", "AABBCCDDEE03", TRUE)};
    // Back to the initial ticks: nothing to do.
    EXPECT_TRUE(DiffMembers(initial, initial).Empty());

    const std::vector<MemberCandidateRow> ticked = {
        Row("老王", kOwnerKey, FALSE), Row("小李", "AABBCCDDEE03", TRUE), Row("小赵", "AABBCCDDEE04", TRUE),
        Row("小李", "AABBCCDDEE03", FALSE)};  // the same key twice: each compared by it
    const MemberChanges changes = DiffMembers(ticked, initial);
    ASSERT_EQ(changes.added.size(), 1u);
    EXPECT_STREQ(changes.added[0].displayName, "小赵");
    ASSERT_EQ(changes.removed.size(), 2u);
    EXPECT_EQ(MemberChangeQuestion(changes), "您是否要新增 1 个成员，删除 2 个成员?");

    EXPECT_EQ(OwnerRemovalRefusal(changes, kOwnerKey, false),
              "您无权力删除用户 老王(pc-老王) 198.18.0.5, 因为此用户为群主.");
    EXPECT_EQ(OwnerRemovalRefusal(changes, kOwnerKey, true), "");
    EXPECT_EQ(OwnerRemovalRefusal(changes, "AABBCCDDEE09", false), "");
}
