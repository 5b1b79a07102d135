#pragma once
// The identifiers of the engine window's timers.
#include "platform/win_types.h"

inline constexpr UINT_PTR kListOfferTimer = 0x104;     // waiting for a host-list answer after 0x18
inline constexpr UINT_PTR kListRequestTimer = 0x105;   // waiting for the rest of a host list
inline constexpr UINT_PTR kSecondEntryTimer = 0x106;   // the entry again to the other subnets
inline constexpr UINT_PTR kEntryAnswerTimer = 0x109;   // the delayed entry answers are due
inline constexpr UINT_PTR kQuietPeriodTimer = 0x111;   // end of the quiet period after start or refresh
inline constexpr UINT_PTR kAutoRefreshTimer = 0x127;   // the automatic refresh
inline constexpr UINT_PTR kIdentityPassTimer = 0x200;  // the identity pass over the host list
inline constexpr UINT_PTR kLonePortTimer = 0x201;      // whether anybody answered on a port of our own
inline constexpr UINT_PTR kPlaceCheckTimer = 0x202;    // the checks of marks' places (net/place_checks.h)

inline constexpr UINT kQuietPeriodMs = 200000;
inline constexpr UINT kIdentityPassDelayMs = 2000;
inline constexpr UINT kPlaceCheckTickMs = 250;
// Long enough for every host on the LAN to answer the start's entry.
inline constexpr UINT kLonePortCheckMs = 15000;
