#pragma once
// The buddy tree's look as the tree-style dialog edits it: the background style, its picture,
// placement and gradient, thirteen colours and whether a memo name hides the host name.
#include "platform/win_types.h"

#include <array>
#include <string>

class CSettings;

inline constexpr int kTreeStyleColourCount = 13;

struct TreeStyleValues {
    int style = 1;  // 0 system default, 1 picture, 2 gradient, 3 solid colour
    int builtInPicture = 1;
    std::string picturePath;
    int stretch = 1;
    int gradientMode = 0;
    // In the order of the dialog's colour buttons: gradient start and end, fill, selected frame and
    // fill, memo name, host, address, signature, own group name, user name, user group, peer group.
    std::array<COLORREF, kTreeStyleColourCount> colours{};
    int hideHostIfMemo = 1;
    bool operator==(const TreeStyleValues&) const = default;
};

// "还原为默认值": the default colours, the built-in picture tiled, a horizontal gradient, style 1 and
// hidden host names.
TreeStyleValues DefaultTreeStyleValues();
TreeStyleValues TreeStyleValuesOf(const CSettings& settings);

// A picture file that is gone gives way to the built-in picture, stretched (before the dialog opens).
void ReplaceMissingTreePicture(CSettings& settings);

// Stores the values (a path of 260 characters or more is not taken). False when the path names a
// file that is not there: the built-in picture, stretched, then stands in for it.
bool StoreTreeStyleValues(CSettings& settings, const TreeStyleValues& values);

// Writes every remembered value back.
void RestoreTreeStyleValues(CSettings& settings, const TreeStyleValues& remembered);

// The view is filled anew whenever the system's own style is left or taken; other styles only redraw.
inline bool TreeStyleNeedsRefill(int styleBefore, int styleAfter)
{
    return styleBefore == 0 || styleAfter == 0;
}
