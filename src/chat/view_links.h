#pragma once
// The address under a point of a message view, as the chat windows follow links of their views.
#include <QString>

class QPoint;
class QTextEdit;

// The address under a point of the view's viewport; empty when the point is not on one.
QString LinkAtViewPoint(const QTextEdit& view, const QPoint& viewportPos);

class QEvent;

// A read-only view's links as its viewport's events meet them: the link cursor over a link, and a
// left click on one opens it (links come from peers: only web, ftp and mail addresses). True when the
// event was a click that opened a link, which the caller then takes.
bool FollowViewLink(QTextEdit& view, QEvent* event);
