/*
 * Keeps the registered access to the chat log and wraps the writer's pause in an object's
 * lifetime. A reader creates a ChatLogSession, checks Ready, then takes the path and the waiting
 * entries; the destructor lets writing go on.
 */
#include "chat/chat_log_access.h"

#include "common/file_helpers.h"
#include "common/settings.h"
#include "platform/memory_trim.h"
#include "platform/message_box.h"

namespace {

ChatLogAccess& Access()
{
    static ChatLogAccess access;
    return access;
}

}  // namespace

void RegisterChatLogAccess(ChatLogAccess access)
{
    Access() = std::move(access);
}

const ChatLogAccess& GetChatLogAccess()
{
    return Access();
}

ChatLogSession::ChatLogSession()
{
    const ChatLogAccess& access = GetChatLogAccess();
    // Also false when no pause link is registered.
    m_ready = access.pause && access.pause() != FALSE;
}

ChatLogSession::~ChatLogSession()
{
    // Resumes only what this object paused, so a failed pause is not followed by a resume.
    if (const ChatLogAccess& access = GetChatLogAccess(); m_ready && access.resume) access.resume();
}

std::string ChatLogSession::Path() const
{
    const ChatLogAccess& access = GetChatLogAccess();
    return access.path ? access.path() : std::string();
}

std::vector<ChatLogEntry> ChatLogSession::UnwrittenEntries() const
{
    const ChatLogAccess& access = GetChatLogAccess();
    const std::vector<ChatLogEntry>* pending = access.pending ? access.pending() : nullptr;
    // A copy, so the caller's list does not change when the writer goes on.
    return pending != nullptr ? *pending : std::vector<ChatLogEntry>{};
}

BOOL ChatLogFileExistsOrAsk(HWND owner, const std::string& caption)
{
    const ChatLogAccess& access = GetChatLogAccess();
    const std::string path = access.path ? access.path() : std::string();
    if (!path.empty() && FileExists(path)) return TRUE;
    if (MessageBox(owner, "无聊天记录和日志文件!如果您没有设置保存聊天记录和日志文件,请按 是 进行设置。", caption,
                   MB_YESNO | MB_ICONQUESTION) == IDYES &&
        access.openSettings)
        access.openSettings();
    // FALSE even after the settings were opened: the file was not there, so the caller has nothing
    // to read.
    return FALSE;
}

void TrimMemoryIfAsked(const CSettings* settings)
{
    if (settings != nullptr && settings->AutoMemMin != 0) TrimProcessMemory();
}
