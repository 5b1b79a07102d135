#pragma once
// The urgency hint of a window, which taskbars show as a window asking for attention. Unlike a
// passing alert it stays until it is cleared, also on a minimised window.
class QWidget;

// Sets or clears the hint; nothing without an X server or before the window has its native window.
void SetWindowUrgency(const QWidget& window, bool urgent);
