#pragma once
// The chat windows that the network made and nobody shows: one hidden for an offer's automatic
// receive or for a share download's offer, one made for a question (assistance, voice) that found no
// room to pop up, and a popped window hidden to make way for a higher class. Each costs far more than
// an unread record, so they are charged by the sender's class (net/source_ledger.h) like the popped
// ones: a few per address, a part for strangers and one kept for marked hosts. A window that gives way
// is closed, and what it held is counted and told; one refused is not made (its sender is refused or
// waits as an unread record). A window the user shows, or that goes, leaves the ledger.
#include "app/ledger_windows.h"
#include "net/source_ledger.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class HiddenChats {
public:
    // A class handing in its work (40 offers at once) keeps its windows; a flood of names does not.
    static constexpr SourceBounds kBounds{4, 16, 64, 16};

    struct Room {
        SourceLedger::Item item = 0;  // 0: refused
        std::vector<QPointer<QWidget>> givingWay;  // hidden windows to close for it
    };
    // Room for one more hidden window from the sender at that address (network order) and in that
    // class; the room is held until Keep names the window (or null, and the room is let go).
    Room Reserve(DWORD address, SourceClass sourceClass);
    void Keep(SourceLedger::Item item, QWidget* window);
    // What gave way or was refused since the last call.
    SourceDrops TakeDrops() { return m_ledger.TakeDrops(); }

private:
    SourceLedger m_ledger{kBounds};
    SourceLedger::Item m_nextItem = 1;
    LedgerWindows m_windows;
};
