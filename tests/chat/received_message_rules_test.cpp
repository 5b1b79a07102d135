/*
 * Checks the spam rules and the texts built for received messages as plain functions, without an
 * engine or a window. FindSpamRule goes through the rules in order and returns a pointer to the
 * first match, or null. The matched rule's action then says whether to drop, log or notify, and
 * its note supplies the automatic reply. The remaining functions build header lines, notices and
 * system log entries from the sender's details and the message facts.
 */
#include "chat/received_message_rules.h"

#include "common/string_helpers.h"
#include "net/message_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Match mode 0 means equal and 1 means contains. Scope 1 takes only messages to several
// recipients, 2 only those to one, 3 only those from a plug-in; files 1 wants none attached and 2
// wants some. The default 0 sets no condition.
SpamRuleRecord Rule(const char* content, int matchMode, int action, int scope = 0, int files = 0,
                    const char* reply = "")
{
    SpamRuleRecord rule;
    CopyStringN(rule.content, content, sizeof rule.content);
    CopyStringN(rule.note, reply, sizeof rule.note);
    rule.matchMode = matchMode;
    rule.action = action;
    rule.broadcastCondition = scope;
    rule.fileCondition = files;
    return rule;
}

// Here the trailer's fields are separated by semicolons, and its text can itself be hit by a
// contains rule.
constexpr char kTrailed[] = "买房{/font;-14;0;0;0;500;0;0;0;134;0;0;0;0;宋体;0;}";

TEST(SpamRules, MatchModesScopesAndFileConditions)
{
    struct Case {
        const char* name;
        SpamRuleRecord rule;
        const char* body;
        DWORD command;
        bool withFiles;
        bool extended;
        bool matches;
    };
    // An equals rule compares without the trailer only for an extended peer: 买房 matches kTrailed
    // there, but not when the same bytes come from a plain peer. The command 0x820 is 0x20 with
    // the several-recipients bit 0x800.
    const std::vector<Case> cases = {
        {"contains", Rule("房", 1, 0), kTrailed, 0x20, false, true, true},
        {"contains sees the trailer", Rule("{/font;", 1, 0), kTrailed, 0x20, false, true, true},
        {"empty contains matches nothing", Rule("", 1, 0), "任何", 0x20, false, true, false},
        {"equals without the trailer", Rule("买房", 0, 0), kTrailed, 0x20, false, true, true},
        {"plain peer keeps its trailer text", Rule("买房", 0, 0), kTrailed, 0x20, false, false, false},
        {"equals is exact", Rule("买", 0, 0), "买房", 0x20, false, true, false},
        {"several only: single", Rule("房", 1, 0, 1), "房", 0x20, false, true, false},
        {"several only: several", Rule("房", 1, 0, 1), "房", 0x820, false, true, true},
        {"single only: several", Rule("房", 1, 0, 2), "房", 0x820, false, true, false},
        {"plug-in only", Rule("房", 1, 0, 3), "房", 0x20 | kOptionFromPlugin, false, true, true},
        {"plug-in only: user", Rule("房", 1, 0, 3), "房", 0x20, false, true, false},
        {"without files only", Rule("房", 1, 0, 0, 1), "房", 0x20, true, true, false},
        {"with files only", Rule("房", 1, 0, 0, 2), "房", 0x20, true, true, true},
    };
    for (const Case& c : cases) {
        ReceivedMessageFacts message{c.body, c.command, c.extended, {}};
        if (c.withFiles) message.files.push_back({"a.txt", false});
        const std::vector<SpamRuleRecord> rules{c.rule};
        EXPECT_EQ(FindSpamRule(rules, message) != nullptr, c.matches) << c.name;
    }
}

TEST(SpamRules, FirstMatchDecidesAndActionsSayWhatHappens)
{
    // A matching pass-through rule stops the scan: the dropping rule after it is not applied.
    const std::vector<SpamRuleRecord> rules{Rule("无关", 1, 0), Rule("房", 1, 4), Rule("房", 1, 0)};
    const ReceivedMessageFacts message{"买房", 0x20, true, {}};
    const SpamRuleRecord* rule = FindSpamRule(rules, message);
    // The result points into the rules vector, so comparing addresses shows which rule was taken;
    // the vector must outlive the pointer.
    ASSERT_EQ(rule, &rules[1]);
    EXPECT_FALSE(SpamRuleDrops(*rule));

    struct Action {
        int action;
        bool drops, logs, notifies;
    };
    // Among the dropping actions 0 to 3, bit 0 logs and bit 1 notifies, so 3 does both. Action 4
    // matches but does none of the three.
    for (const Action a : {Action{0, true, false, false}, Action{1, true, true, false},
                           Action{2, true, false, true}, Action{3, true, true, true},
                           Action{4, false, false, false}}) {
        const SpamRuleRecord r = Rule("x", 1, a.action);
        EXPECT_EQ(SpamRuleDrops(r), a.drops) << a.action;
        EXPECT_EQ(SpamRuleLogs(r), a.logs) << a.action;
        EXPECT_EQ(SpamRuleNotifies(r), a.notifies) << a.action;
    }
}

TEST(SpamRules, ReplyIsTrimmedAndNeverAnswersAnAutomaticMessage)
{
    // Trailing blanks and line ends are cut, so a note of whitespace alone gives an empty reply,
    // the same result as for an automatic message. If automatic messages were answered, two peers
    // with such rules could keep replying to each other.
    const SpamRuleRecord rule = Rule("x", 1, 0, 0, 0, "不收广告 \r\n");
    EXPECT_EQ(SpamReplyText(rule, 0x120), "不收广告");
    EXPECT_EQ(SpamReplyText(rule, 0x120 | kOptionAutoReturn), "");
    EXPECT_EQ(SpamReplyText(rule, 0x120 | kOptionAutomatic), "");
    EXPECT_EQ(SpamReplyText(Rule("x", 1, 0, 0, 0, " \t"), 0x120), "");
}

TEST(ReceivedTexts, HeadersNoticesAndLogEntries)
{
    EXPECT_EQ(ReceivedHeaderLine("小李", "10:00:01", 0x120), "小李 10:00:01");
    // 0x920 is 0x120 plus the several-recipients bit 0x800, which adds the mark at the end.
    EXPECT_EQ(ReceivedHeaderLine("小李", "10:00:01", 0x920), "小李 10:00:01 (多人发送)");
    EXPECT_EQ(ReceivedFilesNotice("小李", 2, "10:00:01", 0x920),
              "小李 给您发送了 2 个文件(夹),请在右侧接收.时间 10:00:01. (多人发送)");

    // The notice takes its text from the separate argument 买房, not from the body here, which still
    // has the trailer. Files are numbered from 1 in the order given.
    ReceivedMessageFacts message{kTrailed, 0x920, true, {{"图片", true}, {"a.txt", false}}};
    EXPECT_EQ(ReceivedNoticeText("小李", "PC", "买房", message, FileLineStyle::Tabs),
              "发送人:小李(PC)\r\n发送文件数:2(个)\r\n发送内容(多人发送):买房\r\n\r\n--发送的文件名为:--\r\n"
              "1\t文件夹\t图片\r\n2\t文件\ta.txt\r\n");
    // Without files both the count line and the name list disappear, so the line style has nothing
    // to act on.
    message.files.clear();
    EXPECT_EQ(ReceivedNoticeText("小李", "PC", "买房", message, FileLineStyle::Blanks),
              "发送人:小李(PC)\r\n发送内容(多人发送):买房\r\n");

    EXPECT_EQ(SpamLogHeader("小李", "PC", "198.18.0.2", "10:00:01", 0x120), "小李(PC)198.18.0.2 10:00:01");
    // The system log drops the trailer whatever the peer, and lists the refused files.
    message = {kTrailed, 0x120, false, {{"a.txt", false}}};
    EXPECT_EQ(SpamLogBody(message), "  买房\r\n------屏蔽接收的文件名为:------\r\n1\t文件\ta.txt\r\n\n");
}

}  // namespace
