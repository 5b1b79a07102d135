/*
 * Tests the dispatcher over real loopback UDP. SetUp stores a port in the app, builds the panel
 * and binds the peer socket; Deliver then sends from that socket and calls OnUdpPacket itself, so
 * no event loop has to run. The panel's overridden handlers append a name to calls and do nothing
 * else, which lets a test compare the dispatcher's choices as plain strings. What reaches the
 * peer's port is read back with ReceiveAtPeer.
 */
#pragma once
// A buddy panel on a free loopback port whose later-subsystem handlers record what reaches them, and
// a loopback socket that plays the peer.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/messenger_app.h"
#include "net/msg_manager.h"
#include "platform/async_select.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

// A UDP port that is free on loopback for both UDP and TCP right now.
inline int FindFreePort()
{
    // Starting from the process id keeps test processes running side by side apart. The step of 7
    // shares no factor with 20000, so the search visits each port from 20000 to 39999 before
    // repeating; after 39999 comes 20006. It does not end while none is free.
    for (int port = 20000 + getpid() % 20000;; port = 20000 + (port + 7) % 20000) {
        const int udp = socket(AF_INET, SOCK_DGRAM, 0), tcp = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                          bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Both sockets are closed on either outcome: the caller has to bind the port itself, and a
        // failed round must not leak descriptors.
        close(udp);
        close(tcp);
        if (free) return port;
    }
}

class RecordingPanel : public CBuddyPanelDlg {
public:
    std::vector<std::string> calls;

    void OnGroupMessage(const MsgPacket*) override { calls.push_back("group message"); }
    void OnVisibilityList(const MsgPacket*) override { calls.push_back("visibility list"); }
    void OnPeerRequest(const MsgPacket*) override { calls.push_back("peer request"); }
    void OnRecvPictureData(const MsgPacket*) override { calls.push_back("picture data"); }
    void OnRecvPictureAck(const MsgPacket*) override { calls.push_back("picture ack"); }
    void OnShareCommand(const MsgPacket*) override { calls.push_back("share"); }
    void ReplyFolderListing(const MsgPacket*, const char* body, int withFiles) override
    {
        // The arguments become part of the record: body "x" with withFiles 1 gives "folder listing
        // x 1". body must not be null.
        calls.push_back("folder listing " + std::string(body) + " " + std::to_string(withFiles));
    }
    void OnRemoteRequest(const MsgPacket*) override { calls.push_back("remote"); }
    void OnGroupInvite(const MsgPacket*) override { calls.push_back("group invite"); }
    void OnGroupMemberJoined(const MsgPacket*) override { calls.push_back("member joined"); }
    void OnGroupMemberRemoved(const MsgPacket*) override { calls.push_back("member removed"); }
    void OnGroupMemberLeft(const MsgPacket*) override { calls.push_back("member left"); }
    void OnGroupInfo(const MsgPacket*) override { calls.push_back("group info"); }
    void OnGroupListSync(const MsgPacket*, BOOL query) override
    {
        calls.push_back(query ? "list sync query" : "list sync answer");
    }
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_nCmdLinePort = FindFreePort();
        panel = std::make_unique<RecordingPanel>();
        peer = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one; PeerPort asks for it afterwards.
        bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Without this limit ReceiveAtPeer would block forever when nothing is sent.
        timeval wait{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        CSettings& settings = *panel->m_pSettings;
        settings.MemberGroups.resize(2);
        std::snprintf(settings.MemberGroups[0].name, 52, "%s", kMyFriendsGroup);
        std::snprintf(settings.MemberGroups[1].name, 52, "%s", "同事");
        // The index is kept as decimal text and must match the group's position in MemberGroups.
        settings.groupNameIndex[kMyFriendsGroup] = "0";
        settings.groupNameIndex["同事"] = "1";
    }
    void TearDown() override { close(peer); }

    // Sends one datagram from the peer socket to the panel and lets the dispatcher take it.
    void Deliver(const std::string& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(panel->m_nPort));
        sendto(peer, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Gives the datagram a moment to reach the panel's socket before the read event is made up
        // by hand.
        usleep(2000);
        panel->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    }

    // A datagram with an extended header (level 4 unless given) or a plain one (level 0).
    static std::string Datagram(DWORD command, int level = 4, const std::string& mac = "AABBCCDDEEFF",
                                const std::string& body = "", long number = 1000)
    {
        // Command 0xc9 with the defaults gives
        // "1_qzh4_0#128#AABBCCDDEEFF#0#0#0#2.5a:1000:peer:PEERHOST:201:" and a closing NUL that
        // counts towards the size. Level 0 leaves mac unused.
        const std::string head = level == 0 ? "1" : "1_qzh" + std::to_string(level) + "_0#128#" + mac + "#0#0#0#2.5a";
        return head + ":" + std::to_string(number) + ":peer:PEERHOST:" + std::to_string(command) + ":" + body +
               std::string(1, '\0');
    }

    // The next datagram that reached the peer socket, "" after a second without one.
    std::string ReceiveAtPeer()
    {
        char buffer[16384];
        const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }

    DWORD PeerPort() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length);
        // Stays in network byte order.
        return address.sin_port;
    }

    // Declared before panel, so it is built first and outlives it.
    CMessengerApp app;
    std::unique_ptr<RecordingPanel> panel;
    int peer = -1;
};
