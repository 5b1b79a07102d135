#pragma once
// The claimants the program thinks may be a marked buddy come back elsewhere (net/buddy_identity.h,
// LikelyMoveOf), gathered for the one notice that offers the user to move each mark. The program
// decides nothing: an identity with one such claimant gets a move the user may click; an identity
// with two or more shows them all and none is chosen.
#include "net/buddy_identity.h"
#include "net/buddy_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CSettings;

class MarkMoveOffers {
public:
    // Claimants the notice names per identity, and those kept per identity so that the count of the
    // others follows them as they leave; a crowd past that is only known to be there.
    static constexpr std::size_t kNamedPerIdentity = 4;
    static constexpr std::size_t kKeptPerIdentity = 64;

    struct Claimants {
        std::vector<HostId> kept;  // in the order they were offered; the first are named
        bool uncounted = false;    // more claimants came than are kept
        std::size_t Count() const { return kept.size() + (uncounted ? 1 : 0); }
        std::size_t NamedCount() const { return std::min(kept.size(), kNamedPerIdentity); }
    };

    // A claimant of identity the user may want to move its mark to; true when the offer changed.
    bool Offer(const std::string& identity, const HostId& claimant);
    // The host left or no longer claims: its offers go; true when any went. An identity whose kept
    // claimants have all gone is no longer offered; when more had come than were kept, it is named in
    // uncountedLeft, so that those still listed may be looked at again.
    bool Withdraw(const HostId& host, std::vector<std::string>* uncountedLeft = nullptr);
    // The mark of identity was given or moved by the user: nothing is offered for it any more.
    bool Settle(const std::string& identity);
    bool Empty() const { return m_offers.empty(); }
    // The one claimant the notice's click moves the identity's mark to; nullptr while there are none
    // or several.
    const HostId* SoleClaimant(const std::string& identity) const;
    const std::map<std::string, Claimants>& Offers() const { return m_offers; }

private:
    std::map<std::string, Claimants> m_offers;
};

// Whether a claimant's public key is the one kept beside the mark (settings' memoKeys).
enum class KeyMatch : std::uint8_t {
    kNoneKept,   // the buddy never gave one at the mark's place
    kSame,
    kDifferent,
    kNotGiven,   // one is kept, and the claimant gave none
};
// What is known when one host claims an identity, said in the notice so that the user can judge it.
struct MoveFacts {
    MemoPlace markPlace;           // where the mark holds now
    bool placeSilent = false;      // that place was asked and did not answer
    std::int64_t lastHeard = 0;    // local seconds the buddy was last heard there; 0: not known
    bool backToFormerPlace = false;  // the claimant is where the user moved the mark from
    KeyMatch key = KeyMatch::kNoneKept;
    bool Alarming() const { return key == KeyMatch::kDifferent || key == KeyMatch::kNotGiven; }
};
struct MoveNoticeSources {
    std::function<std::string(const HostId&)> nameAt;  // the name a listed host announces
    std::function<MoveFacts(const std::string& identity, const HostId& claimant)> factsOf;
};
struct MoveNoticeText {
    std::string text;
    bool alarming = false;  // a claimant's key is not the one kept: the notice says it in red
};
// The notice: "好友LiSi 可能换了地址" with the claimant's name and address, or a line per identity when
// there are several, and where several claim one identity, that none is chosen. A sole claimant's
// line says what is known of it, and the notice that anyone can announce a buddy's identity.
MoveNoticeText MarkMoveNotice(const MarkMoveOffers& offers, const CSettings& settings,
                              const MoveNoticeSources& sources);
// The offer of one claimant, whole, as the user's click shows it before anything moves.
std::string MarkMoveOfferText(const std::string& identity, const std::string& claimantName, const HostId& claimant,
                              const MoveFacts& facts, const CSettings& settings);
inline constexpr char kAnyoneCanClaim[] = "任何主机都能声称某位好友的标识：确认是他，再移动。";
// The link of the notice's click and what it reads: the identities (in hex) whose sole claimant it
// moves to.
std::string MarkMoveLink(const MarkMoveOffers& offers);
std::vector<std::pair<std::string, std::uint64_t>> ReadMarkMoveLink(const std::string& rest);
inline constexpr char kMarkMoveLinkPrefix[] = "#MARKMOVE:";
