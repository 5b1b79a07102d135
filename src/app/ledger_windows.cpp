/*
 * Keeps a store's window map in step with its ledger: ForgetWindows releases the items it erases,
 * while TakeEvicted releases nothing, as the ledger already evicted those.
 */
#include "app/ledger_windows.h"

void ForgetWindows(LedgerWindows& windows, SourceLedger& ledger, bool visible)
{
    for (auto at = windows.begin(); at != windows.end();)
        if (at->second.isNull() || at->second->isVisible() == visible) {
            ledger.Release(at->first);
            at = windows.erase(at);
        } else {
            ++at;
        }
}

std::vector<QPointer<QWidget>> TakeEvicted(LedgerWindows& windows, const std::vector<SourceLedger::Item>& evicted)
{
    std::vector<QPointer<QWidget>> taken;
    for (const SourceLedger::Item item : evicted) {
        const auto window = windows.find(item);
        // An item reserved but not yet given a window has no entry here.
        if (window == windows.end()) continue;
        taken.push_back(window->second);
        windows.erase(window);
    }
    return taken;
}
