/*
 * Carries a call's sound along paths that run on different threads. The recorder calls OnCaptured,
 * which encodes and sends; the Receive thread passes datagrams to OnDatagram and the jitter
 * buffer, which hands them in order to PlayBlock; the player calls OnStarving when its sound runs
 * short. m_lock covers the peer, the sending switch and the error, while m_playLock keeps the
 * jitter buffer and decoder to one thread at a time. Start opens the devices before it marks the
 * call as talking, and Stop undoes both.
 */
#include "transfer/voice_chat.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kReceiveWaitMs = 100;  // how soon the receiving thread notices the end of a call
constexpr int kReceiveBufferBytes = 1024;

// Measures the peak, not the average: 16384 gives 50 and an empty block 0. Widening to int first
// lets -32768 be negated; it comes out as 100.
int Loudness(const std::int16_t* samples, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return std::min(100, peak * 100 / 32767);
}

}  // namespace

CVoiceChat::CVoiceChat(std::function<bool()> mediaAllowed, VoiceDevices devices, VoicePorts ports)
    : m_mediaAllowed(std::move(mediaAllowed)), m_devices(std::move(devices)), m_ports(ports)
{
}

CVoiceChat::~CVoiceChat()
{
    // Destroying a std::thread that is still joinable ends the program, so the receiver has to be
    // joined by now.
    Stop();
}

std::string CVoiceChat::Peer() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_peer;
}

std::string CVoiceChat::DeviceError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_deviceError;
}

BOOL CVoiceChat::Start(const std::string& peer)
{
    // Tried before the talking check, so a repeated Start on a running call without media tries
    // the devices again, although it returns FALSE.
    if (!m_devicesOpen) m_devicesOpen = OpenDevices();
    if (m_talking) return FALSE;
    in_addr address{};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_peer = peer;
        // An unreadable address becomes 0, which OnCaptured takes as nobody to send to.
        m_peerAddress = inet_aton(peer.c_str(), &address) != 0 ? address.s_addr : 0;
        m_sending = true;
    }
    // Set after the address, so that the receiving thread does not compare senders with the
    // previous peer's.
    m_talking = true;
    return TRUE;
}

BOOL CVoiceChat::Stop()
{
    if (m_talking) {
        // OnCaptured holds this lock through its send, so once it is released here no further
        // datagram goes out for this call.
        std::lock_guard<std::mutex> lock(m_lock);
        m_sending = false;
        m_talking = false;
    }
    if (m_devicesOpen) {
        CloseDevices();
        m_devicesOpen = false;
    }
    m_captureLevel = 0;
    m_playbackLevel = 0;
    return TRUE;
}

bool CVoiceChat::OpenDevices()
{
    const std::string error = OpenInOrder();
    if (!error.empty()) CloseDevices();
    std::lock_guard<std::mutex> lock(m_lock);
    m_deviceError = error;
    return error.empty();
}

std::string CVoiceChat::OpenInOrder()
{
    m_receiveSocket = OpenSocket(SOCK_DGRAM);
    if (m_receiveSocket == INVALID_SOCKET || BindSocket(m_receiveSocket, INADDR_ANY, htons(m_ports.listen)) != 0)
        return "无法打开语音端口 " + std::to_string(m_ports.listen) + "，可能已被其他程序占用。";
    m_sendSocket = OpenSocket(SOCK_DGRAM);
    if (m_sendSocket == INVALID_SOCKET) return "无法打开语音发送端口。";
    std::string error;
    m_devices.player->SetStarving([this](bool dry) { OnStarving(dry); });
    if (!m_devices.player->Open(&error)) return error;
    // Each call starts its own order of blocks; the numbers of an earlier call mean nothing now.
    m_jitter.Reset();
    // Receive leaves its loop once this is false, so it must be true before the thread starts.
    m_receiving = true;
    m_receiver = std::thread(&CVoiceChat::Receive, this);
    if (!m_devices.recorder->Open([this](const std::int16_t* samples, int count) { OnCaptured(samples, count); },
                                  &error))
        return error;
    return {};
}

void CVoiceChat::CloseDevices()
{
    m_devices.recorder->Close();
    m_receiving = false;
    // The thread notices the flag after at most about one 100 ms wait; the sockets stay open until
    // it has ended because it still waits on one.
    if (m_receiver.joinable()) m_receiver.join();
    m_devices.player->Close();
    if (m_sendSocket != INVALID_SOCKET) CloseSocket(m_sendSocket);
    if (m_receiveSocket != INVALID_SOCKET) CloseSocket(m_receiveSocket);
    m_sendSocket = m_receiveSocket = INVALID_SOCKET;
}

void CVoiceChat::OnCaptured(const std::int16_t* samples, int count)
{
    m_captureLevel = Loudness(samples, count);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_sending || !m_mediaAllowed() || m_peerAddress == 0) return;
    VoiceDatagram datagram;
    if (!m_codec.Encode(samples, count, datagram.payload.data())) return;
    // Numbered only after encoding succeeded, so a refused block leaves no gap in the sequence the
    // peer sees.
    datagram.sequence = ++m_sequence;
    const auto bytes = PackVoiceDatagram(datagram);
    SendDatagramTo(m_sendSocket, bytes.data(), kVoiceDatagramBytes, m_peerAddress, htons(m_ports.peer));
}

void CVoiceChat::Receive()
{
    BYTE buffer[kReceiveBufferBytes];
    while (m_receiving) {
        if (WaitForSocket(m_receiveSocket, false, kReceiveWaitMs) <= 0) continue;
        sockaddr_in from{};
        const int length = ReceiveDatagramFrom(m_receiveSocket, buffer, sizeof buffer, &from);
        if (length > 0) OnDatagram(buffer, length, from);
    }
}

void CVoiceChat::OnDatagram(const BYTE* data, int length, const sockaddr_in& from)
{
    // Only the peer of the call is heard, from whatever port it sends.
    if (!m_talking || !m_mediaAllowed() || from.sin_addr.s_addr != m_peerAddress) return;
    const std::optional<VoiceDatagram> datagram = ParseVoiceDatagram(data, length);
    if (!datagram) return;
    std::lock_guard<std::mutex> lock(m_playLock);
    m_jitter.Push(*datagram);
}

void CVoiceChat::OnStarving(bool dry)
{
    std::lock_guard<std::mutex> lock(m_playLock);
    if (dry) {
        m_jitter.GiveUpGap();
        return;
    }
    m_jitter.GiveUpNext([this] {
        std::int16_t samples[CVoiceCodec::kBlockSamples];
        if (m_codec.Conceal(samples)) m_devices.player->PlayStandIn(samples, CVoiceCodec::kBlockSamples);
    });
}

void CVoiceChat::PlayBlock(const VoiceDatagram& datagram)
{
    std::int16_t samples[CVoiceCodec::kBlockSamples];
    if (!m_codec.Decode(datagram.payload.data(), kVoicePayloadBytes, samples)) return;
    m_playbackLevel = Loudness(samples, CVoiceCodec::kBlockSamples);
    if (m_devices.player->Play(samples, CVoiceCodec::kBlockSamples)) ++m_blocksPlayed;
}
