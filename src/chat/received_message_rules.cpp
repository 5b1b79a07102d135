/*
 * Holds the spam rules' tests and the wording of headers, notices and log entries for received
 * messages. The functions keep no state and send nothing: the result depends on the arguments
 * alone, and acting on it is the caller's part. FindSpamRule picks a rule, the SpamRule tests read
 * its action, and the text builders share one mark for messages sent to several people.
 */
#include "chat/received_message_rules.h"

#include "common/string_helpers.h"
#include "net/font_tag.h"
#include "net/message_commands.h"

namespace {

constexpr char kSeveralMark[] = "(多人发送)";

bool SentToSeveral(DWORD command)
{
    return (command & kOptionMultiRecipient) != 0;
}

bool ScopeFits(const SpamRuleRecord& rule, DWORD command)
{
    // A value other than 1 to 3 sets no condition, so the rule applies to each message.
    switch (rule.broadcastCondition) {
        case 1: return SentToSeveral(command);
        case 2: return !SentToSeveral(command);
        case 3: return (command & kOptionFromPlugin) != 0;
        default: return true;
    }
}

bool FileConditionFits(const SpamRuleRecord& rule, bool hasFiles)
{
    // 1 asks for a message without files, 2 for one with files; other values accept both.
    switch (rule.fileCondition) {
        case 1: return !hasFiles;
        case 2: return hasFiles;
        default: return true;
    }
}

std::string FileLine(int number, const ReceivedFileName& file, FileLineStyle style)
{
    const char* kind = file.isFolder ? "文件夹" : "文件";
    const char* separator = style == FileLineStyle::Tabs ? "\t" : " ";
    // The first offered folder "docs" gives "1 文件夹 docs" in the Blanks style; numbers start at 1.
    return std::to_string(number) + separator + kind + separator + file.name + "\r\n";
}

std::string FileLines(const std::vector<ReceivedFileName>& files, FileLineStyle style)
{
    std::string lines;
    for (std::size_t i = 0; i < files.size(); ++i) lines += FileLine(static_cast<int>(i) + 1, files[i], style);
    return lines;
}

}  // namespace

std::string_view BodyWithoutTrailer(const ReceivedMessageFacts& message)
{
    // Only an extended peer's body is cut. From other senders, text that looks like a font tag is
    // part of the message and stays.
    return message.extendedPeer ? TextBeforeFontTag(message.body) : message.body;
}

const SpamRuleRecord* FindSpamRule(const std::vector<SpamRuleRecord>& rules, const ReceivedMessageFacts& message)
{
    for (const SpamRuleRecord& rule : rules) {
        if (!ScopeFits(rule, message.command) || !FileConditionFits(rule, !message.files.empty())) continue;
        const std::string_view content = FixedFieldText(rule.content);
        // A nonzero mode looks for the content anywhere in the whole body, trailer included; mode
        // 0 wants the body without its trailer to be equal. For "ad", the body "an ad here" fits
        // the first and not the second. The empty test is needed because an empty text is found in
        // every body.
        const bool matches = rule.matchMode != 0
                                 ? !content.empty() && message.body.find(content) != std::string_view::npos
                                 : BodyWithoutTrailer(message) == content;
        // The order of the rules decides, and the pointer leads into the caller's vector, so it
        // holds only while that vector is unchanged.
        if (matches) return &rule;
    }
    return nullptr;
}

bool SpamRuleDrops(const SpamRuleRecord& rule)
{
    // Action 0 drops without a trace, 1 logs, 2 notifies and 3 does both; a value outside this
    // range lets the message through.
    return rule.action >= 0 && rule.action <= 3;
}

bool SpamRuleLogs(const SpamRuleRecord& rule)
{
    return rule.action == 1 || rule.action == 3;
}

bool SpamRuleNotifies(const SpamRuleRecord& rule)
{
    return rule.action == 2 || rule.action == 3;
}

std::string SpamReplyText(const SpamRuleRecord& rule, DWORD droppedCommand)
{
    // Automatic messages get no answer; otherwise two programs with such rules could go on
    // answering each other.
    if ((droppedCommand & (kOptionAutoReturn | kOptionAutomatic)) != 0) return {};
    // A note of nothing but white space becomes empty, which the caller takes as no answer.
    return std::string(TrimRightWhiteSpace(FixedFieldText(rule.note)));
}

std::string ReceivedHeaderLine(std::string_view sender, std::string_view time, DWORD command)
{
    std::string line = std::string(sender) + " " + std::string(time);
    // Sender "A" at "12:30" gives "A 12:30", and "A 12:30 (多人发送)" when sent to several.
    if (SentToSeveral(command)) line += std::string(" ") + kSeveralMark;
    return line;
}

std::string ReceivedFilesNotice(std::string_view sender, int count, std::string_view time, DWORD command)
{
    std::string notice = std::string(sender) + " 给您发送了 " + std::to_string(count) + " 个文件(夹),请在右侧接收.时间 " +
                         std::string(time) + ".";
    if (SentToSeveral(command)) notice += std::string(" ") + kSeveralMark;
    return notice;
}

std::string ReceivedNoticeText(std::string_view sender, std::string_view host, std::string_view body,
                               const ReceivedMessageFacts& message, FileLineStyle style)
{
    // Here the mark stands directly before the colon, without the blank that the header lines put
    // before it.
    const std::string several = SentToSeveral(message.command) ? kSeveralMark : "";
    std::string text = "发送人:" + std::string(sender) + "(" + std::string(host) + ")\r\n";
    if (!message.files.empty()) text += "发送文件数:" + std::to_string(message.files.size()) + "(个)\r\n";
    text += "发送内容" + several + ":" + std::string(body) + "\r\n";
    // The count stands above the body and the names below it; without files both are left out.
    if (!message.files.empty()) text += "\r\n--发送的文件名为:--\r\n" + FileLines(message.files, style);
    return text;
}

std::string SpamLogHeader(std::string_view sender, std::string_view host, std::string_view address,
                          std::string_view time, DWORD command)
{
    std::string header = std::string(sender) + "(" + std::string(host) + ")" + std::string(address) + " " +
                         std::string(time);
    if (SentToSeveral(command)) header += std::string(" ") + kSeveralMark;
    return header;
}

std::string SpamLogBody(const ReceivedMessageFacts& message)
{
    // The font tag is cut whoever the sender is, unlike in BodyWithoutTrailer, so the log shows
    // plain text.
    std::string body = "  " + std::string(TextBeforeFontTag(message.body));
    if (!message.files.empty())
        body += "\r\n------屏蔽接收的文件名为:------\r\n" + FileLines(message.files, FileLineStyle::Tabs);
    return body + "\n";
}
