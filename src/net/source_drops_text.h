#pragma once
// The senders of what a bound dropped, as the user is told them: each address with the name listed
// there, when one is.
#include "net/source_ledger.h"

#include <string>

// "198.18.0.9 (ann)、198.18.0.10" and "等" when more senders lost something than are named.
std::string DroppedSendersText(const SourceDrops& drops, const CBuddyList* hosts);
