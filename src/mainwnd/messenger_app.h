#pragma once
// The application object: what start-up learnt from the command line and the program's folder, and
// the state that the windows and the engine share for the whole run.
#include "common/app_paths.h"
#include "controls/image_list.h"
#include "net/node_list.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CSettings;
class CMainDlg;
class CChatDlg;
class QWidget;
struct BuddyRecord;

class CMessengerApp {
public:
    CMessengerApp();
    ~CMessengerApp();
    CMessengerApp(const CMessengerApp&) = delete;
    CMessengerApp& operator=(const CMessengerApp&) = delete;

    // The one application object of the run, null before it is made and after it went.
    static CMessengerApp* Current();

    // Reads the program's path and its arguments: local mode ("/local" or a tovik.ini beside the
    // program, with the data folders created), the auto-start marker "1" and the port; then publishes
    // the paths (SetAppPaths).
    void ReadCommandLine(const std::string& programPath, const std::vector<std::string>& arguments);

    // TRUE when the user belongs to at least one group room.
    BOOL HasGroupRooms() const;

    // Finds (and, as told, creates) the buddy's chat window.
    CChatDlg* OpenChatWindow(BuddyRecord* buddy, int reserved, int showMode, int createMode, QWidget* parent);

    // The listing of the local shares ("%d::%s" entries joined by "||") that peers read.
    std::string BuildShareListing(const std::string& shares) const;

    std::string m_strProgramFolder;  // with a trailing "/"
    CMainDlg* m_pMainWnd = nullptr;
    CSettings* m_pSettings = nullptr;  // owned by the buddy panel
    int m_bAutoStart = 0;
    int m_nCmdLinePort = 2425;
    int m_nHeadIconCount = 91;  // the built-in images (the first 84 standard head icons), then customs
    // The head icons, 16 x 16 and 32 x 32: the built-in ones, then the custom pictures of buddies.
    // Image i + 1 shows head icon i; lists of users attach them without owning them.
    ImageList m_imageListSmall;
    ImageList m_imageListLarge;
    int m_bLocalMode = 0;
    std::string m_strLocalDataFolder;
    int m_bCtrlEnterSends = 0;
    // The open one-to-one chat windows (CChatDlg, linked through its ListNode base), oldest first.
    CNodeList m_chatWindows;

    // Negotiation states: 0 when idle, else the command number that set it.
    int m_nAssistState = 0;
    int m_nControlState = 0;
    int m_nViewerState = 0;
    int m_nVoiceRequestState = 0;
    int m_nVoiceAcceptState = 0;
};
