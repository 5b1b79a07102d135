#pragma once
// The running receive of one offered item: the worker thread that waits for a slot, fetches the item
// into its job and posts its progress and its end to the window, and the automatic receive's
// reservation, settled with what the job wrote once it is over.
#include "net/source_ledger.h"
#include "platform/win_types.h"
#include "transfer/auto_receive_budget.h"
#include "transfer/file_receive_job.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct ActiveFileReceive {
    FileReceiveJob job;
    SharedFileRecord* file = nullptr;
    DWORD address = 0;
    DWORD port = 0;
    std::string request;
    SourceClass sourceClass = SourceClass::kStranger;
    std::atomic<bool> keepGoing{true};
    std::atomic<bool> connected{false};
    DWORD startTick = 0;
    std::atomic<DWORD> lastTick{0};
    std::thread thread;
    DWORD serial = 0;  // tells this receive's end message from a stopped one's
    AutoReceiveBudget* budget = nullptr;
    std::uint64_t reservation = 0;

    ActiveFileReceive() = default;
    ActiveFileReceive(const ActiveFileReceive&) = delete;
    ActiveFileReceive& operator=(const ActiveFileReceive&) = delete;
    ~ActiveFileReceive();

    // Starts the worker, which posts to window.
    void Launch(HWND window);
    // Stops the worker and closes its connection.
    void Stop();
    // The progress line as it stands, and its percent (0 for a folder of unknown size).
    std::string ProgressText(int& percent) const;

private:
    void Run(HWND window);
};
