/*
 * Turns plain text into rich text that carries its colour, and adds a fixed-width table when a
 * line is wider than the limit. The GBK overload converts its text, taking null as empty, and
 * hands over to the other.
 */
#include "controls/coloured_tip.h"

#include "platform/text_encoding.h"

#include <QFontMetrics>
#include <QToolTip>

#include <algorithm>

QString ColouredTip(const char* text, COLORREF colour, int maxWidth)
{
    return ColouredTip(text != nullptr ? GbkToQString(text) : QString(), colour, maxWidth);
}

QString ColouredTip(const QString& text, COLORREF colour, int maxWidth)
{
    if (text.isEmpty()) return QString();
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // COLORREF has red in the low byte, so 0xFF0000 becomes #0000ff.
    const QString rgb = QStringLiteral("#%1%2%3")
                            .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
    // Escaping comes first, or the inserted break tags would be escaped too.
    const QString lines = plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    int widest = 0;
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : plain.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    // Rich text wraps at a fixed width only inside a table cell; a tip that fits keeps its lines.
    if (maxWidth > 0 && widest > maxWidth)
        return QStringLiteral("<table width=%1><tr><td style='color:%2'>%3</td></tr></table>")
            .arg(maxWidth)
            .arg(rgb, lines);
    // Passing both values in one arg call keeps a "%1" inside the tip's text from being replaced.
    return QStringLiteral("<p style='color:%1; white-space:pre'>%2</p>").arg(rgb, lines);
}
