#pragma once
// The main window's group folder is given what it uses of the buddy panel and the application.
#include "groups/group_panel_links.h"

class CBuddyPanelDlg;

// The links of the group panel over the buddy panel (engine, chat windows) and the application shell
// when there is one (held groups, the shell's group views and group rules for this buddy panel, file
// sending, the web pane's width).
GroupPanelLinks GroupPanelLinksOf(CBuddyPanelDlg& panel, QWidget* mainWindow);
