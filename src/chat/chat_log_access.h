#pragma once
// What the readers of the chat log (the history of the chat windows, the viewer) need of the
// application: the file, the writer's pause switch and the entries that wait for the writer. The
// application registers the links at start-up; without them there is no log to read.
#include "chat/chat_log_file.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

class CSettings;

// This computer as the user's own messages show it: host name and address (first octet first).
struct ChatLogOwnHost {
    std::string hostName;
    DWORD address = 0;
};

struct ChatLogAccess {
    std::function<std::string()> path;
    // Pauses writing and waits until no write is under way; FALSE when the program is ending.
    std::function<BOOL()> pause;
    // Writing goes on with what waited.
    std::function<void()> resume;
    // The entries that wait for the writer, oldest first.
    std::function<const std::vector<ChatLogEntry>*()> pending;
    // Opens the settings dialog (to switch saving on); only while the buddy panel exists.
    std::function<void()> openSettings;
    // Opens the viewer of the whole log.
    std::function<void()> openViewer;
    // The user's own host now, for the user's own messages, which are logged under the peer.
    std::function<ChatLogOwnHost()> ownHost;
};

void RegisterChatLogAccess(ChatLogAccess access);
const ChatLogAccess& GetChatLogAccess();

// A reader's hold on the log: writing is paused while it lives and goes on when it ends, unless the
// program is ending.
class ChatLogSession {
public:
    ChatLogSession();
    ~ChatLogSession();
    ChatLogSession(const ChatLogSession&) = delete;
    ChatLogSession& operator=(const ChatLogSession&) = delete;

    // False when a quit request ended the wait for the writer: the reader gives up at once.
    bool Ready() const { return m_ready; }
    std::string Path() const;
    // The entries that wait for the writer, oldest first: none of them is in the file yet, those the
    // pause took back from the writer and those that came while the file was read alike.
    std::vector<ChatLogEntry> UnwrittenEntries() const;

private:
    bool m_ready = false;
};

// TRUE when the log file exists. Otherwise asks whether to open the settings to switch saving on,
// opens them on Yes, and gives FALSE.
BOOL ChatLogFileExistsOrAsk(HWND owner, const std::string& caption);

// Gives unused memory back to the system when the user asked for that in the settings.
void TrimMemoryIfAsked(const CSettings* settings);
