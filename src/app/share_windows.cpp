// The windows that show other users' shares, kept by the application: the public shares window and one
// window per sharer. Their requests go out through the engine the shell holds, only to hosts it lists.
#include "app/messenger_app.h"
#include "common/settings.h"
#include "desktop/window_opacity.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "transfer/my_shares_dlg.h"
#include "transfer/peer_shares_dlg.h"
#include "transfer/public_shares_dlg.h"

namespace {

// The windows ask through the engine connected when they ask: they may outlive it.
ShareBrowserLinks LinksOf(const CMessengerApp& app)
{
    return {[&app](const HostId& sharer, DWORD command, const std::string& body) {
        CMsgEngine* engine = app.ConnectedEngine();
        if (engine == nullptr || engine->m_pMsgManager == nullptr) return false;
        HostId key = sharer;
        if (engine->m_buddyList.FindByAddress(&key) == nullptr) return false;
        return engine->m_pMsgManager->SendToAddr(sharer.address, sharer.port, command, body.c_str(), nullptr,
                                                 0, 0) != FALSE;
    }};
}

void ShowInFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

bool SameSharer(const PeerShareSource& a, const PeerShareSource& b)
{
    // Peers without an identity text are told apart by their address.
    return a.identity == b.identity && (!a.identity.empty() || a.host.address == b.host.address);
}

}  // namespace

void CMessengerApp::ShowPublicShares()
{
    if (m_pPublicShares != nullptr && m_pPublicShares->isVisible())
        ShowInFront(*m_pPublicShares);
    else
        OpenPublicShares();
}

void CMessengerApp::OpenPublicShares()
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
    if (panel == nullptr || panel->Manager() == nullptr) return;
    if (m_pPublicShares == nullptr) {
        m_pPublicShares = new CPublicSharesDlg(
            LinksOf(*this), [this] { OpenPublicShares(); },
            [this] {
                if (m_pSettings == nullptr) return;
                CMySharesDlg dialog(m_pSettings);
                if (dialog.DoModal() == IDOK) OpenPublicShares();
            });
        m_pPublicShares->setAttribute(Qt::WA_DeleteOnClose);
        if (m_pSettings != nullptr) ApplyOpacityPercent(m_pPublicShares, m_pSettings->OtherOpacity);
        RegisterOpacityWindow(OpacityKind::kOther, m_pPublicShares);
    }
    ShowInFront(*m_pPublicShares);
    m_pPublicShares->Reset();
    for (int i = 0; i < panel->Hosts().GetCount(); ++i) {
        const BuddyRecord* buddy = panel->Hosts().GetAt(i);
        if (buddy == nullptr || buddy->extensionLevel == 0) continue;
        if (panel->Manager()->SendToAddr(buddy->address, buddy->port, kCommandProbePublicShares, "", nullptr,
                                         0, 0))
            m_pPublicShares->AwaitListing(*buddy);
    }
}

void CMessengerApp::AddPublicShareReply(const std::string& listing, const std::string& sourceText,
                                        DWORD address)
{
    const CMsgEngine* engine = ConnectedEngine();
    if (m_pPublicShares == nullptr || !m_pPublicShares->isVisible() || engine == nullptr) return;
    const BuddyRecord* sharer = engine->m_buddyList.FindFirstAt(address);
    if (sharer == nullptr) return;
    m_pPublicShares->AddShareReply(listing, sourceText, *sharer);
}

void CMessengerApp::ShowPeerShares(const PeerShareSource& source, const std::string& listing)
{
    CPeerSharesDlg* window = nullptr;
    std::erase(m_peerShareWindows, nullptr);
    for (const QPointer<CPeerSharesDlg>& open : m_peerShareWindows)
        if (open->isVisible() && SameSharer(open->Source(), source)) window = open;
    if (window == nullptr) {
        window = new CPeerSharesDlg(LinksOf(*this));
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (m_pSettings != nullptr) ApplyOpacityPercent(window, m_pSettings->OtherOpacity);
        m_peerShareWindows.emplace_back(window);
    }
    window->SetSource(source, true);
    window->ParseShareList(listing, true);
    ShowInFront(*window);
}

void CMessengerApp::ShowPeerFolderListing(const PeerShareSource& source, const std::string& listing)
{
    CPeerSharesDlg* window = nullptr;
    for (const QPointer<CPeerSharesDlg>& open : m_peerShareWindows)
        if (open != nullptr && open->isVisible() && SameSharer(open->Source(), source)) window = open;
    if (window != nullptr && window->OnFolderListing(source, listing)) window->show();
}

void CMessengerApp::DeleteShareWindows()
{
    delete m_pPublicShares.data();
    for (const QPointer<CPeerSharesDlg>& window : m_peerShareWindows) delete window.data();
    m_peerShareWindows.clear();
}
