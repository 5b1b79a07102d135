#pragma once
// The share walks peers ask for (share lists, folder listings, the items of download requests) run on
// one worker thread, so that the engine thread goes on answering while a large folder is walked. A
// walk uses only what it was given (copies of the shares and of the request), never the engine. A walk
// waiting for the worker, under way or not yet answered is held for its asking address: charged in a
// ledger by class (a few per address, fewer for strangers in all) and refused past that; the classes
// that wait take turns (marked, listed, stranger), and an address is not walked twice in a row while
// another of its class waits. The worker wakes the engine thread, whose Finish
// charges each walk's time and runs its answer there.
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

class ShareWalks {
public:
    // Runs on the engine thread once the walk is done.
    using Answer = std::function<void()>;
    // Runs on the worker and gives the answer.
    using Walk = std::function<Answer()>;
    // The time a done walk took, for its address's part of the work (answered or not).
    using Charge = std::function<void(DWORD address, DWORD walkMs)>;

    static constexpr SourceBounds kBounds{.perAddress = 4, .strangers = 16, .inAll = 64};

    // wake is called on the worker after each walk: it must get Finish called on the engine thread.
    explicit ShareWalks(std::function<void()> wake, SourceBounds bounds = kBounds);
    // Waits for the walk under way (each is bounded in time); those waiting are dropped.
    ~ShareWalks();
    ShareWalks(const ShareWalks&) = delete;
    ShareWalks& operator=(const ShareWalks&) = delete;

    // Hands the walk to the worker, which starts with the first; false (nothing held) when the
    // address's class has no room for it.
    bool Queue(DWORD address, SourceClass sourceClass, Walk walk);
    // Charges the walks that were done, then runs their answers, in the order they were done; a walk
    // the ledger let go meanwhile (its address's newer ones, or a higher class, took its room) is
    // charged but not answered.
    void Finish(const Charge& charge);
    // The address's walks that still wait go unwalked (it spent its part of the work).
    void DropWaiting(DWORD address);
    // Walks waiting, under way, or done and not answered yet.
    std::size_t Held() const { return m_ledger.Total(); }

private:
    struct Job {
        SourceLedger::Item id = 0;
        DWORD address = 0;
        Walk walk;
    };
    struct Done {
        SourceLedger::Item id = 0;
        DWORD address = 0;
        DWORD walkMs = 0;
        Answer answer;
    };
    // What the worker shares with the engine thread, under the mutex; the worker holds it too, so it
    // never outlives what it uses.
    struct Shared {
        std::function<void()> wake;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> waiting[kSourceClasses];
        std::vector<Done> done;
        bool closing = false;
    };
    static void Run(std::shared_ptr<Shared> shared);
    // A walk the ledger let go: taken from those waiting, else left unanswered when it is done.
    void Drop(SourceLedger::Item id);

    SourceLedger m_ledger;  // the engine thread's alone
    SourceLedger::Item m_lastId = 0;
    std::unordered_set<SourceLedger::Item> m_unanswered;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
