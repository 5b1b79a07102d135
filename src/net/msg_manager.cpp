#include "net/msg_manager.h"

#include "common/date_time_text.h"
#include "common/error_boxes.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/local_address.h"
#include "platform/async_select.h"
#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/net_interfaces.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

constexpr int kUdpSendBufferSize = 1048576;
// Room for a burst of entries (thousands of hosts announcing at once) while the engine drains them.
constexpr int kUdpReceiveBufferSize = 8388608;
constexpr int kSmallBufferSize = 32768;
constexpr int kMulticastTtl = 16;
constexpr int kListenBacklog = 5;

// Sets a buffer size, falling back to the small size once when it is refused.
bool SetBufferSizeWithFallback(SOCKET socket, int name, int bytes)
{
    return SetBufferSize(socket, name, bytes) == 0 || SetBufferSize(socket, name, kSmallBufferSize) == 0;
}

}  // namespace

CMsgManager::CMsgManager(DWORD bindAddress, WORD port, CSettings* settings)
    : m_packetCounter(GetLocalUnixTime()),
      m_settings(settings),
      m_localAddress(bindAddress),
      m_port(htons(port))
{
    if (bindAddress == 0 && settings != nullptr) m_localAddress = FindConfiguredAddress();
    DWORD address = m_localAddress;
    if (!SetupSockets(settings != nullptr ? TRUE : FALSE, &address)) return;

    const std::string hostName = GetHostName();
    if (hostName.empty()) {
        ShowLastErrorBox("GetComputerName()");
        return;
    }
    CopyStringN(m_hostName, hostName.c_str(), sizeof m_hostName);
    // Without a configured address the sockets stay on any interface and the headers name the
    // address the program speaks from (never the 127.0.1.1 the host name may map to).
    if (m_localAddress == 0) {
        m_localAddress = settings != nullptr ? FindConfiguredAddress() : 0;
        if (m_localAddress == 0) m_localAddress = GetLocalIpv4Address();
        if (m_udpSocket != INVALID_SOCKET) SetMulticastInterface(m_udpSocket, m_localAddress);
    }
    const std::string userName = GetLoginName();
    CopyStringN(m_userName, userName.empty() ? "无名" : userName.c_str(), sizeof m_userName);
    const std::string mac = GetLocalMacText(m_localAddress, settings != nullptr ? settings->GetMacType : 0);
    CopyStringN(m_macText, mac.c_str(), 13);
    m_initialised = TRUE;
    m_groupAddress = settings != nullptr ? htonl(settings->GroupIPAddress) : 0;
}

CMsgManager::~CMsgManager()
{
    Shutdown();
}

LocalIdentity CMsgManager::Identity() const
{
    return {std::string(FixedFieldText(m_userName)), std::string(FixedFieldText(m_hostName)),
            std::string(FixedFieldText(m_macText)), m_localAddress, m_port, m_groupAddress};
}

DWORD CMsgManager::FindConfiguredAddress() const
{
    if (m_settings->NeedIPAddress != 0 && m_settings->IPAddressValue != 0)
        return htonl(m_settings->IPAddressValue);
    if (m_settings->NeedMacAddress != 0 && m_settings->MacAddressValue[0] != '\0')
        return FindAddressByMac(m_settings->MacAddressValue);
    return 0;
}

BOOL CMsgManager::SetupSockets(BOOL withTcp, DWORD* bindAddress)
{
    m_udpSocket = OpenSocket(SOCK_DGRAM);
    if (m_udpSocket == INVALID_SOCKET) {
        ShowSocketErrorBox("请安装TCP/IP协议.\r\n");
        return FALSE;
    }
    if (!withTcp) return TRUE;
    m_tcpSocket = OpenSocket(SOCK_STREAM);
    if (m_tcpSocket == INVALID_SOCKET) {
        ShowSocketErrorBox("请安装 TCP/IP 协议.\r\n");
        return FALSE;
    }
    if (!BindUdpSocket(bindAddress)) return FALSE;
    m_bindAddress = *bindAddress;

    // Set before binding, so that a restart finds the port free while old transfers linger in
    // TIME_WAIT; it never lets two programs listen on one port.
    if (SetIntOption(m_tcpSocket, SOL_SOCKET, SO_REUSEADDR, 1) != 0)
        ShowSocketErrorBox("setsockopt tcp - reuseaddr");
    if (BindSocket(m_tcpSocket, *bindAddress, m_port) != 0) {
        ShowSocketErrorBox("绑定tcp错误");
        CloseSocket(m_tcpSocket);
        m_tcpSocket = INVALID_SOCKET;
    }
    if (!ConfigureUdpSocket()) return FALSE;
    if (m_tcpSocket != INVALID_SOCKET) {
        if (SetNonBlocking(m_tcpSocket, true) != 0) {
            ShowSocketErrorBox("ioctlsocket tcp");
            return FALSE;
        }
        if (ListenSocket(m_tcpSocket, kListenBacklog) != 0) return FALSE;
    }
    OpenDataListener();
    return TRUE;
}

BOOL CMsgManager::BindUdpSocket(DWORD* bindAddress)
{
    if (BindDatagramSocketToInterfaceOf(m_udpSocket, *bindAddress, m_port) == 0) return TRUE;
    const bool bindingConfigured =
        m_settings != nullptr && (m_settings->NeedIPAddress != 0 || m_settings->NeedMacAddress != 0);
    if (bindingConfigured && WSAGetLastError() == WSAEADDRNOTAVAIL) {
        if (MessageBox(nullptr, "绑定端口错误，原因可能是您绑定的IP或MAC地址不正确。您是否要取消绑定重试？",
                       "消息", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        m_settings->NeedIPAddress = 0;
        m_settings->NeedMacAddress = 0;
        *bindAddress = 0;
        m_localAddress = 0;
        if (BindSocket(m_udpSocket, 0, m_port) == 0) return TRUE;
    }
    ShowSocketErrorBox("绑定端口错误，如您正使用Tovik或IPMsg，请先退出.");
    return FALSE;
}

BOOL CMsgManager::ConfigureUdpSocket()
{
    if (SetNonBlocking(m_udpSocket, true) != 0) {
        ShowSocketErrorBox("ioctlsocket");
        return FALSE;
    }
    if (SetIntOption(m_udpSocket, SOL_SOCKET, SO_BROADCAST, 1) != 0) {
        ShowSocketErrorBox("setsockopt- broadcast");
        return FALSE;
    }
    if (!SetBufferSizeWithFallback(m_udpSocket, SO_SNDBUF, kUdpSendBufferSize))
        ShowSocketErrorBox("setsockopt - sendbuf");
    // The system may grant less than asked: the parts of the send buffer follow what it granted.
    if (const int granted = GetIntOption(m_udpSocket, SOL_SOCKET, SO_SNDBUF); granted > 0)
        m_sendRoom.SetBufferSize(static_cast<std::size_t>(granted));
    if (!SetBufferSizeWithFallback(m_udpSocket, SO_RCVBUF, kUdpReceiveBufferSize))
        ShowSocketErrorBox("setsockopt - recvbuf");
    if (SetIntOption(m_udpSocket, IPPROTO_IP, IP_MULTICAST_LOOP, 1) != 0)
        ShowSocketErrorBox("setsockopt tcp - multicastloop");
    SetIntOption(m_udpSocket, IPPROTO_IP, IP_MULTICAST_TTL, kMulticastTtl);
    // Group datagrams leave through the interface the program speaks from, not wherever the
    // routing table sends multicast.
    if (m_localAddress != 0) SetMulticastInterface(m_udpSocket, m_localAddress);
    return TRUE;
}

void CMsgManager::OpenDataListener()
{
    if (GetSocketHandle() >= 0) return;  // kept open across a reset of the other sockets
    in_addr local{};
    local.s_addr = m_localAddress;
    // The port field holds the port in network order; taken as a plain number its bytes are swapped.
    if (!Create(m_port, SOCK_STREAM, FD_ACCEPT, inet_ntoa(local))) {
        ShowSocketErrorBox("创建Tcp Socket 失败!");
        return;
    }
    if (!Listen(kListenBacklog)) ShowSocketErrorBox("Socket Listen失败!");
}

void CMsgManager::OnAccept(int errorCode)
{
    if (errorCode != 0) return;
    const SOCKET socket = AcceptSocket(GetSocketHandle(), nullptr, nullptr);
    if (socket == INVALID_SOCKET) return;
    if (m_serveDataConnection)
        m_serveDataConnection(socket);
    else
        CloseSocket(socket);
}

void CMsgManager::CloseSockets()
{
    CloseSocket(m_udpSocket);
    m_udpSocket = INVALID_SOCKET;
    CloseSocket(m_tcpSocket);
    m_tcpSocket = INVALID_SOCKET;
}

void CMsgManager::Shutdown()
{
    CloseSockets();
}

BOOL CMsgManager::ResetSockets()
{
    Shutdown();
    DWORD address = m_bindAddress;
    if (!SetupSockets(TRUE, &address)) return FALSE;
    // The new socket is no member of the group yet.
    if (m_joined) JoinMulticastGroup(m_udpSocket, m_groupAddress, m_localAddress);
    return TRUE;
}

BOOL CMsgManager::AsyncSelect(HWND window)
{
    if (m_engineWindow == nullptr) m_engineWindow = window;
    const bool udp = WSAAsyncSelect(m_udpSocket, window, WM_UDP_SOCKET_EVENT, FD_READ) == 0;
    const bool tcp = WSAAsyncSelect(m_tcpSocket, window, WM_TCP_SOCKET_EVENT, FD_ACCEPT | FD_CLOSE) == 0;
    return udp && tcp ? TRUE : FALSE;
}
