#pragma once
// The invitations that wait for the user's consent. Any host may send any number of them, so one
// waits per room and sender (a repeat replaces it), a few wait in all (the oldest goes first), and a
// sender has one notice at a time: its next invitation is told when the user accepted the one shown.
#include "groups/group_record.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct PendingInvitation {
    GroupRecord record;
    std::string senderKey;
    DWORD senderAddress = 0;
    // How the invitation's notice names its sender.
    std::string senderText;
    HostId sender{};  // to whom its notice is charged
};

class PendingInvitations {
public:
    static constexpr std::size_t kMaxWaiting = 32;
    // Senders told of an invitation until the notices are dropped.
    static constexpr std::size_t kMaxNoticedSenders = 32;

    // Keeps the invitation; true when it is to be told (its sender has no notice yet).
    bool Add(const PendingInvitation& invitation);
    // The first waiting invitation to the room, taken out.
    std::optional<PendingInvitation> Take(DWORD groupId);
    // After an accepted invitation: the sender's next waiting one, now to be told, or null.
    const PendingInvitation* NextToTell(DWORD senderAddress);
    // The notices were dropped: so are the invitations.
    void Clear();

    const std::vector<PendingInvitation>& Waiting() const { return m_waiting; }

private:
    bool TellSender(DWORD senderAddress);

    std::vector<PendingInvitation> m_waiting;  // oldest first
    std::set<DWORD> m_noticedSenders;
};
