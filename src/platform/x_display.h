#pragma once
// The application's connection to the X server; null on the offscreen platform. Xlib's macros stay
// out of this header so that it can come before Qt's.
typedef struct _XDisplay Display;

Display* XDisplay();
