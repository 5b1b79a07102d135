#include "platform/lasting_worker_threads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

// Painting splits a large fill among at most this many threads: enough to keep it quick, few enough
// that the threads and their descriptors, held for the whole run, cost little on a machine of many cores.
constexpr int kMostWorkerThreads = 4;
// A thread the system refuses to make leaves its task unstarted: the start goes on without it.
constexpr int kStartWaitMs = 5000;

}  // namespace

void StartLastingWorkerThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = std::clamp(pool->maxThreadCount(), 1, kMostWorkerThreads);
    pool->setMaxThreadCount(count);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that the pool makes every one of them.
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    started->tryAcquire(count, kStartWaitMs);
    release->release(count);
}
