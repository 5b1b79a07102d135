#pragma once
// The windows that show other users' shares: the public shares window and one window per sharer.
// Their requests go out through the engine the shell holds, only to hosts it lists.
#include "platform/win_types.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class CMainDlg;
class CPeerSharesDlg;
class CPublicSharesDlg;
class CSettings;
class EngineShellAccess;
class OpacityWindows;
struct PeerShareSource;

class ShareWindows {
public:
    // The settings of the run and whether a main window exists are read when a window opens.
    ShareWindows(const EngineShellAccess& engines, OpacityWindows& opacity,
                 std::function<CSettings*()> settings, std::function<CMainDlg*()> mainWindow);
    ~ShareWindows();
    ShareWindows(const ShareWindows&) = delete;
    ShareWindows& operator=(const ShareWindows&) = delete;

    // The public shares window: made once, shown in front and emptied, then every buddy that is no
    // plain IPMSG client is asked who shares without a password; the panel's share button brings a
    // visible one to the front instead.
    void OpenPublicShares();
    void ShowPublicShares();
    // A sharer's answer to that question, while the window is seen.
    void AddPublicShareReply(const std::string& listing, const std::string& sourceText, DWORD address);
    // A peer's share listing fills its visible share window (the last one made for that identity), or a
    // new one; a folder listing goes only to such a window.
    void ShowPeerShares(const PeerShareSource& source, const std::string& listing);
    void ShowPeerFolderListing(const PeerShareSource& source, const std::string& listing);
    void DeleteAll();

private:
    const EngineShellAccess& m_engines;
    OpacityWindows& m_opacity;
    std::function<CSettings*()> m_settings;
    std::function<CMainDlg*()> m_mainWindow;
    QPointer<CPublicSharesDlg> m_publicShares;
    std::vector<QPointer<CPeerSharesDlg>> m_peerShareWindows;
};
