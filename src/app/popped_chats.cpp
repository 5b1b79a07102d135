#include "app/popped_chats.h"

PoppedChats::Room PoppedChats::MayPopUp(std::uint64_t hostKey, DWORD address, SourceClass sourceClass)
{
    // A window the user closed or hid no longer counts; the user dealt with it.
    ForgetWindows(m_windows, m_ledger, false);
    const SourceLedger::Admission admission = m_ledger.Charge(hostKey, address, sourceClass);
    return {admission.admitted, TakeEvicted(m_windows, admission.evicted)};
}

void PoppedChats::Popped(QWidget* window, std::uint64_t hostKey)
{
    if (window == nullptr) {
        m_ledger.Release(hostKey);
        return;
    }
    m_windows[hostKey] = window;
}

std::size_t PoppedChats::Shown()
{
    ForgetWindows(m_windows, m_ledger, false);
    return m_ledger.Total();
}
