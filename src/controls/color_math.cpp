/*
 * Converts colours to packed hue, luminance and saturation and back, and shifts the last two by
 * percentages. AdjustColor unpacks through ColorToHls, changes the two bytes with AdjustByPercent,
 * and rebuilds the colour with HlsToColor. Fractions are cut at each packing, so a round trip can
 * change a colour slightly even with both percentages 0.
 */
#include "controls/color_math.h"

#include <algorithm>

namespace {

// One channel of the HLS -> RGB conversion; hue in degrees.
float HueToChannel(float m1, float m2, float hue)
{
    // Callers pass a hue shifted by up to 120 degrees, so one turn is enough to bring it back into
    // range.
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    // The channel climbs from m1 to m2 over the first 60 degrees, stays there until 180, falls
    // back by 240 and rests at m1.
    if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
    if (hue < 180.0f) return m2;
    if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
    return m1;
}

int AdjustByPercent(int value, int percent)
{
    // Moves by a share of the distance left: 100 at 50 percent gives 100 + 155 * 50 / 100 = 177.
    if (percent > 0) return (value + (255 - value) * percent / 100) & 0xFF;
    // Keeps the remaining share: 200 at -25 percent gives 200 * 75 / 100 = 150.
    if (percent < 0) return (value * (percent + 100) / 100) & 0xFF;
    return value;
}

}  // namespace

DWORD ColorToHls(COLORREF color)
{
    const float r = GetRValue(color);
    const float g = GetGValue(color);
    const float b = GetBValue(color);
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float sum = max + min;
    const float delta = max - min;
    const float l = sum / 510.0f;
    float s = 0.0f;
    float h = 0.0f;
    // Greys keep hue and saturation 0; delta would be a zero divisor for them.
    if (max != min) {
        s = l <= 0.5f ? delta / sum : delta / (510.0f - sum);
        const float rc = (max - r) / delta;
        const float gc = (max - g) / delta;
        const float bc = (max - b) / delta;
        // Later tests win, so a tie for the maximum goes to blue, then green.
        if (r == max) h = (bc + 6.0f - gc) * 60.0f;
        if (g == max) h = (rc + 2.0f - bc) * 60.0f;
        if (b == max) h = (gc + 4.0f - rc) * 60.0f;
        if (h > 360.0f) h -= 360.0f;
    }
    // Pure red has h = 360 and l = 0.5, and is packed as hue 255, luminance 127 and saturation
    // 255.
    const auto hue = static_cast<DWORD>(h * 255.0f / 360.0f);
    const auto lum = static_cast<DWORD>(l * 255.0f);
    const auto sat = static_cast<DWORD>(s * 255.0f);
    return (hue & 0xFF) | ((lum & 0xFF) << 8) | ((sat & 0xFF) << 16);
}

COLORREF HlsToColor(DWORD hls)
{
    const int lumByte = (hls >> 8) & 0xFF;
    const int satByte = (hls >> 16) & 0xFF;
    // Without saturation the hue has no effect and the luminance is the grey level.
    if (satByte == 0) return RGB(lumByte, lumByte, lumByte);
    const float h = static_cast<float>(hls & 0xFF) * 360.0f / 255.0f;
    const float l = lumByte / 255.0f;
    const float s = satByte / 255.0f;
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    auto channel = [&](float hue) { return static_cast<int>(HueToChannel(m1, m2, hue) * 255.0f) & 0xFF; };
    // Red is read a third of the circle ahead of green, and blue a third behind.
    return RGB(channel(h + 120.0f), channel(h), channel(h - 120.0f));
}

COLORREF AdjustColor(COLORREF color, int luminancePercent, int saturationPercent)
{
    const DWORD hls = ColorToHls(color);
    const int lum = AdjustByPercent((hls >> 8) & 0xFF, luminancePercent);
    const int sat = AdjustByPercent((hls >> 16) & 0xFF, saturationPercent);
    return HlsToColor((hls & 0xFF) | (lum << 8) | (sat << 16));
}
