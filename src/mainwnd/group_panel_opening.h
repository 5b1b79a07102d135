#pragma once
// The main window's group folder is given what it uses of the buddy panel and the application.
#include "groups/group_panel_links.h"

class CBuddyPanelDlg;

// The links of the group panel over the buddy panel (engine, group views, chat windows, group commands)
// and the application object when there is one (held groups, file sending, the web pane's width).
GroupPanelLinks GroupPanelLinksOf(CBuddyPanelDlg& panel, QWidget* mainWindow);
