// The automatic away status: the idle check that timer 0x128 runs every minute.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "platform/clock.h"

namespace {

constexpr DWORD kMsPerMinute = 60000;
constexpr int kHighestAwayChoice = 8;  // 0 to 7 the away statuses, 8 invisible

}  // namespace

void CMainDlg::CheckIdleStatus()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    LASTINPUTINFO lastInput;
    // Without a known last input the user's presence is unknown: the status stays as it is.
    if (!m_lastInputSource || !m_lastInputSource(&lastInput)) return;
    const DWORD limit = static_cast<DWORD>(settings->ChangeStautsTime) * kMsPerMinute;

    if (m_bAutoAway && GetTickCount() - lastInput.dwTime < limit) {
        SendMessage(WM_COMMAND, ID_STATUS_ONLINE);
        m_bAutoAway = FALSE;
    }
    const int choice = settings->OptChangeStauts;
    if (GetTickCount() - lastInput.dwTime >= limit && !m_bAutoAway && choice >= 0 &&
        choice <= kHighestAwayChoice) {
        SendMessage(WM_COMMAND, ID_STATUS_FIRST_AWAY + static_cast<UINT>(choice));
        m_bAutoAway = TRUE;
    }
}
