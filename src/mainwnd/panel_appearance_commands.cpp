// The buddy panel's commands on how its buddies are grouped and shown: the automatic grouping of
// "我的好友", large or small head images and the enlarged selected row of the small-icon tree; the
// rows of these, of the group commands and of the appearance dialogs in the panel's command table.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "net/msg_engine.h"

#include <functional>

void CBuddyPanelDlg::RegisterAppearanceCommands()
{
    // Every item of these is greyed while no settings are loaded.
    const auto withSettings = [this](std::function<CommandState(const CSettings&, UINT)> state) {
        return [this, state = std::move(state)](UINT id) {
            return m_engine.Settings() != nullptr ? state(*m_engine.Settings(), id)
                                                  : CommandState{false, false};
        };
    };
    const auto enabled = withSettings([](const CSettings&, UINT) { return CommandState{true, false}; });

    m_commands.Add(
        ID_LARGE_ICONS, ID_SMALL_ICONS,
        [this](UINT id) {
            if (m_engine.Settings() != nullptr) ShowLargeImages(id == ID_LARGE_ICONS);
        },
        withSettings([](const CSettings& settings, UINT id) {
            const int large = settings.MembersShowMode != 0 ? settings.LargeTreeImage : settings.LargeImage;
            return CommandState{true, (large != 0) == (id == ID_LARGE_ICONS)};
        }));
    m_commands.Add(ID_CUSTOM_SKIN_COLOUR, 0, [this](UINT) { OnCustomSkinColour(); }, enabled);
    m_commands.Add(ID_OPACITY, 0, [this](UINT) { OnSetOpacity(); }, enabled);
    m_commands.Add(ID_TREE_STYLE_DIALOG, 0, [this](UINT) { OnTreeStyleDialog(); },
                   withSettings([](const CSettings& settings, UINT) {
                       return CommandState{settings.MembersShowMode != 0, false};
                   }));
    // The skin packs are the main window's.
    m_commands.Add(
        ID_EXPORT_SKIN_PACK, ID_IMPORT_SKIN_PACK,
        [this](UINT id) {
            if (m_pMainDlg != nullptr) m_pMainDlg->SendMessage(WM_COMMAND, id, 0);
        },
        withSettings([this](const CSettings&, UINT) { return CommandState{m_pMainDlg != nullptr, false}; }));
    const auto groupState = withSettings([this](const CSettings&, UINT id) { return OnUpdateGroupCommand(id); });
    m_commands.Add(ID_GROUP_RIGHTS, 0, [this](UINT) { OnGroupRights(); }, groupState);
    m_commands.Add(ID_VISIBLE_TO_GROUP, 0, [this](UINT) { OnVisibleToGroup(); }, groupState);
    m_commands.Add(
        ID_AUTO_GROUP, 0,
        [this](UINT) {
            CSettings* settings = m_engine.EditSettings();
            if (settings == nullptr) return;
            settings->MyFriendsAutoGroup = settings->MyFriendsAutoGroup != 0 ? 0 : 1;
            RefillBuddyView(FALSE);
            m_engine.SaveSettings(kSaveMainValues, TRUE, FALSE);
        },
        withSettings([](const CSettings& settings, UINT) {
            return CommandState{true, settings.MyFriendsAutoGroup != 0};
        }));
    m_commands.Add(ID_ENLARGE_SELECTED, 0, [this](UINT) { OnEnlargeSelected(); },
                   withSettings([](const CSettings& settings, UINT) {
                       return CommandState{true, settings.SmallIconSelShowLarge != 0};
                   }));
}

void CBuddyPanelDlg::OnEnlargeSelected()
{
    CSettings* settings = m_engine.EditSettings();
    if (settings == nullptr) return;
    // Saved with the next save; a row drawn enlarged shrinks back at once when it is switched off.
    settings->SmallIconSelShowLarge = settings->SmallIconSelShowLarge != 0 ? 0 : 1;
    if (m_engine.Settings()->SmallIconSelShowLarge == 0 && m_tree != nullptr && !m_tree->HasLargeImages() &&
        m_tree->m_hEnlargedRow != nullptr && m_tree->GetItemIntegral(m_tree->m_hEnlargedRow) != 1) {
        m_tree->SetItemIntegral(m_tree->m_hEnlargedRow, 1);
        m_tree->update();
    }
}

void CBuddyPanelDlg::ShowLargeImages(BOOL large)
{
    const int value = large ? 1 : 0;
    if (m_engine.Settings()->MembersShowMode == 0) {
        m_engine.EditSettings()->LargeImage = value;
        if (m_list != nullptr) {
            m_list->UseAppImageList(value);
            m_list->viewport()->update();
        }
    } else {
        m_engine.EditSettings()->LargeTreeImage = value;
        if (m_tree != nullptr) m_tree->SetLargeImages(value);
        RefillBuddyView(FALSE);
    }
    m_engine.SaveSettings(kSaveMainValues, TRUE, FALSE);
}
