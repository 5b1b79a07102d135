#pragma once
// Mouse and key input for the buddy tree, as the user gives it: presses, moves and releases on the
// tree's viewport, and keys to the tree.
#include "mainwnd/buddy_tree_ctrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

inline void SendMouse(CBuddyTreeCtrl* tree, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(tree->viewport()->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(tree->viewport(), &event);
}

// A point on the row's label.
inline QPoint LabelPoint(CBuddyTreeCtrl* tree, HTREEITEM row)
{
    QRect label;
    tree->GetItemRect(row, &label, TRUE);
    return QPoint(label.left() + 2, label.center().y());
}

inline void ClickRow(CBuddyTreeCtrl* tree, HTREEITEM row, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = LabelPoint(tree, row);
    SendMouse(tree, QEvent::MouseButtonPress, at, button, modifiers);
    SendMouse(tree, QEvent::MouseButtonRelease, at, button, modifiers);
}

inline void PressKey(CBuddyTreeCtrl* tree, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(tree, &event);
}
