/*
 * Keeps the hosts that claim each identity and writes the notice, the offer text and the click's
 * link from them. Offer adds claimants, Withdraw and Settle take them away. SoleClaimant decides
 * whether an identity can be moved: MarkMoveNotice and MarkMoveLink both go by it, so the link
 * holds just the identities with one claimant. ReadMarkMoveLink expects that link without its
 * prefix and gives back pairs of identity and host key.
 */
#include "net/mark_move_offers.h"

#include "common/settings.h"
#include "net/buddy_identity.h"
#include "common/hex_text.h"
#include "common/date_time_text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <sstream>

namespace {

// An identity is at most the 15 characters of a buddy record's field.
constexpr std::size_t kMaxIdentityBytes = sizeof BuddyRecord::identity - 1;

bool SameHost(const HostId& a, const HostId& b)
{
    return HostKey(a) == HostKey(b);
}

std::string Place(const HostId& host)
{
    return PlaceText(host.address, host.port);
}

std::string KeyWords(KeyMatch key)
{
    switch (key) {
        case KeyMatch::kSame:
            return "公钥与他上次给的相同";
        case KeyMatch::kDifferent:
            return "公钥与他上次给的不同！";
        case KeyMatch::kNotGiven:
            return "未给出公钥，无法与他上次给的比对！";
        case KeyMatch::kNoneKept:
            // Leaves the switch for the last return, which says that he never gave a key.
            break;
    }
    return "他从未给过公钥，无从比对";
}

// What is known of a sole claimant, in plain words.
std::string FactsText(const std::string& identity, const HostId& claimant, const MoveFacts& facts)
{
    std::string text = "。同一硬件标识 " + identity + "，现在 " + Place(claimant);
    if (facts.backToFormerPlace) text += "（您上次把标记从这里移走）";
    text += "；标记所在 " + PlaceText(facts.markPlace.address, facts.markPlace.port);
    if (facts.placeSilent) text += " 已询问，无应答";
    text += facts.lastHeard != 0 ? "，最后听到于 " + FormatLocalSeconds(facts.lastHeard, "%Y-%m-%d %H:%M:%S")
                                 : "，本机没有听到过他的时间";
    return text + "；" + KeyWords(facts.key);
}

}  // namespace

bool MarkMoveOffers::Offer(const std::string& identity, const HostId& claimant)
{
    // A new entry gets its first claimant in this same call, so an identity in m_offers has at
    // least one kept host. SoleClaimant relies on that.
    Claimants& claimants = m_offers[identity];
    if (std::any_of(claimants.kept.begin(), claimants.kept.end(),
                    [&](const HostId& kept) { return SameHost(kept, claimant); }))
        return false;
    if (claimants.kept.size() < kKeptPerIdentity) {
        // Only address and port are taken over, so nameAt and factsOf are later handed a host with
        // just these two from the claimant.
        HostId kept;
        kept.address = claimant.address;
        kept.port = claimant.port;
        claimants.kept.push_back(kept);
        return true;
    }
    // A crowd of copiers cannot grow this past the bound.
    if (claimants.uncounted) return false;
    // The flag stays set as long as the entry lives. After a 65th claimant, even when 63 of the 64
    // kept hosts have left, Count is 2 and no sole claimant is named.
    claimants.uncounted = true;
    return true;
}

bool MarkMoveOffers::Withdraw(const HostId& host, std::vector<std::string>* uncountedLeft)
{
    bool changed = false;
    for (auto it = m_offers.begin(); it != m_offers.end();) {
        auto& kept = it->second.kept;
        const auto gone = std::remove_if(kept.begin(), kept.end(), [&](const HostId& k) { return SameHost(k, host); });
        // Compared before the erase below, which makes gone invalid.
        changed = changed || gone != kept.end();
        kept.erase(gone, kept.end());
        if (!kept.empty()) {
            ++it;
            continue;
        }
        // The identity is copied out before erase destroys the entry that holds it.
        if (it->second.uncounted && uncountedLeft != nullptr) uncountedLeft->push_back(it->first);
        it = m_offers.erase(it);
    }
    return changed;
}

bool MarkMoveOffers::Settle(const std::string& identity)
{
    return m_offers.erase(identity) != 0;
}

// The pointer leads into the kept list, so it must be used before the next Offer, Withdraw or
// Settle.
const HostId* MarkMoveOffers::SoleClaimant(const std::string& identity) const
{
    const auto found = m_offers.find(identity);
    if (found == m_offers.end() || found->second.Count() != 1) return nullptr;
    // A count of 1 is one kept host, not the uncounted mark alone, because Withdraw drops an entry
    // once its kept list is empty.
    return &found->second.kept.front();
}

MoveNoticeText MarkMoveNotice(const MarkMoveOffers& offers, const CSettings& settings,
                              const MoveNoticeSources& sources)
{
    MoveNoticeText notice;
    bool anyOffered = false;
    for (const auto& [identity, claimants] : offers.Offers()) {
        if (!notice.text.empty()) notice.text += "\n";
        notice.text += AsBuddy(MarkedNameOf(settings, identity)) + " 可能换了地址: ";
        std::string places;
        for (std::size_t i = 0; i < claimants.NamedCount(); ++i) {
            if (!places.empty()) places += "、";
            places += sources.nameAt(claimants.kept[i]) + "(" + Place(claimants.kept[i]) + ")";
        }
        notice.text += places;
        // With six claimants, four are named and this adds that there are others.
        if (claimants.Count() > claimants.NamedCount()) notice.text += " 等";
        if (claimants.Count() > 1) notice.text += "。多处自称是他，未选定任何一处";
        const HostId* sole = offers.SoleClaimant(identity);
        // An empty factsOf leaves a sole claimant's line without facts and the notice without its
        // closing warning. nameAt is called unchecked and must be set.
        if (sole == nullptr || !sources.factsOf) continue;
        const MoveFacts facts = sources.factsOf(identity, *sole);
        notice.text += FactsText(identity, *sole, facts);
        // One alarming claimant is enough to mark the whole notice, whatever the other identities
        // show.
        notice.alarming = notice.alarming || facts.Alarming();
        anyOffered = true;
    }
    if (anyOffered) notice.text += std::string("\n") + kAnyoneCanClaim;
    return notice;
}

std::string MarkMoveOfferText(const std::string& identity, const std::string& claimantName, const HostId& claimant,
                              const MoveFacts& facts, const CSettings& settings)
{
    return AsBuddy(MarkedNameOf(settings, identity)) + " 可能换了地址: " + claimantName + "(" + Place(claimant) + ")" +
           FactsText(identity, claimant, facts) + "\n" + kAnyoneCanClaim;
}

std::string MarkMoveLink(const MarkMoveOffers& offers)
{
    std::string link = kMarkMoveLinkPrefix;
    bool any = false;
    for (const auto& [identity, claimants] : offers.Offers()) {
        const HostId* sole = offers.SoleClaimant(identity);
        if (sole == nullptr) continue;
        // The identity is a peer's text: in hex it holds no separator of the link.
        std::string hex(identity.size() * 2 + 1, '\0');
        BytesToHex(reinterpret_cast<const BYTE*>(identity.data()), static_cast<int>(identity.size()), hex.data());
        // The string was made one longer than its digits, as room for a closing NUL, which must
        // not get into the link. Identity "AB" becomes "4142", then "@" and the host key.
        hex.pop_back();
        link += (any ? ";" : "") + hex + "@" + std::to_string(HostKey(*sole));
        any = true;
    }
    return any ? link : std::string();
}

std::vector<std::pair<std::string, std::uint64_t>> ReadMarkMoveLink(const std::string& rest)
{
    std::vector<std::pair<std::string, std::uint64_t>> moves;
    std::istringstream items(rest);
    std::string item;
    while (std::getline(items, item, ';')) {
        const std::size_t at = item.find('@');
        // The digits before "@" must be even in number, from 2 to 30, two for each of at most 15
        // bytes, so the decoded identity fits the buffer. An item that breaks this is skipped and
        // the others are still read.
        if (at == std::string::npos || at == 0 || at % 2 != 0 || at > 2 * kMaxIdentityBytes) continue;
        BYTE identity[kMaxIdentityBytes];
        int count = 0;
        HexToBytes(item.substr(0, at).c_str(), identity, sizeof identity, &count);
        // Text without digits after the "@" gives host key 0.
        moves.emplace_back(std::string(reinterpret_cast<const char*>(identity), count),
                           std::strtoull(item.c_str() + at + 1, nullptr, 10));
    }
    return moves;
}
