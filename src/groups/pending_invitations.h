#pragma once
// The invitations that wait for the user's consent. Any host may send any number of them, so one
// waits per room and sender (a repeat replaces it), and each is charged to its sender's address in
// the ledger of its class: a stranger's never pushes out a buddy's, and a sender holds a few at most.
// What is pushed out or refused is counted with its senders until it is taken (TakeDrops).
#include "groups/group_record.h"
#include "net/buddy_record.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PendingInvitation {
    GroupRecord record;
    std::string senderKey;
    DWORD senderAddress = 0;
    // How the invitation's notice names its sender.
    std::string senderText;
    HostId sender{};  // to whom it and its notice are charged
    SourceLedger::Item charge = 0;
};

class PendingInvitations {
public:
    // Below the notice popup's own bounds, so that every invitation kept can have its notice.
    static constexpr SourceBounds kBounds{.perAddress = 4, .strangers = 16, .inAll = 64, .oldestGivesWay = true};

    enum class Added { kToTell, kRepeat, kRefused };
    struct Result {
        // kToTell when it is new and kept, kRepeat when it replaced its sender's earlier one to the room.
        Added added = Added::kRefused;
        std::vector<PendingInvitation> pushedOut;  // what made room for it: their notices go
    };
    // Keeps the invitation from a source of that class, pushing out what the ledger gives up for it.
    Result Add(PendingInvitation invitation, SourceClass sourceClass);
    // The waiting invitation to the room from that address (without one, the first), taken out.
    std::optional<PendingInvitation> Take(DWORD groupId, std::optional<DWORD> senderAddress = std::nullopt);
    // The notices were dropped: so are the invitations.
    void Clear();

    const std::vector<PendingInvitation>& Waiting() const { return m_waiting; }
    // The invitations pushed out or refused since the last call, with their senders.
    SourceDrops TakeDrops() { return m_ledger.TakeDrops(); }

private:
    PendingInvitation Erase(SourceLedger::Item charge);

    std::vector<PendingInvitation> m_waiting;  // oldest first
    SourceLedger m_ledger{kBounds};
    SourceLedger::Item m_lastCharge = 0;
};
