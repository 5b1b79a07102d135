#pragma once
// The texts and numbers of presence traffic that do not depend on the engine window.
#include "platform/win_types.h"

#include <string>

class CSettings;

// The delay (ms) before an entry is answered: short in a small network or the local /24, longer as
// the host list grows. random is any non-negative random value.
UINT EntryAnswerDelay(int buddyCount, DWORD senderAddress, DWORD localAddress, int random);

// The group visibility list (0x75) of an invisible user: "nickname@##~@group@##~@key#key#...", with
// the identities whose memo group keeps the user visible; empty when there is none. The computer name
// stands in for an empty nickname.
std::string BuildVisibilityListBody(const CSettings& settings, const char* computerName);

// The answer to an information request (0x40).
inline constexpr const char kHostInfoAnswer[] = "Win32  ";
// The answer to an absence-information request (0x50) while not absent.
inline constexpr const char kNotAbsentAnswer[] = "无离开模式";
// The absence text of the current mode while absent, else kNotAbsentAnswer.
std::string AbsenceInfoAnswer(const CSettings& settings);
