// The application's tool windows, opened by name from every part of the program, and the opacity of
// each kind of window.
#include "calendar/day_plan_dlg.h"
#include "calendar/schedule_keeper.h"
#include "calendar/schedule_panel_dlg.h"
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "groups/group_chat_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "controls/notice_popup_dlg.h"
#include "desktop/window_opacity.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "transfer/public_shares_dlg.h"
#include "app/multi_chat_links.h"
#include "mainwnd/send_to_ip_dlg.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/subnet_ip_dlg.h"
#include "transfer/transfer_monitor_dlg.h"

void CMessengerApp::OpenSendToIp(DWORD address)
{
    if (m_pSendToIpDlg == nullptr) {
        m_pSendToIpDlg = std::make_unique<CSendToIpDlg>([this]() -> CMsgManager* {
            CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
            return panel != nullptr ? panel->m_pMsgManager : nullptr;
        });
        m_pSendToIpDlg->OnInitDialog(m_pSettings);
    }
    m_pSendToIpDlg->show();
    m_pSendToIpDlg->SetAddress(address);
    m_pSendToIpDlg->ClearMessage();
    m_pSendToIpDlg->raise();
    m_pSendToIpDlg->activateWindow();
}

void CMessengerApp::ApplyOpacity(int kind, int alpha)
{
    if (kind == 0) {
        if (m_pMainWnd != nullptr) SetWindowOpacity(m_pMainWnd, alpha);
    } else if (kind == 1) {
        for (ListNode* node = m_chatWindows.GetTail(); node != nullptr; node = m_chatWindows.GetPrev(node))
            static_cast<CChatDlg*>(node)->SetOpacity(alpha);
        ForEachGroupChat([alpha](CGroupChatDlg& group) { SetWindowOpacity(&group, alpha); });
    } else if (kind == 2) {
        if (m_pMainWnd == nullptr) return;
        CBuddyPanelDlg* panel = m_pMainWnd->BuddyPanel();
        if (panel != nullptr && panel->NoticePopup() != nullptr) SetWindowOpacity(panel->NoticePopup(), alpha);
        CScheduleKeeper* schedule = m_pMainWnd->Schedule();
        if (schedule != nullptr && schedule->NoticePopup() != nullptr) SetWindowOpacity(schedule->NoticePopup(), alpha);
    } else {
        if (m_pMultiChatDlg != nullptr) SetWindowOpacity(m_pMultiChatDlg.get(), alpha);
        if (m_pTransferMonitor != nullptr) SetWindowOpacity(m_pTransferMonitor.get(), alpha);
        if (m_pDayPlanDlg != nullptr) SetWindowOpacity(m_pDayPlanDlg.get(), alpha);
        if (m_pPublicShares != nullptr) SetWindowOpacity(m_pPublicShares.data(), alpha);
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        if (panel != nullptr && panel->m_pSettingsDlg != nullptr) SetWindowOpacity(panel->m_pSettingsDlg.data(), alpha);
    }
}

CMultiChatDlg* CMessengerApp::OpenMultiChat(DWORD groupId, const std::string& groupName, BOOL autoGroup,
                                            const std::string& recipients)
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
    if (m_multiChatLinks == nullptr) m_multiChatLinks = std::make_unique<AppMultiChatLinks>(*this);
    if (m_pMultiChatDlg == nullptr) m_pMultiChatDlg = std::make_unique<CMultiChatDlg>();
    // The window reads the settings as it is created: the links come first.
    m_pMultiChatDlg->SetLinks(panel, m_multiChatLinks.get());
    if (m_pMultiChatDlg->GetSafeHwnd() == nullptr) m_pMultiChatDlg->CreateWindowHandle();
    m_pMultiChatDlg->show();
    m_pMultiChatDlg->FillUserList(TRUE, groupId, groupName, autoGroup, recipients);
    m_pMultiChatDlg->Activate(TRUE);
    return m_pMultiChatDlg.get();
}

CMultiChatDlg* CMessengerApp::VisibleMultiChat() const
{
    return m_pMultiChatDlg != nullptr && m_pMultiChatDlg->isVisible() ? m_pMultiChatDlg.get() : nullptr;
}

void CMessengerApp::OpenDayPlan()
{
    CSchedulePanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->SchedulePanel() : nullptr;
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr) return;
    if (m_pDayPlanDlg == nullptr) {
        m_pDayPlanDlg = std::make_unique<CDayPlanDlg>();
        if (m_pSettings != nullptr && m_pSettings->OtherOpacity != 0)
            SetWindowOpacity(m_pDayPlanDlg.get(), 255 - m_pSettings->OtherOpacity * 255 / 100);
    }
    m_pDayPlanDlg->Open(panel);
}

void CMessengerApp::OpenSubnetIpEditor()
{
    if (m_pSettings == nullptr) return;
    if (m_pSubnetIpDlg == nullptr) {
        m_pSubnetIpDlg = new CSubnetIpDlg;
        m_pSubnetIpDlg->m_refreshBuddyList = [this] {
            if (m_pMainWnd != nullptr && m_pMainWnd->BuddyPanel() != nullptr)
                m_pMainWnd->BuddyPanel()->SendMessage(WM_COMMAND, ID_REFRESH_BUTTON);
        };
    }
    m_pSubnetIpDlg->Open(m_pSettings);
}
