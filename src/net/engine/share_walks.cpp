#include "net/engine/share_walks.h"

#include "platform/clock.h"

#include <algorithm>
#include <utility>

ShareWalks::ShareWalks(std::function<void()> wake, SourceBounds bounds)
    : m_ledger(bounds), m_shared(std::make_shared<Shared>())
{
    m_shared->wake = std::move(wake);
}

ShareWalks::~ShareWalks()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closing = true;
    }
    m_shared->changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool ShareWalks::Queue(DWORD address, SourceClass sourceClass, Walk walk)
{
    const SourceLedger::Item id = ++m_lastId;
    const SourceLedger::Admission admission = m_ledger.Charge(id, address, sourceClass);
    m_ledger.TakeDrops();  // nobody is told: an asker whose walk is let go gets no answer, as for a lost datagram
    if (!admission.admitted) return false;
    for (const SourceLedger::Item evicted : admission.evicted)
        Drop(evicted);
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->waiting[static_cast<int>(sourceClass)].push_back({id, address, std::move(walk)});
    }
    if (!m_thread.joinable()) m_thread = std::thread(Run, m_shared);
    m_shared->changed.notify_one();
    return true;
}

void ShareWalks::Drop(SourceLedger::Item id)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        for (std::deque<Job>& jobs : m_shared->waiting) {
            const auto found = std::find_if(jobs.begin(), jobs.end(), [id](const Job& job) { return job.id == id; });
            if (found == jobs.end()) continue;
            jobs.erase(found);
            return;
        }
    }
    m_unanswered.insert(id);
}

void ShareWalks::DropWaiting(DWORD address)
{
    std::vector<SourceLedger::Item> dropped;
    {
        const std::lock_guard lock(m_shared->mutex);
        for (std::deque<Job>& jobs : m_shared->waiting)
            std::erase_if(jobs, [&](const Job& job) {
                if (job.address != address) return false;
                dropped.push_back(job.id);
                return true;
            });
    }
    for (const SourceLedger::Item id : dropped)
        m_ledger.Release(id);
}

void ShareWalks::Finish(const Charge& charge)
{
    std::vector<Done> done;
    {
        const std::lock_guard lock(m_shared->mutex);
        done.swap(m_shared->done);
    }
    for (Done& walk : done) {
        m_ledger.Release(walk.id);
        charge(walk.address, walk.walkMs);
        if (m_unanswered.erase(walk.id) == 0 && walk.answer) walk.answer();
    }
}

void ShareWalks::Run(std::shared_ptr<Shared> shared)
{
    std::unique_lock lock(shared->mutex);
    DWORD lastAddress = 0;
    int turn = kSourceClasses - 1;
    for (;;) {
        // The classes that wait take turns, the highest first, so that a flood of one class (forged
        // from a buddy's place, say) puts off another's walk by one walk of each other class at most.
        // Each class goes in the order asked, except that an address just walked lets another of its
        // class go before it.
        int chosenClass = 0;
        shared->changed.wait(lock, [&] {
            for (int step = 0; step < kSourceClasses; ++step) {
                chosenClass = (turn - step + kSourceClasses) % kSourceClasses;
                if (!shared->waiting[chosenClass].empty()) return true;
            }
            return shared->closing;
        });
        if (shared->closing) return;
        turn = (chosenClass + kSourceClasses - 1) % kSourceClasses;
        std::deque<Job>* next = &shared->waiting[chosenClass];
        auto chosen = std::find_if(next->begin(), next->end(), [&](const Job& job) { return job.address != lastAddress; });
        if (chosen == next->end()) chosen = next->begin();
        Job job = std::move(*chosen);
        next->erase(chosen);
        lastAddress = job.address;
        lock.unlock();
        const DWORD started = GetTickCount();
        Answer answer = job.walk();
        const DWORD walkMs = GetTickCount() - started;
        job.walk = nullptr;
        lock.lock();
        shared->done.push_back({job.id, job.address, walkMs, std::move(answer)});
        lock.unlock();
        shared->wake();
        lock.lock();
    }
}
