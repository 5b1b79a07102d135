#pragma once
// The network message manager: the program's UDP socket and TCP listener on the messenger port, the
// local identity written into every packet header, packet numbering, sending and receiving datagrams,
// the multicast group of the group rooms, the TCP connections of transfers and the group-text cipher.
// It is also the plug-in data channel's listener (its base class), which hands each accepted connection to
// whoever serves the channel. Everything runs on the engine window's thread.
#include "net/local_identity.h"
#include "net/packet.h"
#include "net/peer_text_encoding.h"
#include "net/sealed_messages.h"
#include "net/send_room.h"
#include "net/tcp_connection.h"
#include "platform/async_socket.h"
#include "platform/host_names.h"
#include "platform/net_interfaces.h"
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <functional>
#include <memory>

class CSettings;
struct BuddyRecord;

// Socket events posted to the engine window; lParam holds the event and its error code.
constexpr UINT WM_UDP_SOCKET_EVENT = WM_USER + 0x82;
constexpr UINT WM_TCP_SOCKET_EVENT = WM_USER + 0x83;

class CMsgManager : public CAsyncSocket {
public:
    // Addresses and ports are in network order except port, which is the plain port number. On any
    // failure the manager is left with m_initialised FALSE (the failing step has told the user).
    CMsgManager(DWORD bindAddress, WORD port, CSettings* settings);
    ~CMsgManager() override;

    BOOL SetupSockets(BOOL withTcp, DWORD* bindAddress);
    void CloseSockets();
    void Shutdown();
    BOOL ResetSockets();
    // Registers the UDP socket (FD_READ) and the TCP listener (FD_ACCEPT|FD_CLOSE) with the window.
    BOOL AsyncSelect(HWND window);

    // Sending: TRUE when the datagram was handed to the network. Addresses and ports network order.
    BOOL SendToAddr(DWORD address, DWORD port, DWORD command, const void* body, const char* extension,
                    int extensionLength, int binaryLength);
    BOOL SendTo(const HostId* buddy, DWORD command, const void* body, const char* extension,
                int extensionLength, int binaryLength);
    BOOL SendNumber(const HostId* buddy, DWORD command, int number, int extensionLength, int binaryLength);
    BOOL SendToGroupAddr(DWORD command, const void* body, const char* extension, int extensionLength,
                         int binaryLength);
    BOOL SendRawText(DWORD address, DWORD port, const char* text);
    // Once the exit went out nothing more is sent (a window's late typing pause, say): a peer that
    // checks whether this place is still taken must find it silent while the program ends.
    void StopSendingAfterExit() { m_exitSent = TRUE; }
    // A datagram built whole goes this way: nothing goes once the exit went out.
    BOOL SendBuiltDatagram(DWORD address, DWORD port, const char* data, int length);
    // Virtual so that tests can capture what would cross the network.
    virtual BOOL SendDatagram(DWORD address, DWORD port, const char* data, int length);

    // Receiving one datagram of at most 16383 bytes; longer ones are dropped. Virtual so that tests
    // can hand datagrams to the engine without a network.
    virtual BOOL ReceiveDatagram(RecvBuffer* buffer);
    BOOL ReceivePacket(MsgPacket* packet);
    // A received datagram parsed into packet (which must come cleared), its texts made GBK.
    BOOL ParseReceived(const RecvBuffer& buffer, MsgPacket* packet);

    // Writes one datagram (at most 16384 bytes) into buffer; returns packetNumber. totalLength may be
    // null. The extension length counts only for a command with IPMSG_FILEATTACHOPT; otherwise the
    // extension is a NUL-terminated text.
    long BuildPacket(char* buffer, long packetNumber, DWORD command, const void* body, const char* extension,
                     int* totalLength, int extensionLength, int binaryLength);
    // FALSE when the datagram is not a packet; packet must come cleared.
    BOOL ParsePacket(const RecvBuffer* buffer, MsgPacket* packet);

    // TCP connections of transfers, reported to window as WM_TCP_SOCKET_EVENT.
    BOOL AcceptConnection(HWND window, TcpConnection* connection);
    BOOL Connect(HWND window, TcpConnection* connection);

    // Who this program is in the packet headers, as copies of the fields below.
    LocalIdentity Identity() const;
    // The packet number that the next packet built outside the send calls goes out with; each call takes one.
    DWORD NextPacketNumber() { return m_packetCounter++; }
    // What the send room held back and what the system refused, as the held-sends dump shows them.
    const SendRoom& Room() const { return m_sendRoom; }
    // Whether the sender of a received packet writes its texts in UTF-8 (its file names are read so).
    bool ReadsUtf8(const MsgPacket& packet) const { return m_peerEncodings.ReadsUtf8(packet); }

    void JoinGroupAddr();
    void LeaveGroupAddr();
    // Blowfish CBC with PKCS#5 padding and a zero vector; a null key means the MAC text. Both return
    // the output length, 0 for input of 16385 bytes or more (or, decrypting, a wrong padding).
    int EncryptGroupText(const BYTE* input, int inputLength, BYTE* output, int outputSize, const BYTE* key,
                         int keyLength);
    int DecryptGroupText(const BYTE* input, int inputLength, BYTE* output, int outputSize, const BYTE* key,
                         int keyLength);

    SOCKET m_udpSocket = INVALID_SOCKET;
    SOCKET m_tcpSocket = INVALID_SOCKET;
    BOOL m_initialised = FALSE;
    PeerTextEncodings m_peerEncodings;  // received texts of UTF-8 peers become GBK here
    DWORD m_packetCounter = 0;
    CSettings* m_settings = nullptr;
    HWND m_engineWindow = nullptr;
    // Serves an accepted connection of the plug-in data channel, which it then owns; without it the
    // connection is closed.
    std::function<void(SOCKET)> m_serveDataConnection;
    char m_userName[50] = {};
    char m_hostName[50] = {};
    DWORD m_localAddress = 0;  // network order
    DWORD m_port = 0;          // network order, in the low 16 bits
    char m_macText[16] = {};
    DWORD m_groupAddress = 0;  // network order
    BOOL m_joined = FALSE;
    // Sealed messages sent through this manager, by whichever window or job sent them.
    SentSealedMessages m_sealedSent;
    // What each class of host may hold of the socket's send buffer; the engine tells it the classes.
    SendRoom m_sendRoom{nullptr, WaitsForArp};

protected:
    void OnAccept(int errorCode) override;

private:
    // The address the settings bind to (network order), or 0.
    DWORD FindConfiguredAddress() const;
    BOOL BindUdpSocket(DWORD* bindAddress);
    BOOL ConfigureUdpSocket();
    void OpenDataListener();

    // Every datagram is received here: nothing is read past its count, so nothing needs clearing.
    std::unique_ptr<RecvBuffer> m_receiveBuffer = std::make_unique<RecvBuffer>();
    // The configured address (0: none): the TCP listener is bound to it, the UDP socket to its interface
    // and sends from it; a reset binds there again.
    DWORD m_bindAddress = 0;
    BOOL m_exitSent = FALSE;
};

// Registers a transfer connection's socket with window: FD_READ|FD_CLOSE when incoming,
// FD_CONNECT|FD_CLOSE when outgoing.
BOOL SelectConnectionEvents(HWND window, TcpConnection* connection);
// Detaches the socket from the window and makes it blocking, for a transfer thread. Returns TRUE.
BOOL MakeConnectionBlocking(HWND window, TcpConnection* connection);

// Makes a relative path (at most 259 characters after) absolute; one holding "\\" and ':' is left.
void ExpandToFullPath(char* path);
