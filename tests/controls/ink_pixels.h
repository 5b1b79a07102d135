#pragma once
// Finding drawn text in a rendered control: the columns that hold pixels near the text colour
// (anti-aliased glyphs reach the exact colour only in places).
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <utility>

inline bool NearColour(const QColor& a, const QColor& b, int tolerance = 60)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// First and last column (inclusive) in from..to holding a pixel near the colour; (-1, -1) when none.
inline std::pair<int, int> InkSpan(const QImage& image, const QColor& ink, int from = 0, int to = -1)
{
    if (to < 0) to = image.width() - 1;
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (NearColour(image.pixelColor(x, y), ink)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}
