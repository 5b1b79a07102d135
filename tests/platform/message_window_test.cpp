/*
 * Exercises windows that exist only to receive messages, together with their timers and modal
 * loops. A recording window notes each message with the thread it arrived on, then lets a per-test
 * handler answer it, so a test can drive the window from inside its own messages and read the
 * record afterwards. Posted messages and timer ticks arrive only while the window's thread pumps
 * events or runs a modal loop, which is why the tests pump before they count. Tests that run a
 * loop expected to wait also start a watchdog, so a loop that fails to end shows up as a wrong
 * result.
 */
#include "platform/message_window.h"

#include "platform/modal_loop.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Numbered from WM_USER up, so the tests' own messages cannot be mistaken for WM_CREATE,
// WM_DESTROY or WM_TIMER in the record.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kDouble = WM_USER + 2;
constexpr UINT kEndLoop = WM_USER + 3;
// Differs from each result the tests expect of a loop (such as 42, 7 or -1), so a loop ended by
// the watchdog fails its check.
constexpr int kWatchdogResult = -999;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

// Records what arrives (into a list that may outlive the window) and answers through a handler.
class RecordingWindow : public MessageWindow {
public:
    // A caller that wants to read the record after the window is destroyed passes its own list and
    // keeps a share of it. In the initialiser the parameter hides the member of the same name, so
    // the move takes from the parameter.
    explicit RecordingWindow(std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>())
        : seen(std::move(seen))
    {
    }
    // Recording comes before the handler runs, so a handler that calls Count already finds the
    // message it is answering. Without a handler the answer is 0, which lets WM_CREATE succeed.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen->push_back({message, wParam, lParam, std::this_thread::get_id()});
        return handler ? handler(message, wParam, lParam) : 0;
    }
    int Count(UINT message, WPARAM wParam) const
    {
        int count = 0;
        for (const Seen& s : *seen)
            count += s.message == message && s.wParam == wParam;
        return count;
    }

    std::shared_ptr<std::vector<Seen>> seen;
    // Sees WM_CREATE too if set before the handle is made, so such a handler must not answer that
    // message with -1.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
};

// Ends a modal loop that would otherwise hang the test; cancelled when the test's scope ends.
class LoopWatchdog {
public:
    // The timer fires on the thread that made the watchdog and needs that thread to process
    // events: it can end a loop that is waiting, but not interrupt a handler that blocks.
    explicit LoopWatchdog(HWND window)
    {
        QTimer::singleShot(5000, &m_context, [window] { EndModalLoop(window, kWatchdogResult); });
    }

private:
    // Context of the single-shot timer: once this object is destroyed, Qt no longer runs the
    // callback, so a late one cannot reach into another test.
    QObject m_context;
};

TEST(MessageWindow, HandleLifecycle)
{
    RecordingWindow window;
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    ASSERT_TRUE(window.CreateWindowHandle());
    const HWND first = window.GetSafeHwnd();
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(MessageWindow::FromHandle(first), &window);
    EXPECT_FALSE(window.CreateWindowHandle());  // already has one
    EXPECT_TRUE(window.DestroyWindow());
    // A second destroy reports failure and must send no second WM_DESTROY, which the count of two
    // recorded messages confirms.
    EXPECT_FALSE(window.DestroyWindow());
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(MessageWindow::FromHandle(first), nullptr);
    ASSERT_EQ(window.seen->size(), 2u);
    EXPECT_EQ((*window.seen)[0].message, WM_CREATE);
    EXPECT_EQ((*window.seen)[1].message, WM_DESTROY);

    // A new handle is never an old one, and a WindowProc answering WM_CREATE with -1 refuses.
    ASSERT_TRUE(window.CreateWindowHandle());
    EXPECT_NE(window.GetSafeHwnd(), first);
    EXPECT_FALSE(IsWindow(first));
    RecordingWindow refusing;
    refusing.handler = [](UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_CREATE ? -1 : 0; };
    EXPECT_FALSE(refusing.CreateWindowHandle());
    EXPECT_EQ(refusing.GetSafeHwnd(), nullptr);
}

// Each post carries its thread's number in wParam and a running count in lParam, so both loss and
// disorder can be seen on arrival.
TEST(MessageWindow, PostsFromSeveralThreadsArriveOnTheWindowThreadInOrder)
{
    RecordingWindow window;
    ASSERT_TRUE(window.CreateWindowHandle());
    const HWND hwnd = window.GetSafeHwnd();
    constexpr int kThreads = 4;
    constexpr int kPostsEach = 500;
    std::vector<std::thread> workers;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop goes on changing it while the
        // workers run.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPostsEach; ++i)
                refused += !PostMessage(hwnd, kPing, t, i);
        });
    }
    // With 4 threads of 500 posts each this is 1 + 2000 = 2001.
    const std::size_t expected = 1 + kThreads * kPostsEach;  // WM_CREATE first
    EXPECT_TRUE(PumpUntil([&] { return window.seen->size() >= expected; }));
    for (std::thread& w : workers)
        w.join();
    // Gives surplus messages time to arrive, so that a post delivered twice breaks the exact count
    // below.
    PumpFor(20ms);
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(window.seen->size(), expected);
    // Holds the next lParam expected from each thread. Order is required only within one sender:
    // after (2, 0) the next message from thread 2 must be (2, 1), whatever the others put in
    // between.
    std::vector<LPARAM> next(kThreads, 0);
    for (std::size_t i = 1; i < expected; ++i) {
        const Seen& s = (*window.seen)[i];
        EXPECT_EQ(s.thread, std::this_thread::get_id());
        ASSERT_EQ(s.message, kPing);
        EXPECT_EQ(s.lParam, next[s.wParam]++) << "thread " << s.wParam;
    }
}

TEST(MessageWindow, PostsToAGoneWindowAreDropped)
{
    EXPECT_FALSE(PostMessage(nullptr, kPing, 0, 0));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(~std::uintptr_t{0}), kPing, 0, 0));

    // Gone by DestroyWindow or by the object's destructor, with a message still queued.
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "DestroyWindow");
        // The test keeps its own share of the list, so the record can still be read after the
        // window object is gone.
        auto seen = std::make_shared<std::vector<Seen>>();
        auto window = std::make_unique<RecordingWindow>(seen);
        ASSERT_TRUE(window->CreateWindowHandle());
        const HWND hwnd = window->GetSafeHwnd();
        ASSERT_TRUE(PostMessage(hwnd, kPing, 1, 0));
        ASSERT_EQ(SetTimer(hwnd, 0x100, 10), 0x100u);
        if (byDestructor) {
            window.reset();
        } else {
            window->DestroyWindow();
        }
        EXPECT_FALSE(PostMessage(hwnd, kPing, 2, 0));
        EXPECT_EQ(SetTimer(hwnd, 0x100, 10), 0u);
        EXPECT_FALSE(KillTimer(hwnd, 0x100));
        // Ten times the timer's 10 ms interval, so a tick or post that outlived the window would
        // have shown up by now.
        PumpFor(100ms);
        for (const Seen& s : *seen) {
            EXPECT_NE(s.message, kPing);
            EXPECT_NE(s.message, WM_TIMER);
        }
    }
}

TEST(MessageWindow, CrossThreadSendRunsOnTheWindowThreadAndReturnsItsResult)
{
    RecordingWindow window;
    window.handler = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == kDouble ? static_cast<LRESULT>(wParam) * 2 : 0;
    };
    ASSERT_TRUE(window.CreateWindowHandle());
    const HWND hwnd = window.GetSafeHwnd();

    // On the window's own thread the call is direct.
    EXPECT_EQ(SendMessage(hwnd, kDouble, 4, 0), 8);

    auto answer = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kDouble, 21, 0); });
    // The window's thread has to pump while the worker waits; calling get() right away would block
    // the very thread that must answer the send.
    EXPECT_TRUE(PumpUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), 42);
    EXPECT_EQ(window.seen->back().thread, std::this_thread::get_id());
    EXPECT_EQ(SendMessage(nullptr, kDouble, 1, 0), 0);
}

TEST(MessageWindow, SendDoesNotHangWhenTheWindowGoesWhileTheSenderWaits)
{
    auto seen = std::make_shared<std::vector<Seen>>();
    auto window = std::make_unique<RecordingWindow>(seen);
    // Answers 5 to everything, so a result of 0 shows that the send was given up and not handled.
    // 5 is not -1, so creation still succeeds.
    window->handler = [](UINT, WPARAM, LPARAM) -> LRESULT { return 5; };
    ASSERT_TRUE(window->CreateWindowHandle());
    const HWND hwnd = window->GetSafeHwnd();

    std::promise<void> started;
    auto answer = std::async(std::launch::async, [&] {
        started.set_value();
        return SendMessage(hwnd, kDouble, 1, 0);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // the send is queued now (or finds the window gone: same answer)
    // Destroyed without pumping first, so the waiting send has had no chance to be handled.
    window.reset();
    ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    PumpFor(20ms);
    for (const Seen& s : *seen)
        EXPECT_NE(s.message, kDouble);
}

TEST(MessageWindow, TimersFireWithTheirIdRestartAndStop)
{
    RecordingWindow window;
    ASSERT_TRUE(window.CreateWindowHandle());
    const HWND hwnd = window.GetSafeHwnd();

    // Zero is what SetTimer returns on failure, so it cannot serve as an id.
    EXPECT_EQ(SetTimer(hwnd, 0, 20), 0u);
    EXPECT_FALSE(KillTimer(hwnd, 0x104));
    ASSERT_EQ(window.SetTimer(0x104, 20), 0x104u);
    ASSERT_EQ(window.SetTimer(0x200, 30), 0x200u);
    EXPECT_TRUE(
        PumpUntil([&] { return window.Count(WM_TIMER, 0x104) >= 3 && window.Count(WM_TIMER, 0x200) >= 2; }));

    // Re-set with a long interval: the short one no longer counts.
    ASSERT_EQ(window.SetTimer(0x104, 60000), 0x104u);
    EXPECT_TRUE(window.KillTimer(0x200));
    EXPECT_FALSE(window.KillTimer(0x200));
    // Drops the ticks counted so far, so any tick found after the pause came after the change of
    // interval or the kill.
    window.seen->clear();
    PumpFor(200ms);
    EXPECT_EQ(window.Count(WM_TIMER, 0x104), 0);
    EXPECT_EQ(window.Count(WM_TIMER, 0x200), 0);

    // Re-set with a short one again, then kill it from its own tick.
    window.handler = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // For WM_TIMER wParam is the timer's id, so the tick stops the timer it came from; the
        // count must then stay at 1 for ten further intervals.
        if (message == WM_TIMER) window.KillTimer(wParam);
        return 0;
    };
    ASSERT_EQ(window.SetTimer(0x104, 10), 0x104u);
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 0x104) == 1; }));
    PumpFor(100ms);
    EXPECT_EQ(window.Count(WM_TIMER, 0x104), 1);

    // Timers belong to the window's thread.
    auto fromWorker = std::async(std::launch::async, [hwnd] { return SetTimer(hwnd, 0x105, 10); });
    EXPECT_EQ(fromWorker.get(), 0u);
}

TEST(ModalLoop, DispatchesPostsAndTimersAndReturnsTheEndResult)
{
    RecordingWindow window;
    ASSERT_TRUE(window.CreateWindowHandle());
    const HWND hwnd = window.GetSafeHwnd();
    LoopWatchdog watchdog(hwnd);
    window.handler = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // Ends the loop on the second tick, provided the post has arrived once. The current tick
        // is already in the record, so the count is 2 during that tick and not after it.
        if (message == WM_TIMER && window.Count(kPing, 1) == 1 && window.Count(WM_TIMER, wParam) == 2) {
            window.KillTimer(wParam);
            window.EndModalLoop(42);
        }
        return 0;
    };
    ASSERT_TRUE(window.PostMessage(kPing, 1, 0));
    ASSERT_NE(window.SetTimer(0x7D00, 10), 0u);
    EXPECT_EQ(window.RunModalLoop(), 42);

    // No loop runs for it now: End does nothing, and a loop for a gone window returns at once.
    EndModalLoop(hwnd, 1);
    EXPECT_EQ(RunModalLoop(nullptr), -1);
}

// Two windows, each with a loop that cannot hang the test.
class NestedLoops : public ::testing::Test {
protected:
    // The handles come first because each watchdog takes its window's handle by value. Each window
    // needs a watchdog of its own, as a loop is ended through the window it runs for.
    void SetUp() override
    {
        ASSERT_TRUE(outer.CreateWindowHandle());
        ASSERT_TRUE(inner.CreateWindowHandle());
        outerWatchdog = std::make_unique<LoopWatchdog>(outer.GetSafeHwnd());
        innerWatchdog = std::make_unique<LoopWatchdog>(inner.GetSafeHwnd());
    }

    RecordingWindow outer;
    RecordingWindow inner;
    std::unique_ptr<LoopWatchdog> outerWatchdog;
    std::unique_ptr<LoopWatchdog> innerWatchdog;
};

// The ping reaches the outer loop, whose handler asks that loop to end with 7 and then starts the
// inner one. The inner loop runs until a message posted from a worker makes it end with 3; only
// then can the handler return and the outer loop give its 7.
TEST_F(NestedLoops, EndInnermostFirstAndFromAnyThread)
{
    int innerResult = 0;
    std::thread ender;
    outer.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kPing) {
            // Ending the outer loop while the inner one runs: the inner loop keeps going.
            outer.EndModalLoop(7);
            ender = std::thread([&] {
                std::this_thread::sleep_for(20ms);
                inner.PostMessage(kEndLoop, 3, 0);
            });
            innerResult = inner.RunModalLoop();
        }
        return 0;
    };
    inner.handler = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kEndLoop) {
            // The handler joins this thread at once, so EndModalLoop must return without waiting
            // for the window's thread to process anything.
            std::thread([hwnd = inner.GetSafeHwnd(), wParam] {
                EndModalLoop(hwnd, static_cast<int>(wParam));
            }).join();
        }
        return 0;
    };
    outer.PostMessage(kPing, 0, 0);
    EXPECT_EQ(outer.RunModalLoop(), 7);
    EXPECT_EQ(innerResult, 3);
    // A std::thread that is still joinable when destroyed ends the program, so it is joined before
    // the test returns.
    ender.join();
}

// The pattern of a wait run from a timer tick: another timer of the same window ends it.
TEST(ModalLoop, RunsInsideATimerTick)
{
    RecordingWindow window;
    ASSERT_TRUE(window.CreateWindowHandle());
    LoopWatchdog watchdog(window.GetSafeHwnd());
    int waitResult = 0;
    window.handler = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_TIMER) return 0;
        // Killed before the nested loop starts; otherwise timer 0x106 would tick again inside it
        // and start yet another loop.
        window.KillTimer(wParam);
        if (wParam == 0x106) {
            window.SetTimer(0x7D00, 20);
            // Two loops now run for the same window. The tick of 0x7D00 ends the inner one with 2,
            // and the next line then ends the outer one with 1.
            waitResult = window.RunModalLoop();
            window.EndModalLoop(1);
        } else {
            window.EndModalLoop(2);
        }
        return 0;
    };
    window.SetTimer(0x106, 10);
    EXPECT_EQ(window.RunModalLoop(), 1);
    EXPECT_EQ(waitResult, 2);
}

// The window is destroyed from inside a message its own loop is dispatching; the loop must notice
// and return -1.
TEST(ModalLoop, EndsWhenItsWindowIsDestroyed)
{
    RecordingWindow window;
    window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kPing) window.DestroyWindow();
        return 0;
    };
    ASSERT_TRUE(window.CreateWindowHandle());
    LoopWatchdog watchdog(window.GetSafeHwnd());
    window.PostMessage(kPing, 0, 0);
    EXPECT_EQ(window.RunModalLoop(), -1);
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
}

TEST_F(NestedLoops, QuitEndsEveryLoopOfTheThreadUntilTheOutermostReturns)
{
    std::vector<int> results;
    outer.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kPing) {
            // Posted before the inner loop exists, so the message waits in the queue and is the
            // loop's own first work. It requests the quit there, two loops deep.
            inner.PostMessage(kEndLoop, 0, 0);
            results.push_back(inner.RunModalLoop());
            results.push_back(inner.RunModalLoop());  // the request still stands
        }
        return 0;
    };
    inner.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kEndLoop) PostQuitMessage();
        return 0;
    };
    outer.PostMessage(kPing, 0, 0);
    EXPECT_EQ(outer.RunModalLoop(), -1);
    EXPECT_EQ(results, (std::vector<int>{-1, -1}));
    EXPECT_FALSE(QuitRequested());  // taken by the outermost loop

    // A request made outside any loop ends the next loop at once, which takes it.
    PostQuitMessage();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(outer.RunModalLoop(), -1);
    EXPECT_FALSE(QuitRequested());
}

}  // namespace
