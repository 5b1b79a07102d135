/*
 * Maps a mouse position in a text view to the address under it: a move sets the cursor, a left
 * press opens the address. The block's text is searched anew each time with the highlighter's own
 * search, so what is drawn as a link and what can be clicked agree.
 */
#include "chat/view_links.h"

#include "chat/chat_link_opening.h"
#include "chat/url_highlighter.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QMouseEvent>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

QString LinkAtViewPoint(const QTextEdit& view, const QPoint& viewportPos)
{
    // The hit test works in document coordinates: y 10 in a view scrolled down by 200 is 210.
    const QPoint documentPos(viewportPos.x() + view.horizontalScrollBar()->value(),
                             viewportPos.y() + view.verticalScrollBar()->value());
    const int position = view.document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0) return QString();
    const QTextBlock block = view.document()->findBlock(position);
    // FindUrls counts from the block's start, the hit from the document's.
    const int offset = position - block.position();
    for (const auto& [start, length] : UrlHighlighter::FindUrls(block.text()))
        if (offset >= start && offset < start + length) return block.text().mid(start, length);
    return QString();
}

bool FollowViewLink(QTextEdit& view, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool overLink = !LinkAtViewPoint(view, mouse->position().toPoint()).isEmpty();
        view.viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QString link =
        mouse->button() == Qt::LeftButton ? LinkAtViewPoint(view, mouse->position().toPoint()) : QString();
    if (link.isEmpty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenMessageLink(QStringToGbk(link));
    QApplication::restoreOverrideCursor();
    return true;
}
