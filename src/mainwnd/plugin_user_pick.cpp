/*
 * Lets a plug-in have the user choose contacts in a modal picker: the panel's known hosts are
 * filtered into rows, the dialog runs, and its result is copied out only after OK.
 */
#include "mainwnd/plugin_user_pick.h"

#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/user_pick_rules.h"
#include "mainwnd/user_picker_dlg.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"

HRESULT SelectUsersForPlugin(const ShellServices& shell, const std::string& title, const std::string& preset, const std::string& group,
                             long count, bool extendedOnly, std::string* result)
{
    if (result == nullptr) return E_INVALIDARG;
    // Cleared before the first S_FALSE return, so a text left from an earlier call never passes
    // for a pick.
    result->clear();
    CMainDlg* main = shell.MainWindow();
    if (main == nullptr || main->BuddyPanel() == nullptr) return S_FALSE;
    CUserPickerDlg picker(main);
    picker.m_title = title;
    picker.m_required = count;
    picker.m_rows = PluginPickRows(main->BuddyPanel()->Engine().Hosts(), preset, group, extendedOnly);
    if (picker.DoModal() != IDOK) return S_FALSE;
    *result = picker.m_result;
    return S_OK;
}
