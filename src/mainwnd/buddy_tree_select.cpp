// Selecting several rows of the buddy tree: Ctrl and Shift clicks, Ctrl and Shift with the arrow
// keys, a rubber band drawn from empty space, and the clicks that the panel answers.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The band scrolls one line per tick while the cursor is held outside the tree.
constexpr int kBandScrollMs = 75;

// Either axis alone is enough, and the distance itself still counts as standing still: with a drag
// distance of 10, a move of 10 pixels is a click and one of 11 is a drag.
bool Moved(const QPoint& from, const QPoint& to)
{
    const int distance = QApplication::startDragDistance();
    return std::abs(to.x() - from.x()) > distance || std::abs(to.y() - from.y()) > distance;
}

}  // namespace

// Only the bits named in mask are touched, and state gives their new values. The caret comes
// first, then the selection, then bold. When m_onSelChanging returns true the change is refused,
// and the method returns FALSE without applying the bits that come later.
BOOL CBuddyTreeCtrl::SetItemStateEx(HTREEITEM item, UINT state, UINT mask)
{
    if (item == nullptr || !IsItem(item)) return FALSE;
    const bool wasSelected = item->selected;
    if ((mask & TVIS_FOCUSED) != 0) {
        if ((state & TVIS_FOCUSED) != 0) {
            // Taking the caret away leaves the old caret row as selected as it was. Becoming the
            // caret selects the row, which the parent may refuse.
            if (!wasSelected && m_onSelChanging && m_onSelChanging(item, true)) return FALSE;
            if (!SetCaretItem(item)) return FALSE;
            if (!wasSelected && item->selected && m_onSelChanged) m_onSelChanged(item, true);
            // Becoming the caret selects a row; without a word on selection it keeps its old state.
            if ((mask & TVIS_SELECTED) == 0 && !wasSelected) {
                // With only TVIS_FOCUSED in both arguments, an unselected row has just been
                // selected by SetCaretItem. Adding the selection bit to mask and clearing it in
                // state makes the block below deselect the row again, callbacks included.
                mask |= TVIS_SELECTED;
                state &= ~TVIS_SELECTED;
            }
        } else if (GetCaretItem() == item) {
            // Taking the focus bit from a row that is not the caret changes nothing, so the caret
            // stays on its own row.
            SetCaretItem(nullptr);
        }
        mask &= ~TVIS_FOCUSED;
    }
    const bool selecting = (state & TVIS_SELECTED) != 0;
    // The callbacks run only for a real change, so selecting a selected row is silent.
    if ((mask & TVIS_SELECTED) != 0 && item->selected != selecting) {
        if (m_onSelChanging && m_onSelChanging(item, selecting)) return FALSE;
        SetItemSelected(item, selecting);
        if (m_onSelChanged) m_onSelChanged(item, selecting);
    }
    if ((mask & TVIS_BOLD) != 0) SetItemBold(item, (state & TVIS_BOLD) != 0);
    return TRUE;
}

// Only the focus bit depends on mask. Selection and bold are reported even when mask does not name
// them, so a caller must test the bit it wants.
UINT CBuddyTreeCtrl::GetItemStateEx(HTREEITEM item, UINT mask) const
{
    if (item == nullptr) return 0;
    UINT state = (item->selected ? TVIS_SELECTED : 0) | (item->bold ? TVIS_BOLD : 0);
    if ((mask & TVIS_FOCUSED) != 0 && GetCaretItem() == item) state |= TVIS_FOCUSED;
    return state;
}

void CBuddyTreeCtrl::SelectItemFocus(HTREEITEM item)
{
    if (item != nullptr && !item->selected) SetItemStateEx(item, TVIS_SELECTED, TVIS_SELECTED);
    SetCaretItem(item);
}

void CBuddyTreeCtrl::SelectAll(BOOL select)
{
    SelectAllExcept(select, nullptr);
}

// The row given as except keeps its state, whatever that is. Each other row that has to change
// goes through SetItemStateEx, so the parent hears of it and may refuse it.
void CBuddyTreeCtrl::SelectAllExcept(BOOL select, HTREEITEM except)
{
    // Clearing an empty selection needs no walk over thousands of rows.
    if (!select && GetSelectedItemCount() == 0) return;
    for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item))
        if (item != except && item->selected != (select != 0))
            SetItemStateEx(item, select ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

// The ends may come in either order: 7 and 3 select rows 3 to 7. Without clearOthers the rows
// outside keep their state. An end that is null or no longer in the tree leaves the selection as
// it was.
void CBuddyTreeCtrl::SelectRange(HTREEITEM first, HTREEITEM last, BOOL clearOthers)
{
    if (first == nullptr || last == nullptr || !IsItem(first) || !IsItem(last)) return;
    const int from = std::min(GetItemIndex(first), GetItemIndex(last));
    const int to = std::max(GetItemIndex(first), GetItemIndex(last));
    for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item)) {
        const int index = GetItemIndex(item);
        const bool inside = index >= from && index <= to;
        if (inside && !item->selected)
            SetItemStateEx(item, TVIS_SELECTED, TVIS_SELECTED);
        else if (!inside && clearOthers && item->selected)
            SetItemStateEx(item, 0, TVIS_SELECTED);
    }
}

HTREEITEM CBuddyTreeCtrl::GetFirstSelectedItem()
{
    if (GetSelectedItemCount() == 0) return nullptr;
    HTREEITEM first = GetRootItem();
    // GetNextSelectedItem starts after the row it is given, so the root has to be tested here.
    return first == nullptr || first->selected ? first : GetNextSelectedItem(first);
}

HTREEITEM CBuddyTreeCtrl::GetNextSelectedItem(HTREEITEM item)
{
    for (HTREEITEM next = GetNextItem(item); next != nullptr; next = GetNextItem(next))
        if (next->selected) return next;
    return nullptr;
}

// The rows come in tree order, and the old contents of the vector are dropped even when nothing is
// selected.
void CBuddyTreeCtrl::CollectSelected(std::vector<HTREEITEM>& items)
{
    items.clear();
    for (HTREEITEM item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item))
        items.push_back(item);
}

void CBuddyTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const QPoint point = event->position().toPoint();
    // A band begun with another button may still be open. It ends here, before m_gesture is
    // overwritten, and the panel is not told of a click.
    EndBand(false);
    // A press on a row's icon or label works on the row; anywhere else it starts a band.
    HTREEITEM row = HitTest(point);
    QRect label;
    if (row != nullptr) GetItemRect(row, &label, TRUE);
    if (row == nullptr || point.x() > label.right()) {
        StartBand(*event);
        return;
    }
    PreselectRow(row, button, ctrl, shift);
    m_gesture = Gesture{};
    m_gesture.kind = Gesture::RowPress;
    m_gesture.button = button;
    m_gesture.row = row;
    m_gesture.press = point;
    m_gesture.ctrl = ctrl;
    m_gesture.shift = shift;
}

// Does the part of a click that must show at the press; ClickRow does the rest at the release. A
// plain press on a selected row keeps the other rows selected, so that a drag can start with all
// of them.
void CBuddyTreeCtrl::PreselectRow(HTREEITEM row, Qt::MouseButton button, bool ctrl, bool shift)
{
    if (button == Qt::LeftButton && shift) {
        // The anchor stays put over several Shift clicks, so the range can shrink again: with the
        // caret on row 2, Shift and a click on 5 select 2 to 5, and then on 3 leave 2 to 3.
        if (m_hAnchor == nullptr) m_hAnchor = GetCaretItem();
        SelectRange(m_hAnchor != nullptr ? m_hAnchor : row, row, !ctrl);
        SetItemStateEx(row, TVIS_FOCUSED, TVIS_FOCUSED);
        return;
    }
    if (button == Qt::LeftButton && ctrl) {
        m_hAnchor = nullptr;  // the toggle waits for the release
        return;
    }
    // Ctrl with the right button only sets the anchor; the selection stays as it is.
    if (button == Qt::RightButton && ctrl && !shift) {
        m_hAnchor = row;
        return;
    }
    if (button == Qt::RightButton && shift) return;
    if (!row->selected) SelectAllExcept(FALSE, row);
    SetItemStateEx(row, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
    if (button == Qt::LeftButton) m_hAnchor = nullptr;
}

void CBuddyTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_gesture.kind == Gesture::Band) {
        MoveBand(point);
        return;
    }
    // A small tremble of the hand leaves the press alive, so the release still makes a click.
    if (m_gesture.kind != Gesture::RowPress || !Moved(m_gesture.press, point)) return;
    // A drag: the row is selected and focused; buddies are not dragged onto groups.
    if (IsItem(m_gesture.row))
        SetItemStateEx(m_gesture.row, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
    // The gesture is forgotten, so the release after a drag is not taken for a click.
    m_gesture = Gesture{};
}

void CBuddyTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the button that began the gesture can end it.
    if (event->button() != m_gesture.button) return;
    if (m_gesture.kind == Gesture::Band) {
        EndBand(true);
        return;
    }
    if (m_gesture.kind == Gesture::RowPress) ClickRow();
}

void CBuddyTreeCtrl::ClickRow()
{
    // The gesture is copied and cleared first, so it is already over when the selection callbacks
    // and the panel's handlers run.
    const Gesture click = m_gesture;
    m_gesture = Gesture{};
    // The row may have left the tree between press and release.
    if (!IsItem(click.row)) return;
    if (click.button == Qt::LeftButton && !click.shift) {
        if (click.ctrl) {
            // Ctrl toggles the row and moves the caret to it in either case. Both bits are in the
            // mask, so SetItemStateEx does not put the old selection back.
            const UINT selected = click.row->selected ? 0 : TVIS_SELECTED;
            SetItemStateEx(click.row, selected | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
        } else {
            // Here the other rows that PreselectRow kept for a drag are dropped, since no drag
            // came.
            SelectAllExcept(FALSE, click.row);
            SetItemStateEx(click.row, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
        }
    }
    setFocus(Qt::MouseFocusReason);
    NotifyClick(click.button, click.press);
}

void CBuddyTreeCtrl::NotifyClick(Qt::MouseButton button, const QPoint& point)
{
    if (m_pPanel == nullptr) return;
    if (button == Qt::LeftButton)
        m_pPanel->OnTreeClick(point);
    else
        m_pPanel->OnTreeRightClick(point);
}

// Qt sends this in place of the second press, so no new gesture starts and the second release
// makes no further click.
void CBuddyTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // The first click of the pair already folded a group or enlarged a row.
    if (m_pPanel != nullptr) m_pPanel->OnTreeDblClick(event->position().toPoint());
}

void CBuddyTreeCtrl::StartBand(const QMouseEvent& event)
{
    setFocus(Qt::MouseFocusReason);
    m_gesture = Gesture{};
    m_gesture.kind = Gesture::Band;
    m_gesture.button = event.button();
    m_gesture.press = event.position().toPoint();
    // The press is kept as a height within the whole content, so that the band's start stays on
    // its row while the tree scrolls.
    m_gesture.pressUnits = m_gesture.press.y() + ScrollTop() * GetItemHeight();
    m_gesture.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    m_gesture.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    // With Ctrl or Shift the present selection is remembered, for UpdateBandSelection to combine
    // with the band. Otherwise the set stays empty.
    if (m_gesture.ctrl || m_gesture.shift) {
        for (HTREEITEM item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item))
            m_gesture.previous.insert(item);
    }
    if (!m_bandTimer.isActive()) {
        m_bandTimer.setInterval(kBandScrollMs);
        // Without this each new band would add one more connection, and a tick would scroll
        // several lines.
        disconnect(&m_bandTimer, nullptr, this, nullptr);
        // A cursor held still sends no mouse moves, so the timer repeats them while it is outside.
        // Inside the tree mouseMoveEvent does the work and the tick does nothing.
        connect(&m_bandTimer, &QTimer::timeout, this, [this] {
            const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
            if (!viewport()->rect().contains(cursor)) MoveBand(cursor);
        });
        m_bandTimer.start();
    }
}

void CBuddyTreeCtrl::MoveBand(const QPoint& cursor)
{
    Gesture& band = m_gesture;
    if (!band.banding) {
        if (!Moved(band.press, cursor)) return;
        band.banding = true;
        // The old selection goes only when the band really appears, and just once for each band.
        if (!band.ctrl && !band.shift) SelectAll(FALSE);
    }
    const QRect client = viewport()->rect();
    if (cursor.y() < client.top())
        ScrollLines(-1);
    else if (cursor.y() > client.bottom())
        ScrollLines(1);
    // The start is turned back into viewport coordinates. With rows 20 high, a press at y 30 with
    // 5 lines scrolled off is stored as 130; after two more lines the start is 130 - 140 = -10,
    // above the visible part.
    const QPoint start(band.press.x(), band.pressUnits - ScrollTop() * GetItemHeight());
    band.band = QRect(start, cursor).normalized();
    UpdateBandSelection();
}

// Goes over the rows anew at each move, so the selection follows the band as it grows and shrinks.
// The set named previous holds the rows selected before the band, and tells which state a row
// returns to when the band leaves it.
void CBuddyTreeCtrl::UpdateBandSelection()
{
    Gesture& band = m_gesture;
    for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item)) {
        QRect row;
        GetItemRect(item, &row, FALSE);
        const bool wasSelected = band.previous.count(item) != 0;
        if (row.intersects(band.band)) {
            if (!item->selected && !wasSelected) {
                SetItemStateEx(item, TVIS_SELECTED, TVIS_SELECTED);
            } else if (wasSelected && band.ctrl) {
                // Ctrl inverts: a row selected before is off while covered, and the last branch
                // selects it again once the band leaves.
                SetItemStateEx(item, 0, TVIS_SELECTED);
            } else if (wasSelected && band.shift) {
                // Once out of the set, the row counts as one that the band itself selected, so it
                // is deselected when the band moves off it.
                band.previous.erase(item);  // stays selected while covered
            }
        } else if (item->selected && !wasSelected) {
            SetItemStateEx(item, 0, TVIS_SELECTED);
        } else if (wasSelected && !item->selected) {
            SetItemStateEx(item, TVIS_SELECTED, TVIS_SELECTED);
        }
    }
    viewport()->update();
}

void CBuddyTreeCtrl::EndBand(bool notify)
{
    // The timer stops before the check on the gesture, so no tick can outlast its band.
    m_bandTimer.stop();
    if (m_gesture.kind != Gesture::Band) return;
    const Gesture band = m_gesture;
    m_gesture = Gesture{};
    viewport()->update();
    // A click on empty space without Ctrl or Shift deselects everything.
    if (!band.banding && !band.ctrl && !band.shift) SelectAll(FALSE);
    if (notify) NotifyClick(band.button, band.press);
}

void CBuddyTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Escape drops the whole selection, including rows that Ctrl or Shift had kept from before the
    // band.
    if (key == Qt::Key_Escape && m_gesture.kind == Gesture::Band) {
        SelectAll(FALSE);
        m_gesture.banding = true;  // ends without the empty-space rule
        EndBand(false);
        return;
    }
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            MoveCaretByKey(key, ctrl, shift);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The keyboard's double click: a buddy's chat opens.
            if (HTREEITEM caret = GetCaretItem(); caret != nullptr && m_pPanel != nullptr) {
                QRect row;
                GetItemRect(caret, &row, FALSE);
                // The panel's handler takes a point, so the middle of the caret row stands in for
                // the cursor.
                m_pPanel->OnTreeDblClick(row.center());
            }
            return;
        default:
            CFlatTreeCtrl::keyPressEvent(event);
    }
}

// Finds the target row by index, then moves the caret there. Ctrl and Shift count only with Up and
// Down; the other keys always select the target alone.
void CBuddyTreeCtrl::MoveCaretByKey(int key, bool ctrl, bool shift)
{
    HTREEITEM caret = GetCaretItem();
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && m_hAnchor == nullptr) m_hAnchor = caret;
    // At least one row, so that paging still moves in a viewport lower than a row.
    const int page = std::max(1, viewport()->height() / GetItemHeight());
    // Without a caret the count starts at -1: Down reaches row 0, and Up gives -2, which the clamp
    // below turns into 0.
    const int from = caret != nullptr ? GetItemIndex(caret) : -1;
    int to = from;
    switch (key) {
        case Qt::Key_Up:
            to = from - 1;
            break;
        case Qt::Key_Down:
            to = from + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = GetCount() - 1;
            break;
        case Qt::Key_PageUp:
            to = from - page;
            break;
        default:
            to = from + page;
            break;
    }
    to = std::clamp(to, 0, GetCount() - 1);
    HTREEITEM target = GetItemAt(to);
    if (target == nullptr) return;
    if (arrow && (ctrl || shift)) {
        if (caret == nullptr) return;
        // The range is rebuilt from the anchor each time. From row 4, Shift with Down twice
        // selects 4 to 6, and Up then leaves 4 to 5. Ctrl alone skips this and moves the caret
        // without changing the selection.
        if (shift) SelectRange(m_hAnchor != nullptr ? m_hAnchor : caret, target, TRUE);
        SetItemStateEx(target, TVIS_FOCUSED, TVIS_FOCUSED);
    } else {
        // The next Shift move then starts its range at the new caret.
        m_hAnchor = nullptr;
        SelectAllExcept(FALSE, target);
        SetItemStateEx(target, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
    }
    EnsureVisible(target);
}

void CBuddyTreeCtrl::focusInEvent(QFocusEvent* event)
{
    CFlatTreeCtrl::focusInEvent(event);
    viewport()->update();
}

void CBuddyTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's right click is answered on release; the menu key shows the caret row's menu.
    if (event->reason() != QContextMenuEvent::Keyboard || m_pPanel == nullptr) return;
    HTREEITEM caret = GetCaretItem();
    if (caret == nullptr) return;
    QRect row;
    GetItemRect(caret, &row, FALSE);
    m_pPanel->OnTreeRightClick(row.center());
}
