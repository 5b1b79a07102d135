#pragma once
// The system colours and the screen depth that the colour pickers paint with. One record for the
// program, read on first use and read again when a picker window sees the colour scheme change.
#include "platform/win_types.h"

class QPainter;
class QRect;

struct CFOSysColors {
    COLORREF face = 0;           // COLOR_BTNFACE
    COLORREF shadow = 0;         // COLOR_BTNSHADOW
    COLORREF shadow2 = 0;        // the shadow of etched frames and cell outlines
    COLORREF highlight2 = 0;     // the highlight of etched frames
    COLORREF activeCaption = 0;  // COLOR_ACTIVECAPTION
    COLORREF windowFrame = 0;    // COLOR_WINDOWFRAME
    int bitsPerPixel = 24;       // of the screen

    void Refresh();
};

CFOSysColors& FoSysColors();

// The pickers' outer frames: 2 is a raised double border, 14 an etched one; others draw nothing.
constexpr int kFoFrameRaised = 2;
constexpr int kFoFrameEtched = 14;
void DrawFoFrame(QPainter& dc, const QRect& rect, int style);
