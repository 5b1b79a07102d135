// The panel's appearance dialogs: the skin colours, the transparency of each kind of window and the
// buddy tree's style; each remembers the values it opened with and takes back what was only tried.
#include "common/file_helpers.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "settingsui/opacity_dlg.h"
#include "settingsui/skin_colour_dlg.h"
#include "settingsui/tree_style_dlg.h"

void CBuddyPanelDlg::OnCustomSkinColour()
{
    if (m_engine.Settings() == nullptr) return;
    // Copied before the dialog receives the editable settings, since colours can be applied while
    // it is open and FinishSkinColourDialog needs the opening values.
    const SkinDialogColours before = SkinDialogColoursOf(*m_engine.Settings());
    CSkinColorDlg dialog(this);
    dialog.m_pSettings = m_engine.EditSettings();
    dialog.m_applyColours = [this] { ApplySkinColours(); };
    dialog.m_colours = before;
    dialog.m_bWeekChange = m_engine.Settings()->SkinWeekChange;
    const bool confirmed = dialog.DoModal() == IDOK;
    // Confirmed or not, the result goes through here; the colours are applied again only when the
    // function returns true.
    if (FinishSkinColourDialog(*m_engine.EditSettings(), before, dialog.m_colours, confirmed,
                               dialog.m_bApplied != 0, dialog.m_bWeekChange))
        ApplySkinColours();
}

void CBuddyPanelDlg::OnSetOpacity()
{
    if (m_engine.Settings() == nullptr) return;
    // One callback serves both the open dialog and FinishOpacityDialog, so windows change by the
    // same path during and after the dialog.
    const auto applyAlpha = [this](OpacityKind kind, int alpha) { Shell().ApplyOpacity(kind, alpha); };
    const OpacityPercents stored = OpacityPercentsOf(*m_engine.Settings());
    COpacityDlg dialog(this);
    dialog.m_applyOpacity = applyAlpha;
    dialog.m_percents = stored;
    const bool confirmed = dialog.DoModal() == IDOK;
    if (FinishOpacityDialog(*m_engine.EditSettings(), stored, dialog.m_percents, dialog.m_moved, confirmed,
                            applyAlpha))
        m_engine.SaveSettings(kSaveMainValues, TRUE, FALSE);
}

// The built-in picture is used in three cases: the settings ask for it, the path is empty, or the
// file no longer exists.
void CBuddyPanelDlg::LoadTreeBackground()
{
    if (m_tree == nullptr || m_engine.Settings() == nullptr) return;
    const std::string picture(FixedFieldText(m_engine.Settings()->TreeBmpPath));
    if (m_engine.Settings()->TreeDefaultPic == 0 && !picture.empty() && FileExists(picture))
        m_tree->SetBackgroundFile(picture);
    else
        m_tree->SetBackgroundResource(kBuiltInTreeBackground);
}

void CBuddyPanelDlg::OnTreeStyleDialog()
{
    if (m_engine.Settings() == nullptr) return;
    // Taken before ReplaceMissingTreePicture may change the settings, so the comparisons below see
    // that replacement as a change as well.
    const TreeStyleValues remembered = TreeStyleValuesOf(*m_engine.Settings());
    ReplaceMissingTreePicture(*m_engine.EditSettings());
    CTreeStyleDlg dialog(this);
    dialog.m_pSettings = m_engine.EditSettings();
    dialog.m_values = TreeStyleValuesOf(*m_engine.Settings());
    if (m_tree != nullptr) {
        // Set only when there is a tree, because the callback uses m_tree without checking it.
        dialog.m_applyToTree = [this](bool refill) {
            LoadTreeBackground();
            if (refill) RefillBuddyView(FALSE);
            m_tree->viewport()->update();
        };
    }
    if (dialog.DoModal() != IDOK) {
        // What "应用" stored goes back; the picture it loaded stays until the next change.
        if (dialog.m_bApplied != 0) RestoreTreeStyleValues(*m_engine.EditSettings(), remembered);
        if (m_tree != nullptr) m_tree->viewport()->update();
        return;
    }
    // Compared with the style from opening, not with the settings, where "应用" may already have
    // stored the new one.
    const bool refill = TreeStyleNeedsRefill(remembered.style, dialog.m_values.style);
    // A failed store is reported but does not end the method: the steps below still bring the tree
    // in line with what the settings now hold.
    if (!StoreTreeStyleValues(*m_engine.EditSettings(), dialog.m_values))
        TellMissingTreePicture(std::string(FixedFieldText(m_engine.Settings()->TreeBmpPath)));
    // Read back from the settings, not from the dialog, because after a failed store the two may
    // differ.
    const TreeStyleValues stored = TreeStyleValuesOf(*m_engine.Settings());
    // The picture is loaded again only when its source or path changed; a change of style alone
    // skips it.
    if (stored.builtInPicture != remembered.builtInPicture || stored.picturePath != remembered.picturePath)
        LoadTreeBackground();
    if (refill) RefillBuddyView(FALSE);
    if (m_tree != nullptr) m_tree->viewport()->update();
}
