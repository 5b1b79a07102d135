#pragma once
// The proofs that a key set works: a sample enciphered with its public key and deciphered with its
// key pair, directly (Enhanced set) or through an RC2 session key wrapped with it (Base set). Success
// of every step is the proof; with report, the failing step is shown with its error code.
#include "common/key_set.h"

BOOL ProveEnhancedSet(const KeySet& set, bool report);
BOOL ProveBaseSet(const KeySet& set, bool report);
