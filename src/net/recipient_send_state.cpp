/*
 * Manages the buddy reference of a send record. Moving hands the reference over and leaves null in
 * the source, so its destructor releases nothing and each reference is released once.
 */
#include "net/recipient_send_state.h"

#include <utility>

RecipientSendState::~RecipientSendState()
{
    if (buddy != nullptr) ReleaseBuddy(buddy);
}

RecipientSendState::RecipientSendState(RecipientSendState&& other) noexcept
    : buddy(std::exchange(other.buddy, nullptr)),
      state(other.state),
      command(other.command),
      datagram(std::move(other.datagram))
{
}

RecipientSendState& RecipientSendState::operator=(RecipientSendState&& other) noexcept
{
    if (this != &other) {
        if (buddy != nullptr) ReleaseBuddy(buddy);
        buddy = std::exchange(other.buddy, nullptr);
        state = other.state;
        command = other.command;
        datagram = std::move(other.datagram);
    }
    return *this;
}

void RecipientSendState::SetBuddy(BuddyRecord* record)
{
    // Retaining before releasing keeps the record alive when the same buddy is set again.
    if (record != nullptr) RetainBuddy(record);
    if (buddy != nullptr) ReleaseBuddy(buddy);
    buddy = record;
}
