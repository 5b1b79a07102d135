#pragma once
// What becomes of a received one-to-one message the moment it arrives, whether its window exists or
// its sender has only an unseen record: the sender is looked up, empty and refusal texts are ignored,
// the user's spam rules may drop it (system log, notice, release of the offered files, one automatic
// answer); a message let through owes a read notice when sealed and goes to the chat log and, when
// asked, to a popup. Showing it is the window's part, at once or when the user opens the chat.
#include "common/chat_font.h"
#include "net/packet.h"
#include "platform/win_types.h"

#include <string>

class CBuddyList;
class CMsgManager;
class CSettings;
struct BuddyRecord;

// The conversation a message arrives in.
struct ChatConversation {
    CSettings* settings = nullptr;
    const CBuddyList* hosts = nullptr;
    CMsgManager* manager = nullptr;
    const BuddyRecord* peer = nullptr;  // its one peer, for whom the chat log is written; null otherwise
};

enum class IntakeVerdict {
    kUnknownSender,  // neither the host list nor the chat's record knows the sender's address and port
    kIgnored,        // an empty text or another messenger's refusal, without files
    kDropped,        // a spam rule took it
    kShown,          // to be shown
};

// What the window needs to show a message that was taken in.
struct TakenMessage {
    IntakeVerdict verdict = IntakeVerdict::kUnknownSender;
    const BuddyRecord* sender = nullptr;  // valid while the call that took the message in runs
    std::string header;      // the header line with its line feed; empty when the body is empty
    std::string fileNotice;  // the notice about the offered files; empty without files
    BOOL awaitsReadNotice = FALSE;  // a sealed message let through
};

// received is the packet as it arrived (its offered files and number); readable has the body
// deciphered. blockSpam applies the user's spam rules; showTip adds the popup of a message let through.
TakenMessage TakeInReceivedMessage(const MsgPacket& received, const MsgPacket& readable, BOOL blockSpam,
                                   BOOL showTip, const ChatConversation& conversation);

// The font and text of a system line in a chat ("/<V> " and the text), in the given colour.
ChatFont NoticeLineFont(const ChatFont& noticeFont, COLORREF colour);
std::string NoticeLineText(const std::string& text);
// Queues one line of a one-to-one chat for the chat log, under its peer.
void LogChatLine(const BuddyRecord& peer, const ChatFont& font, const std::string& text);
