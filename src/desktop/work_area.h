#pragma once
// The desktop's work area: the primary screen less the panels and docks (1024 x 768 at the origin
// when the session has no screen).
#include <QRect>

#include <functional>

QRect PrimaryWorkArea();

// Where the program's tray icon lies on the screen, as the tray tells it (an empty rectangle without
// one); an empty function forgets it.
void SetTrayIconPlace(std::function<QRect()> place);
// The work area for what rests in its corner (notices, the unread box): less the band of a tray icon
// that lies inside it at its nearest edge, since a panel that reserves no room would be covered and
// its icon could not be clicked.
QRect CornerWorkArea();
