#include "plugins/plugin_data_sender.h"

#include "common/byte_buffer.h"
#include "common/ip_address_text.h"
#include "platform/last_error.h"
#include "platform/message_window.h"
#include "platform/sockets.h"
#include "platform/stream_io.h"
#include "plugins/tk_module_site.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kPluginNameBlock = 40;
constexpr size_t kMaxKeyBytes = 127;
constexpr int kImagePiece = 1024;
constexpr int kAnswerBytes = 6;
constexpr char kNoPlugin[] = "NODLL";
// A peer that takes no connection, answers nothing or stops reading ends its send after these waits.
constexpr int kConnectWaitMs = 5000;
constexpr int kAnswerWaitMs = 10000;
constexpr int kWriteWaitMs = 10000;
// Sends at once, per peer and in all; with the image's limit (what a receiver takes at most) they
// bound the threads and the bytes that a plug-in can tie up.
constexpr int kMaxSendsPerPeer = 4;
constexpr int kMaxSendsAtOnce = 32;
constexpr DWORD kMaxImageBytes = 4 * 1024 * 1024;

// What the send threads share. Never destroyed: a thread still waiting on its peer when the program
// ends must not find it gone.
struct SendState {
    std::mutex mutex;
    HWND receiver = nullptr;
    std::map<DWORD, int> sendsPerPeer;
    int sendsAtOnce = 0;
};
SendState& State()
{
    static SendState* state = new SendState;
    return *state;
}

HWND Receiver()
{
    std::lock_guard lock(State().mutex);
    return State().receiver;
}

bool TakeSendSlot(DWORD peer)
{
    SendState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.sendsAtOnce >= kMaxSendsAtOnce || state.sendsPerPeer[peer] >= kMaxSendsPerPeer) return false;
    ++state.sendsAtOnce;
    ++state.sendsPerPeer[peer];
    return true;
}

void ReleaseSendSlot(DWORD peer)
{
    SendState& state = State();
    std::lock_guard lock(state.mutex);
    --state.sendsAtOnce;
    if (--state.sendsPerPeer[peer] == 0) state.sendsPerPeer.erase(peer);
}

// A blocking connection to the peer, or INVALID_SOCKET when it is not made within the wait.
SOCKET Connect(DWORD peer, DWORD port)
{
    const SOCKET socket = OpenSocket(SOCK_STREAM);
    if (socket == INVALID_SOCKET) return INVALID_SOCKET;
    const bool connected = SetNonBlocking(socket, true) == 0 &&
                           (ConnectSocket(socket, peer, port) == 0 || WSAGetLastError() == WSAEWOULDBLOCK) &&
                           WaitForSocket(socket, true, kConnectWaitMs) > 0 &&
                           GetIntOption(socket, SOL_SOCKET, SO_ERROR) == 0 && SetNonBlocking(socket, false) == 0;
    if (connected) return socket;
    CloseSocket(socket);
    return INVALID_SOCKET;
}

bool WriteAll(SOCKET socket, const char* data, DWORD length)
{
    for (DWORD done = 0; done < length;) {
        const int piece = static_cast<int>(std::min<DWORD>(length - done, kImagePiece));
        if (WaitForSocket(socket, true, kWriteWaitMs) != 1) return false;
        const int sent = SendBytes(socket, data + done, piece);
        if (sent <= 0) return false;
        done += static_cast<DWORD>(sent);
    }
    return true;
}

// The exchange with the peer; its outcome code.
long Exchange(DWORD peer, DWORD port, const std::string& clsidText, const CByteBuffer& image)
{
    SOCKET socket = Connect(peer, port);
    if (socket == INVALID_SOCKET) socket = Connect(peer, port);
    if (socket == INVALID_SOCKET) return kPluginSendNoConnection;
    char name[kPluginNameBlock] = {};
    std::memcpy(name, clsidText.data(), std::min(clsidText.size(), sizeof name - 1));
    long result = kPluginSendWriteFailed;
    char answer[kAnswerBytes] = {};
    if (WriteAll(socket, name, sizeof name)) {
        // A peer that closes or stays silent without "NODLL" gets the image, whose writing then fails.
        if (WaitForSocket(socket, false, kAnswerWaitMs) == 1 && ReceiveBytes(socket, answer, sizeof answer) > 0 &&
            std::memcmp(answer, kNoPlugin, sizeof kNoPlugin) == 0) {
            result = kPluginSendPeerLacksPlugin;
        } else if (WriteAll(socket, reinterpret_cast<const char*>(image.GetData()), image.GetLength())) {
            result = kPluginSendDone;
        }
    }
    CloseSocket(socket);
    return result;
}

void Report(PluginSendResult result)
{
    const HWND receiver = Receiver();
    if (receiver != nullptr)
        SendMessage(receiver, WM_PLUGIN_SEND_RESULT, reinterpret_cast<WPARAM>(&result), 0);
}

}  // namespace

void PluginDataSender::StartSendJob(CTKModuleSite& site, const std::string& dottedAddress, const std::string& key,
                                    std::unique_ptr<CByteBuffer> image)
{
    const std::string shortKey = key.substr(0, kMaxKeyBytes);
    const DWORD peer = htonl(ParseIpAddress(dottedAddress.c_str()));
    if (image == nullptr || image->GetLength() > kMaxImageBytes) {
        site.FireOnSendDataResult(dottedAddress.c_str(), shortKey.c_str(), kPluginSendWriteFailed);
        return;
    }
    if (peer == 0 || !TakeSendSlot(peer)) {
        site.FireOnSendDataResult(dottedAddress.c_str(), shortKey.c_str(), kPluginSendNoConnection);
        return;
    }
    // The data port is the messenger port with its two bytes swapped; held in network order, the
    // messenger port's value is that port's plain number.
    const DWORD dataPort = ntohs(static_cast<std::uint16_t>(m_messengerPort));
    PluginSendResult result{site.ClsidText(), FormatIpAddress(ntohl(peer)), shortKey, kPluginSendNoConnection};
    std::thread([peer, dataPort, result = std::move(result), image = std::move(image)]() mutable {
        if (Receiver() != nullptr) {
            try {
                result.result = Exchange(peer, dataPort, result.clsidText, *image);
            } catch (...) {
                result.result = kPluginSendError;
            }
            image.reset();
            Report(std::move(result));
        }
        ReleaseSendSlot(peer);
    }).detach();
}

void ConnectPluginSendResults(HWND receiver)
{
    std::lock_guard lock(State().mutex);
    State().receiver = receiver;
}
