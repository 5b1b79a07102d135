#pragma once
// The desktop's work area: the primary screen less the panels and docks (1024 x 768 at the origin
// when the session has no screen).
#include <QRect>

QRect PrimaryWorkArea();
