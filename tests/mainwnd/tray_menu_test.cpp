// The tray menu: its items as the user sees them, the recent contacts filled in, which items act and
// which are greyed, the status check marks, and the commands reaching the main window.
#include "common/settings_backup.h"
#include "controls/icon_menu.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "tray_main_dlg_fixture.h"

#include <QAction>
#include <QMenu>

namespace {

// One line per item, indented by depth: "id text" for a command, "-" for a separator, "> text" for a
// submenu; "~" marks a disabled item and "*" a checked one.
void Describe(const QMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    for (const QAction* action : menu.actions()) {
        std::string marks = std::string(action->isEnabled() ? "" : "~") + (action->isChecked() ? "*" : "");
        if (action->isSeparator())
            lines.push_back(indent + "-");
        else if (action->menu() != nullptr)
            lines.push_back(indent + marks + "> " + QStringToGbk(action->text())),
                Describe(*action->menu(), indent + "  ", lines);
        else
            lines.push_back(indent + marks + std::to_string(CommandIdOf(action)) + " " +
                            QStringToGbk(action->text()));
    }
}

std::vector<std::string> Describe(const QMenu& menu)
{
    std::vector<std::string> lines;
    Describe(menu, "", lines);
    return lines;
}

// The lines of the submenu with that title, without their indent.
// The line of a list's backup item, greyed ("~") while the registry does not hold that list.
std::string Backup(int kind, const std::string& item)
{
    return (SettingsBackupHasKey(kind) ? "    " : "    ~") + item;
}

std::vector<std::string> SubmenuLines(const std::vector<std::string>& lines, const std::string& title)
{
    std::vector<std::string> inside;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("> " + title) == std::string::npos)
        ++i;
    const std::size_t depth = lines[i].find_first_not_of(' ');
    for (++i; i < lines.size() && lines[i].find_first_not_of(' ') > depth; ++i)
        inside.push_back(lines[i].substr(depth + 2));
    return inside;
}

class TrayMenuTest : public TrayMainDlgTest {
protected:
    std::vector<std::string> MenuLines() { return Describe(*window->MakeTrayMenu()); }
};

}  // namespace

TEST_F(TrayMenuTest, TheMenuHoldsEveryItemWithItsIdInItsPlace)
{
    settings.StatusIndex = 0;
    settings.StatusValue = 0;
    const std::vector<std::string> expected = {
        "32771 打开窗口(&O)",
        "-",
        "> 系统设置",
        "  33078 详细设置",
        "  -",
        "  > 基本设置",
        "    *32845 开机自动运行此程序",
        "    *32846 开机自动运行时,程序最小化到系统托盘",
        "    32847 双击运行程序时,程序小化到系统托盘",
        "    -",
        "    *32848 主面板自动停靠隐藏",
        "    *32849 保存聊天记录和日志",
        "    -",
        "    *32850 显示我的输入状态",
        "    *32851 上线时通知其他用户",
        "    *32852 下线时通知其他用户",
        "    *32853 其他用户上线时进行通知",
        "    *32854 其他用户下线时进行通知",
        "  -",
        "  33137 创建桌面快捷方式",
        "  33138 开始菜单快捷方式",
        "  -",
        "  *32940 使用自动回复",
        "  32941 设置自动回复内容",
        "  -",
        "  33084 共享文件设置",
        "  -",
        "  *33097 兼容飞鸽传书(IPMsg)",
        "  -",
        "  33106 增加其他网段好友",
        "  -",
        "  33150 退出并清空所有设置信息",
        "> 外观设置",
        "  > 皮肤颜色设置",
        "    33116 颜色恢复",
        "    -",
        "    33117 贵族紫",
        "    33118 水晶蓝",
        "    33119 天际蓝",
        "    33120 苹果绿",
        "    33121 沙漠黄",
        "    33122 玫瑰红",
        "    33136 Windows 经典",
        "    -",
        "    33123 自定义",
        "  33091 自定义树型控件风格",
        "  33088 设置透明度",
        "  -",
        "  33069 列表风格",
        "  *33070 树型风格",
        "  -",
        "  33165 皮肤包导出",
        "  33166 皮肤包导入",
        "> 信息查看管理",
        "  33082 查看聊天记录(&L)",
        "  33143 查看所有备注用户信息资料",
        "  -",
        "  > 备份还原数据",
        "    33093 备份数据(所有的设置信息、群信息、日程安排提醒数据)",
        // A list's backup is greyed while the registry holds nothing of that list.
        Backup(2, "33099 备份群信息数据"),
        Backup(3, "33100 备份日程安排数据"),
        Backup(4, "33103 备份日程提醒数据"),
        Backup(5, "33101 备份多网段或广域网广播设置"),
        Backup(6, "33102 备份最近联系人数据"),
        "    -",
        "    33094 还原数据",
        "  33152 还原备份的XML配置数据",
        "  -",
        "  > 导入导出分组及备注名信息",
        "    33139 导出分组信息",
        "    33140 导入分组信息",
        "-",
        "33079 多人群发(&M)",
        "33080 文件传送监视(&F)",
        "33077 今日安排记事",
        "33174 插件设置及管理",
        "-",
        "> 最近联系人",
        "  ~32776 (无)",
        "  ~32777 (无)",
        "  ~32778 (无)",
        "  ~32779 (无)",
        "  ~32780 (无)",
        "  ~32781 (无)",
        "  ~32782 (无)",
        "  ~32783 (无)",
        "  ~32784 (无)",
        "  ~32785 (无)",
        "  -",
        "  32786 向指定计算机IP地址发送信息",
        "> 用户状态",
        "  *33126 在线",
        "  -",
        "  33127 暂离",
        "  33128 用餐",
        "  33129 开会",
        "  33130 来客",
        "  33131 出去",
        "  33132 回家",
        "  33133 很困",
        "  33134 工作",
        "  -",
        "  33135 隐身",
        "> 软件帮助",
        "  ~33115 联机帮助",  // greyed: the settings name no web service
        "  33081 关于(&A)",
        "-",
        "32809 退出(&C)",
    };
    EXPECT_EQ(MenuLines(), expected);
}

TEST_F(TrayMenuTest, TheRecentContactsFillTheFirstItemsUpToTen)
{
    const auto identities = [](int count) {
        std::vector<std::string> list;
        for (int i = 1; i <= count; ++i)
            list.push_back("id" + std::to_string(i));
        return list;
    };
    SetRecentContacts(identities(3));
    std::vector<std::string> expected = {"32776 contact id1", "32777 contact id2", "32778 contact id3"};
    for (int id = 32779; id <= 32785; ++id)
        expected.push_back("~" + std::to_string(id) + " (无)");
    expected.insert(expected.end(), {"-", "32786 向指定计算机IP地址发送信息"});
    std::vector<std::string> lines = MenuLines();
    EXPECT_EQ(SubmenuLines(lines, "最近联系人"), expected);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "> 最近联系人"), lines.end());

    SetRecentContacts(identities(12));
    lines = SubmenuLines(MenuLines(), "最近联系人");
    EXPECT_EQ(lines[9], "32785 contact id10");
    EXPECT_EQ(lines[10], "-");
}

TEST_F(TrayMenuTest, TheStatusItemsCheckTheCurrentStatus)
{
    const struct {
        int index;
        DWORD status;
        std::string checked;
    } cases[] = {
        {0, 0, "*33126 在线"}, {2, 0, "*33128 用餐"}, {8, 0, "*33134 工作"}, {0, 0x40, "*33135 隐身"}};
    for (const auto& c : cases) {
        settings.StatusIndex = c.index;
        settings.StatusValue = c.status;
        std::vector<std::string> checked;
        for (const std::string& line : SubmenuLines(MenuLines(), "用户状态"))
            if (line.find('*') != std::string::npos) checked.push_back(line);
        EXPECT_EQ(checked, std::vector<std::string>{c.checked}) << c.index;
    }
}

TEST_F(TrayMenuTest, TheMenuCommandsReachTheirHandlers)
{
    window->SendMessage(WM_COMMAND, 33128);
    EXPECT_EQ(settings.StatusIndex, 2);
    EXPECT_EQ(settings.ABSENCECHECK_STR, 1);

    window->HideToTray();
    window->SendMessage(WM_COMMAND, ID_SHOW_MAIN_WINDOW);
    EXPECT_TRUE(window->isVisible());

    // A recent contact online opens the chat; one offline is asked about first.
    RecordingChat* chat = ChatWith(OnlineBuddy("li", "AABBCCDDEE01"));
    RecordingChat* offlineChat = ChatWith(OnlineBuddy("wang", "AABBCCDDEE02"));
    SetRecentContacts({"AABBCCDDEE01", "AABBCCDDEE02"});
    panel->QueuePendingWindow(chat, 0);
    window->SendMessage(WM_COMMAND, 32776);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(panel->m_pendingWindows.empty());

    panel->engine.Hosts().Remove(buddies[1]);  // wang went offline; the window stays
    std::vector<PromptRecord> asked;
    int answer = IDNO;
    SetPromptScript([&](const PromptRecord& prompt) {
        asked.push_back(prompt);
        return answer;
    });
    window->SendMessage(WM_COMMAND, 32777);
    EXPECT_FALSE(offlineChat->isVisible());
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 32777);
    EXPECT_TRUE(offlineChat->isVisible());
    window->SendMessage(WM_COMMAND, 32778);  // no third contact: nothing
    SetPromptScript({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "contact AABBCCDDEE02  不在线或已下线!, 您是否要继续发送消息?");
    EXPECT_EQ(asked[0].caption, "提示");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONINFORMATION);
    panel->engine.Hosts().Add(buddies[1]);
}
