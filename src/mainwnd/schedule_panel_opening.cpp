#include "mainwnd/schedule_panel_opening.h"

#include "app/messenger_app.h"
#include "common/settings.h"
#include "mainwnd/main_dlg.h"

namespace {

constexpr int kScheduleFolder = 2;

}  // namespace

SchedulePanelLinks SchedulePanelLinksOf(CMainDlg& main, const CSettings* settings)
{
    SchedulePanelLinks links;
    links.setFolderCaption = [&main](const std::string& caption) {
        CGfxOutBarCtrl& bar = main.FolderBar();
        if (bar.GetFolderCount() <= kScheduleFolder) return;
        bar.SetFolderText(kScheduleFolder, caption.c_str());
        bar.update();
    };
    links.mainWindow = &main;
    links.mainTopMost = [settings] { return settings != nullptr && settings->WndTopMost != 0; };
    links.rememberWidth = RememberMainWidthBeforeWideFolder;
    return links;
}

void RememberMainWidthBeforeWideFolder(int width, int side)
{
    if (CMessengerApp* app = CMessengerApp::Current()) {
        app->m_nWebPaneWidth = width;
        app->m_nWebPaneSide = side;
    }
}
