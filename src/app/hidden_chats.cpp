/*
 * Charges each hidden chat window to its sender: Reserve hands out an item before the window
 * exists, and Keep ties the window to that item or gives it back.
 */
#include "app/hidden_chats.h"

HiddenChats::Room HiddenChats::Reserve(DWORD address, SourceClass sourceClass)
{
    // A window the user showed no longer counts here.
    ForgetWindows(m_windows, m_ledger, true);
    const SourceLedger::Item item = m_nextItem++;
    const SourceLedger::Admission admission = m_ledger.Charge(item, address, sourceClass);
    return {admission.admitted ? item : 0, TakeEvicted(m_windows, admission.evicted)};
}

void HiddenChats::Keep(SourceLedger::Item item, QWidget* window)
{
    if (item == 0) return;
    if (window == nullptr) {
        m_ledger.Release(item);
        return;
    }
    m_windows[item] = window;
}
