// The main window's skin packs: export the look of this installation to a "*.skn" file, and import
// one, showing its colours, transparency and tree background at once.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "desktop/window_opacity.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "settingsui/skin_pack.h"

namespace {

const SaveFileRequest kSkinPackFile{"", "skn", "Tovik Skin Files (*.skn)|*.skn||"};

}  // namespace

void CMainDlg::ExportSkinPack()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    const std::optional<std::string> path = ChooseSaveFile(GetSafeHwnd(), kSkinPackFile);
    if (!path) return;
    if (!WriteFileAtomically(*path, BuildSkinPackText(*settings))) {
        // Telling success for a file that was not written would leave the user without the pack.
        MessageBox(nullptr, "皮肤包导出失败: " + *path, "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    MessageBox(nullptr, "成功导出皮肤包!", "提示", MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::ImportSkinPack()
{
    CSettings* settings = m_settings;
    if (settings == nullptr) return;
    const std::optional<std::string> path = ChooseOpenFile(GetSafeHwnd(), kSkinPackFile);
    if (!path) return;
    std::string text;
    if (!ReadWholeFile(*path, text)) return;
    const SkinPackImport imported = ReadSkinPackText(*settings, text);
    if (!imported.read) return;
    CBuddyPanelDlg* panel = BuddyPanel();
    panel->ApplySkinColours();
    const OpacityPercents now = OpacityPercentsOf(*settings);
    for (OpacityKind kind : kOpacityKinds)
        if (now[kind] != imported.opacityBefore[kind]) Shell().ApplyOpacity(kind, OpacityPercentToAlpha(now[kind]));
    if (settings->TreeBkStyle == 1) panel->LoadTreeBackground();
    if (panel->m_tree != nullptr) panel->m_tree->viewport()->update();
    settings->Save(kSaveMainValues, TRUE, FALSE);
    MessageBox(nullptr, "成功导入皮肤包!", "提示", MB_OK | MB_ICONINFORMATION);
}
