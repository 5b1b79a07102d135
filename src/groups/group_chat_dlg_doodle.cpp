// The group window's doodle mode and screen capture: the mode switch, the drawing sent as a picture of
// the message, and the capture with its options menu. The board's change notices are not typing here:
// a room has no typing notice.
#include "chat/chat_capture.h"
#include "controls/menu_xp.h"
#include "groups/group_chat_dlg.h"


namespace {

constexpr int kDoodleExtraHeight = 42;

}  // namespace

void CGroupChatDlg::CreateDoodleArea()
{
    m_doodle.Create(*this, *this, [this](QMenu* menu) { CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE); });
}

BOOL CGroupChatDlg::OnDoodleCommand(UINT id)
{
    if (id == kChatDoodleMode) {
        OnDoodleMode();
        return TRUE;
    }
    const auto look = [this](QMenu* menu) { CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE); };
    return RunCaptureCommand(id, {kChatCapture, kChatCaptureOptions, &m_btnCaptureOptions},
                             {this, m_pSettings, &m_editInput, m_bDoodleMode ? &m_doodle : nullptr}, m_pSettings,
                             look) ||
           m_doodle.OnCommand(id);
}

void CGroupChatDlg::OnDoodleMode()
{
    m_doodle.SwitchMode(m_bDoodleMode, m_nInputHeight, kDoodleExtraHeight, m_btnDoodleMode, m_editInput);
    RecalcLayout(TRUE);
}

