// The skin colour schemes of the panel's and the main window's menus, and the push of the skin
// colours to every window that shows them.
#include "chat/chat_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "groups/group_chat_dlg.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/skin_colours.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_root_host.h"
#include "mainwnd/panel_tool_bar.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/web_notice.h"
#include "net/msg_engine.h"

#include <array>
#include <vector>

namespace {

struct SkinScheme {
    UINT id;
    SkinColours colours;
};

// "颜色恢复" is the default and the same as "水晶蓝"; a pressed caption's bottom is the bottom-right.
constexpr std::array<SkinScheme, 8> kSkinSchemes = {{
    {33116, {0xE5B88F, 0xFAECD9, 0xFFFBDD, 0xFFFBDD}},  // 颜色恢复
    {33117, {0xD490E5, 0xFAE8FF, 0xF8DDFF, 0xF8DDFF}},  // 贵族紫
    {33118, {0xE5B88F, 0xFAECD9, 0xFFFBDD, 0xFFFBDD}},  // 水晶蓝
    {33119, {0xE89494, 0xFFE8E8, 0xFFD3D3, 0xFFD3D3}},  // 天际蓝
    {33120, {0x8DE2A9, 0xE8FFF0, 0xD0FFDF, 0xD0FFDF}},  // 苹果绿
    {33121, {0x8DCDE2, 0xF6FDFF, 0xDDF7FF, 0xDDF7FF}},  // 沙漠黄
    {33122, {0x9292E7, 0xE8E8FF, 0xD0D0FF, 0xD0D0FF}},  // 玫瑰红
    {33136, {0x9E9E9E, 0xD8E9EC, 0xD8E9EC, 0xD8E9EC}},  // Windows 经典
}};

}  // namespace

std::vector<UINT> CBuddyPanelDlg::SkinSchemeCommands()
{
    std::vector<UINT> ids;
    for (const SkinScheme& scheme : kSkinSchemes) ids.push_back(scheme.id);
    return ids;
}

void CBuddyPanelDlg::RegisterSkinSchemeCommands()
{
    for (const SkinScheme& scheme : kSkinSchemes) {
        m_commands.Add(
            scheme.id, 0,
            [this, colours = scheme.colours](UINT) {
                if (m_engine.Settings() == nullptr) return;
                ApplySkin(*m_engine.EditSettings(), colours);
                ApplySkinColours();
            },
            [this](UINT) {
                return CommandState{m_engine.Settings() != nullptr, false};
            });
    }
}

void CBuddyPanelDlg::ApplySkinColours()
{
    if (m_pMainDlg != nullptr && m_pMainDlg->GetSafeHwnd() != nullptr && m_engine.Settings() != nullptr) {
        m_pMainDlg->update();
        CGfxOutBarCtrl& bar = m_pMainDlg->FolderBar();
        bar.SetFolderColors(m_engine.Settings()->MainBarFrameColor, m_engine.Settings()->MainBarLeftTopColor,
                            m_engine.Settings()->MainBarRightBtmColor,
                            m_engine.Settings()->MainBarRightBtm2Color);
        bar.update();
        if (CSearchBarDlg* search = m_pMainDlg->SearchBar()) search->update();
    }
    if (m_toolStrip != nullptr && m_engine.Settings() != nullptr) {
        m_toolStrip->SetBkColor(m_engine.Settings()->MainBarLeftTopColor);
        m_toolStrip->update();
    }
    // Every chat window takes the new colours, hidden ones too, so that they show them when they open.
    m_engine.Port().AnyChatWindow([](ChatEndpoint& chat) {
        if (auto* window = dynamic_cast<CChatDlg*>(&chat)) window->OnSkinColorChanged();
        return FALSE;
    });
    if (CMultiChatDlg* multi = Shell().VisibleMultiChat()) multi->OnSkinColorChanged();
    Shell().ForEachGroupChat([](CGroupChatDlg& window) { window.OnSkinColorChanged(); });
    // The notice page takes the new background; the windows showing it load it again.
    Shell().RecolorNoticePage(PageBackground(m_engine.Settings()));
    m_engine.SaveSettings(kSaveMainValues, TRUE, FALSE);
    AnnounceSkinToPlugins(Shell().PluginRoot(), m_engine.Settings());
}
