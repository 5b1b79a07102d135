// The notice page of the one-to-one window: the band at the top right, right of the feature buttons.
#include "chat/chat_dlg.h"

#include "common/string_helpers.h"
#include "controls/skinned_caption.h"

namespace {

constexpr int kBandLeft = 334;
constexpr int kBandTop = 3;
constexpr int kBandBottom = 35;
// The page keeps a wide right margin of its own; the band reaches past the window's edge by most of
// it, so the page's text ends a few pixels short of the edge.
constexpr int kBandOverhang = 61;

// The peers whose window loaded the page in this run.
std::set<std::string>& PeersShownThisRun()
{
    static std::set<std::string> peers;
    return peers;
}

}  // namespace

void CChatDlg::PlaceSideWebPage()
{
    // In client coordinates, below the program's own caption when it draws one.
    const QRect client = ClientRectOf(*this);
    const QRect band(kBandLeft, kBandTop, client.width() + kBandOverhang - kBandLeft, kBandBottom - kBandTop);
    m_sideWebPage.Place(ClientToWindow(*this, band),
                        m_bSidePanelShown != FALSE);
}

void CChatDlg::OnSideWebPageTimer()
{
    std::optional<std::string> peer;
    if (!m_peers.empty() && m_peers.front() != nullptr) {
        const BuddyRecord& buddy = *m_peers.front();
        // A plain client announces no identity: its names and address stand for it.
        peer = std::string(FixedFieldText(buddy.identity));
        if (peer->empty())
            *peer = std::string(FixedFieldText(buddy.userName)) + '\n' + std::string(FixedFieldText(buddy.hostName)) +
                    '\n' + std::to_string(buddy.address);
    }
    m_sideWebPage.OnTimer(*this, m_pSettings, !isVisible(), peer, PeersShownThisRun());
}
