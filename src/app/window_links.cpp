// What the chat and group windows reach of the shell through their links: the chat log, the popups, the
// unread queue, the engine and the rooms.
#include "app/app_group_views.h"
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "groups/group_admin_actions.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_chat_links.h"
#include "groups/group_commands.h"
#include "groups/group_engine_context.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/web_notice.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"

// Fills one set of callbacks and registers it as a whole. They capture the application object,
// which must outlive their use, but look up the panel and the engine at each call. A link used
// when the main window or the engine is gone thus does nothing or returns null, false or an empty
// text.
void CMessengerApp::RegisterChatWindowLinks()
{
    ChatLinks links;
    links.writeChatLog = [this](const HostId& peer, const std::string& name, const std::string& group,
                                const std::string& identity, const ChatFont& font, const std::string& text) {
        m_chatLog.Write(peer, name, group, identity, font, text);
    };
    links.writeChatLogPair = [this](const HostId& peer, const std::string& name, const std::string& group,
                                    const std::string& identity, const ChatFont& headingFont,
                                    const std::string& heading, const ChatFont& textFont,
                                    const std::string& text) {
        m_chatLog.WritePair(peer, name, group, identity, headingFont, heading, textFont, text);
    };
    // The decision is left to the chat windows' owner, which works out the sender's class; the log
    // links above write without asking.
    links.mayLogReceived = [this](const BuddyRecord& sender, std::size_t bytes) {
        return m_chatWindows.MayLogReceived(sender, bytes);
    };
    links.markConversation = [this](const HostId& peer) { MarkConversation(peer); };
    links.showNotice = [this](const NoticeRequest& notice) {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.LivePanel() : nullptr;
        if (panel != nullptr) panel->ShowBuddyNotice(notice);
    };
    links.addRecentContact = [this](const BuddyRecord* peer, ContactBy by) { AddRecentContact(peer, by); };
    // A widget that is not a CChatDlg arrives as null through the dynamic_cast; the same holds for
    // releaseChat below.
    links.popUpUnasked = [this](QWidget* chat) {
        return m_chatWindows.PopUpUnasked(dynamic_cast<CChatDlg*>(chat));
    };
    links.isPendingChat = [this](const QWidget* chat) {
        // Without a main window or panel there is no unread queue to ask, so the chat counts as
        // not pending.
        const CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.Panel() : nullptr;
        return panel != nullptr && panel->IsPendingWindow(chat, static_cast<int>(PendingKind::kChat));
    };
    links.releaseChat = [this](QWidget* chat) {
        return m_chatWindows.Release(dynamic_cast<CChatDlg*>(chat));
    };
    // Sends the entry command to this one peer, and only while the shell has a running engine.
    links.announceTo = [this](const HostId& peer) {
        MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.RunningEngine() : nullptr;
        if (engine != nullptr) engine->SendPresenceTo(&peer, kCommandBrEntry);
    };
    // Opens the window with no group and no recipients chosen beforehand.
    links.openMultiChat = [this] { return OpenMultiChat(0, "", FALSE, ""); };
    // Callers must be ready for null, and should ask again rather than keep the pointer, since the
    // engine can be replaced or go.
    links.voiceCalls = [this]() -> VoiceHandler* {
        MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
        return engine != nullptr ? &engine->Voice() : nullptr;
    };
    // The local notice page; the chat and group windows keep their strips collapsed until it is written.
    links.webAccessPage = [this] {
        // The path is handed out only once the page was written; the empty text stands for no
        // page.
        return m_bWebAccessPageAvailable ? GetWebAccessPagePath() : std::string();
    };
    // The set is moved away, so every link must be assigned before this call.
    RegisterChatLinks(std::move(links));
}

// The counterpart for the group windows, with the same rule: the callbacks hold the application
// object and look up the rest when called.
void CMessengerApp::RegisterGroupChatWindowLinks()
{
    GroupChatLinks links;
    links.holdsGroup = [this](DWORD groupId) { return m_groups.Holds(groupId) ? TRUE : FALSE; };
    links.isPending = [this](const CGroupChatDlg* window) {
        const CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.Panel() : nullptr;
        return panel != nullptr && panel->IsPendingWindow(window, static_cast<int>(PendingKind::kGroup))
                   ? TRUE
                   : FALSE;
    };
    links.roomSeen = [this](CGroupChatDlg* window) {
        // The group views come from the engine shell here, and may be null even while the main
        // window exists.
        CAppGroupViews* views = m_pMainWnd != nullptr ? m_engineShell.GroupViews() : nullptr;
        if (views != nullptr) views->RoomSeen(*window);
    };
    links.openChatWith = [this](BuddyRecord* member) -> QWidget* {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.Panel() : nullptr;
        return panel != nullptr ? panel->OpenChatWith(member) : nullptr;
    };
    links.releaseWindow = [this](CGroupChatDlg* window) { m_groupWindows.Release(window); };
    // Each call makes a new object that the caller owns. It is built on the current engine, the
    // groups and the views, so it should be used at once and not kept across a change of engine.
    links.adminActions = [this]() -> std::unique_ptr<GroupAdminActions> {
        MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
        // The views stay null without an engine, so the one test below covers both and makes the
        // use of engine there valid.
        GroupViewsPort* views = engine != nullptr ? GroupViews() : nullptr;
        // Without the network no actions are handed out, so the caller must handle null.
        if (views == nullptr || !engine->NetworkUp()) return nullptr;
        return std::make_unique<GroupAdminActions>(GroupEngineContextOf(*engine), m_groups, *views);
    };
    links.announceGroups = [this] {
        MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
        // The commands are asked for only when there is an engine; with neither, nothing is
        // announced.
        if (CGroupCommands* commands = engine != nullptr ? GroupCommands() : nullptr)
            commands->AnnounceGroups();
    };
    RegisterGroupChatLinks(std::move(links));
}
