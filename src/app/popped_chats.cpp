#include "app/popped_chats.h"

#include <algorithm>

void PoppedChats::ForgetHidden()
{
    // A window the user closed or hid no longer counts; the user dealt with it.
    for (auto at = m_windows.begin(); at != m_windows.end();)
        if (at->second.isNull() || !at->second->isVisible()) {
            m_ledger.Release(at->first);
            at = m_windows.erase(at);
        } else {
            ++at;
        }
}

PoppedChats::Room PoppedChats::MayPopUp(std::uint64_t hostKey, DWORD address, SourceClass sourceClass)
{
    ForgetHidden();
    Room room;
    const SourceLedger::Admission admission = m_ledger.Charge(hostKey, address, sourceClass);
    room.admitted = admission.admitted;
    for (const SourceLedger::Item host : admission.evicted) {
        const auto window = m_windows.find(host);
        if (window == m_windows.end()) continue;
        room.makingWay.push_back(window->second);
        m_windows.erase(window);
    }
    return room;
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
    ForgetHidden();
    return m_ledger.Total();
}

bool PoppedChats::MayHideForReceive()
{
    // One the user opened (or that went) no longer waits.
    std::erase_if(m_hiddenForReceive,
                  [](const QPointer<QWidget>& window) { return window.isNull() || window->isVisible(); });
    return m_hiddenForReceive.size() < kMaxHiddenForReceive;
}

void PoppedChats::HiddenForReceive(QWidget* window)
{
    if (window != nullptr) m_hiddenForReceive.emplace_back(window);
}
