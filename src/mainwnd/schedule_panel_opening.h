#pragma once
// The main window's schedule folder is given what it uses of the main window.
#include "calendar/schedule_panel_dlg.h"

class CMainDlg;
class CSettings;

// The folder bar's caption of the schedule folder, the main window to widen when the folder opens, its
// always-on-top setting, and the main window's record of the width it had.
SchedulePanelLinks SchedulePanelLinksOf(CMainDlg& main, const CSettings* settings);
