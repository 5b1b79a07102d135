#pragma once
// Shows web and mail addresses in a message control's text as links (blue, underlined) while the
// text is on screen; the document itself, its undo steps and its message bodies stay untouched.
#include <QSyntaxHighlighter>

#include <utility>
#include <vector>

class UrlHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    // The addresses in a text: (start, length) pairs in order.
    static std::vector<std::pair<int, int>> FindUrls(const QString& text);

protected:
    void highlightBlock(const QString& text) override;
};
