#pragma once
// Colour conversions shared by the owner-drawn controls: COLORREF <-> packed hue/luminance/saturation,
// the lighten/darken/saturate adjuster, and COLORREF <-> QColor.
#include "platform/win_types.h"

#include <QColor>

// Packed HLS: bits 0-7 hue (0..255 spans 0..360 degrees), bits 8-15 luminance, bits 16-23 saturation.
DWORD ColorToHls(COLORREF color);
COLORREF HlsToColor(DWORD hls);

// Moves luminance and saturation by percentages (-100..100): positive toward 255, negative toward 0.
COLORREF AdjustColor(COLORREF color, int luminancePercent, int saturationPercent);

inline QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}
inline COLORREF ToColorRef(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}
