#pragma once
// The chat windows that received messages popped up, as opposed to those the user opened: a flood of
// new senders would otherwise make a window each. At most one such window per address and port is up,
// and a few in all, charged by the sender's class (net/source_ledger.h): two are kept for marked
// hosts, strangers share two, and a newcomer finds room only from a lower class or from an address
// holding more than its share. A message that finds no room waits in the unread queue, as with "only
// notify"; a window that makes way for a higher class is hidden and waits there too (app/hidden_chats.h).
#include "app/ledger_windows.h"
#include "net/source_ledger.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

class PoppedChats {
public:
    static constexpr std::size_t kMaxShown = 8;
    static constexpr SourceBounds kBounds{2, 2, kMaxShown, 2};

    struct Room {
        bool admitted = false;
        std::vector<QPointer<QWidget>> makingWay;  // popped windows to hide for it
    };
    // Whether the network may show one more window for the host (HostKey) at that address (network
    // order) and in that class now; the room is held for it until Popped.
    Room MayPopUp(std::uint64_t hostKey, DWORD address, SourceClass sourceClass);
    // The window just shown for a message from the host (null: none was, and the room is let go).
    void Popped(QWidget* window, std::uint64_t hostKey);
    // The popped windows that are still up.
    std::size_t Shown();

private:
    SourceLedger m_ledger{kBounds};
    LedgerWindows m_windows;  // by host
};
