#include "app/popped_chats.h"

#include <algorithm>

void PoppedChats::ForgetHidden()
{
    // A window the user closed or hid no longer counts; the user dealt with it.
    std::erase_if(m_entries, [](const Entry& entry) { return entry.window.isNull() || !entry.window->isVisible(); });
}

bool PoppedChats::MayPopUp(std::uint64_t hostKey)
{
    ForgetHidden();
    if (m_entries.size() >= kMaxShown) return false;
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [hostKey](const Entry& entry) { return entry.hostKey == hostKey; });
}

void PoppedChats::Popped(QWidget* window, std::uint64_t hostKey)
{
    if (window == nullptr) return;
    ForgetHidden();
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [window](const Entry& entry) { return entry.window.data() == window; });
    if (!known) m_entries.push_back({window, hostKey});
}

std::size_t PoppedChats::Shown()
{
    ForgetHidden();
    return m_entries.size();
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
