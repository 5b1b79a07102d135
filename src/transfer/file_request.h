#pragma once
// The receiver's side of a transfer's start: the request text for an offered item and the connection
// to the sender's messenger port that carries it.
#include "platform/sockets.h"
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"

#include <atomic>
#include <string>

class CMsgManager;

// The request for the offered item: its bytes from the start for a file, its folder stream for a folder.
std::string BuildFileRequest(CMsgManager& manager, DWORD offerPacketNo, const SharedFileRecord& item);
// Connects to the sender (addresses network order) and sends the whole request, waiting in one-second
// steps while keepGoing holds, at most timeoutSteps of them. The connected socket, or INVALID_SOCKET.
SOCKET OpenFileRequest(DWORD address, DWORD port, const std::string& request,
                       const std::atomic<bool>& keepGoing, int timeoutSteps);
