#pragma once
// What a received one-to-one message turns into before the window shows it: the user's spam rules and
// the texts of its header line, its file notice, its popup and its system-log entry. Window-free, so
// that the rules are tested without a window.
#include "common/settings_records.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

// One offered file or folder of a received message, as the texts name it.
struct ReceivedFileName {
    std::string name;
    bool isFolder = false;
};

// The opening of the automatic refusal that another LAN messenger sends back for a request it cannot
// handle; such a message without files is not shown.
inline constexpr char kForeignRefusalSentence[] = "[自动回复]对方使用的聊天软件不支持此操作";

// The facts about a received message that the rules look at.
struct ReceivedMessageFacts {
    std::string_view body;  // as received, font trailer included
    DWORD command = 0;
    bool extendedPeer = false;  // the sender speaks the extended protocol (its trailer is not text)
    std::vector<ReceivedFileName> files;
};

// The body without its font trailer when the sender is an extended client; as received otherwise.
std::string_view BodyWithoutTrailer(const ReceivedMessageFacts& message);

// The first rule whose scope and file condition fit the message and whose text matches decides; null
// when none matches. "Contains" looks at the body as received; an empty text matches nothing there.
// "Equals" compares the body without its trailer.
const SpamRuleRecord* FindSpamRule(const std::vector<SpamRuleRecord>& rules, const ReceivedMessageFacts& message);

// What a matching rule does: actions 0 to 3 drop the message, 1 and 3 also log it under the system
// pseudo-host, 2 and 3 also notify; any other action lets it through.
bool SpamRuleDrops(const SpamRuleRecord& rule);
bool SpamRuleLogs(const SpamRuleRecord& rule);
bool SpamRuleNotifies(const SpamRuleRecord& rule);

// The answer a dropping rule sends back: its reply text without trailing white space. Empty (no
// answer) when the dropped message was itself an automatic one, so two programs never answer each
// other without end.
std::string SpamReplyText(const SpamRuleRecord& rule, DWORD droppedCommand);

// "%s %s" of the sender and the time, with " (多人发送)" for a message sent to several people.
std::string ReceivedHeaderLine(std::string_view sender, std::string_view time, DWORD command);

// The notice about the files a message offers.
std::string ReceivedFilesNotice(std::string_view sender, int count, std::string_view time, DWORD command);

// How the file lines of a notice text are laid out: tab-separated or with blanks.
enum class FileLineStyle { Tabs, Blanks };

// The text of a spam notice or a message popup: the sender, the file count when there are files, the
// body, then the numbered file lines.
std::string ReceivedNoticeText(std::string_view sender, std::string_view host, std::string_view body,
                               const ReceivedMessageFacts& message, FileLineStyle style);

// The system-log entry of a dropped message: its header line (without the line feed) and the body line
// (the body without trailer, then the refused files).
std::string SpamLogHeader(std::string_view sender, std::string_view host, std::string_view address,
                          std::string_view time, DWORD command);
std::string SpamLogBody(const ReceivedMessageFacts& message);
