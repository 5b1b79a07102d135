#pragma once
// The windows a store charges in its ledger (net/source_ledger.h), by the ledger's item: the store's
// helpers to let go of those that left and to take out those an admission evicted.
#include "net/source_ledger.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

using LedgerWindows = std::unordered_map<SourceLedger::Item, QPointer<QWidget>>;

// Releases and forgets the windows that went, and those visible or hidden as `visible` says.
void ForgetWindows(LedgerWindows& windows, SourceLedger& ledger, bool visible);
// The windows of the items an admission evicted, taken out of the map.
std::vector<QPointer<QWidget>> TakeEvicted(LedgerWindows& windows, const std::vector<SourceLedger::Item>& evicted);
