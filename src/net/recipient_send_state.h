#pragma once
// The send record of one recipient of a message with receipts, shared by the chat window and the send job.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <vector>

// States of a recipient during delivery.
enum RecipientState : DWORD {
    kAwaitingKey = 0,  // a public-key request goes out on every pass
    kKeyKnown = 1,     // its own datagram is built (enciphered) on the next pass
    kPlain = 2,        // gets the common plain datagram
    kReady = 3,        // its datagram goes out on every pass until the receipt
    kConfirmed = 4,    // receipt arrived, or no recipient
};

// Holds one reference on its buddy, released when the record goes.
class RecipientSendState {
public:
    RecipientSendState() = default;
    ~RecipientSendState();
    RecipientSendState(RecipientSendState&& other) noexcept;
    RecipientSendState& operator=(RecipientSendState&& other) noexcept;
    RecipientSendState(const RecipientSendState&) = delete;
    RecipientSendState& operator=(const RecipientSendState&) = delete;

    // Takes a reference on buddy (released by the destructor); a null buddy is allowed.
    void SetBuddy(BuddyRecord* buddy);

    BuddyRecord* buddy = nullptr;
    DWORD state = kConfirmed;
    DWORD command = 0;
    std::vector<char> datagram;  // empty while the common plain datagram serves this recipient
};
