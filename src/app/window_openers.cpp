// The application's tool windows, opened by name from every part of the program.
#include "app/messenger_app.h"
#include "app/multi_chat_links.h"
#include "calendar/day_plan_dlg.h"
#include "calendar/schedule_panel_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "common/settings.h"
#include "desktop/window_opacity.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/send_to_ip_dlg.h"
#include "net/msg_engine.h"
#include "settingsui/subnet_ip_dlg.h"

// One window is made at first use and kept. Each opening puts in the given address and clears the
// message, so text left from an earlier opening is lost.
void CMessengerApp::OpenSendToIp(DWORD address)
{
    if (m_pSendToIpDlg == nullptr) {
        // The window outlasts a single engine, so it gets a way to find the manager, not the
        // manager itself. The callback returns null when there is no main window or engine.
        m_pSendToIpDlg = std::make_unique<CSendToIpDlg>([this]() -> CMsgManager* {
            MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
            return engine != nullptr ? engine->Manager() : nullptr;
        });
        // The settings are handed over only when the window is made, not at later openings.
        m_pSendToIpDlg->OnInitDialog(m_pSettings);
    }
    m_pSendToIpDlg->show();
    m_pSendToIpDlg->SetAddress(address);
    m_pSendToIpDlg->ClearMessage();
    m_pSendToIpDlg->raise();
    m_pSendToIpDlg->activateWindow();
}

// Opens even without an engine, then with an empty context. The result is never null; the
// application keeps ownership, so callers must not delete it.
CMultiChatDlg* CMessengerApp::OpenMultiChat(DWORD groupId, const std::string& groupName, BOOL autoGroup,
                                            const std::string& recipients)
{
    MsgEngine* engine = m_pMainWnd != nullptr ? m_engineAccess.Engine() : nullptr;
    // Made once and lent to the window as a plain pointer, so it has to live as long as the window
    // uses it.
    if (m_multiChatLinks == nullptr)
        m_multiChatLinks = std::make_unique<AppMultiChatLinks>(*this, m_engineAccess);
    if (m_pMultiChatDlg == nullptr) {
        m_pMultiChatDlg = std::make_unique<CMultiChatDlg>();
        RegisterOpacityWindow(OpacityKind::kOther, m_pMultiChatDlg.get());
    }
    // The window reads the settings as it is created: the links come first.
    m_pMultiChatDlg->SetLinks(
        engine != nullptr ? MultiChatEngineContextOf(*engine) : MultiChatEngineContext{},
        m_multiChatLinks.get());
    // The handle is created at the first opening only, while the engine context above is set at
    // every one, as the engine may have changed.
    if (m_pMultiChatDlg->GetSafeHwnd() == nullptr) m_pMultiChatDlg->CreateWindowHandle();
    m_pMultiChatDlg->show();
    m_pMultiChatDlg->FillUserList(TRUE, groupId, groupName, autoGroup, recipients);
    m_pMultiChatDlg->Activate(TRUE);
    return m_pMultiChatDlg.get();
}

CMultiChatDlg* CMessengerApp::VisibleMultiChat() const
{
    // A hidden window counts as none, though it still exists and will be reused.
    return m_pMultiChatDlg != nullptr && m_pMultiChatDlg->isVisible() ? m_pMultiChatDlg.get() : nullptr;
}

void CMessengerApp::OpenDayPlan()
{
    // The day plan works on the schedule panel, so without a main window, or before the panel has
    // its handle, nothing opens.
    CSchedulePanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->SchedulePanel() : nullptr;
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr) return;
    if (m_pDayPlanDlg == nullptr) {
        m_pDayPlanDlg = std::make_unique<CDayPlanDlg>();
        RegisterOpacityWindow(OpacityKind::kOther, m_pDayPlanDlg.get());
        // Sets the opacity at once for the new window; without settings it keeps its default.
        if (m_pSettings != nullptr) ApplyOpacityPercent(m_pDayPlanDlg.get(), m_pSettings->OtherOpacity);
    }
    // The panel is passed at each opening, as the kept window may have been opened for an earlier
    // one.
    m_pDayPlanDlg->Open(panel);
}

void CMessengerApp::OpenSubnetIpEditor()
{
    if (m_pSettings == nullptr) return;
    if (m_pSubnetIpDlg == nullptr) {
        m_pSubnetIpDlg = new CSubnetIpDlg;
        // Set once, when the editor is made; the panel is therefore looked up at each call.
        m_pSubnetIpDlg->m_refreshBuddyList = [this] {
            CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_engineAccess.Panel() : nullptr;
            // Takes the same path as a press of the panel's refresh button, and SendMessage
            // returns only after it was handled.
            if (panel != nullptr) panel->SendMessage(WM_COMMAND, ID_REFRESH_BUTTON);
        };
    }
    m_pSubnetIpDlg->Open(m_pSettings);
}
