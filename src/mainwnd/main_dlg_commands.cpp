// The main window's command table: its menu commands and the states of their items.
#include "common/program_launch.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/command_table.h"
#include "controls/plugin_menus.h"
#include "mainwnd/auto_reply_dlg.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/quit_signals.h"
#include "mainwnd/recent_contacts.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"

#include <array>
#include <functional>

namespace {

// Fills one table that ties each command id, or range of ids, to an action and to a function
// giving its menu item's state. Running a command and asking for its state both go through that
// table. Some actions run in the window or its shell, some are passed on to the buddy panel as
// WM_COMMAND, and others edit the settings directly. The settings and the panel are looked up
// afresh at each call, because either may be absent when a command arrives.
constexpr UINT ID_VIEW_LIST = 33069;
constexpr UINT ID_VIEW_TREE = 33070;
constexpr UINT ID_AUTO_REPLY = 32940;
constexpr UINT ID_AUTO_REPLY_TEXT = 32941;
constexpr UINT ID_AUTO_HIDE = 32848;
constexpr UINT ID_IPMSG_COMPATIBLE = 33097;
constexpr UINT ID_ONLINE_HELP = 33115;
constexpr UINT ID_ABOUT = 33081;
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
constexpr UINT ID_MY_SHARES = 33084;
constexpr UINT ID_VIEW_CHAT_LOGS = 33082;
// Status commands of older menus: online, and the away statuses 1 to 8.
constexpr UINT ID_OLD_STATUS_ONLINE = 32942;
// These eight ids run in the same order as the newer away commands, so one offset converts between
// them: 32934 is 2 above the first and stands for 33127 + 2 = 33129, status index 3. Both ranges
// must stay contiguous.
constexpr UINT ID_OLD_STATUS_FIRST_AWAY = 32932;
constexpr UINT ID_OLD_STATUS_LAST_AWAY = 32939;
// The forum's help thread, below the web service's address.
constexpr const char* kOnlineHelpPage = "/viewthread.php?tid=4&extra=page%3D1";

// The options of "基本设置": each command inverts its value, unsaved until the next save.
struct OptionToggle {
    UINT id;
    int CSettings::*value;  // null for a bit of StatusValue
    DWORD statusBit;        // the bit; its item is checked while the bit is clear
};
// The array size must equal the number of rows. With fewer rows the rest would be zero-filled, and
// the registration loop would still add them, as commands with id 0.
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

bool IsOptionChecked(const CSettings& settings, const OptionToggle& toggle)
{
    // The null test must come first, because a null member pointer cannot be applied to the
    // settings. The bits mean "no notice", so a clear bit shows as a checked item.
    if (toggle.value == nullptr) return (settings.StatusValue & toggle.statusBit) == 0;
    return settings.*toggle.value != 0;
}

void InvertOption(CSettings& settings, const OptionToggle& toggle)
{
    if (toggle.value == nullptr) {
        // XOR flips just this option's bit. StatusValue also holds the invisible bit and the other
        // notice bit, which must stay as they are.
        settings.StatusValue ^= toggle.statusBit;
        return;
    }
    int& value = settings.*toggle.value;
    // Any nonzero value counts as on: a stored 5 becomes 0, and the next press makes it 1.
    value = value != 0 ? 0 : 1;
}

// The status items: invisible, else online at index 0, else the away status of the index.
bool IsCurrentStatus(const CSettings& settings, UINT id)
{
    const bool invisible = (settings.StatusValue & kStatusInvisible) != 0;
    if (id == ID_STATUS_INVISIBLE) return invisible;
    if (id == ID_STATUS_ONLINE) return !invisible && settings.StatusIndex == 0;
    // The distance from the online command is the status index: 33129 - 33126 = 3, so that item is
    // checked while StatusIndex is 3.
    return settings.StatusIndex != 0 && static_cast<UINT>(settings.StatusIndex) == id - ID_STATUS_ONLINE;
}

}  // namespace

// Each row gives a first id, a last id (0 for a single command), an action and, where needed, a
// state function. The helper lambdas are locals but the rows outlive this call, so rows and
// wrappers must capture the helpers by value; a reference to one would dangle on return.
void CMainDlg::RegisterCommands()
{
    // The plug-ins' items of the tray and status menus carry no selection.
    AddPluginCommands(m_commands, {TK_MenuTray, TK_MenuStatus});
    // m_settings is a reference to the engine's own pointer, so reading it inside the lambda gives
    // the current value at each command. A pointer copied here would miss a later change.
    const auto settingsOf = [this] { return m_settings; };
    // The panel object can exist before its window does. Both are required, since the forwarded
    // commands are messages to that window.
    const auto panelReady = [this] { return BuddyPanel() != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr; };
    const CommandTable::Update withPanel = [panelReady](UINT) { return CommandState{panelReady(), false}; };
    const CommandTable::Update withPanelAndSettings = [panelReady, settingsOf](UINT) {
        return CommandState{panelReady() && settingsOf() != nullptr, false};
    };
    // The commands below act only while the settings are loaded; their items are greyed otherwise.
    const auto withSettings = [settingsOf](std::function<void(CSettings&, UINT)> action) {
        // The null check is made when the command runs and not only when its item is drawn, so a
        // command that arrives without going through a greyed item does nothing. The action
        // receives a reference and needs no check of its own.
        return [settingsOf, action = std::move(action)](UINT id) {
            if (CSettings* settings = settingsOf()) action(*settings, id);
        };
    };
    // The counterpart of withSettings for item states: without settings the item is disabled and
    // unchecked, and the wrapped function is not called.
    const auto stateWithSettings = [settingsOf](std::function<CommandState(const CSettings&, UINT)> state) {
        return [settingsOf, state = std::move(state)](UINT id) {
            const CSettings* settings = settingsOf();
            return settings != nullptr ? state(*settings, id) : CommandState{false, false};
        };
    };

    m_commands.Add(ID_APP_QUIT, 0, [this](UINT) { QuitRun(); });
    m_commands.Add(ID_SHOW_MAIN_WINDOW, 0, [this](UINT) { ShowFromTray(); });
    m_commands.Add(
        ID_TRANSFER_MONITOR, 0, [this](UINT) { Shell().ShowTransferMonitor(); },
        [this](UINT) {
            // The monitor's item is enabled only while the engine has a shares object; the panel
            // is tested first because the engine is reached through it.
            return CommandState{
                BuddyPanel() != nullptr && BuddyPanel()->Engine().Shares() != nullptr, false};
        });
    m_commands.Add(ID_VIEW_CHAT_LOGS, 0, [this](UINT) { Shell().OpenChatLogViewer(); });
    m_commands.Add(
        ID_DAY_PLAN, 0,
        [this](UINT) { Shell().OpenDayPlan(); },
        [this](UINT) { return CommandState{m_pSchedulePanel != nullptr, false}; });

    m_commands.Add(ID_PLUGIN_MANAGER, 0, [this](UINT) { OpenPluginManager(); },
                   [settingsOf](UINT) { return CommandState{settingsOf() != nullptr, false}; });

    // The buddy panel's commands that a main-menu command stands for.
    const auto toPanel = [this, panelReady](UINT panelCommand) {
        // A panelCommand of 0 forwards the id that arrived, for commands whose number the panel
        // shares. Otherwise the main window's id is replaced: 33143 arrives here and the panel
        // gets ID_MEMO_USERS.
        return [this, panelReady, panelCommand](UINT id) {
            if (panelReady()) BuddyPanel()->SendMessage(WM_COMMAND, panelCommand != 0 ? panelCommand : id);
        };
    };
    // The last id is inclusive, hence the - 1.
    m_commands.Add(ID_RECENT_CONTACT_FIRST, ID_RECENT_CONTACT_FIRST + kRecentContactItems - 1, toPanel(0),
                   [panelReady, settingsOf](UINT id) {
                       // An item without a contact reads "(无)" and has nothing to open.
                       const CSettings* settings = settingsOf();
                       // The item's position is its index into two parallel lists, and both must
                       // reach that far. If one holds three entries and the other two, only
                       // indexes 0 and 1 are enabled.
                       const std::size_t index = id - ID_RECENT_CONTACT_FIRST;
                       const bool known = settings != nullptr && panelReady() &&
                                          index < settings->LASTPERSON_STR.size() &&
                                          index < settings->lastPersonKeys.size();
                       return CommandState{known, false};
                   });
    m_commands.Add(ID_SEND_TO_ADDRESS, 0, toPanel(0), withPanel);
    for (const UINT scheme : CBuddyPanelDlg::SkinSchemeCommands()) m_commands.Add(scheme, 0, toPanel(0), withPanelAndSettings);
    m_commands.Add(ID_MAIN_MEMO_USERS, 0, toPanel(ID_MEMO_USERS), withPanel);
    m_commands.Add(ID_MY_SHARES, 0, toPanel(ID_SHARE_SETTINGS), withPanelAndSettings);
    m_commands.Add(ID_MAIN_MULTI_SEND, 0, toPanel(ID_MULTI_SEND), withPanel);
    m_commands.Add(ID_CUSTOM_SKIN_COLOUR, 0, toPanel(0), withPanelAndSettings);
    m_commands.Add(ID_MAIN_OPACITY, 0, toPanel(ID_OPACITY), withPanelAndSettings);
    m_commands.Add(ID_MAIN_TREE_STYLE, 0, toPanel(ID_TREE_STYLE_DIALOG), withPanelAndSettings);
    m_commands.Add(ID_DETAILED_SETTINGS, 0, toPanel(ID_SETTINGS_BUTTON), withPanelAndSettings);
    m_commands.Add(ID_ABOUT, 0, toPanel(ID_HELP_BUTTON), withPanel);
    m_commands.Add(ID_MAIN_ADD_SUBNET_BUDDIES, 0, toPanel(ID_ADD_SUBNET_BUDDIES), withPanelAndSettings);

    m_commands.Add(ID_DESKTOP_SHORTCUT, 0, [this](UINT) { CreateShortcut(ShortcutPlace::kDesktop); });
    m_commands.Add(ID_MENU_SHORTCUT, 0, [this](UINT) { CreateShortcut(ShortcutPlace::kApplicationsMenu); });
    m_commands.Add(ID_ONLINE_HELP, 0,
                   withSettings([this](CSettings& settings, UINT) {
                       // An empty page address opens nothing; the item is greyed by the same
                       // condition, an empty service address.
                       const std::string page = settings.ServicePage(kOnlineHelpPage);
                       if (!page.empty()) OpenWebAddressOrSay(GetSafeHwnd(), page);
                   }),
                   stateWithSettings([](const CSettings& settings, UINT) {
                       return CommandState{!settings.WebServiceUrl.empty(), false};
                   }));
    m_commands.Add(
        ID_QUIT_CLEARING_SETTINGS, 0,
        [this](UINT) {
            // Three outcomes: Cancel keeps the program running, No quits with the settings kept,
            // and Yes quits and has them erased.
            const int answer = MessageBox(GetSafeHwnd(),
                                          "您是否真的要清空所有设置信息(包括所有设置，群信息，备注信息，日程提醒信息)？",
                                          "提示", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL) return;
            // The engine erases the stored settings instead of saving them when it ends.
            if (answer == IDYES && BuddyPanel() != nullptr) BuddyPanel()->Engine().SetClearSettingsAtEnd(true);
            // Quitting comes after the flag is set, because the engine consults it when it ends.
            QuitRun();
        });

    m_commands.Add(ID_EXPORT_SKIN_PACK, 0, withSettings([this](CSettings&, UINT) { ExportSkinPack(); }),
                   withPanelAndSettings);
    m_commands.Add(ID_IMPORT_SKIN_PACK, 0, withSettings([this](CSettings&, UINT) { ImportSkinPack(); }),
                   withPanelAndSettings);
    for (const OptionToggle& toggle : kOptionToggles) {
        // Capturing toggle by reference is sound only because it names an element of the
        // namespace-level array, which lives as long as the program. A local table would have to
        // be captured by value.
        m_commands.Add(toggle.id, 0, withSettings([this, &toggle](CSettings& settings, UINT id) {
                           InvertOption(settings, toggle);
                           // Called after the inversion, so the docking code sees the new value:
                           // switching off releases a docked window from its edge.
                           if (id == ID_AUTO_HIDE) OnAutoHideChanged();
                       }),
                       stateWithSettings([&toggle](const CSettings& settings, UINT) {
                           return CommandState{true, IsOptionChecked(settings, toggle)};
                       }));
    }
    m_commands.Add(ID_AUTO_REPLY, 0, withSettings([](CSettings& settings, UINT) {
                       settings.AutoReply = settings.AutoReply != 0 ? 0 : 1;
                       // Saved at once, unlike the options in the loop above.
                       settings.Save(kSaveMainValues, TRUE, FALSE);
                   }),
                   stateWithSettings([](const CSettings& settings, UINT) {
                       return CommandState{true, settings.AutoReply != 0};
                   }));
    m_commands.Add(ID_AUTO_REPLY_TEXT, 0, withSettings([](CSettings& settings, UINT) {
                       CAutoReplyDlg dialog;
                       dialog.m_strReply = settings.StrReply;
                       // Leaving the dialog any way other than OK returns before the settings are
                       // touched, so the old reply text stays and nothing is saved.
                       if (dialog.DoModal() != IDOK) return;
                       settings.StrReply = dialog.m_strReply;
                       settings.Save(kSaveMainValues, TRUE, FALSE);
                   }),
                   stateWithSettings([](const CSettings&, UINT) { return CommandState{true, false}; }));
    m_commands.Add(ID_VIEW_LIST, ID_VIEW_TREE, withSettings([this, panelReady](CSettings& settings, UINT id) {
                       const int mode = id == ID_VIEW_LIST ? 0 : 1;
                       // Both sides are compared as truth values, so any nonzero stored mode
                       // counts as the tree. Choosing the view already shown ends here, without
                       // rebuilding or saving.
                       if (!panelReady() || (settings.MembersShowMode != 0) == (mode != 0)) return;
                       settings.MembersShowMode = mode;
                       BuddyPanel()->SwitchViewStyle();
                       settings.Save(kSaveMainValues, TRUE, FALSE);
                   }),
                   stateWithSettings([panelReady](const CSettings& settings, UINT id) {
                       // The two items act as a radio pair: the comparison is true for exactly one
                       // of the two ids, whatever number is stored.
                       return CommandState{panelReady(), (settings.MembersShowMode != 0) == (id == ID_VIEW_TREE)};
                   }));
    m_commands.Add(ID_IPMSG_COMPATIBLE, 0, withSettings([this, panelReady](CSettings& settings, UINT) {
                       settings.IPMsgCompatible = settings.IPMsgCompatible != 0 ? 0 : 1;
                       // The change is not saved here, and the panel is asked to refresh only if
                       // its window exists.
                       if (panelReady()) BuddyPanel()->PostRefresh();
                   }),
                   stateWithSettings([](const CSettings& settings, UINT) {
                       return CommandState{true, settings.IPMsgCompatible != 0};
                   }));
    // Without a menu item: flips invisibility, unsaved.
    m_commands.Add(ID_TOGGLE_INVISIBLE, 0, withSettings([this](CSettings& settings, UINT) {
                       // This is the state to switch to, not the present one: a clear bit gives
                       // true and requests invisible. Switching back requests online, so an away
                       // status held earlier is not restored.
                       const bool invisible = (settings.StatusValue & kStatusInvisible) == 0;
                       SetUserStatus(invisible ? ID_STATUS_INVISIBLE : ID_STATUS_ONLINE, FALSE);
                   }));
    m_commands.Add(ID_OLD_STATUS_ONLINE, 0, withSettings([this](CSettings&, UINT) { SetUserStatus(ID_STATUS_ONLINE, FALSE); }),
                   stateWithSettings([](const CSettings& settings, UINT) {
                       // Enabled only while an away status is set, as the command has nothing to
                       // leave at index 0.
                       return CommandState{settings.StatusIndex != 0, false};
                   }));
    m_commands.Add(ID_OLD_STATUS_FIRST_AWAY, ID_OLD_STATUS_LAST_AWAY,
                   withSettings([this](CSettings&, UINT id) {
                       // For 32934 this gives 33127 + 2 = 33129. The state function below reaches
                       // the same status as 32934 - 32932 + 1 = 3, so the two formulas must change
                       // together.
                       SetUserStatus(ID_STATUS_FIRST_AWAY + (id - ID_OLD_STATUS_FIRST_AWAY), FALSE);
                   }),
                   stateWithSettings([](const CSettings& settings, UINT id) {
                       return CommandState{true, settings.StatusIndex != 0 && static_cast<UINT>(settings.StatusIndex) ==
                                                                                 id - ID_OLD_STATUS_FIRST_AWAY + 1};
                   }));
    // One row covers 33126 to 33135: online, the eight away statuses and invisible. Unlike the
    // older ids above, these save the choice.
    m_commands.Add(ID_STATUS_ONLINE, ID_STATUS_INVISIBLE, [this](UINT id) { SetUserStatus(id, TRUE); },
                   [settingsOf](UINT id) {
                       const CSettings* settings = settingsOf();
                       // The second null test guards the dereference; the first only sets whether
                       // the item is enabled.
                       return CommandState{settings != nullptr, settings != nullptr && IsCurrentStatus(*settings, id)};
                   });
    RegisterSettingsFileCommands();
    // An item of these menus without a row here is greyed: the table acts only on what it holds.
}

void CMainDlg::OnCommand(UINT id)
{
    m_commands.Run(id);
}

CommandState CMainDlg::OnUpdateCommand(UINT id) const
{
    // States are worked out at each query and not stored, so a menu has to ask again whenever it
    // opens.
    return m_commands.StateOf(id);
}
