#pragma once
// The media of one voice call at a time: the microphone's blocks coded and sent to the peer's UDP port
// 2427, and the peer's datagrams (from its address alone) put in order, decoded and played. Media
// moves only while the negotiation says a call is asked for or running (mediaAllowed). The devices
// and sockets open with the first Start and close with Stop, which also ends the threads, so that
// nothing is recorded or played after a hang-up.
#include "platform/sockets.h"
#include "platform/wave_device.h"
#include "transfer/voice_codec.h"
#include "transfer/voice_datagram.h"
#include "transfer/voice_jitter_buffer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct VoiceDevices {
    std::unique_ptr<WaveRecorder> recorder;
    std::unique_ptr<WavePlayer> player;
};

struct VoicePorts {
    DWORD listen = kVoicePort;  // host order
    DWORD peer = kVoicePort;
};

class CVoiceChat {
public:
    CVoiceChat(std::function<bool()> mediaAllowed, VoiceDevices devices, VoicePorts ports = {});
    ~CVoiceChat();
    CVoiceChat(const CVoiceChat&) = delete;
    CVoiceChat& operator=(const CVoiceChat&) = delete;

    // Opens what is not open yet and starts talking with the peer (dotted IPv4); FALSE while a call
    // runs. A call whose devices or sockets would not open still runs, without media; DeviceError
    // says why.
    BOOL Start(const std::string& peer);
    // Stops talking and closes the devices and sockets.
    BOOL Stop();

    bool Talking() const { return m_talking; }
    bool DevicesOpen() const { return m_devicesOpen; }
    std::string Peer() const;
    std::string DeviceError() const;
    // The loudness of the last block recorded and played, 0 to 100.
    int CaptureLevel() const { return m_captureLevel; }
    int PlaybackLevel() const { return m_playbackLevel; }
    DWORD DatagramsSent() const { return m_sequence; }
    DWORD BlocksPlayed() const { return m_blocksPlayed; }

private:
    bool OpenDevices();
    // The sockets, the player and its receiving thread, then the recorder; what failed, or "".
    std::string OpenInOrder();
    void CloseDevices();
    void OnCaptured(const std::int16_t* samples, int count);  // the recorder's thread
    void Receive();                                           // the receiving thread
    void OnDatagram(const BYTE* data, int length, const sockaddr_in& from);
    void PlayBlock(const VoiceDatagram& datagram);   // under m_playLock
    void OnStarving(bool dry);                        // the player's thread

    std::function<bool()> m_mediaAllowed;
    VoiceDevices m_devices;
    VoicePorts m_ports;
    CVoiceCodec m_codec;
    CVoiceJitterBuffer m_jitter{[this](const VoiceDatagram& datagram) { PlayBlock(datagram); }};

    std::mutex m_playLock;      // the jitter buffer and the decoder: the receiving and the player's threads
    mutable std::mutex m_lock;  // the peer, the sending switch, the error
    std::string m_peer;
    std::string m_deviceError;
    std::atomic<DWORD> m_peerAddress{0};  // network order
    bool m_sending = false;
    std::atomic<bool> m_talking{false};
    bool m_devicesOpen = false;

    SOCKET m_receiveSocket = INVALID_SOCKET;
    SOCKET m_sendSocket = INVALID_SOCKET;
    std::thread m_receiver;
    std::atomic<bool> m_receiving{false};

    std::atomic<DWORD> m_sequence{0};  // never reset: counted over the whole run
    std::atomic<DWORD> m_blocksPlayed{0};
    std::atomic<int> m_captureLevel{0};
    std::atomic<int> m_playbackLevel{0};
};
