/*
 * Keeps a text box within a length by cutting whatever a change pushes past it.
 */
#include "chat/input_limit.h"

#include <QTextCursor>
#include <QTextDocument>

void LimitInputLength(QTextEdit& box, int maxChars)
{
    QObject::connect(&box, &QTextEdit::textChanged, &box, [&box, maxChars] {
        // The count includes the final paragraph mark. The cut raises textChanged again, and that
        // pass returns here.
        if (box.document()->characterCount() - 1 <= maxChars) return;
        QTextCursor cursor(box.document());
        cursor.setPosition(maxChars);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}
