/*
 * Finds web, file and mail addresses with one pattern and formats them as blue underlined links,
 * one text block at a time.
 */
#include "chat/url_highlighter.h"

#include <QRegularExpression>
#include <QTextCharFormat>

std::vector<std::pair<int, int>> UrlHighlighter::FindUrls(const QString& text)
{
    // An address runs up to a blank, a quote, an angle bracket or a picture.
    static const QRegularExpression address(
        QStringLiteral("(?:(?:https?|ftp|file|news)://|mailto:|www\\.)[^\\s<>\"\\x{FFFC}]+"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<int, int>> urls;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        urls.emplace_back(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()));
    }
    return urls;
}

void UrlHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat link;
    link.setForeground(Qt::blue);
    link.setFontUnderline(true);
    for (const auto& [start, length] : FindUrls(text)) setFormat(start, length, link);
}
