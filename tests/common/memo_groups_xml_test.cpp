// Memo groups and names as one XML file: what an export holds, how replacing and appending differ on
// import, the groups an import creates, and the elements it must not take.
#include "common/buddy_groups.h"
#include "common/memo_groups_xml.h"
#include "common/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Map = KeyedTexts;
// The user's own address, in the same form of twelve characters as the others. Passed to export
// and import, it marks the entries both must leave out.
constexpr char kOwn[] = "0000000000AA";

class MemoGroupsXmlTest : public ::testing::Test {
protected:
    MemoGroupsXmlTest()
    {
        // A rebuild without stored records gives the three standard groups, so 同事 is the only one
        // added by hand.
        RebuildBuddyGroups(settings, nullptr, 0, {});  // 我的好友, 自己, 黑名单
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
        settings.memoGroupNames = {{"00AA11BB22CC", "同事"}, {"00AA11BB22DD", "我的好友"}, {kOwn, "自己"}};
        settings.memoNickNames = {{"00AA11BB22CC", "王老师"}, {kOwn, "我"}};
        // The details are one string of six fields, each followed by the separator #~$#, with the
        // e-mail address fourth. The markup characters in the fifth show that export escapes them
        // and import restores them.
        settings.memoUsesInfos = {{"00AA11BB22CC", "1#~$#2#~$#3#~$#w@x.org#~$#北京 <路> & \"号\"#~$##~$#"}};
    }
    // Builds a file as the import expects it: two top-level elements side by side after one XML
    // declaration, so a test supplies just the inner elements.
    static std::string File(const std::string& groups, const std::string& names)
    {
        return "<?xml version=\"1.0\" encoding=\"gb2312\" ?><MemoGroups>" + groups + "</MemoGroups><memoNickNames>" +
               names + "</memoNickNames>";
    }
    // Keeps the order of the groups, so comparing two results also notices a group that was moved.
    std::vector<std::string> GroupNames() const
    {
        std::vector<std::string> names;
        for (const BuddyGroupRecord& group : settings.MemberGroups)
            names.emplace_back(group.name);
        return names;
    }

    CSettings settings;
};

TEST_F(MemoGroupsXmlTest, AnExportImportedWithReplaceChangesNothingAndLeavesOutTheOwnEntries)
{
    const std::string text = ExportMemoGroupsXml(settings, kOwn);
    EXPECT_EQ(text.find("自己"), std::string::npos);
    EXPECT_EQ(text.find(kOwn), std::string::npos);
    EXPECT_NE(text.find("</MemoGroups>"), std::string::npos);
    EXPECT_NE(text.find("</memoNickNames>"), std::string::npos);
    // Copies, because the import below changes the settings in place.
    const Map groups = settings.memoGroupNames, names = settings.memoNickNames, infos = settings.memoUsesInfos;
    const std::vector<std::string> groupNames = GroupNames();

    // Replacing overwrites the entries that the file names and leaves the rest. The own entries
    // are missing from the text, yet the maps must come out unchanged.
    const MemoGroupsImport imported = ImportMemoGroupsXml(settings, text, true, kOwn);
    EXPECT_TRUE(imported.hadMemoGroups);
    EXPECT_TRUE(imported.createdGroups.empty());
    EXPECT_EQ(settings.memoGroupNames, groups);
    EXPECT_EQ(settings.memoNickNames, names);
    EXPECT_EQ(settings.memoUsesInfos, infos);
    EXPECT_EQ(GroupNames(), groupNames);

    // The same file on another machine gives the same data, less the own entries.
    CSettings other;
    // The second settings object has just the standard groups, so the import must create 同事 but
    // not 我的好友, and report only the one it made.
    RebuildBuddyGroups(other, nullptr, 0, {});
    EXPECT_EQ(ImportMemoGroupsXml(other, text, true, "").createdGroups, std::vector<std::string>{"同事"});
    EXPECT_EQ(other.memoGroupNames, (Map{{"00AA11BB22CC", "同事"}, {"00AA11BB22DD", "我的好友"}}));
    EXPECT_EQ(other.memoNickNames, (Map{{"00AA11BB22CC", "王老师"}}));
    EXPECT_EQ(other.memoUsesInfos, (Map{{"00AA11BB22CC", infos.at("00AA11BB22CC")}}));
}

TEST_F(MemoGroupsXmlTest, AppendingKeepsWhatTheUserFiledAndNamedWhileReplacingOverwrites)
{
    // The two addresses start out differently: CC was filed under 同事 by the user, while DD is
    // still in the default group 我的好友. CC also has a name already, and EE is unknown.
    const std::string text =
        File("<UserGroup MAC=\"00AA11BB22CC\" GroupName=\"朋友\"/><UserGroup MAC=\"00AA11BB22DD\" GroupName=\"朋友\"/>",
             "<UserName MAC=\"00AA11BB22CC\" NickName=\"小王\"/>"
             "<UserName MAC=\"00AA11BB22EE\" NickName=\"新人\" OfficeTel=\"110 \" Email=\"n@x.org\"/>");
    MemoGroupsImport appended = ImportMemoGroupsXml(settings, text, false, kOwn);
    EXPECT_TRUE(appended.changed);
    // One in "我的好友" moves; one the user filed elsewhere stays; the new group is made once.
    EXPECT_EQ(settings.memoGroupNames.at("00AA11BB22CC"), "同事");
    EXPECT_EQ(settings.memoGroupNames.at("00AA11BB22DD"), "朋友");
    EXPECT_EQ(appended.createdGroups, std::vector<std::string>{"朋友"});
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22CC"), "王老师");
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22EE"), "新人");
    // The blank after 110 is trimmed. Fields the file does not give stay empty but keep their
    // separators, so the address is still the fourth.
    EXPECT_EQ(settings.memoUsesInfos.at("00AA11BB22EE"), "110#~$##~$##~$#n@x.org#~$##~$##~$#");

    const std::string details = settings.memoUsesInfos.at("00AA11BB22CC");
    // The same text again, now replacing. No group is created because the append above has already
    // made 朋友.
    MemoGroupsImport replaced = ImportMemoGroupsXml(settings, text, true, kOwn);
    EXPECT_TRUE(replaced.createdGroups.empty());
    EXPECT_EQ(settings.memoGroupNames.at("00AA11BB22CC"), "朋友");
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22CC"), "小王");
    // A name without details leaves the stored details alone.
    EXPECT_EQ(settings.memoUsesInfos.at("00AA11BB22CC"), details);
}

// Each unfit element is imported in a file of its own, so a failure names the element that slipped
// through.
TEST_F(MemoGroupsXmlTest, ElementsThatDoNotFitAreSkippedAndAFileWithoutGroupsCountsAsFailed)
{
    const std::string longName(50, 'g');
    const std::vector<std::string> badGroups = {
        "<UserGroup MAC=\"00AA11BB22C\" GroupName=\"朋友\"/>",    // 11 characters
        "<UserGroup MAC=\"00AA11BB22CCD\" GroupName=\"朋友\"/>",  // 13
        "<UserGroup MAC=\"00AA 1BB22CC\" GroupName=\"朋友\"/>",   // a blank
        "<UserGroup MAC=\"00AA11BB22CC\" GroupName=\"" + longName + "\"/>",
        "<UserGroup MAC=\"00AA11BB22CC\" GroupName=\"\"/>",
        "<UserGroup MAC=\"00AA11BB22CC\" GroupName=\"  \"/>",  // no group can bear it
        std::string("<UserGroup MAC=\"") + kOwn + "\" GroupName=\"朋友\"/>",
    };
    // A name is refused as a whole when one of its details does not fit: a separator inside a
    // field would move all later fields along, and a phone number of 21 digits is too long.
    const std::vector<std::string> badNames = {
        "<UserName MAC=\"00AA11BB22C\" NickName=\"x\"/>",
        "<UserName MAC=\"00AA11BB22FF\" NickName=\"" + longName + "\"/>",
        "<UserName MAC=\"00AA11BB22FF\" NickName=\"\"/>",
        "<UserName MAC=\"00AA11BB22FF\" NickName=\"x\" HomeTel=\"1#~$#2\"/>",  // would shift the fields
        "<UserName MAC=\"00AA11BB22FF\" NickName=\"x\" OfficeTel=\"" + std::string(21, '1') + "\"/>",
        std::string("<UserName MAC=\"") + kOwn + "\" NickName=\"x\"/>",
    };
    const Map groups = settings.memoGroupNames, names = settings.memoNickNames, infos = settings.memoUsesInfos;
    const std::vector<std::string> groupNames = GroupNames();
    for (const std::string& element : badGroups) {
        // Replace mode is what makes this check count: when appending, CC would stay in 同事 even if
        // the element had been accepted.
        const MemoGroupsImport imported = ImportMemoGroupsXml(settings, File(element, ""), true, kOwn);
        EXPECT_FALSE(imported.changed) << element;
    }
    for (const std::string& element : badNames)
        EXPECT_FALSE(ImportMemoGroupsXml(settings, File("", element), true, kOwn).changed) << element;
    EXPECT_EQ(settings.memoGroupNames, groups);
    EXPECT_EQ(settings.memoNickNames, names);
    EXPECT_EQ(settings.memoUsesInfos, infos);
    // A refused element must not leave behind a new group either.
    EXPECT_EQ(GroupNames(), groupNames);

    // Names alone are taken, but the import reports a failure; a damaged file takes nothing.
    const std::string namesOnly = "<?xml version=\"1.0\" encoding=\"gb2312\" ?><memoNickNames>"
                                  "<UserName MAC=\"00AA11BB22FF\" NickName=\"只有名字\"/></memoNickNames>";
    const MemoGroupsImport onlyNames = ImportMemoGroupsXml(settings, namesOnly, false, kOwn);
    // The flag tells whether the file had a groups element, not whether anything was imported: the
    // name on the next line did arrive.
    EXPECT_FALSE(onlyNames.hadMemoGroups);
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22FF"), "只有名字");
    // Cutting at 80 bytes leaves the 40 of the declaration, the 12 of the opening tag and the
    // element up to the last D of its address. That address could be read, but with the file
    // broken off the entry must stay as it was.
    const MemoGroupsImport damaged =
        ImportMemoGroupsXml(settings, File("<UserGroup MAC=\"00AA11BB22DD\" GroupName=\"朋友\"/>", "").substr(0, 80),
                            true, kOwn);
    EXPECT_FALSE(damaged.hadMemoGroups);
    EXPECT_EQ(settings.memoGroupNames.at("00AA11BB22DD"), "我的好友");
}

}  // namespace
