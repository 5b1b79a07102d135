#pragma once
// What the engine asks of a one-to-one chat window: to be attached to the engine's objects, to take a
// received message and show it, to show a notice line, and to judge answers to what it sent.
#include "net/chat_engine_context.h"
#include "net/packet.h"
#include "net/source_ledger.h"
#include "net/share_rules.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class MessageSendPasses;

// The colour of system lines written by the engine and the delivery report.
constexpr COLORREF kNoticeLineColor = 0xDE5921;

// A peer's download request from the user's shares: the items walked to and checked, and who asked.
struct RequestedShareOffer {
    std::vector<RequestedItem> items;
    DWORD askerAddress = 0;  // network order
    SourceClass askerClass = SourceClass::kStranger;
};

// The buttons of the chat window whose captions follow the negotiations of remote sessions.
enum class RequestButton : int { kAssist, kControl, kVoice };

class ChatEndpoint {
public:
    virtual ~ChatEndpoint() = default;

    virtual BOOL IsInitialized() const = 0;
    // The IPv4 address (network order) of the window's peer; 0 without one.
    virtual DWORD PeerAddress() const { return 0; }
    // The window works with the engine's objects from now on and takes a new packet number.
    virtual void Attach(const ChatEngineContext& engine) = 0;
    // Keeps a copy of a received message (null clears it), deciphered, for ShowRecvMessage.
    virtual void TakeReceivedMessage(const MsgPacket* packet) = 0;
    // Writes the message just taken to the test aid's file of received messages, when it is wanted.
    virtual void DumpReceivedMessage() const = 0;
    virtual BOOL ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip) = 0;
    // FALSE when the message just shown found no room to be kept (a record for a window not made yet,
    // at its bounds): it was not taken, and its sender gets no receipt.
    virtual BOOL KeptLastMessage() const { return TRUE; }
    virtual BOOL ShowAndActivate(BOOL force) = 0;
    virtual BOOL IsShown() const = 0;
    virtual void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) = 0;
    virtual BOOL OnDeliveryConfirmed(const MsgPacket* packet, DWORD packetNo) = 0;
    // The window's sends in progress, which take receipts and public keys.
    virtual MessageSendPasses& SendPasses() = 0;

    // The peer's typing notices. Typing or drawing: a window that is shown names it in its caption
    // (when the sender is listed, else null) and restarts its typing watch. Stopped: the caption
    // names the conversation again and the watch ends.
    virtual void ShowPeerTyping(const BuddyRecord* /*sender*/, BOOL /*drawing*/) {}
    virtual void ShowPeerStoppedTyping(const BuddyRecord* /*sender*/) {}
    // What the window last told the peer: 0 nothing or stopped, 1 typing, 2 drawing.
    virtual int TypingAnnouncement() const { return 0; }
    // The peer's shake (withNotice) or its answer to the user's own shake.
    virtual void OnShakeReceived(BOOL /*withNotice*/) {}
    // The window's handle, to own the questions put to the user about its peer.
    virtual HWND EndpointWindow() const { return nullptr; }
    virtual void SetRequestButton(RequestButton, const std::string& /*caption*/, BOOL /*enabled*/) {}
    // An assistance session that the user is given started (on) or ended: the window shows its progress.
    virtual void ShowRemoteProgress(BOOL /*on*/) {}
    // The progress of files being sent to the peer: a percentage, -1 busy (size unknown), 100 cleared.
    virtual void DrawSendProgress(int /*percent*/) {}
    // A picture of a message from the peer arrived whole (or was found on disk): its placeholders show
    // the picture file at path. And the peer acknowledged a chunk of a picture the window sent.
    virtual void ReplacePicturePlaceholderFile(const std::string& /*path*/, DWORD /*pictureId*/) {}
    virtual void OnPictureChunkAck(DWORD /*pictureId*/, int /*chunkNo*/) {}
    // A picture of a message from the peer could not be kept: its placeholders show it missing now.
    virtual void ShowPictureLost(DWORD /*pictureId*/) {}
    // Offers the peer the program's own executable as a file of an automatic message with the text.
    virtual void SendLatestVersion(const std::string& /*text*/) {}
    // Offers the peer the files it asked for from the user's shares, as an automatic message without
    // text that is resent until confirmed and reported when it fails; with no item, an empty offer.
    // An offer the asker's share of offers has no room for is not made, and nothing is sent.
    virtual void OfferRequestedFiles(const RequestedShareOffer& /*request*/) {}
    // The peer at that address and port withdrew its offer of that packet number: a window that lists it
    // lets it go and says so.
    virtual void OnOfferWithdrawn(const HostId& /*sender*/, DWORD /*packetNo*/) {}
    // The peer's record changed (its personal text): a visible window repaints.
    virtual void RefreshPeer() {}
    // A buddy's record changed (its head or personal picture): the window of that buddy copies it and
    // repaints its peer panel; the others ignore it.
    virtual void RefreshPeerRecord(const BuddyRecord* /*record*/) {}

    // The user's request for the peer's shares: 0x90 while the listing is asked, 0x92 while the share
    // password waits for its answer, else 0; and the scrambled password the user gave.
    virtual void SetShareRequest(DWORD /*request*/) {}
    virtual DWORD ShareRequest() const { return 0; }
    virtual void SetSharePassword(const std::string& /*scrambled*/) {}
    virtual std::string SharePassword() const { return {}; }
    // Resends the password every period (ms) while the request is 0x92, then gives up with a notice.
    virtual void StartSharePasswordResend(UINT /*period*/) {}
};
