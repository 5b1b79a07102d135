/*
 * Opens, fills and deletes the windows that show other users' shares. Requests leave through a
 * callback that looks up the engine at each call; answers come back through the Add and Show
 * methods, which match them to a window by host address or by sharer. The windows delete
 * themselves on closing and are held through QPointer, which then turns null, so a pointer must be
 * tested before use.
 */
#include "app/share_windows.h"

#include "app/engine_shell_access.h"
#include "app/opacity_windows.h"
#include "common/settings.h"
#include "desktop/window_opacity.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"
#include "transfer/my_shares_dlg.h"
#include "transfer/peer_shares_dlg.h"
#include "transfer/public_shares_dlg.h"

namespace {

// The windows ask through the engine connected when they ask: they may outlive it.
ShareBrowserLinks LinksOf(const EngineShellAccess& engines)
{
    // The callback keeps a reference to the engine access, which must therefore outlive every
    // window given these links.
    return {[&engines](const HostId& sharer, DWORD command, const std::string& body) {
        MsgEngine* engine = engines.Engine();
        if (engine == nullptr || engine->Manager() == nullptr) return false;
        // The lookup takes a pointer to a non-const HostId, so it gets a copy and the message goes
        // to the sharer's address and port as given.
        HostId key = sharer;
        if (engine->Hosts().FindByAddress(&key) == nullptr) return false;
        return engine->Manager()->SendToAddr(sharer.address, sharer.port, command, body.c_str(), nullptr,
                                                 0, 0) != FALSE;
    }};
}

void ShowInFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

// The same identity at two addresses is one sharer; two empty identities match only at the same
// address. The port is not compared.
bool SameSharer(const PeerShareSource& a, const PeerShareSource& b)
{
    // Peers without an identity text are told apart by their address.
    return a.identity == b.identity && (!a.identity.empty() || a.host.address == b.host.address);
}

}  // namespace

ShareWindows::ShareWindows(const EngineShellAccess& engines, OpacityWindows& opacity,
                           std::function<CSettings*()> settings, std::function<CMainDlg*()> mainWindow)
    : m_engines(engines),
      m_opacity(opacity),
      m_settings(std::move(settings)),
      m_mainWindow(std::move(mainWindow))
{
}

// The public shares window calls back into this object, so it must not outlive it.
ShareWindows::~ShareWindows()
{
    DeleteAll();
}

// A visible window keeps the answers it has; otherwise opening it empties it and asks everyone
// again.
void ShareWindows::ShowPublicShares()
{
    if (m_publicShares != nullptr && m_publicShares->isVisible())
        ShowInFront(*m_publicShares);
    else
        OpenPublicShares();
}

void ShareWindows::OpenPublicShares()
{
    MsgEngine* engine = m_mainWindow() != nullptr ? m_engines.Engine() : nullptr;
    if (engine == nullptr || engine->Manager() == nullptr) return;
    // Null on the first opening and again after the user closed the window, since closing deletes
    // it.
    if (m_publicShares == nullptr) {
        m_publicShares = new CPublicSharesDlg(
            LinksOf(m_engines), [this] { OpenPublicShares(); },
            [this] {
                // The settings are fetched at the click, as they may have changed or gone since
                // the window was made.
                CSettings* settings = m_settings();
                if (settings == nullptr) return;
                CMySharesDlg dialog(settings);
                if (dialog.DoModal() == IDOK) OpenPublicShares();
            });
        m_publicShares->setAttribute(Qt::WA_DeleteOnClose);
        if (const CSettings* settings = m_settings())
            ApplyOpacityPercent(m_publicShares, settings->OtherOpacity);
        m_opacity.Register(OpacityKind::kOther, m_publicShares);
    }
    // Shown before the questions go out, because AddPublicShareReply drops answers while the
    // window is not visible.
    ShowInFront(*m_publicShares);
    m_publicShares->Reset();
    for (int i = 0; i < engine->Hosts().GetCount(); ++i) {
        const BuddyRecord* buddy = engine->Hosts().GetAt(i);
        if (buddy == nullptr || buddy->extensionLevel == 0) continue;
        // A listing is awaited only from hosts to which the question could be sent.
        if (engine->Manager()->SendToAddr(buddy->address, buddy->port, kCommandProbePublicShares, "",
                                              nullptr, 0, 0))
            m_publicShares->AwaitListing(*buddy);
    }
}

void ShareWindows::AddPublicShareReply(const std::string& listing, const std::string& sourceText,
                                       DWORD address)
{
    const MsgEngine* engine = m_engines.Engine();
    if (m_publicShares == nullptr || !m_publicShares->isVisible() || engine == nullptr) return;
    // The answer is matched by address alone, without a port: with several hosts at one address,
    // the first found is credited. An answer from an unlisted address is dropped.
    const BuddyRecord* sharer = engine->Hosts().FindFirstAt(address);
    if (sharer == nullptr) return;
    m_publicShares->AddShareReply(listing, sourceText, *sharer);
}

void ShareWindows::ShowPeerShares(const PeerShareSource& source, const std::string& listing)
{
    CPeerSharesDlg* window = nullptr;
    // Closed windows leave null pointers behind; they must go first, as the loop below uses each
    // entry untested.
    std::erase(m_peerShareWindows, nullptr);
    // The loop runs to the end, so the window made last wins when several match.
    for (const QPointer<CPeerSharesDlg>& open : m_peerShareWindows)
        if (open->isVisible() && SameSharer(open->Source(), source)) window = open;
    if (window == nullptr) {
        window = new CPeerSharesDlg(LinksOf(m_engines));
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (const CSettings* settings = m_settings()) ApplyOpacityPercent(window, settings->OtherOpacity);
        m_peerShareWindows.emplace_back(window);
    }
    window->SetSource(source, true);
    window->ParseShareList(listing, true);
    ShowInFront(*window);
}

void ShareWindows::ShowPeerFolderListing(const PeerShareSource& source, const std::string& listing)
{
    CPeerSharesDlg* window = nullptr;
    // Nothing is erased here, so each entry is tested for null before use.
    for (const QPointer<CPeerSharesDlg>& open : m_peerShareWindows)
        if (open != nullptr && open->isVisible() && SameSharer(open->Source(), source)) window = open;
    // With no matching visible window the listing is dropped, and one that the window turns down
    // does not show it.
    if (window != nullptr && window->OnFolderListing(source, listing)) window->show();
}

void ShareWindows::DeleteAll()
{
    delete m_publicShares.data();
    // Deleting a window sets its QPointer to null but leaves the vector's length alone, so the
    // loop stays valid; the null entries are cleared afterwards.
    for (const QPointer<CPeerSharesDlg>& window : m_peerShareWindows) delete window.data();
    m_peerShareWindows.clear();
}
