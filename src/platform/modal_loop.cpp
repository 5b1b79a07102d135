/*
 * Runs nested QEventLoops and lets them be ended by window or by thread. RunModalLoop lists a
 * record from its own stack in g_loops while its loop runs. Ending a loop marks that record and
 * asks the QEventLoop to exit; RunModalLoop then removes the record and returns its result.
 * Nesting depth and the quit request are kept per thread.
 */
#include "platform/modal_loop.h"

#include "platform/message_window.h"

#include <QEventLoop>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct RunningLoop {
    HWND window;
    std::thread::id thread;
    QEventLoop* loop;
    int result = -1;
    bool ended = false;
};

std::mutex g_loopsMutex;
std::vector<RunningLoop*> g_loops;  // innermost last

thread_local int t_loopDepth = 0;
thread_local bool t_quitRequested = false;

// Called with g_loopsMutex held; the loop's thread notices once control comes back to it.
void EndLoop(RunningLoop& running, int result)
{
    // The first result stands: a loop ended with IDOK keeps it when its window is destroyed before
    // the loop returns.
    if (running.ended) return;
    running.ended = true;
    running.result = result;
    if (running.thread == std::this_thread::get_id()) {
        running.loop->exit();
    } else {
        // Queued on the loop object: dropped by Qt if the loop is gone before it arrives.
        QEventLoop* loop = running.loop;
        QMetaObject::invokeMethod(
            loop, [loop] { loop->exit(); }, Qt::QueuedConnection);
    }
}

}  // namespace

int RunModalLoop(HWND window)
{
    if (MessageWindow::FromHandle(window) == nullptr) return -1;
    if (t_quitRequested) {
        // At depth 0 this call counts as the outermost loop and takes the request; deeper down it
        // stays for the loops outside.
        if (t_loopDepth == 0) t_quitRequested = false;
        return -1;
    }
    QEventLoop loop;
    RunningLoop running{window, std::this_thread::get_id(), &loop};
    {
        std::lock_guard lock(g_loopsMutex);
        g_loops.push_back(&running);
    }
    ++t_loopDepth;
    // An end from another thread that arrives before exec is queued, so it takes effect once exec
    // runs.
    loop.exec();
    --t_loopDepth;
    int result;
    {
        std::lock_guard lock(g_loopsMutex);
        // Searched by address, since loops of other threads may have been added behind this one.
        g_loops.erase(std::find(g_loops.begin(), g_loops.end(), &running));
        // exec can also return without EndLoop, as when the application quits; that gives -1.
        result = running.ended ? running.result : -1;
    }
    if (t_loopDepth == 0) t_quitRequested = false;
    return result;
}

void EndModalLoop(HWND window, int result)
{
    std::lock_guard lock(g_loopsMutex);
    for (auto it = g_loops.rbegin(); it != g_loops.rend(); ++it) {
        // Skipping ended loops lets a second call reach the window's next loop outwards.
        if ((*it)->window == window && !(*it)->ended) {
            EndLoop(**it, result);
            return;
        }
    }
}

void EndModalLoopsOfWindow(HWND window)
{
    std::lock_guard lock(g_loopsMutex);
    for (RunningLoop* running : g_loops) {
        if (running->window == window) EndLoop(*running, -1);
    }
}

void PostQuitMessage()
{
    t_quitRequested = true;
    std::lock_guard lock(g_loopsMutex);
    for (RunningLoop* running : g_loops) {
        if (running->thread == std::this_thread::get_id()) EndLoop(*running, -1);
    }
}

BOOL QuitRequested()
{
    return t_quitRequested ? TRUE : FALSE;
}
