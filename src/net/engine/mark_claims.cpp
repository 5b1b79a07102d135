// Claimants of a marked identity and the user's move of a mark (net/buddy_identity.h): the engine
// offers, the user decides.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/net_interfaces.h"

#include <algorithm>

namespace {

// Long enough for a user away from the desk; a later offer takes its place.
constexpr int kMarkMoveNoticeSeconds = 3600;

BuddyRecord* ListedAt(const CBuddyList& hosts, const MemoPlace& place, const std::string& identity)
{
    return ListedAnnouncing(hosts, place.address, place.port, identity);
}

}  // namespace

void CMsgEngine::ReviewMarkClaim(const BuddyRecord& buddy, const std::vector<ArpEntry>* arpCache)
{
    if (m_pSettings == nullptr) return;
    const MemoStanding standing = MemoStandingOf(buddy, *m_pSettings);
    if (standing == MemoStanding::kHolds) {
        // The buddy is back where its mark holds: nothing is offered for it any more.
        const std::string identity(FixedFieldText(buddy.identity));
        m_marksWithoutHolder.erase(identity);
        if (m_markMoveOffers.Settle(identity)) TellMarkMoveOffers();
        return;
    }
    if (standing != MemoStanding::kClaims) return;
    const std::string identity(FixedFieldText(buddy.identity));
    const MemoPlace place = MemoPlaceOf(*m_pSettings, identity);
    const auto withoutHolder = m_marksWithoutHolder.find(identity);
    const bool holderLeft = withoutHolder != m_marksWithoutHolder.end() &&
                            std::find(withoutHolder->second.begin(), withoutHolder->second.end(), HostKey(buddy)) ==
                                withoutHolder->second.end() &&
                            ListedAt(m_buddyList, place, identity) == nullptr;
    std::vector<ArpEntry> looked;
    if (!holderLeft && place.address != 0 && arpCache == nullptr && m_memoPlacementLooks.Allow(0, GetTickCount()))
        looked = ReadArpCacheFor(buddy.address);
    const MoveHint hint =
        LikelyMoveOf(buddy, *m_pSettings, holderLeft, arpCache != nullptr ? *arpCache : looked);
    if (hint != MoveHint::kNone && m_markMoveOffers.Offer(identity, buddy)) TellMarkMoveOffers();
}

void CMsgEngine::ReviewClaimsAfterLeaving(const BuddyRecord& leaving)
{
    if (m_pSettings == nullptr) return;
    std::vector<std::string> uncountedLeft;
    bool changed = m_markMoveOffers.Withdraw(leaving, &uncountedLeft);
    if (m_emptyingHostList) return;
    // The claimants past those the offers kept may be listed still: they are looked at again.
    for (const std::string& identity : uncountedLeft)
        for (int i = 0; i < m_buddyList.GetCount(); ++i) {
            const BuddyRecord* listed = m_buddyList.GetAt(i);
            if (listed != nullptr && listed != &leaving && FixedFieldText(listed->identity) == identity)
                ReviewMarkClaim(*listed);
        }
    if (MemoStandingOf(leaving, *m_pSettings) == MemoStanding::kHolds) {
        // Those that claim its identity from now on may be the buddy come back elsewhere; those listed
        // beside it were not it.
        const std::string identity(FixedFieldText(leaving.identity));
        std::vector<std::uint64_t>& beside = m_marksWithoutHolder[identity];
        beside.clear();
        for (int i = 0; i < m_buddyList.GetCount() && beside.size() < kClaimantsBesideHolderKept; ++i) {
            const BuddyRecord* listed = m_buddyList.GetAt(i);
            if (listed != nullptr && listed != &leaving && FixedFieldText(listed->identity) == identity &&
                MemoStandingOf(*listed, *m_pSettings) == MemoStanding::kClaims)
                beside.push_back(HostKey(*listed));
        }
    }
    if (changed) TellMarkMoveOffers();
}

void CMsgEngine::TellMarkMoveOffers()
{
    // Offers withdrawn leave the notice as it was: its click checks each offer again.
    if (m_markMoveOffers.Empty() || m_pSettings == nullptr) return;
    NoticeRequest notice;
    notice.title = "好友可能换了地址";
    notice.text = MarkMoveNoticeText(m_markMoveOffers, *m_pSettings, [this](const HostId& host) {
        const BuddyRecord* listed = m_buddyList.FindByAddress(&host);
        return listed != nullptr ? std::string(FixedFieldText(listed->displayName)) : std::string();
    });
    notice.link = MarkMoveLink(m_markMoveOffers);
    notice.lifetime = kMarkMoveNoticeSeconds;
    notice.replacesEarlier = TRUE;
    Port().BuddyViews().ShowBuddyNotice(notice);
}

BOOL CMsgEngine::MoveMarkTo(const std::string& identity, std::uint64_t hostKey)
{
    if (m_pSettings == nullptr) return FALSE;
    const HostId* sole = m_markMoveOffers.SoleClaimant(identity);
    if (sole == nullptr || HostKey(*sole) != hostKey) return FALSE;
    BuddyRecord* claimant = m_buddyList.FindByAddress(sole);
    if (claimant == nullptr || FixedFieldText(claimant->identity) != identity ||
        MemoStandingOf(*claimant, *m_pSettings) != MemoStanding::kClaims)
        return FALSE;
    const MemoPlace from = MemoPlaceOf(*m_pSettings, identity);
    BuddyRecord* holder = ListedAt(m_buddyList, from, identity);
    MarkHostAt(*claimant, identity, *m_pSettings);
    m_markMoveOffers.Settle(identity);
    m_marksWithoutHolder.erase(identity);
    // The record left where the mark held shows what it announces; the claimant takes the name and group.
    if (holder != nullptr) ApplyMemoEntries(*holder, *m_pSettings);
    ApplyMemoNamesAndGroups(*claimant, *m_pSettings, claimant->optionBits, claimant->announcedNickname,
                            m_pMsgManager != nullptr ? m_pMsgManager->m_localAddress : 0);
    HostId fromHost;
    fromHost.address = from.address;
    fromHost.port = from.port;
    Port().MarkMoved(fromHost, identity, claimant);
    return TRUE;
}
