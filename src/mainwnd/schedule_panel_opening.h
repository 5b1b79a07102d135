#pragma once
// The main window's schedule folder is given what it uses of the main window and the application.
#include "calendar/schedule_panel_dlg.h"

class CMainDlg;
class CSettings;

// The folder bar's caption of the schedule folder, the main window to widen when the folder opens, its
// always-on-top setting, and the application's record of the width it had.
SchedulePanelLinks SchedulePanelLinksOf(CMainDlg& main, const CSettings* settings);

// Keeps the width the main window had before a wide folder widened it, and the edge that stayed; the
// buddy and group folders give that width back.
void RememberMainWidthBeforeWideFolder(int width, int side);
