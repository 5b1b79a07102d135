#include "transfer/transfer_wait.h"

namespace {

constexpr int kStepMs = 1000;

}  // namespace

int WaitForTransferSocket(SOCKET socket, bool forWrite, int timeoutSteps, int& quietSeconds,
                          const std::function<void(bool finished)>& report)
{
    const int ready = WaitForSocket(socket, forWrite, kStepMs);
    if (ready < 0) return -1;
    if (ready > 0) {
        quietSeconds = 0;
        return 1;
    }
    if (++quietSeconds >= timeoutSteps) return -1;
    report(false);
    return 0;
}
