// The main window's checks on the web and the LAN for a newer version, the new-version notice, and the
// fetch of the chat windows' notice page.
#include "common/settings.h"
#include "mainwnd/background_fetch.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/update_notice_dlg.h"
#include "mainwnd/upgrade_check.h"
#include "mainwnd/web_notice.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/program_path.h"

#include <vector>

void CMainDlg::StartUpgradeCheck()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    const std::vector<std::string> addresses{settings->UpgradeUrl, settings->ServicePage("/tovik_Upgrade.html")};
    if (addresses[0].empty() && addresses[1].empty()) return;  // nothing is fetched without an address
    if (m_pUpgradeFetch == nullptr) m_pUpgradeFetch = std::make_unique<CBackgroundFetch>();
    const std::string visited = settings->UrlLinkHistroy;
    const HWND window = GetSafeHwnd();
    m_pUpgradeFetch->Start([addresses, visited, window](const std::atomic<bool>& cancel) {
        const UpgradeFindings found = RunUpgradeCheck(addresses, ProgramFileTime(CurrentProgramPath()),
                                                      DateTime::Now(), &visited, &cancel);
        ::SendMessage(window, WM_UPGRADE_FINDINGS, reinterpret_cast<WPARAM>(&found), 0);
    });
}

void CMainDlg::OnUpgradeFindings(const UpgradeFindings& found)
{
    for (const std::string& line : found.todayMessages) OnUpgradePopupNotice(line.c_str());
    for (const UpgradeNewsLink& link : found.links) Shell().AddNewsLink(link.id, link.caption, link.address);
    if (found.newer) ShowUpdateNotice(found.address, found.changes, 0, 0);
}

void CMainDlg::ShowLanVersionNotice(const std::string& text, const BuddyRecord& buddy)
{
    ShowUpdateNotice({}, text, 1, buddy.address);
}

void CMainDlg::ShowUpdateNotice(const std::string& address, const std::string& text, int lanMode, DWORD peer)
{
    // The download button of a LAN notice asks that user for the program.
    m_pUpdateNotice = std::make_unique<CUpdateNoticeDlg>([this](DWORD peerAddress) {
        CMsgManager* manager = BuddyPanel() != nullptr ? BuddyPanel()->Engine().Manager() : nullptr;
        if (manager != nullptr)
            manager->SendToAddr(peerAddress, manager->Identity().port, kCommandGetProgram, "", nullptr, 0, 0);
    });
    m_pUpdateNotice->m_strUpgradeUrl = address;
    m_pUpdateNotice->m_strNotice = text;
    m_pUpdateNotice->m_nLanMode = lanMode;
    m_pUpdateNotice->m_dwPeerAddress = peer;
    m_pUpdateNotice->ShowNotice();
}

void CMainDlg::StartWebNotice()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    const std::vector<std::string> addresses{settings->WebNoticeUrl,
                                             settings->ServicePage("/tovikaccessrst.html")};
    if (addresses[0].empty() && addresses[1].empty()) return;
    if (m_pNoticeFetch == nullptr) m_pNoticeFetch = std::make_unique<CBackgroundFetch>();
    const std::optional<COLORREF> background = PageBackground(settings);
    const HWND window = GetSafeHwnd();
    m_pNoticeFetch->Start([addresses, background, window](const std::atomic<bool>& cancel) {
        if (FetchWebNotice(addresses, background, &cancel)) ::SendMessage(window, WM_WEB_NOTICE_READY, 0, 0);
    });
}
