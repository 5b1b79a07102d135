// The one-to-one window's send options: the "↓" menu's settings, shared by every chat window and
// saved at each change, and forwarding the last received message to several people.
#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_links.h"
#include "chat/multi_chat_dlg.h"
#include "chat/send_options_menu.h"
#include "common/settings.h"

namespace {

const SendOptionSet kOneToOneOptions = {&CSettings::SingleChatCloseWnd, true, true};

}  // namespace

void CChatDlg::RegisterSendOptionCommands()
{
    m_commands.Add(kChatSendOptions, 0, [this](UINT) { ShowSendOptions(); });
    const auto sharedState = [this](UINT id) -> CommandState {
        CommandState state = SendOptionState(m_pSettings, kOneToOneOptions, id);
        // Clearing on close concerns only a window that is kept after closing.
        if (id == kSendOptionClearOnClose && m_pSettings != nullptr && m_pSettings->CloseDialogDeleteRes != 0)
            state.enabled = false;
        return state;
    };
    const auto switchShared = [this](UINT id) {
        if (m_pSettings == nullptr || !SwitchSendOption(*m_pSettings, kOneToOneOptions, id)) return;
        if (id == kSendOptionEnterSends || id == kSendOptionCtrlEnterSends) RebuildTooltips();
        m_pSettings->Save(1, TRUE, FALSE);
    };
    for (UINT id : {kSendOptionEnterSends, kSendOptionCtrlEnterSends, kSendOptionReadReceipt,
                    kSendOptionEscapeCloses, kSendOptionCloseAfterSend, kSendOptionClearOnClose})
        m_commands.Add(id, 0, switchShared, sharedState);
    m_commands.Add(
        kSendOptionReleaseOnClose, 0,
        [this](UINT) {
            if (m_pSettings == nullptr) return;
            m_pSettings->CloseDialogDeleteRes = m_pSettings->CloseDialogDeleteRes != 0 ? 0 : 1;
            m_pSettings->Save(1, TRUE, FALSE);
        },
        [this](UINT) -> CommandState {
            if (m_pSettings == nullptr) return {false, false};
            return {true, m_pSettings->CloseDialogDeleteRes != 0};
        });
    m_commands.Add(
        kSendOptionForwardLast, 0, [this](UINT) { ForwardLastMessage(); },
        [this](UINT) -> CommandState {
            return {!m_strLastRecvText.empty() && GetChatLinks().openMultiChat != nullptr, false};
        });
}

void CChatDlg::ShowSendOptions()
{
    if (const UINT id = TrackSendOptionsMenu(TK_MenuChatSendOptions, [this](QMenu* menu) { OnInitMenuPopup(menu, 0, FALSE); }))
        OnCommand(id);
}

void CChatDlg::ForwardLastMessage()
{
    const ChatLinks& links = GetChatLinks();
    if (m_strLastRecvText.empty() || !links.openMultiChat) return;
    CMultiChatDlg* multi = links.openMultiChat();
    if (multi == nullptr) return;
    // The files that came with the latest offer and are here by now go along with the text.
    std::vector<std::string> receivedPaths;
    if (m_filePanel != nullptr)
        for (const FileEntry& row : m_filePanel->ReceivedRows())
            if (row.offerNumber == 1 && row.path[0] != 0) receivedPaths.emplace_back(row.path);
    multi->TakeForwardedMessage(m_strLastRecvText, receivedPaths);
}
