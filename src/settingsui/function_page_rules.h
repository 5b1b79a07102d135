#pragma once
// The rules of the page "功能设置" that need no window: the five status bits it owns, and how the
// automatic refresh timer follows its box and minutes.
#include "net/message_commands.h"
#include "platform/win_types.h"

#include <array>

// The status bits of the page's switches, in the page's order; a bit is set while its feature is off:
// announce entry, announce exit, remote assistance requests, voice requests, faces and pictures.
inline constexpr std::array<DWORD, 5> kFunctionStatusBits = {kStatusNoEntryNotice, kStatusNoExitNotice,
                                                             kStatusRefusesAssistance, kStatusRefusesVoice,
                                                             kStatusRefusesPictures};

// The status word with the page's five bits following the switches (ticked clears the bit).
DWORD StatusWithSwitches(DWORD status, const std::array<bool, 5>& switchedOn);

// What the automatic refresh does after OK.
struct AutoRefreshPlan {
    bool rearm = false;  // the timer restarts with storedMinutes
    bool stop = false;   // the timer stops
    int storedMinutes = 0;
};
inline constexpr int kLowestRefreshMinutes = 10;
// wasOn/oldMinutes are the settings, on/minutes the page; hasOwner is false for a dialog without a
// panel, whose timer cannot be reached.
AutoRefreshPlan PlanAutoRefresh(bool wasOn, int oldMinutes, bool on, int minutes, bool hasOwner);
