#pragma once
// The address under a point of a message view, as the chat windows follow links of their views.
#include <QString>

class QPoint;
class QTextEdit;

// The address under a point of the view's viewport; empty when the point is not on one.
QString LinkAtViewPoint(const QTextEdit& view, const QPoint& viewportPos);
