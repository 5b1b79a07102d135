/*
 * Keeps a process-wide table that leads from a handle to its window object, owning thread and
 * receiver. CreateWindowHandle enters a window and ReleaseHandle takes it out. Posts, and sends
 * from other threads, become Qt events for the receiver, while a send on the owning thread calls
 * WindowProc directly. The table's mutex is held while an event is posted but not while WindowProc
 * is called from here, since a handler may itself create, destroy or message windows.
 */
#include "platform/message_window.h"

#include "platform/modal_loop.h"
#include "platform/window_receiver.h"

#include <QCoreApplication>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct WindowEntry {
    MessageWindow* window = nullptr;
    std::thread::id thread;
    WindowReceiver* receiver = nullptr;
};

std::mutex g_tableMutex;
std::unordered_map<HWND, WindowEntry> g_windows;
// Counted up before use, so handles start at 1 and null names no window.
std::uintptr_t g_lastHandle = 0;

// The entry of a live window, copied under the lock; null window when there is none.
WindowEntry LookUpWindow(HWND window)
{
    std::lock_guard lock(g_tableMutex);
    const auto found = g_windows.find(window);
    return found == g_windows.end() ? WindowEntry{} : found->second;
}

// The receiver of a live window of the calling thread, else null.
WindowReceiver* ReceiverOnThisThread(HWND window)
{
    // The copied pointers stay good after the unlock only on the owning thread, because the window
    // is destroyed there and so cannot go in the meantime.
    const WindowEntry entry = LookUpWindow(window);
    return entry.window != nullptr && entry.thread == std::this_thread::get_id() ? entry.receiver : nullptr;
}

}  // namespace

MessageWindow::~MessageWindow()
{
    ReleaseHandle();
}

BOOL MessageWindow::CreateWindowHandle()
{
    if (m_hWnd != nullptr) return FALSE;
    {
        std::lock_guard lock(g_tableMutex);
        m_hWnd = reinterpret_cast<HWND>(++g_lastHandle);
        // Creating the receiver here ties it to the calling thread, where Qt then delivers its
        // events.
        g_windows.emplace(m_hWnd, WindowEntry{this, std::this_thread::get_id(), new WindowReceiver(m_hWnd)});
    }
    // The entry is already in the table, so the WM_CREATE handler can post to its own window or
    // start timers.
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        ReleaseHandle();
        return FALSE;
    }
    return TRUE;
}

BOOL MessageWindow::DestroyWindow()
{
    // The handle still works during WM_DESTROY; the flag makes a nested DestroyWindow return FALSE
    // instead of sending the message again.
    if (m_hWnd == nullptr || m_destroying) return FALSE;
    m_destroying = true;
    WindowProc(WM_DESTROY, 0, 0);
    ReleaseHandle();
    // The object is still used here, so its WM_DESTROY handler must not delete it.
    m_destroying = false;
    return TRUE;
}

void MessageWindow::ReleaseHandle()
{
    // The destructor ends here when DestroyWindow has already dropped the handle.
    if (m_hWnd == nullptr) return;
    const HWND window = m_hWnd;
    WindowEntry entry;
    {
        std::lock_guard lock(g_tableMutex);
        const auto found = g_windows.find(window);
        // A handle in m_hWnd keeps its entry until this point, so the search succeeds.
        entry = found->second;
        g_windows.erase(found);
    }
    m_hWnd = nullptr;
    // No post or send can reach the receiver any more; what is queued is dropped (waking senders).
    QCoreApplication::removePostedEvents(entry.receiver);
    EndModalLoopsOfWindow(window);
    if (entry.thread == std::this_thread::get_id()) {
        entry.receiver->StopAllTimers();
        // Deleting a QObject inside its own event handler is not safe; Qt deletes it afterwards.
        if (entry.receiver->IsDelivering()) {
            entry.receiver->deleteLater();
        } else {
            delete entry.receiver;
        }
    } else {
        // deleteLater may be called from any thread; the deletion itself happens on the receiver's
        // thread.
        entry.receiver->deleteLater();
    }
}

MessageWindow* MessageWindow::FromHandle(HWND window)
{
    const WindowEntry entry = LookUpWindow(window);
    // An unknown handle gives an empty entry, whose default thread id equals no running thread's,
    // so the result is null.
    return entry.thread == std::this_thread::get_id() ? entry.window : nullptr;
}

LRESULT MessageWindow::WindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return 0;
}

BOOL MessageWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // The :: is needed because the member of the same name hides the free function.
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT MessageWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR MessageWindow::SetTimer(UINT_PTR id, UINT elapseMs) const
{
    return ::SetTimer(m_hWnd, id, elapseMs);
}

BOOL MessageWindow::KillTimer(UINT_PTR id) const
{
    return ::KillTimer(m_hWnd, id);
}

int MessageWindow::RunModalLoop() const
{
    return ::RunModalLoop(m_hWnd);
}

void MessageWindow::EndModalLoop(int result) const
{
    ::EndModalLoop(m_hWnd, result);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_tableMutex);
    const auto found = g_windows.find(window);
    if (found == g_windows.end()) return FALSE;
    // Posted under the lock, so that a window going meanwhile finds the message and drops it.
    QCoreApplication::postEvent(found->second.receiver,
                                new WindowMessageEvent(message, wParam, lParam, nullptr));
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Owned by both the sender and the queued event, so the reply lives until the later of them
    // lets go.
    auto reply = std::make_shared<SendReply>();
    {
        std::unique_lock lock(g_tableMutex);
        const auto found = g_windows.find(window);
        if (found == g_windows.end()) return 0;
        if (found->second.thread == std::this_thread::get_id()) {
            MessageWindow* target = found->second.window;
            lock.unlock();
            // The target outlives the unlock, since only this thread may destroy it.
            return target->WindowProc(message, wParam, lParam);
        }
        QCoreApplication::postEvent(found->second.receiver,
                                    new WindowMessageEvent(message, wParam, lParam, reply),
                                    Qt::HighEventPriority);
    }
    // Waits without the lock, which the window's thread may need to handle the message or to drop
    // the window.
    return reply->Wait();
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs)
{
    WindowReceiver* receiver = ReceiverOnThisThread(window);
    return receiver != nullptr && id != 0 ? receiver->StartTimer(id, elapseMs) : 0;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    WindowReceiver* receiver = ReceiverOnThisThread(window);
    return receiver != nullptr ? receiver->StopTimer(id) : FALSE;
}

BOOL IsWindow(HWND window)
{
    std::lock_guard lock(g_tableMutex);
    // For another thread's window this may be out of date as soon as it returns.
    return g_windows.count(window) != 0 ? TRUE : FALSE;
}
