#include "chat/view_links.h"

#include "chat/url_highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

QString LinkAtViewPoint(const QTextEdit& view, const QPoint& viewportPos)
{
    const QPoint documentPos(viewportPos.x() + view.horizontalScrollBar()->value(),
                             viewportPos.y() + view.verticalScrollBar()->value());
    const int position = view.document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0) return QString();
    const QTextBlock block = view.document()->findBlock(position);
    const int offset = position - block.position();
    for (const auto& [start, length] : UrlHighlighter::FindUrls(block.text()))
        if (offset >= start && offset < start + length) return block.text().mid(start, length);
    return QString();
}
