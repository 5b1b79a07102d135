/*
 * Packs the main window's services for the schedule panel into callbacks. They hold a reference to
 * the window and the bare settings pointer, so both must outlive the links.
 */
#include "mainwnd/schedule_panel_opening.h"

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
        // Index 2 needs at least three folders; with fewer the caption is dropped.
        if (bar.GetFolderCount() <= kScheduleFolder) return;
        bar.SetFolderText(kScheduleFolder, caption.c_str());
        bar.update();
    };
    links.mainWindow = &main;
    // Read at each call, so a later change of the setting counts.
    links.mainTopMost = [settings] { return settings != nullptr && settings->WndTopMost != 0; };
    links.rememberWidth = [&main](int width, int side) { main.RememberWidthBeforeWideFolder(width, side); };
    return links;
}
