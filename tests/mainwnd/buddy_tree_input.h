#pragma once
// Mouse, key and drop input for the buddy tree, as the user gives it: presses, moves and releases on
// the tree's viewport, keys to the tree, and files dropped from a file manager.
#include "mainwnd/buddy_tree_ctrl.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <string>
#include <vector>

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

// Drops the local paths at that point of the tree's viewport.
inline void DropPaths(CBuddyTreeCtrl* tree, QPoint at, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    // Qt hands a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &event);
}
