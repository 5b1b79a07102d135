#pragma once
// The buddy panel. Its window is also the protocol engine's window: the sockets report to it, the
// engine's timers fire on it and the engine's state lives in its members.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <map>
#include <string>

class CSettings;
class CMsgManager;
class CNodePool;
class CFileShareManager;
class CMainDlg;
class CChatDlg;
class MessageHook;
struct BuddyRecord;
struct MsgPacket;

// One packet remembered by the dispatcher, to recognise its repetition.
struct RecentPacket {
    LONG packetNumber = 0;
    DWORD address = 0;
    DWORD port = 0;
};

class CBuddyPanelDlg : public QWidget, public MessageWindow {
public:
    explicit CBuddyPanelDlg(QWidget* parent = nullptr);
    ~CBuddyPanelDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Window creation and initialisation: the engine starts here.
    int OnCreate();
    BOOL OnInitDialog();
    void OnTimer(UINT_PTR id);
    void OnDestroy();

    // Engine window: message routing, own identity, modal wait, recent packets.
    LRESULT OnSocketMessage(UINT message, WPARAM wParam, LPARAM lParam);
    DWORD GetOwnOptionBits();
    const char* GetOwnNickname();
    BOOL WaitWithMessages(UINT milliseconds);
    BOOL IsRecentPacket(const MsgPacket* packet);

    // Dispatcher and packet filter.
    void OnUdpPacket(LPARAM event);
    BOOL FilterPacket(const MsgPacket* packet);

    // User-interface services that the engine calls.
    void AddBuddyToView(BuddyRecord* buddy, int a, int b, int c);
    void RemoveBuddyFromGroupViews(BuddyRecord* buddy);
    void UpdateBuddyInGroupViews(BuddyRecord* buddy);
    void SwitchViewStyle();
    void PostRefresh();
    CChatDlg* OpenChatWith(BuddyRecord* buddy, QWidget* parent);

    CMsgManager* m_pMsgManager = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    CSettings* m_pSettings = nullptr;
    CNodePool* m_pNodePool = nullptr;
    CMainDlg* m_pMainDlg = nullptr;

    std::map<std::string, std::string> m_addressMap;  // "%u" of a buddy's address -> its identity
    RecentPacket m_recentPackets[16];
    int m_nNextRecentPacket = 0;

    int m_nPort = 0;  // the messenger port in host order
    DWORD m_dwLastBroadcastTime = 0;
    int m_nListTimer = 0;
    int m_bAnswerTimer = 0;
    BOOL m_bWaiting = FALSE;

    int m_bClosing = 0;
    int m_bPresenceNotice = 0;
    int m_bIdentityPass = 0;
    int m_bClearSettings = 0;

private:
    char m_ownNickname[128] = {};
};
