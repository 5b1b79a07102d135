#pragma once
// The transparency of the four kinds of windows as the opacity dialog edits it: a percentage from 0
// (opaque) to 80 per kind, a slider position in 1/255 steps, and what stays after the dialog.
#include "settingsui/opacity_kind.h"

#include <functional>

class CSettings;

using OpacityPercents = ByOpacityKind<int>;
using OpacityMoved = ByOpacityKind<bool>;  // the slider was moved

inline constexpr int kMaxOpacityPercent = 80;
inline constexpr int kMaxOpacityPosition = kMaxOpacityPercent * 255 / 100;  // 204

inline int OpacityPositionOfPercent(int percent) { return percent * 255 / 100; }
inline int OpacityPercentOfPosition(int position) { return position * 100 / 255; }

OpacityPercents OpacityPercentsOf(const CSettings& settings);

// Confirmed after a slider moved: the dialog's four percentages are stored (true: save them).
// Otherwise each kind whose slider moved away from the stored percentage gets the stored alpha back.
bool FinishOpacityDialog(CSettings& settings, const OpacityPercents& stored, const OpacityPercents& chosen,
                         const OpacityMoved& moved, bool confirmed,
                         const std::function<void(OpacityKind, int)>& applyAlpha);
