#pragma once
// What the one-to-one chat window needs of the application above it: the chat log, the notification
// popups, the unread queue and the local notice page. The application registers the links at
// start-up; a link not registered does nothing, which is what a window in a test without the
// application gets.
#include "common/chat_font.h"
#include "net/engine_port.h"
#include "net/packet.h"

#include <functional>
#include <string>

class CMultiChatDlg;
class QWidget;
class VoiceHandler;

// Who put a peer at the front of the recent contacts: the user writing to it, or a message heard
// from it, which the network may send as often as it likes.
enum class ContactBy { kWriting, kHearing };

struct ChatLinks {
    // Queues one entry, or a heading and its text, for the chat log.
    std::function<void(const HostId& peer, const std::string& displayName, const std::string& groupName,
                       const std::string& identity, const ChatFont& font, const std::string& text)>
        writeChatLog;
    std::function<void(const HostId& peer, const std::string& displayName, const std::string& groupName,
                       const std::string& identity, const ChatFont& headingFont, const std::string& heading,
                       const ChatFont& textFont, const std::string& text)>
        writeChatLogPair;
    // Whether one more received message of the sender, of that many bytes, may go to the chat log;
    // counted against the budget of the sender's class, whatever it announced. Without the link every
    // message goes.
    std::function<bool(const BuddyRecord& sender, std::size_t bytes)> mayLogReceived;
    // Adds a notification popup; only while the main window and its buddy panel exist.
    std::function<void(const NoticeRequest& notice)> showNotice;
    // Moves a peer the user wrote to or heard from to the front of the recent contacts.
    std::function<void(const BuddyRecord* peer, ContactBy by)> addRecentContact;
    // The user wrote to the peer: a conversation the user opened marks its host for the run.
    std::function<void(const HostId& peer)> markConversation;
    // Shows a chat window for something the user did not ask for (a shake, a failed automatic send)
    // through the one bound of windows the network pops up, taking it out of the unread queue; FALSE
    // when it stays hidden (no room, or no main window).
    std::function<BOOL(QWidget* chat)> popUpUnasked;
    // TRUE while the chat window waits in the unread queue.
    std::function<BOOL(const QWidget* chat)> isPendingChat;
    // Takes a chat window of the application's registry out of it at once and frees the object once
    // the event loop turns again; FALSE for a window the registry does not hold.
    std::function<BOOL(QWidget* chat)> releaseChat;
    // Announces the user to one peer with the entry command, as the buddy panel does; only while the
    // buddy panel's window exists.
    std::function<void(const HostId& peer)> announceTo;
    // Opens the multi-person window with no recipient chosen; null when it cannot be had.
    std::function<CMultiChatDlg*()> openMultiChat;
    // The engine's voice calls, which place and hang up the voice button's calls; null while there is
    // no buddy panel.
    std::function<VoiceHandler*()> voiceCalls;
    // The path of the local notice page shown beside the conversation (and in the group windows);
    // empty while the page is not written.
    std::function<std::string()> webAccessPage;
};

void RegisterChatLinks(ChatLinks links);
const ChatLinks& GetChatLinks();
