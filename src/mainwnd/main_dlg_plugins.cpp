// The main window's plug-ins: loaded when it initialises, released when it goes.
#include "mainwnd/main_dlg.h"

#include "mainwnd/shell_services.h"
#include "common/byte_buffer.h"
#include "common/string_helpers.h"
#include "controls/notice_popup_dlg.h"
#include "net/buddy_notice.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/engine_plugin_site_host.h"
#include "mainwnd/main_window_root_host.h"
#include "common/settings.h"
#include "controls/tk_menu.h"
#include "mainwnd/plugin_manager_dlg.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "plugins/data_listen_socket.h"
#include "plugins/plugin_data_intake.h"
#include "plugins/plugin_data_sender.h"
#include "plugins/plugin_info.h"
#include "plugins/tk_module_site.h"
#include "plugins/tk_buddy_classes.h"
#include "plugins/tk_data_classes.h"
#include "plugins/tk_root.h"
#include "plugins/tk_client_classes.h"
#include "calendar/tk_calendar.h"
#include "mainwnd/tk_folder_bar.h"

void CMainDlg::LoadPlugins()
{
    RegisterDataClasses();
    RegisterBuddyClasses();
    RegisterClientClasses();
    RegisterCalendarClass();
    RegisterFolderBarClass();
    // The plug-ins about to be released must not leave their windows to the bar.
    TakeBackPluginFolders(m_bar);
    RegisterMenuClass();
    // The data channel asks the list from its threads: not while the list is being rebuilt.
    ConnectPluginDataChannel(nullptr, nullptr);
    CTKRoot* root = Shell().PluginRoot();
    if (root != nullptr) m_pRootHost = std::make_unique<MainWindowRootHost>(*this, *root);
    m_pPluginSiteHost = std::make_unique<EnginePluginSiteHost>(m_pBuddyPanel->Engine(), root);
    m_plugins.SetSettings(m_settings);
    m_plugins.SetSiteHost(m_pPluginSiteHost.get());
    m_plugins.SetInstalledFolder(CPluginList::InstalledPluginFolder());
    // Plug-ins may send from their Init: the outcomes must find the window already.
    ConnectPluginSendResults(GetSafeHwnd());
    m_plugins.LoadPlugins();
    ConnectPluginDataChannel(&m_plugins, GetSafeHwnd());
    AnnounceSkinToPlugins(root, m_settings);
    ConnectPluginTips();
    if (m_plugins.SkippedLibraries().empty()) return;
    // One message for all the libraries that were left out, so a folder of broken ones is one box.
    std::string text = "以下插件未能加载:";
    for (const SkippedPluginLibrary& library : m_plugins.SkippedLibraries()) {
        text += "\r\n" + library.path + "\r\n    " + library.reason;
    }
    AskQuestion(GetSafeHwnd(), text, "提示", MB_OK | MB_ICONINFORMATION, [](int) {});
}

void CMainDlg::OnPluginData(CByteBuffer& image, DWORD peerAddress)
{
    // A set its plug-in left untaken stays queued on the plug-in's site until the user answers its tip.
    UntakenPluginData untaken;
    const auto classify = [this](DWORD address) {
        if (m_pBuddyPanel == nullptr) return SourceClass::kStranger;
        HostId source;
        source.address = address;
        const BuddyRecord* listed = m_pBuddyPanel->Engine().Hosts().FindFirstAt(address);
        return m_pBuddyPanel->Engine().ClassOfSource(listed != nullptr ? static_cast<const HostId&>(*listed)
                                                                       : source);
    };
    const BOOL left = TakeInPluginData(m_plugins, image, peerAddress, &untaken, {}, classify);
    if (m_pBuddyPanel == nullptr) return;
    for (std::uint64_t dropped : untaken.dropped)
        m_pBuddyPanel->RemovePluginTip(dropped);
    if (!left) return;
    NoticeRequest tip;
    tip.title = untaken.title;
    std::string sender = untaken.sender;
    if (const BuddyRecord* buddy = m_pBuddyPanel->Engine().Hosts().FindFirstAt(peerAddress)) {
        sender = std::string(FixedFieldText(buddy->displayName)) + "(" + std::string(FixedFieldText(buddy->hostName)) +
                 ")\r\nIP:" + untaken.sender;
        tip.icon = BuddyNoticeIcon(*buddy, m_pBuddyPanel->Engine().Port().HeadIconCount());
    }
    tip.text = "发送人:" + sender + "\r\n" + untaken.content;
    tip.lifetime = 0x7FFFFFFF;
    m_pBuddyPanel->AddPluginTip(tip, untaken.clsidText, untaken.key, untaken.yesButton, untaken.noButton,
                                untaken.sender, untaken.number);
}

void CMainDlg::ConnectPluginTips()
{
    CNoticePopupDlg* popup = m_pBuddyPanel != nullptr ? m_pBuddyPanel->NoticePopup() : nullptr;
    if (popup == nullptr) return;
    // Tips find their plug-in again by its class: one that went meanwhile hears nothing.
    popup->SetPluginTipHandlers(
        [this](const NoticeItem& tip, const std::string& button) {
            if (CTKModuleSite* site = m_plugins.FindSite(tip.tipClsid.c_str())) {
                // Other senders' sets may carry the same key: the plug-in is to find this tip's one.
                site->BringForward(tip.tipSet);
                site->FireOnViewData(tip.tipKey.c_str(), button.c_str());
                site->PurgeReceivedData(FALSE);
            }
        },
        [this](const NoticeItem& tip) {
            if (CTKModuleSite* site = m_plugins.FindSite(tip.tipClsid.c_str())) site->PurgeReceivedData(FALSE);
        });
}

void CMainDlg::OnPluginSendResult(const PluginSendResult& result)
{
    // The site is found by its class: one that went since the send began hears nothing.
    if (CTKModuleSite* site = m_plugins.FindSite(result.clsidText.c_str()))
        site->FireOnSendDataResult(result.address.c_str(), result.key.c_str(), result.result);
}

PluginPanelLinks CMainDlg::PluginLinks() const
{
    PluginPanelLinks links;
    links.rows = [this] {
        std::vector<PluginRow> rows;
        for (const auto* list : {&m_plugins.Running(), &m_plugins.Paused()}) {
            for (const CPluginInfo* info : *list)
                rows.push_back({info->name, info->author, info->description, info->dllPath, info->clsidText,
                                list == &m_plugins.Running()});
        }
        return rows;
    };
    links.showSettings = [this](const std::string& clsidText) {
        for (const CPluginInfo* info : m_plugins.Running())
            if (info->clsidText == clsidText && info->plugin != nullptr) info->plugin->ShowSettings();
    };
    return links;
}

std::string CMainDlg::PluginFolderText() const
{
    const CSettings* settings = m_settings;
    return settings != nullptr ? CPluginList::PluginFolder(*settings) : std::string();
}

void CMainDlg::OpenPluginManager()
{
    CSettings* settings = m_settings;
    if (settings == nullptr) return;
    CPluginManagerDlg dialog;
    dialog.DoModal(*settings, PluginLinks(), PluginFolderText());
}
