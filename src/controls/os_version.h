#pragma once
// The class of the running system as the drawing code distinguishes it (1..8; 0 when unknown).
// Our desktop counts as the newest NT branch, class 5.

constexpr int OS_CLASS_NT_LATEST = 5;  // NT 5.2 and every later version
constexpr int OS_CLASS_NT_XP = 8;      // NT 5.1; the drawing code treats classes below it as pre-XP

int GetOsVersionClass();
