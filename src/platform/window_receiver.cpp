/*
 * Turns queued Qt events and timer ticks into WindowProc calls. Both paths meet in Deliver, which
 * yields 0 once the handle finds no window. Timers go by the window's own ids, mapped to Qt's.
 */
#include "platform/window_receiver.h"

#include "platform/message_window.h"

#include <QTimerEvent>

#include <algorithm>

namespace {

// Windows' limits on a timer's interval.
constexpr UINT kMinTimerMs = 10;
constexpr UINT kMaxTimerMs = 0x7FFFFFFF;

}  // namespace

UINT_PTR WindowReceiver::StartTimer(UINT_PTR id, UINT elapseMs)
{
    // Restarting an id first kills its old Qt timer, which would otherwise run on with no map
    // entry to stop it.
    StopTimer(id);
    const int qtTimer = startTimer(static_cast<int>(std::clamp(elapseMs, kMinTimerMs, kMaxTimerMs)));
    if (qtTimer == 0) return 0;
    m_qtTimerOfId[id] = qtTimer;
    return id;
}

BOOL WindowReceiver::StopTimer(UINT_PTR id)
{
    const auto found = m_qtTimerOfId.find(id);
    if (found == m_qtTimerOfId.end()) return FALSE;
    killTimer(found->second);
    m_qtTimerOfId.erase(found);
    return TRUE;
}

void WindowReceiver::StopAllTimers()
{
    for (const auto& [id, qtTimer] : m_qtTimerOfId)
        killTimer(qtTimer);
    m_qtTimerOfId.clear();
}

bool WindowReceiver::event(QEvent* event)
{
    if (event->type() != WindowMessageEvent::Kind()) return QObject::event(event);
    auto* message = static_cast<WindowMessageEvent*>(event);
    const LRESULT result = Deliver(message->message, message->wParam, message->lParam);
    // The event's destructor finishes with 0 afterwards, which the reply then ignores.
    if (message->reply) message->reply->Finish(result);
    return true;
}

void WindowReceiver::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtTimer] : m_qtTimerOfId) {
        if (qtTimer == event->timerId()) {
            Deliver(WM_TIMER, id, 0);
            // WindowProc may have changed the map, so the loop must not continue.
            return;
        }
    }
}

LRESULT WindowReceiver::Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageWindow* target = MessageWindow::FromHandle(m_window);
    if (target == nullptr) return 0;
    // A count, because deliveries can nest.
    ++m_deliveries;
    const LRESULT result = target->WindowProc(message, wParam, lParam);
    --m_deliveries;
    return result;
}
