// The multi-person window's doodle mode and screen capture: the mode switch, the drawing sent as a
// picture of the message, and the capture with its options menu. The board's change notices are not
// typing here: the window has no one peer to tell.
#include "chat/chat_capture.h"
#include "chat/multi_chat_dlg.h"
#include "controls/menu_xp.h"


namespace {

constexpr int kDoodleExtraHeight = 42;

}  // namespace

BOOL CMultiChatDlg::OnDoodleCommand(UINT id)
{
    if (id == kMultiDoodleMode) {
        OnDoodleMode();
        return TRUE;
    }
    const auto look = [this](QMenu* menu) { CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE); };
    return RunCaptureCommand(id, {kMultiCapture, kMultiCaptureOptions, &m_btnCaptureOptions},
                             {this, m_pSettings, &m_editInput, m_bDoodleMode ? &m_doodle : nullptr}, m_pSettings,
                             look) ||
           m_doodle.OnCommand(id);
}

void CMultiChatDlg::OnDoodleMode()
{
    m_doodle.SwitchMode(m_bDoodleMode, m_nInputHeight, kDoodleExtraHeight, m_btnDoodleMode, m_editInput);
    RecalcLayout(TRUE);
}

