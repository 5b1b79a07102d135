#pragma once
// The remote viewer of an assistance session: made once and reused; each opening resets it, connects
// it to the assisted side (address network order) and shows it maximised under the title. It follows
// the engine's viewing state and tells the engine when it ends. Control: the full input mask, or view
// only.
#include "platform/win_types.h"

#include <memory>
#include <string>

class CRemoteViewDlg;
class EngineShellAccess;

class RemoteViewerLaunch {
public:
    explicit RemoteViewerLaunch(const EngineShellAccess& engines);
    ~RemoteViewerLaunch();
    RemoteViewerLaunch(const RemoteViewerLaunch&) = delete;
    RemoteViewerLaunch& operator=(const RemoteViewerLaunch&) = delete;

    void Open(const std::string& title, DWORD address, UINT port, int colourDepth, UINT interval);
    void SetControlAllowed(BOOL allow);
    HWND Window() const;

private:
    const EngineShellAccess& m_engines;
    std::unique_ptr<CRemoteViewDlg> m_view;
};
