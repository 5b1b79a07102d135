#pragma once
// The one-to-one chat window. So far it carries what the protocol engine needs of it: the engine links,
// the delivery of the message being sent (with its resend timer) and the received-message slot with
// its deciphering. The display members are hand-over points that the chat window's layout fills in.
#include "controls/dropped_files.h"
#include "net/chat_endpoint.h"
#include "net/message_send_passes.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CBuddyList;
class CFileShareManager;
class MessageHook;

// Timers of the chat window.
constexpr UINT_PTR kMessageResendTimer = 0x102;
constexpr UINT_PTR kReadConfirmTimer = 0x108;
constexpr UINT_PTR kSharePasswordTimer = 0x115;
constexpr UINT_PTR kPeerTypingTimer = 0x125;
constexpr UINT_PTR kTitleRestoreTimer = 0x126;

// The window told when a hidden chat's read confirmation arrives; the main window registers itself.
void SetChatConfirmationWindow(HWND window);

// The application's list of open chat windows links each window through its ListNode base.
class CChatDlg : public QWidget,
                 public MessageWindow,
                 public ListNode,
                 public MessageSendPasses,
                 public ChatEndpoint {
public:
    explicit CChatDlg(QWidget* parent = nullptr);
    ~CChatDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);

    // Engine links. A null packet clears the current-packet slot; takes a new packet number.
    void Attach(CMsgManager* manager, CBuddyList* hosts, CSettings* settings, MessageHook* hook,
                const MsgPacket* packet, CFileShareManager* shares) override;
    // TRUE once attached with a file-share manager.
    BOOL IsInitialized() const override;
    // The peer shown by the window; the window holds a reference on it.
    void AddPeer(BuddyRecord* buddy);

    // Sending: sets the recipients up for the text, makes the first pass and starts the resend timer.
    // Uses the window's current packet number, which the caller takes beforehand. FALSE when it refused.
    BOOL SendChatMessage(const std::string& text, int fileCount, BOOL toSeveral, BOOL withPictures,
                         BOOL autoOffer);

    // Receiving: keeps a copy of the packet and deciphers it (the engine's receive path calls this).
    void TakeReceivedMessage(CMsgManager* manager, CBuddyList* hosts, CSettings* settings, MessageHook* hook,
                             const MsgPacket* packet) override;
    void DumpReceivedMessage() const override;
    // Deciphers the body of the received-message slot in place and keeps its cipher mode.
    BOOL DecryptReceived();

    // TRUE when the read confirmation is the one this window waits for.
    BOOL OnDeliveryConfirmed(const MsgPacket* packet, DWORD packetNo) override;

    // Read notices: a shown sealed message is remembered until the user interacts with the window,
    // which sends one read notice per remembered message to the peer.
    void RememberSealedMessage(const MsgPacket& packet);
    void SendReadNotice();

    // Display hand-overs, filled in by the chat window's own layout.
    BOOL ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip) override;
    BOOL ShowAndActivate(BOOL force) override;
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override;
    BOOL IsShown() const override;
    MessageSendPasses& SendPasses() override;
    // Rebuilds the send-file panel from the list of files to send; with autoSend the settings may have
    // them offered at once.
    virtual void FillSendFileList(BOOL autoSend);

    // Files to send: what the next message offers, each full path listed once.
    std::vector<DroppedFile> m_sendFiles;
    // Appends the files whose full paths are not listed yet; returns how many were appended.
    int QueueSendFiles(const std::vector<DroppedFile>& files);

    // Engine links.
    CBuddyList* m_pBuddyList = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    std::vector<BuddyRecord*> m_peers;  // a one-to-one chat holds one
    MsgPacket m_currentPacket;          // the current-packet slot of Attach

    // The received message: the kept copy, when it came, its cipher mode (0 when none) and whether
    // its body is readable (otherwise it holds the decipher error).
    MsgPacket m_recvPacket;
    std::int64_t m_recvTime = 0;
    DWORD m_dwCryptMode = 0;
    BOOL m_bRecvReadable = TRUE;

    // The sealed messages shown and not yet reported read: packet numbers and command words, in pairs.
    std::vector<DWORD> m_sealedPacketNos;
    std::vector<DWORD> m_sealedCommands;

    // The resend passes of the message being sent.
    int m_nResendCount = 0;

    // The read-confirmation wait: the awaited packet number and the timer slot (0x108 while it runs).
    DWORD m_dwReadCheckPacketNo = 0;
    UINT_PTR m_nReadCheckTimer = 0;

    // What the engine's request handlers keep in the window.
    DWORD m_dwShareRequest = 0;     // 0x92 while a share password waits for its answer, else 0
    char m_sharePassword[50] = {};  // the scrambled share password
    int m_nTypingState = 0;         // 0 none, 1 after 0x79, 2 after 0x79 with 0x1000000
};
