// Claimants of a marked identity and the user's move of a mark (net/buddy_identity.h): the engine
// asks the mark's place, then offers with what it knows; the user decides.
#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine_timers.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/net_interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Long enough for a user away from the desk; a later offer takes its place.
constexpr int kMarkMoveNoticeSeconds = 3600;

BuddyRecord* ListedAt(const CBuddyList& hosts, const MemoPlace& place, const std::string& identity)
{
    return ListedAnnouncing(hosts, place.address, place.port, identity);
}

void AskPublicKey(CMsgManager* manager, const CSettings& settings, const HostId& host)
{
    if (manager == nullptr) return;
    char request[16];
    std::snprintf(request, sizeof request, "%x", static_cast<unsigned>(KeyRequestCapability(settings)));
    manager->SendTo(&host, kCommandGetPubKey, request, nullptr, 0, 0);
}

KeyMatch MatchOfKeys(const std::string& kept, const std::string& given)
{
    if (kept.empty()) return KeyMatch::kNoneKept;
    if (given.empty()) return KeyMatch::kNotGiven;
    return kept == given ? KeyMatch::kSame : KeyMatch::kDifferent;
}

}  // namespace

void CMsgEngine::ReviewMarkClaim(const BuddyRecord& buddy, const std::vector<ArpEntry>* arpCache)
{
    if (m_pSettings == nullptr) return;
    const MemoStanding standing = MemoStandingOf(buddy, *m_pSettings);
    const std::string identity(FixedFieldText(buddy.identity));
    if (standing == MemoStanding::kHolds) {
        // The buddy is back where its mark holds: nothing is offered for it any more.
        m_marksWithoutHolder.erase(identity);
        if (m_markMoveOffers.Settle(identity)) TellMarkMoveOffers();
        // Its key is kept beside the mark, as a later claimant's is compared with it; an invisible user
        // asks nobody.
        if (m_pSettings->memoKeys.count(identity) == 0 && (m_pSettings->StatusValue & kStatusInvisible) == 0 &&
            m_keptKeysAsked.insert(identity).second)
            AskPublicKey(m_pMsgManager, *m_pSettings, buddy);
        return;
    }
    if (standing != MemoStanding::kClaims) return;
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
    if (hint == MoveHint::kNone) return;
    // Its key is asked at once, so that the offer can say whether it is the one kept beside the mark.
    if (m_claimantKeys.Ask(buddy)) AskPublicKey(m_pMsgManager, *m_pSettings, buddy);
    // A hint about the buddy's place is offered only once that place was asked and stayed silent; a
    // move back to where the user moved the mark from is offered while the mark's place answers.
    if (hint == MoveHint::kHolderGone || hint == MoveHint::kHardwareAddress) {
        switch (m_placeChecks.Ask(identity, place, GetTickCount())) {
            case PlaceChecks::Standing::kStarted:
                SendPresenceToAddr(place.address, place.port, kCommandBrEntry);
                SetTimer(kPlaceCheckTimer, kPlaceCheckTickMs);
                return;
            case PlaceChecks::Standing::kWaiting:
                return;
            case PlaceChecks::Standing::kSilent:
                break;
        }
    }
    if (m_markMoveOffers.Offer(identity, buddy)) TellMarkMoveOffers();
}

BOOL CMsgEngine::CheckPlaceAfterExit(const BuddyRecord& holder)
{
    if (m_pSettings == nullptr) return FALSE;
    const std::string identity(FixedFieldText(holder.identity));
    const MemoPlace place = MemoPlaceOf(*m_pSettings, identity);
    if (m_placeChecks.Ask(identity, place, GetTickCount()) == PlaceChecks::Standing::kStarted) {
        SendPresenceToAddr(place.address, place.port, kCommandBrEntry);
        SetTimer(kPlaceCheckTimer, kPlaceCheckTickMs);
    }
    // Where no check can wait for it (too many under way), the exit counts at once, as it always did.
    if (!m_placeChecks.NoteExit(identity)) return FALSE;
    m_besideAtExit[identity] = ClaimantsBeside(holder);
    return TRUE;
}

void CMsgEngine::OnPlaceCheckTimer()
{
    const PlaceChecks::Due due = m_placeChecks.Tick(GetTickCount());
    for (const MemoPlace& place : due.repeat) SendPresenceToAddr(place.address, place.port, kCommandBrEntry);
    if (!m_placeChecks.Pending()) KillTimer(kPlaceCheckTimer);
    // The holder whose exit stayed unanswered has gone now; then its claimants are looked at.
    for (const auto& [identity, place] : due.gone) DeleteBuddy(ListedAt(m_buddyList, place, identity));
    for (const std::string& identity : due.silent) ReviewClaimantsOf(identity);
}

std::vector<std::uint64_t> CMsgEngine::ClaimantsBeside(const BuddyRecord& holder) const
{
    const std::string identity(FixedFieldText(holder.identity));
    std::vector<std::uint64_t> beside;
    for (int i = 0; i < m_buddyList.GetCount() && beside.size() < kClaimantsBesideHolderKept; ++i) {
        const BuddyRecord* listed = m_buddyList.GetAt(i);
        if (listed != nullptr && listed != &holder && FixedFieldText(listed->identity) == identity &&
            MemoStandingOf(*listed, *m_pSettings) == MemoStanding::kClaims)
            beside.push_back(HostKey(*listed));
    }
    return beside;
}

void CMsgEngine::HearPlace(const MsgPacket& packet)
{
    // An exit says nothing of whether anybody is there: the check it started waits for an answer.
    if ((packet.command & kCommandMask) == kCommandBrExit) return;
    m_placeChecks.Heard(packet, packet.extensionLevel != 0 ? std::string(FixedFieldText(packet.macText)) : std::string());
    // A holder that answered after its exit stays: what was noted for its leaving goes.
    std::erase_if(m_besideAtExit, [this](const auto& noted) { return !m_placeChecks.IsChecking(noted.first); });
}

void CMsgEngine::KeepPeerKey(const HostId& host, const std::string& fingerprint)
{
    const BuddyRecord* listed = m_buddyList.FindByAddress(&host);
    if (listed == nullptr || m_pSettings == nullptr || fingerprint.empty()) return;
    switch (MemoStandingOf(*listed, *m_pSettings)) {
        case MemoStanding::kHolds:
            // The first key the buddy gives where its mark holds is kept, as a host key is: a later
            // claimant's key is compared with it, and only the user replaces it (by marking anew).
            m_pSettings->memoKeys.emplace(std::string(FixedFieldText(listed->identity)), fingerprint);
            break;
        case MemoStanding::kClaims:
            if (m_claimantKeys.Give(host, fingerprint)) TellMarkMoveOffers();
            break;
        case MemoStanding::kNone:
            break;
    }
}

void CMsgEngine::ReviewClaimantsOf(const std::string& identity, const BuddyRecord* besides)
{
    for (int i = 0; i < m_buddyList.GetCount(); ++i) {
        const BuddyRecord* listed = m_buddyList.GetAt(i);
        if (listed != nullptr && listed != besides && FixedFieldText(listed->identity) == identity)
            ReviewMarkClaim(*listed);
    }
}

void CMsgEngine::ReviewClaimsAfterLeaving(const BuddyRecord& leaving)
{
    if (m_pSettings == nullptr) return;
    const bool held = MemoStandingOf(leaving, *m_pSettings) == MemoStanding::kHolds;
    const std::string identity(FixedFieldText(leaving.identity));
    if (held) m_pSettings->memoLastHeard[identity] = std::to_string(leaving.lastHeard);
    std::vector<std::string> uncountedLeft;
    bool changed = m_markMoveOffers.Withdraw(leaving, &uncountedLeft);
    if (m_emptyingHostList) return;
    // The claimants past those the offers kept may be listed still: they are looked at again.
    for (const std::string& left : uncountedLeft) ReviewClaimantsOf(left, &leaving);
    if (held) {
        // Those that claim its identity from now on may be the buddy come back elsewhere; those listed
        // beside it (when its exit came, for an exit its place was asked about) were not it.
        auto atExit = m_besideAtExit.extract(identity);
        m_marksWithoutHolder[identity] = atExit ? std::move(atExit.mapped()) : ClaimantsBeside(leaving);
    }
    if (changed) TellMarkMoveOffers();
}

std::optional<MoveFacts> CMsgEngine::MarkMoveFacts(const std::string& identity, std::uint64_t hostKey) const
{
    const HostId* claimant = m_markMoveOffers.SoleClaimant(identity);
    if (m_pSettings == nullptr || claimant == nullptr || HostKey(*claimant) != hostKey) return std::nullopt;
    MoveFacts facts;
    facts.markPlace = MemoPlaceOf(*m_pSettings, identity);
    facts.placeSilent = m_placeChecks.IsSilent(identity);
    facts.backToFormerPlace = FormerPlaceOf(*m_pSettings, identity).Is(*claimant);
    if (const BuddyRecord* holder = ListedAt(m_buddyList, facts.markPlace, identity))
        facts.lastHeard = holder->lastHeard;
    else if (const auto heard = m_pSettings->memoLastHeard.find(identity); heard != m_pSettings->memoLastHeard.end())
        facts.lastHeard = std::strtoll(heard->second.c_str(), nullptr, 10);
    const auto kept = m_pSettings->memoKeys.find(identity);
    facts.key = MatchOfKeys(kept != m_pSettings->memoKeys.end() ? kept->second : std::string(),
                            m_claimantKeys.KeyOf(*claimant));
    return facts;
}

std::string CMsgEngine::MarkMoveOffer(const std::string& identity, std::uint64_t hostKey) const
{
    const std::optional<MoveFacts> facts = MarkMoveFacts(identity, hostKey);
    const HostId* claimant = m_markMoveOffers.SoleClaimant(identity);
    if (!facts || claimant == nullptr) return {};
    const BuddyRecord* listed = m_buddyList.FindByAddress(claimant);
    return MarkMoveOfferText(identity, listed != nullptr ? std::string(FixedFieldText(listed->displayName)) : std::string(),
                             *claimant, *facts, *m_pSettings);
}

void CMsgEngine::TellMarkMoveOffers()
{
    // Offers withdrawn leave the notice as it was: its click checks each offer again.
    if (m_markMoveOffers.Empty() || m_pSettings == nullptr) return;
    MoveNoticeSources sources;
    sources.nameAt = [this](const HostId& host) {
        const BuddyRecord* listed = m_buddyList.FindByAddress(&host);
        return listed != nullptr ? std::string(FixedFieldText(listed->displayName)) : std::string();
    };
    sources.factsOf = [this](const std::string& identity, const HostId& claimant) {
        return MarkMoveFacts(identity, HostKey(claimant)).value_or(MoveFacts{});
    };
    const MoveNoticeText text = MarkMoveNotice(m_markMoveOffers, *m_pSettings, sources);
    NoticeRequest notice;
    notice.title = "好友可能换了地址";
    notice.text = text.text;
    notice.alarming = text.alarming ? TRUE : FALSE;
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
    // Where the mark was is where a move back is offered when the buddy speaks there again.
    if (from.address != 0) m_pSettings->memoFormerPlaces[identity] = PlaceText(from.address, from.port);
    m_markMoveOffers.Settle(identity);
    m_marksWithoutHolder.erase(identity);
    m_placeChecks.Forget(identity);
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
