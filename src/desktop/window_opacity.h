#pragma once
// Makes any window translucent: alpha from 0 (invisible) to 255 (opaque).
class QWidget;

// Values outside 0..255 count as fully opaque.
void SetWindowOpacity(QWidget* window, int alpha);

// The alpha of a stored transparency percentage (0 = opaque).
int OpacityPercentToAlpha(int percent);

// What a window does on opening with a stored transparency percentage: 0 leaves it as it is, any other
// value makes it translucent by that percentage.
void ApplyOpacityPercent(QWidget* window, int percent);
