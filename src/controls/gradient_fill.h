#pragma once
// Two-colour gradients over a rectangle, as every skinned bar and background paints them.
#include "platform/win_types.h"

class QPainter;
class QRect;

constexpr int GRADIENT_HORIZONTAL = 0;  // colour1 at the left column, colour2 at the right one
constexpr int GRADIENT_VERTICAL = 1;    // colour1 at the top row, colour2 at the bottom one
constexpr int GRADIENT_CENTRE = 2;      // colour2 at the centre, colour1 at the four corners

// Fills exactly the rectangle (nothing outside it); equal colours give a solid fill. The end rows or
// columns (the corners in centre mode) carry the given colours exactly. FALSE for an unknown mode.
BOOL GradientFillRect(QPainter& dc, const QRect& rect, int mode, COLORREF colour1, COLORREF colour2);
