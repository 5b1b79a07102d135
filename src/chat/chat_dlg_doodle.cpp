// The one-to-one window's doodle mode and screen capture: the mode switch, the board's notices (a
// change is a typing notice with the drawing bit, a shrunk paste a red line), the drawing sent as a
// picture of the message, and the capture with its options menu.
#include "chat/chat_capture.h"
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "controls/menu_xp.h"


namespace {

constexpr int kDoodleExtraHeight = 70;
constexpr COLORREF kShrunkNoticeColour = 0x0000FF;

}  // namespace

void CChatDlg::CreateDoodleArea()
{
    m_doodle.Create(*this, *this, [this](QMenu* menu) { CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE); });
}

void CChatDlg::RegisterDoodleCommands()
{
    m_commands.Add(kChatDoodleMode, 0, [this](UINT) { OnDoodleMode(); });
    m_commands.Add(kChatCapture, 0, [this](UINT) { OnCapture(); });
    m_commands.Add(kChatCaptureOptions, 0, [this](UINT id) {
        RunCaptureCommand(id, {0, kChatCaptureOptions, &m_btnCaptureOptions}, {}, m_pSettings, [this](QMenu* menu) {
            CMenuXP::InitMenuPopup(this, menu, CMenuXP::IsXPStyle(this), FALSE);
        });
    });
    m_commands.Add(
        kCaptureHideWindow, kCaptureShowWindow, [this](UINT id) { SwitchCaptureOption(m_pSettings, id); },
        [this](UINT id) { return CaptureOptionState(m_pSettings, id); });
}

void CChatDlg::OnDoodleMode()
{
    m_doodle.SwitchMode(m_bDoodleMode, m_nInputHeight, kDoodleExtraHeight, m_btnDoodleMode, m_editInput);
    RecalcLayout(TRUE);
}

void CChatDlg::OnCapture()
{
    // A translucent window that stays in the picture is captured opaque.
    const int alpha = m_nAlpha;
    const bool staysShown = m_pSettings == nullptr || m_pSettings->CaptureSrnShowWnd != 0;
    if (staysShown && alpha < 255) SetOpacity(255);
    CaptureScreenInto({this, m_pSettings, &m_editInput, m_bDoodleMode ? &m_doodle : nullptr});
    if (staysShown && alpha < 255) SetOpacity(alpha);
}


BOOL CChatDlg::OnDoodleMessage(UINT message, WPARAM wParam)
{
    switch (message) {
        case WM_DOODLE_TOOL: m_doodle.OnToolChanged(static_cast<int>(wParam)); return TRUE;
        case WM_DOODLE_CHANGED: OnDoodleActivity(); return TRUE;
        case WM_DOODLE_SHRUNK:
            AddNoticeLine("粘贴的图片尺寸大于随手涂鸦画板大小,图片已自动缩放.您可调节随手涂鸦画板大小后重试.", FALSE,
                          kShrunkNoticeColour);
            return TRUE;
        default: return FALSE;
    }
}
