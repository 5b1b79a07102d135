#pragma once
// The one-pixel 3D frame of raised and sunken controls.
#include "platform/win_types.h"

class QPainter;
class QRect;

// Top and left edges in one colour, right and bottom edges (their corners included) in the other.
void Draw3dRect(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight);
