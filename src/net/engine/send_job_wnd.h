#pragma once
// The invisible window object that delivers one message to several recipients with receipts, resends
// on its own timer, asks the user whether to go on when recipients stay silent, and asks the engine
// window to delete it once its text and its pictures are through.
#include "common/chat_font.h"
#include "net/message_send_passes.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "net/picture_chunks.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

class CBuddyList;
class CFileShareManager;
class EnginePort;
class MessageHook;
class TransferHandler;

constexpr UINT_PTR kSendJobResendTimer = 258;
// Timer states of a job.
constexpr DWORD kJobTimerRunning = 258;
constexpr DWORD kJobTimerStopped = 263;

// What a job uses of the engine that owns it, as they stand when it sends: the subsystem that registers
// its files' offer and the port that keeps its chat log. A job given none offers no files and logs nothing.
struct SendJobEngineLinks {
    std::function<TransferHandler*()> transfers;
    std::function<EnginePort*()> port;
};

// The engine window's list of running jobs links each job through its ListNode base.
class CSendJobWnd : public MessageWindow, public ListNode, public MessageSendPasses {
public:
    CSendJobWnd();
    ~CSendJobWnd() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);

    // Keeps the engine links and a copy of the message template; takes the next packet number.
    void Prepare(CMsgManager* manager, const CBuddyList* hosts, CSettings* settings, MessageHook* hook,
                 const MsgPacket* messageTemplate, CFileShareManager* shares, HWND owner,
                 SendJobEngineLinks engine = {});
    void AddRecipient(BuddyRecord* buddy);
    // count records, each without buddy and confirmed.
    void CreateRecipientStates(int count);
    // Sets the message up for the recipients, offers the files and folders of filePaths with it and
    // makes the first pass; FALSE when it refused (told the user). variant makes an automatic message,
    // fromPlugin marks a plug-in's.
    BOOL SendText(const std::string& text, const std::vector<std::string>& filePaths, BOOL several,
                  BOOL picturesFollow, BOOL variant, BOOL fromPlugin);
    // Sends each picture of the message once, in chunks, to every recipient that is one of the
    // program's own (plain IPMSG clients get none), then counts the picture half as finished.
    void SendPictures(const std::vector<DWORD>& pictureIds, PictureSource* inputBox);
    // Counts the end of the text delivery or of the picture sending; at 2 the owner gets
    // WM_SEND_JOB_DONE with the job in lParam.
    void CountFinishedHalf();

    std::vector<BuddyRecord*> m_recipients;  // paired with the state records by index
    int m_nFinishedHalves = 0;
    CFileShareManager* m_pFileShareManager = nullptr;
    MsgPacket m_messagePacket;
    DWORD m_dwTimerState = 0;
    DWORD m_dwRetryCount = 0;
    HWND m_hOwner = nullptr;
    ChatFont m_chatFont = DefaultChatFont();

private:
    SendJobEngineLinks m_engine;

    // The list of silent recipients and the question whether to retry, within one datagram's room.
    std::string BuildRetryQuestion() const;
};
