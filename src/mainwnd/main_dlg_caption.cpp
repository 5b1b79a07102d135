// The main window's own caption, while the windows draw theirs: a band with the title and the close
// button (which hides to the tray), and a window menu with the about box, and without a tray host
// the tray's commands.
#include "mainwnd/main_dlg.h"

#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/skinned_caption.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/help_dlg.h"
#include "platform/text_encoding.h"

#include <QMenu>

namespace {

// The window menu's about item (the main window's command 0x10).
constexpr const char* kAboutItem = "关于 Tovik(&A)...";

}  // namespace

void CMainDlg::SetUpOwnCaption()
{
    const CaptionLook look{.icon = false, .minimise = false, .maximise = false};
    AddOwnCaption(
        *this, [this] { return m_settings; }, look,
        [this](QMenu& menu) {
            menu.addSeparator();
            menu.addAction(GbkToQString(kAboutItem), this, [this] { ShowAbout(); });
            AddTrayCommandsWithoutTray(menu);
            // The menu's own items act by themselves; the tray's carry their command.
            connect(&menu, &QMenu::triggered, this, [this](QAction* chosen) {
                if (const int id = CommandIdOf(chosen)) PostMessage(WM_COMMAND, static_cast<WPARAM>(id));
            });
        });
}

void CMainDlg::ShowAbout()
{
    ShowHelpDialog(this, m_settings);
}
