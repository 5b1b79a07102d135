#pragma once
// Flags of CMsgEngine::LoadKeyPairs and OpenKeySet.
#include "platform/win_types.h"

// Delete and make again the containers of a set whose container opens but whose key does not work.
constexpr int kKeyRecreate = 1;
// Report every failing step in an error box.
constexpr int kKeyReport = 2;

// The room of the private-key blobs that the key store reads and writes.
constexpr DWORD kKeyBlobRoom = 1024;
