#pragma once
// The Qt side of a window handle, used only by the window layer.
#include "platform/win_types.h"

#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

// The answer a cross-thread sender waits for.
class SendReply {
public:
    void Finish(LRESULT result)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished) return;
            m_finished = true;
            m_result = result;
        }
        m_done.notify_all();
    }
    LRESULT Wait()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
        return m_result;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    LRESULT m_result = 0;
};

// One posted or cross-thread sent message on its way through Qt's queue.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendReply> reply)
        : QEvent(Kind()), message(message), wParam(wParam), lParam(lParam), reply(std::move(reply))
    {
    }
    // A send that is dropped unhandled (its window went) still wakes its sender.
    ~WindowMessageEvent() override
    {
        if (reply) reply->Finish(0);
    }
    static QEvent::Type Kind()
    {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }

    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
    const std::shared_ptr<SendReply> reply;
};

// The Qt object of one window handle: it lives on the window's thread, receives its queued messages
// and owns its timers. Each delivery looks the handle up again, so nothing reaches a destroyed window.
class WindowReceiver : public QObject {
public:
    explicit WindowReceiver(HWND window) : m_window(window) {}

    UINT_PTR StartTimer(UINT_PTR id, UINT elapseMs);
    BOOL StopTimer(UINT_PTR id);
    void StopAllTimers();
    bool IsDelivering() const { return m_deliveries > 0; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);

    const HWND m_window;
    std::map<UINT_PTR, int> m_qtTimerOfId;
    int m_deliveries = 0;
};
