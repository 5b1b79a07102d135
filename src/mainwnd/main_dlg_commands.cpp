// The main window's menu commands and the states of their items.
#include "common/program_launch.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "mainwnd/auto_reply_dlg.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "mainwnd/quit_signals.h"
#include "mainwnd/recent_contacts.h"
#include "net/message_commands.h"
#include "platform/message_box.h"

#include <array>

namespace {

constexpr UINT ID_VIEW_LIST = 33069;
constexpr UINT ID_VIEW_TREE = 33070;
constexpr UINT ID_AUTO_REPLY = 32940;
constexpr UINT ID_AUTO_REPLY_TEXT = 32941;
constexpr UINT ID_AUTO_HIDE = 32848;
constexpr UINT ID_IPMSG_COMPATIBLE = 33097;
constexpr UINT ID_ONLINE_HELP = 33115;
constexpr UINT ID_QUIT_CLEARING_SETTINGS = 33150;
constexpr UINT ID_TOGGLE_INVISIBLE = 33095;
constexpr UINT ID_MAIN_MEMO_USERS = 33143;
constexpr UINT ID_MAIN_OPACITY = 33088;
constexpr UINT ID_MAIN_TREE_STYLE = 33091;
constexpr UINT ID_DETAILED_SETTINGS = 33078;
constexpr UINT ID_MAIN_ADD_SUBNET_BUDDIES = 33106;
constexpr UINT ID_DESKTOP_SHORTCUT = 33137;
constexpr UINT ID_MENU_SHORTCUT = 33138;
constexpr UINT ID_MAIN_MULTI_SEND = 33079;
// Status commands of older menus: online, and the away statuses 1 to 8.
constexpr UINT ID_OLD_STATUS_ONLINE = 32942;
constexpr UINT ID_OLD_STATUS_FIRST_AWAY = 32932;
constexpr UINT ID_OLD_STATUS_LAST_AWAY = 32939;
// Where the forum's help thread lies: a value of this installation's own.
constexpr const char* kOnlineHelpPage = "https://forum.tovik.invalid/viewthread.php?tid=4&extra=page%3D1";

// The options of "基本设置": each command inverts its value, unsaved until the next save.
struct OptionToggle {
    UINT id;
    int CSettings::*value;  // null for a bit of StatusValue
    DWORD statusBit;        // the bit; its item is checked while the bit is clear
};
constexpr std::array<OptionToggle, 10> kOptionToggles = {{
    {32845, &CSettings::StartRun, 0},
    {32846, &CSettings::StartAutoMin, 0},
    {32847, &CSettings::DbClickAutoMin, 0},
    {ID_AUTO_HIDE, &CSettings::AutoHideWnd, 0},
    {32849, &CSettings::LOGCHECK_STR, 0},
    {32850, &CSettings::ShowInputStatus, 0},
    {32851, nullptr, kStatusNoEntryNotice},
    {32852, nullptr, kStatusNoExitNotice},
    {32853, &CSettings::NoTice, 0},
    {32854, &CSettings::NoTice2, 0},
}};

const OptionToggle* FindToggle(UINT id)
{
    for (const OptionToggle& toggle : kOptionToggles)
        if (toggle.id == id) return &toggle;
    return nullptr;
}

bool IsOptionChecked(const CSettings& settings, const OptionToggle& toggle)
{
    if (toggle.value == nullptr) return (settings.StatusValue & toggle.statusBit) == 0;
    return settings.*toggle.value != 0;
}

void InvertOption(CSettings& settings, const OptionToggle& toggle)
{
    if (toggle.value == nullptr) {
        settings.StatusValue ^= toggle.statusBit;
        return;
    }
    int& value = settings.*toggle.value;
    value = value != 0 ? 0 : 1;
}

// The skin colour schemes, which the buddy panel applies.
bool IsSkinScheme(UINT id)
{
    return CBuddyPanelDlg::IsSkinSchemeCommand(id) != 0;
}

// The buddy panel's command that a main-menu command stands for (the recent contacts, the
// send-to-address dialog, the skin schemes and dialogs, the memo users, the multi-person window, the
// transparency and tree style dialogs, the settings dialog, the other-subnet window); 0 for the main
// window's own commands.
UINT PanelCommandOf(UINT id)
{
    if (id >= ID_RECENT_CONTACT_FIRST && id < ID_RECENT_CONTACT_FIRST + kRecentContactItems) return id;
    if (id == ID_SEND_TO_ADDRESS) return id;
    if (IsSkinScheme(id)) return id;
    if (id == ID_MAIN_MEMO_USERS) return ID_MEMO_USERS;
    if (id == ID_MAIN_MULTI_SEND) return ID_MULTI_SEND;
    if (id == ID_CUSTOM_SKIN_COLOUR) return id;
    if (id == ID_MAIN_OPACITY) return ID_OPACITY;
    if (id == ID_MAIN_TREE_STYLE) return ID_TREE_STYLE_DIALOG;
    if (id == ID_DETAILED_SETTINGS) return ID_SETTINGS_BUTTON;
    if (id == ID_MAIN_ADD_SUBNET_BUDDIES) return ID_ADD_SUBNET_BUDDIES;
    return 0;
}

// The status items: invisible, else online at index 0, else the away status of the index.
bool IsCurrentStatus(const CSettings& settings, UINT id)
{
    const bool invisible = (settings.StatusValue & kStatusInvisible) != 0;
    if (id == ID_STATUS_INVISIBLE) return invisible;
    if (id == ID_STATUS_ONLINE) return !invisible && settings.StatusIndex == 0;
    return settings.StatusIndex != 0 && static_cast<UINT>(settings.StatusIndex) == id - ID_STATUS_ONLINE;
}

}  // namespace

void CMainDlg::OnCommand(UINT id)
{
    CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    const bool panelReady = BuddyPanel() != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr;
    if (id == ID_APP_QUIT) {
        QuitRun();
    } else if (id == ID_SHOW_MAIN_WINDOW) {
        ShowFromTray();
    } else if (id == ID_TRANSFER_MONITOR) {
        if (CMessengerApp::Current() != nullptr) CMessengerApp::Current()->ShowTransferMonitor();
    } else if (const UINT panelCommand = PanelCommandOf(id)) {
        if (panelReady) BuddyPanel()->SendMessage(WM_COMMAND, panelCommand);
    } else if (id == ID_DESKTOP_SHORTCUT || id == ID_MENU_SHORTCUT) {
        CreateShortcut(id == ID_DESKTOP_SHORTCUT ? ShortcutPlace::kDesktop : ShortcutPlace::kApplicationsMenu);
    } else if (id == ID_ONLINE_HELP) {
        OpenUrlInBrowser(kOnlineHelpPage);
    } else if (id == ID_QUIT_CLEARING_SETTINGS) {
        const int answer = MessageBox(
            GetSafeHwnd(), "您是否真的要清空所有设置信息(包括所有设置，群信息，备注信息，日程提醒信息)？", "提示",
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        // The engine erases the stored settings instead of saving them when it ends.
        if (answer == IDYES && BuddyPanel() != nullptr) BuddyPanel()->m_bClearSettings = 1;
        QuitRun();
    } else if (settings == nullptr) {
        return;
    } else if (id == ID_EXPORT_SKIN_PACK) {
        ExportSkinPack();
    } else if (id == ID_IMPORT_SKIN_PACK) {
        ImportSkinPack();
    } else if (const OptionToggle* toggle = FindToggle(id)) {
        InvertOption(*settings, *toggle);
        if (id == ID_AUTO_HIDE) OnAutoHideChanged();
    } else if (id == ID_AUTO_REPLY) {
        settings->AutoReply = settings->AutoReply != 0 ? 0 : 1;
        settings->Save(kSaveMainValues, TRUE, FALSE);
    } else if (id == ID_AUTO_REPLY_TEXT) {
        CAutoReplyDlg dialog;
        dialog.m_strReply = settings->StrReply;
        if (dialog.DoModal() != IDOK) return;
        settings->StrReply = dialog.m_strReply;
        settings->Save(kSaveMainValues, TRUE, FALSE);
    } else if (id == ID_VIEW_LIST || id == ID_VIEW_TREE) {
        const int mode = id == ID_VIEW_LIST ? 0 : 1;
        if (!panelReady || (settings->MembersShowMode != 0) == (mode != 0)) return;
        settings->MembersShowMode = mode;
        BuddyPanel()->SwitchViewStyle();
        settings->Save(kSaveMainValues, TRUE, FALSE);
    } else if (id == ID_IPMSG_COMPATIBLE) {
        settings->IPMsgCompatible = settings->IPMsgCompatible != 0 ? 0 : 1;
        BuddyPanel()->PostRefresh();
    } else if (id == ID_TOGGLE_INVISIBLE) {
        // Without a menu item: flips invisibility, unsaved.
        const bool invisible = (settings->StatusValue & kStatusInvisible) == 0;
        SetUserStatus(invisible ? ID_STATUS_INVISIBLE : ID_STATUS_ONLINE, FALSE);
    } else if (id == ID_OLD_STATUS_ONLINE) {
        SetUserStatus(ID_STATUS_ONLINE, FALSE);
    } else if (id >= ID_OLD_STATUS_FIRST_AWAY && id <= ID_OLD_STATUS_LAST_AWAY) {
        SetUserStatus(ID_STATUS_FIRST_AWAY + (id - ID_OLD_STATUS_FIRST_AWAY), FALSE);
    } else {
        SetUserStatus(id, TRUE);
    }
}

CommandState CMainDlg::OnUpdateCommand(UINT id) const
{
    const CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    const bool panelReady = BuddyPanel() != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr;
    if (id == ID_APP_QUIT || id == ID_SHOW_MAIN_WINDOW || id == ID_ONLINE_HELP || id == ID_DESKTOP_SHORTCUT ||
        id == ID_MENU_SHORTCUT)
        return {true, false};
    if (IsSkinScheme(id)) return {panelReady && settings != nullptr, false};
    if (id == ID_MAIN_MEMO_USERS || id == ID_MAIN_MULTI_SEND) return {panelReady, false};
    if (id == ID_CUSTOM_SKIN_COLOUR || id == ID_MAIN_OPACITY || id == ID_MAIN_TREE_STYLE || id == ID_DETAILED_SETTINGS ||
        id == ID_MAIN_ADD_SUBNET_BUDDIES ||
        id == ID_EXPORT_SKIN_PACK || id == ID_IMPORT_SKIN_PACK)
        return {panelReady && settings != nullptr, false};
    if (id == ID_TRANSFER_MONITOR) return {BuddyPanel() != nullptr && BuddyPanel()->m_pFileShareManager != nullptr, false};
    if (id >= ID_STATUS_ONLINE && id <= ID_STATUS_INVISIBLE)
        return {settings != nullptr, settings != nullptr && IsCurrentStatus(*settings, id)};
    if (id >= ID_RECENT_CONTACT_FIRST && id < ID_RECENT_CONTACT_FIRST + kRecentContactItems) {
        // An item without a contact reads "(无)" and has nothing to open.
        const std::size_t index = id - ID_RECENT_CONTACT_FIRST;
        const bool known = settings != nullptr && panelReady && index < settings->LASTPERSON_STR.size() &&
                           index < settings->lastPersonKeys.size();
        return {known, false};
    }
    if (settings == nullptr) return {false, false};
    if (const OptionToggle* toggle = FindToggle(id)) return {true, IsOptionChecked(*settings, *toggle)};
    if (id == ID_AUTO_REPLY) return {true, settings->AutoReply != 0};
    if (id == ID_VIEW_LIST) return {panelReady, settings->MembersShowMode == 0};
    if (id == ID_VIEW_TREE) return {panelReady, settings->MembersShowMode != 0};
    if (id == ID_IPMSG_COMPATIBLE) return {true, settings->IPMsgCompatible != 0};
    if (id == ID_OLD_STATUS_ONLINE) return {settings->StatusIndex != 0, false};
    if (id >= ID_OLD_STATUS_FIRST_AWAY && id <= ID_OLD_STATUS_LAST_AWAY)
        return {true, settings->StatusIndex != 0 &&
                          static_cast<UINT>(settings->StatusIndex) == id - ID_OLD_STATUS_FIRST_AWAY + 1};
    // The plug-ins and the other windows these menus open are not in the program yet: their items
    // stay greyed.
    return {false, false};
}
