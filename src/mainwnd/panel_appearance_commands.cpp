// The buddy panel's commands on how its buddies are grouped and shown: the automatic grouping of
// "我的好友", large or small head images and the enlarged selected row of the small-icon tree; the
// route of the group commands and the appearance dialogs; the states of these items and of the skin
// colour schemes.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "controls/user_list_ctrl.h"

BOOL CBuddyPanelDlg::OnAppearanceCommand(UINT id)
{
    if (id == ID_LARGE_ICONS || id == ID_SMALL_ICONS) {
        if (m_pSettings != nullptr) ShowLargeImages(id == ID_LARGE_ICONS);
        return TRUE;
    }
    if (id == ID_CUSTOM_SKIN_COLOUR || id == ID_OPACITY || id == ID_TREE_STYLE_DIALOG) {
        if (id == ID_CUSTOM_SKIN_COLOUR) OnCustomSkinColour();
        if (id == ID_OPACITY) OnSetOpacity();
        if (id == ID_TREE_STYLE_DIALOG) OnTreeStyleDialog();
        return TRUE;
    }
    if (id == ID_EXPORT_SKIN_PACK || id == ID_IMPORT_SKIN_PACK) {
        // The skin packs are the main window's.
        if (m_pMainDlg != nullptr) m_pMainDlg->SendMessage(WM_COMMAND, id, 0);
        return TRUE;
    }
    if (id == ID_GROUP_RIGHTS || id == ID_VISIBLE_TO_GROUP) {
        (id == ID_GROUP_RIGHTS) ? OnGroupRights() : OnVisibleToGroup();
        return TRUE;
    }
    if (id != ID_AUTO_GROUP && id != ID_ENLARGE_SELECTED) return FALSE;
    if (m_pSettings == nullptr) return TRUE;
    if (id == ID_AUTO_GROUP) {
        m_pSettings->MyFriendsAutoGroup = m_pSettings->MyFriendsAutoGroup != 0 ? 0 : 1;
        RefillBuddyView(FALSE);
        m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
        return TRUE;
    }
    // Saved with the next save; a row drawn enlarged shrinks back at once when it is switched off.
    m_pSettings->SmallIconSelShowLarge = m_pSettings->SmallIconSelShowLarge != 0 ? 0 : 1;
    if (m_pSettings->SmallIconSelShowLarge == 0 && m_tree != nullptr && !m_tree->HasLargeImages() &&
        m_tree->m_hEnlargedRow != nullptr && m_tree->GetItemIntegral(m_tree->m_hEnlargedRow) != 1) {
        m_tree->SetItemIntegral(m_tree->m_hEnlargedRow, 1);
        m_tree->update();
    }
    return TRUE;
}

void CBuddyPanelDlg::ShowLargeImages(BOOL large)
{
    const int value = large ? 1 : 0;
    if (m_pSettings->MembersShowMode == 0) {
        m_pSettings->LargeImage = value;
        if (m_list != nullptr) {
            m_list->UseAppImageList(value);
            m_list->viewport()->update();
        }
    } else {
        m_pSettings->LargeTreeImage = value;
        if (m_tree != nullptr) m_tree->SetLargeImages(value);
        RefillBuddyView(FALSE);
    }
    m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
}

CommandState CBuddyPanelDlg::OnUpdateAppearanceCommand(UINT id) const
{
    if (m_pSettings == nullptr) return {false, false};
    if (id == ID_GROUP_RIGHTS || id == ID_VISIBLE_TO_GROUP) return OnUpdateGroupCommand(id);
    if (id == ID_LARGE_ICONS || id == ID_SMALL_ICONS) {
        const int large = m_pSettings->MembersShowMode != 0 ? m_pSettings->LargeTreeImage : m_pSettings->LargeImage;
        return {true, (large != 0) == (id == ID_LARGE_ICONS)};
    }
    if (id == ID_CUSTOM_SKIN_COLOUR || id == ID_OPACITY) return {true, false};
    if (id == ID_EXPORT_SKIN_PACK || id == ID_IMPORT_SKIN_PACK) return {m_pMainDlg != nullptr, false};
    if (id == ID_TREE_STYLE_DIALOG) return {m_pSettings->MembersShowMode != 0, false};
    if (id == ID_AUTO_GROUP) return {true, m_pSettings->MyFriendsAutoGroup != 0};
    if (id == ID_ENLARGE_SELECTED) return {true, m_pSettings->SmallIconSelShowLarge != 0};
    return {IsSkinSchemeCommand(id) != 0, false};
}
