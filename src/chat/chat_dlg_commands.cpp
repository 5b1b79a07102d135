// The chat window's command table and the update pass over its popups.
#include "chat/chat_dlg.h"

#include "chat/chat_file_panel.h"
#include "chat/chat_window_core.h"
#include "chat/plugin_user_keys.h"
#include "controls/plugin_menus.h"
#include "common/settings.h"
#include "controls/menu_table.h"
#include "controls/menu_xp.h"

void CChatDlg::RegisterCommands()
{
    // The plug-in learns whom the window talks with: its partner, or nobody.
    AddPluginCommands(m_commands, {TK_MenuChatQuickReply, TK_MenuChatSendOptions, TK_MenuChatPlugins},
                      [this](std::int32_t) {
                          return MakePluginUserSelection(
                              m_peers.empty() ? std::vector<const BuddyRecord*>{}
                                              : std::vector<const BuddyRecord*>{m_peers.front()});
                      });
    m_commands.Add(kChatSidePanel, 0, [this](UINT) { OnToggleSidePanel(); });
    m_commands.Add(kChatSend, 0, [this](UINT) { OnSend(); });
    m_commands.Add(kChatShake, 0, [this](UINT) { OnShake(); });
    // The dialog starts from the stored font, which another window may have changed since this one opened.
    m_commands.Add(kChatFont, 0, [this](UINT) {
        if (m_bDoodleMode) return m_doodle.Board().ChooseTextFont();
        ChooseInputFont(*this, m_editInput, m_pSettings, m_pSettings ? m_pSettings->chatFont : m_chatFont, m_chatFont);
    });
    RegisterSendOptionCommands();
    RegisterFeatureCommands();
    RegisterHistoryCommands();
    RegisterPictureCommands();
    RegisterDoodleCommands();
    m_commands.Add(kFirstQuickReply, kFirstQuickReply + kQuickReplyCount - 1,
                   [this](UINT id) { QuickReplyMenu::Run(id, m_pSettings, m_editInput, this); });
    m_commands.Add(kEditQuickReplies, 0, [this](UINT id) { QuickReplyMenu::Run(id, m_pSettings, m_editInput, this); });
    for (const UINT id : {kChatPlugin, kChatDownloadPlugins}) {
        m_commands.Add(id, 0, [this](UINT command) {
            m_pluginMenu.OnCommand(command, m_pSettings, [this](UINT chosen) { OnCommand(chosen); });
        });
    }
    // Closing is a touch of the window too: what it showed sealed is reported read first.
    m_commands.Add(kChatClose, 0, [this](UINT) {
        SendReadNotice();
        close();
    });
}

BOOL CChatDlg::OnCommand(UINT id)
{
    return m_commands.Run(id) || m_doodle.OnCommand(id);
}

void CChatDlg::OnInitMenuPopup(QMenu* popup, UINT, BOOL)
{
    if (popup == nullptr) return;
    UpdateMenuStates(popup, [this](UINT id) { return m_commands.StateOf(id); });
    CMenuXP::InitMenuPopup(this, popup, CMenuXP::IsXPStyle(this), FALSE);
}
