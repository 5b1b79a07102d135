#pragma once
// The wait of a transfer thread for its socket, in one-second steps.
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <functional>

// 1 when the socket is ready; 0 after a quiet second, which report(false) hears; -1 on an error or
// once timeoutSteps quiet seconds have come in a row. A ready socket starts the count again.
int WaitForTransferSocket(SOCKET socket, bool forWrite, int timeoutSteps, int& quietSeconds,
                          const std::function<void(bool finished)>& report);

// TRUE at most once a second: when a second has passed since lastTick, which then becomes now.
bool ProgressDue(DWORD& lastTick);
