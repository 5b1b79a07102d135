/*
 * One receive runs on its own thread: Launch starts Run, which gets a slot, connects, lets
 * ReceiveItem fill the job and reports by posted messages. The fields that describe the offer have
 * to be set before Launch, since the worker reads them without a lock. Clearing keepGoing ends the
 * waiting and connecting, clearing job.running ends the transfer.
 */
#include "chat/active_file_receive.h"

#include "chat/file_receive_window.h"
#include "common/size_text.h"
#include "platform/async_select.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/message_window.h"
#include "transfer/file_request.h"
#include "transfer/receive_slots.h"

#include <algorithm>

namespace {

constexpr int kConnectSteps = 120;
constexpr int kIdleSteps = 120;

}  // namespace

ActiveFileReceive::~ActiveFileReceive()
{
    // The worker must be over before the totals are read, or it could still add to them after the
    // budget was settled.
    Stop();
    if (budget != nullptr) budget->Settle(reservation, {job.itemFiles + job.itemFolders, job.itemBytes});
}

void ActiveFileReceive::Launch(HWND window)
{
    // The thread holds this, so the object must stay in place until the join in Stop; copying is
    // deleted for that reason too.
    thread = std::thread([this, window] { Run(window); });
}

void ActiveFileReceive::Run(HWND window)
{
    // Only so many receives run at once, by the sender's class; the others wait here, holding no
    // descriptor, and a receive the slots push out for another stops.
    job.running = true;
    // The slot is held until Run returns. Being pushed out merely clears job.running, which the
    // transfer then notices.
    const ReceiveSlot slot(
        SharedReceiveSlots(), address, sourceClass, keepGoing, [this] { job.running = false; },
        [this, window] { PostMessage(window, WM_RECEIVE_WAITS, serial, 0); });
    if (slot.Held() && job.running) job.socket = OpenFileRequest(address, port, request, keepGoing, kConnectSteps);
    if (job.socket == INVALID_SOCKET) {
        job.state = kReceiveFailed;
        // A push-out takes precedence over the socket error, which may be no more than its
        // consequence.
        job.fault = slot.PushedOut() ? ReceiveFault::kPushedOut : OpeningFault(WSAGetLastError(), ReceiveFault::kNone);
    } else {
        connected = true;
        ReceiveItem(job, kIdleSteps, [this, window, &slot](bool finished) {
            if (finished) return;
            slot.Touch(job.arrived);
            lastTick = GetTickCount();
            PostMessage(window, WM_RECEIVE_PROGRESS, 0, 0);
        });
        // An item that was completed stays a success even if its slot was lost at the last moment.
        if (slot.PushedOut() && job.state != kReceiveDone) job.fault = ReceiveFault::kPushedOut;
        if (slot.Yielded() && job.state != kReceiveDone) job.fault = ReceiveFault::kYielded;
    }
    // Posted on success and failure alike, so the window learns of every end in one way. Posting
    // does not wait; a sent message could block on a thread that is joining this one in Stop.
    PostMessage(window, WM_RECEIVE_SOCKET, serial, FD_CLOSE);
}

void ActiveFileReceive::Stop()
{
    // Both flags are cleared before the join, which would otherwise last as long as the transfer.
    // A second call finds nothing left to do, so the destructor may follow an explicit Stop.
    keepGoing = false;
    job.running = false;
    if (thread.joinable()) thread.join();
    if (job.socket != INVALID_SOCKET) CloseSocket(job.socket);
    job.socket = INVALID_SOCKET;
}

std::string ActiveFileReceive::ProgressText(int& percent) const
{
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD elapsed = lastTick - startTick;
    const bool ended = job.state >= kReceiveDone;
    char text[128] = {};
    percent = 0;
    if (job.isFolder && file->size == 0) {
        FormatFolderTransferProgress(text, sizeof text, elapsed, static_cast<std::int64_t>(job.itemBytes + job.received),
                                     static_cast<int>(job.itemFiles));
    } else {
        const std::uint64_t total = job.isFolder ? file->size : job.item.size;
        const std::uint64_t done = ended ? total : (job.isFolder ? job.itemBytes + job.received : job.received.load());
        FormatTransferProgress(text, sizeof text, elapsed, static_cast<std::int64_t>(done),
                               static_cast<std::int64_t>(total));
        // The lower bound of 1 avoids a division by zero for an empty file; 512 of 2048 bytes
        // gives 25.
        percent = static_cast<int>(done * 100 / std::max<std::uint64_t>(total, 1));
    }
    return text;
}
