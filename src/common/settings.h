#pragma once
// The settings object: every user preference and every piece of remembered state of the messenger.
// One instance lives for the run; windows, the engine and the plug-in host read its members directly.
// It is used only on the user-interface thread and has no locking.
//
// A member that holds a stored value is named exactly as its key; numbered keys (ReplyContent%d,
// InfoDelayTime%d, virtualcode%d, ...) are arrays indexed from 0. The key table (settings_keys.h)
// describes every plain value: its type, width, default, range rule and save group.
#include "common/chat_font.h"
#include "common/key_set.h"
#include "common/settings_keys.h"  // the save groups
#include "common/settings_records.h"
#include "common/keyed_texts.h"
#include "platform/win_types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CBuddyList;  // the engine's host list; the engine creates and frees the objects held here

class CSettings {
public:
    explicit CSettings(DWORD a = 0, DWORD b = 0);
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Assigns every default (the first step of each load): the key table's values, the chat font, the
    // hot keys and the absence modes. Collections and the key store are left to the load that follows.
    void ResetToDefaults();

    // Rebuilds the absence modes after ABSENCEMAX_STR and StrReply are known: every text holds the
    // auto-reply text, every head its mode name.
    void InitAbsenceModes();

    // "Tovik": the product key under the maker's registry key and the name of the store.
    static std::string GetAppKeyName();

    // An address below the web service's base (page starts with '/'); empty while no base is set.
    std::string ServicePage(const char* page) const;

    // Chooses the store, assigns the defaults and reads everything the store holds; also prepares the
    // chat log and the data folders and hands a few values to the application (settings_links.h).
    void Load();
    // Writes the groups named in flags (SettingsSaveGroup bits); an XML store is always rewritten whole
    // and only when allowInXmlMode is set. The schedule goes along with XML storage or withSchedule.
    // FALSE when the store could not be written (an XML store left alone is no failure).
    BOOL Save(DWORD flags, BOOL allowInXmlMode, BOOL withSchedule);

    // The storage choice kept in win.ini (section "TovikConfigInfo"); not used in local mode.
    void ReadStorageChoice();
    void WriteStorageChoice() const;

    // Replaces the other-subnet entries and rebuilds their address map and node list. A range wider
    // than kMaxBroadcastRange addresses is refused with a message and adds no address.
    void SetBroadcastAddresses(const std::vector<std::string>& entries);
    static constexpr DWORD kMaxBroadcastRange = 65536;

    // The desktop-session start entry, following StartRun and StartAutoMin.
    void SetAutoStart();
    void RemoveAutoStart();

    // A value of IP Messenger's settings (software\HSTools\IPMsgEng); empty when missing.
    std::string ReadIPMsgValue(const std::string& name);

    ChatFont chatFont;
    int DrawTitleBar;
    int EscCloseDlg;
    int ChatShowWeb;
    int CloseDialogDeleteRes;

    // Where the settings live: the XML file (useXml) or the registry; the path is kept either way.
    BOOL useXml = FALSE;
    char xmlPath[260] = {};
    // Set once a restore has put group rooms into the registry that this run has not taken over: its
    // saves then leave the stored rooms alone until the restart.
    BOOL keepStoredGroupRooms = FALSE;

    int SmallIconSelShowLarge;
    int MyFriendsAutoGroup;
    int SkinWeekChange;
    int ShowSearchWebBar;
    int ShowBbsBar;
    int GdiPlusTip;
    int SendOpenMsg;
    int OPenMsgTip;
    int ShakeMsgTip;
    int AutoMemMin;
    int WndTopMost;
    int LButtonIconOpen;
    int MsgShowTipWnd;
    int FilePopup;
    int SingleChatCloseWnd;
    int MutiChatCloseWnd;
    int StartRun;
    int StartAutoMin;
    int DbClickAutoMin;

    // The current absence mode (0 to 7) while absent; not stored, reset by every load.
    int AbsenceIndex = 0;
    // The chosen status: 0 online (or invisible), 1 to 8 the away statuses; not stored, reset by every load.
    int StatusIndex = 0;

    std::string StrReply;
    int AutoReply;
    int AutoWidth;
    int AutoCheckVersion;
    int AutoRefreshTime;
    int ShowChatRightWnd;
    int SaveShowRightStatus;
    int SaveChatDlgHeight;
    int ChatDlgHeight;
    int SelfTeleVoiceChat;
    int IsAutoRefresh;
    int NeedIPAddress;
    DWORD IPAddressValue;  // host byte order
    int NeedMacAddress;
    char MacAddressValue[20];
    int GetMacType;
    int TovikPortNo;
    DWORD GroupIPAddress;  // host byte order
    int FaceImage;
    DWORD StatusValue;
    int LargeImage;
    int LargeTreeImage;
    int MutiLargeImage;
    int NoTice;
    int NoTice2;
    std::string UpgradeTime;
    std::string UrlLinkHistroy;
    int UpgradeInterval;
    char PersonSign[1024];
    char FileSharePwd[50];
    int FileShareNo;
    char FileShareInfo[16384];
    char PluginsPauseClsid[800];
    int CaptureSrnShowWnd;
    int ShowInputStatus;
    int SendBmpZip;
    int ScreenShake;
    int BmpUdpSendSize;
    int BmpUdpTrys;
    int CloseClearContent;
    int SendRecvMsg;
    int AutoHideWnd;
    int HideMode;
    int WndLeft;
    int WndTop;
    int WndWidth;
    int WndHeight;
    char ReplyContent[4][128];  // read and written with at most 126 bytes
    char CustomShowUserInfo[260];
    int InfoDelayTime[8];
    int QunNoAdd;
    int QunNoRecvBmp;
    int QunNotice;
    int QunMsgOpt;
    int MembersShowMode;
    int SendMsgEnter;
    int AllBlackList;
    int NoShowBlackUser;
    int StopRubbish;
    int IPMsgCompatible;
    int AutoRecvFile;
    int AutoRecvPath;
    // Bounds of one automatic receive: files, and megabytes of all its files together.
    int AutoRecvMaxFiles;
    int AutoRecvMaxMB;
    char CustomRecvPath[260];
    int IsCustomFilePath;
    int NoShowInfoHaveFile;
    int DragSendFileDirect;
    int NoShowTimeOutDayTip;
    int AutoChangeStatus;
    int ChangeStautsTime;
    int OptChangeStauts;
    int ShowRecvMsgBox;
    int TreeBkStyle;
    int TreeDefaultPic;
    char TreeBmpPath[260];
    int TreeBmpStretch;
    int TreeGradMode;
    COLORREF TreeGradClr1;
    COLORREF TreeGradClr2;
    COLORREF TreeFillClr;
    COLORREF TreeSelFrameClr;
    COLORREF TreeSelFillClr;
    COLORREF TreeNickClr;
    COLORREF TreeHostClr;
    COLORREF TreeSignClr;
    COLORREF TreeIPClr;
    COLORREF TreeTypeClr;
    COLORREF TreeObjectGroupClr;
    COLORREF TreeGroupClr;
    COLORREF TreeUserClr;
    int NoShowHostIfMemo;
    COLORREF MainBarFrameColor;
    COLORREF MainBarLeftTopColor;
    COLORREF MainBarRightBtmColor;
    COLORREF MainBarRightBtm2Color;
    COLORREF ChatBkColor1;
    COLORREF ChatMsgWndFrameClr;
    COLORREF ChatBkColor2;
    COLORREF ChatFontColor;
    COLORREF ChatWndEdgeClr = 0;  // has no default: a load keeps it unless the store holds it
    int MainOpacity;
    int ChatOpacity;
    int MsgOpacity;
    int OtherOpacity;

    // Two host lists for the file-share manager. CBuddyList is the engine's type, so the engine
    // creates them (std::make_shared); the shared pointer frees them with the settings object.
    std::shared_ptr<CBuddyList> hostLists[2];

    // Hot keys: hot-key-control modifier flags and virtual-key code, 16 bits each; 0 and 0 is none.
    // 0 fetch a message, 1 hide and show all windows, 2 recent contacts, 3 screen capture.
    WORD virtualcode[4] = {};
    WORD modifiers[4] = {};

    DWORD constructArgA;  // kept as given; they have no further effect
    DWORD constructArgB;

    int NOPOPUPCHECK_STR;
    int OPENCHECK_STR;
    int NOERASE_STR;
    int NOBEEP_STR;
    int NOQUNBEEP_STR;
    int NOSHAKEBEEP_STR;
    int ONECLICKPOPUP_STR;
    int DELAYTIME_STR;
    int LOGCHECK_STR;
    char LOGFILE_STR[260];
    char SOUNDFILE_STR[260];
    char QUNSOUNDFILE_STR[260];
    char SHAKESOUNDFILE_STR[260];
    char SYSWORKDIR_STR[260];
    char TreeStryleLargeIcon1_STR[12];
    char TreeStryleLargeIcon2_STR[12];
    char TreeStryleSmallIcon_STR[12];
    char ListColStryle_STR[12];
    char GetMacStryle_STR[12];
    int IsCustomBBS;
    std::string CustomBBSName;
    std::string CustomBBSWeb;
    // The web service's addresses: its base (the second notice and upgrade pages and the forum page
    // below it), the first notice page and the first upgrade page. Empty: nothing is fetched.
    std::string WebServiceUrl;
    std::string WebNoticeUrl;
    std::string UpgradeUrl;
    // The mail address the help box offers for contact; empty: its link is greyed.
    std::string ContactMail;
    int ABSENCESAVE_STR;
    int ABSENCECHECK_STR;
    int ABSENCEMAX_STR;
    std::vector<AbsenceMode> AbsenceModes;  // ABSENCEMAX_STR entries after InitAbsenceModes

    // The user's own head picture and personal picture (image file bytes; empty when none).
    std::vector<BYTE> UserCustomHeadPic;
    std::vector<BYTE> UserCustomPicture;

    // The two RSA key sets; the engine's key setup opens and fills them, its shut-down closes them.
    KeySet baseKeys;
    KeySet enhancedKeys;

    // The key store, kept in memory as the engine's key code produced it (at most 1024 bytes each).
    std::vector<BYTE> PRIVBLOB_STR;
    std::vector<BYTE> PRIVSEED_STR;
    int PRIVTYPE_STR;

    int IPADDRCHECK_STR;
    int CONTROLIME_STR;
    int FILETRANSOPT_STR;
    int RESOLVEOPT_STR;
    int ENCRYPTNUM_STR;
    int VIEWMAX_STR;
    int TRANSMAX_STR;
    int RECVTRANSMAX_STR;
    int TCPBUFMAX_STR;
    int NICKNAMECHECK_STR;
    char NICKNAMESTR_STR[50];
    char GROUPNAMESTR_STR[50];
    int ABNORMALBTN_STR;
    int ABSENCENONPOPUP_STR;
    int LISTGET_STR;
    int LISTGETMSEC_STR;
    int RETRYMSEC_STR;
    int RETRYMAX_STR;
    int RECVMAXNT_STR;
    char ICON_STR[260];
    char REVICON_STR[260];
    char ICONNOVISIBLE_STR[260];
    char MSGICON_STR[260];
    char LASTSAVE_STR[260];
    char LASTOPEN_STR[260];
    DWORD SORT_STR;
    int UPDATETIME_STR;
    int KEEPHOSTTIME_STR;
    int DEBUG_STR;

    // Column widths of the multi-send user list (sub-key WINSIZE_STR).
    int SENDNICKNAME_STR;
    int SENDHOSTNAME_STR;
    int SENDUSERNAME_STR;
    int SENDGROUPNAME_STR;
    int SENDTYPENAME_STR;
    int SENDIPADDR_STR;

    // The other-subnet list: its entry texts in stored order (BROADCAST_STR), every address they name
    // (network byte order -> dotted text), one node per address for the entry broadcast, and the
    // dial-up hosts the engine learns; the nodes are walked first to last.
    std::vector<BroadcastNode> broadcastNodes;
    std::vector<DialUpHost> dialUpHosts;
    std::vector<std::string> BROADCAST_STR;

    std::vector<SpamRuleRecord> RUBBISH_STR;
    std::vector<BuddyGroupRecord> MemberGroups;

    // Maps keyed by group name or by a user's 12-character key (the user key or MAC text).
    KeyedTexts ObjectGroupStatus;  // group name -> status text
    KeyedTexts memoGroupNames;     // user key -> memo group name
    KeyedTexts memoNickNames;      // user key -> memo name
    KeyedTexts memoUsesInfos;      // user key -> memo information
    KeyedTexts memoHostStatus;     // user key -> host status
    // user key -> the dotted address and the decimal port its memo name and group hold at
    // (net/buddy_identity.h)
    KeyedTexts memoAddresses;
    KeyedTexts memoPorts;
    // user key -> what the program knows of the marked buddy: the fingerprint of the public key it
    // last gave at the mark's place, the local time (seconds) it was last heard there, and the
    // "address:port" the user last moved the mark from, where a move back is offered
    KeyedTexts memoKeys;
    KeyedTexts memoLastHeard;
    KeyedTexts memoFormerPlaces;

    // Recent contacts, most recent first: display texts (stored) and their 12-digit MAC keys.
    std::vector<std::string> LASTPERSON_STR;
    std::vector<std::string> lastPersonKeys;

    // Buddy-group name -> index in MemberGroups (decimal text): every group, and the address-range ones.
    std::map<std::string, std::string> groupNameIndex;
    std::map<std::string, std::string> rangeGroupNameIndex;

    std::map<DWORD, std::string> broadcastAddresses;  // network byte order -> dotted text

    int DIALUPCHECK_STR;  // stored under both DialUpCheck and DIALUPCHECK_STR
};
