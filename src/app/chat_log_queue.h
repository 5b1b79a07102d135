#pragma once
// The shell's side of the chat log: entries are accepted here and handed to the one writer thread, or
// kept in order while a reader of the file has paused writing.
#include "chat/chat_log_writer.h"
#include "common/chat_font.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

class ChatLogQueue {
public:
    // Entries are taken only while saving is on; they go to the writer, or wait in Pending() while a
    // reader has paused writing.
    void Write(HostId peer, const std::string& displayName, const std::string& groupName,
               const std::string& identity, ChatFont font, const std::string& text);
    // The heading, then the text, always together in one place.
    void WritePair(HostId peer, const std::string& displayName, const std::string& groupName,
                   const std::string& identity, ChatFont headingFont, const std::string& heading,
                   ChatFont textFont, const std::string& text);
    // Hands the waiting entries to the writer unless writing is paused.
    void Flush();
    BOOL IsBusy() const;
    // Readers of the log file pause writing while they use it; resuming hands over what waited.
    void EnableWriting(BOOL enable);
    // Pauses writing and waits, keeping events flowing, until no write is under way. FALSE when a
    // quit request ended the wait: writing stays paused and the program is ending.
    BOOL PauseWriting();
    void ResumeWriting();
    void SetPath(const std::string& path);
    std::string Path() const;
    void SetSave(BOOL save);
    BOOL Saves() const { return m_state->save; }
    // The entries waiting for the writer, in order.
    std::vector<ChatLogEntry>& Pending() { return m_pending; }
    // At exit: writes every entry accepted so far, waiting at most boundMs for the writer, so no entry
    // is cut off in the middle; a write still going then is left to end with the process. TRUE when
    // the writer had ended.
    BOOL WaitForWriter(DWORD boundMs);

private:
    void Accept(std::vector<ChatLogEntry> entries);

    std::vector<ChatLogEntry> m_pending;
    std::shared_ptr<ChatLogWriterState> m_state = std::make_shared<ChatLogWriterState>();
    ChatLogWriter m_writer{m_state};
};

// How long the end of the program waits for a writer run.
constexpr DWORD kChatLogExitWaitMs = 5000;
