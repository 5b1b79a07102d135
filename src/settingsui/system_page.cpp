/*
 * Builds the page from small tables and field helpers, fills it from the settings in Load and
 * writes it back in Apply. Apply works in a fixed order: check boxes and icon paths, the work
 * directory with the files that move along with it, the log path, the hot keys, and last the
 * choice between registry and XML file. Moving files may rewrite the log and XML path fields, and
 * the later steps read those fields again. The optional m_pLinks connects the page to the running
 * program, and each use tests it for null first.
 */
#include "settingsui/system_page.h"

#include "common/config_store.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/settings_maker_key.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/hot_key_edit.h"
#include "settingsui/path_field.h"
#include "settingsui/settings_dlg_links.h"
#include "settingsui/work_folder_move.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// With a terminating zero this comes to 259 bytes, which fits the 260-byte arrays that hold the
// icon paths.
constexpr std::size_t kMaxPathBytes = 258;
constexpr const char* kIconFilter = "图标文件 (*.ico, *.exe, *.dll)|*.ico;*.exe;*.dll||";

// The member pointer names a 260-byte array in the settings, so Load and Apply can handle the four
// icons in one loop through settings.*path.
struct IconRow {
    int editId, buttonId;
    const char* text;
    char (CSettings::*path)[260];
};
// A row's position is also its index in m_icons, which has four places; a fifth row needs a larger
// array there.
constexpr IconRow kIconRows[] = {
    {1170, 1234, "在线图标", &CSettings::ICON_STR},
    {1171, 1235, "离线图标", &CSettings::REVICON_STR},
    {1172, 1236, "隐身图标", &CSettings::ICONNOVISIBLE_STR},
    {1173, 1237, "消息图标", &CSettings::MSGICON_STR},
};

struct HotKeyRow {
    int id;
    const char* text;
};
// A row's position is the pair number that selects m_hotKeys, virtualcode and modifiers and is
// handed to reregisterHotKey. Reordering the rows would show stored keys under the wrong labels.
constexpr HotKeyRow kHotKeyRows[] = {
    {1074, "提取消息，打开窗口热键"},
    {1077, "老板键(隐藏显示所有托维克窗口)"},
    {1078, "最近联系人热键"},
    {1079, "截图热键"},
};

// The settings keep each hot key as the control's flags (stored under "virtualcode") and its key
// (under "modifiers"); the control shows the key in the low byte and the flags in the high byte.
WORD ControlValueOf(const CSettings& settings, int pair)
{
    // Flags 0x02 with key 0x41 give 0x0241. ApplyHotKeys takes the word apart the same way, so
    // both must change together.
    return static_cast<WORD>(((settings.virtualcode[pair] & 0xFF) << 8) | (settings.modifiers[pair] & 0xFF));
}

void Tell(HWND owner, const std::string& text)
{
    MessageBox(owner, text.c_str(), "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CSystemPage::CSystemPage(QWidget* parent)
    : CSettingsPage(371, "系统设置", parent),
      m_inRegistry(new QRadioButton(GbkToQString("注册表"), this)),
      m_inXml(new QRadioButton(GbkToQString("XML配置文件"), this))
{
    auto* grid = new QGridLayout;
    // The returned list is what Load and Apply hand to LoadSettingChecks and ApplySettingChecks,
    // so the member pointer in a row ties its box to the setting for both directions.
    m_checks = AddSettingChecks(this, grid, {
        {1054, "开机自动运行此程序", &CSettings::StartRun},
        {1055, "开机自动运行时，程序自动最小化", &CSettings::StartAutoMin},
        {1056, "双击运行程序时，程序自动最小化", &CSettings::DbClickAutoMin},
        {1076, "自动检查最新版本", &CSettings::AutoCheckVersion},
        {1178, "主面板自动隐藏", &CSettings::AutoHideWnd},
        {1057, "左键单击托盘图标打开主界面", &CSettings::LButtonIconOpen},
        {1058, "程序运行过程中,占用内存自动最小化", &CSettings::AutoMemMin},
        {1179, "主面板总位于最上面(下次运行有效)", &CSettings::WndTopMost},
        {1083, "保存聊天记录", &CSettings::LOGCHECK_STR},
    }, 2);
    Body()->addLayout(grid);

    auto* paths = new QGridLayout;
    const PathField log = AddPathField(this, 1085, 1084, 260, "日志文件 (*.tql)|*.tql|All Files (*.*)|*.*||", "tql");
    m_logPath = log.edit;
    m_logBrowse = log.browse;
    paths->addWidget(new QLabel(GbkToQString("路径:"), this), 0, 0);
    paths->addLayout(log.row, 0, 1);
    const PathField work = AddFolderField(this, 1169, 1088, kMaxPathBytes);
    m_workDir = work.edit;
    m_workDirBrowse = work.browse;
    paths->addWidget(new QLabel(GbkToQString("设置系统工作目录:"), this), 1, 0);
    paths->addLayout(work.row, 1, 1);
    Body()->addLayout(paths);

    auto* icons = new QGridLayout;
    for (std::size_t i = 0; i < std::size(kIconRows); ++i) {
        const IconRow& row = kIconRows[i];
        m_icons[i] = DialogEdit(this, row.editId, kMaxPathBytes);
        QPushButton* browse = DialogButton(this, row.buttonId, row.text);
        // Two icons share a grid row, each taking an edit column and a button column: i = 3 lands
        // in row 1, columns 2 and 3.
        icons->addWidget(m_icons[i], static_cast<int>(i / 2), static_cast<int>(i % 2) * 2);
        icons->addWidget(browse, static_cast<int>(i / 2), static_cast<int>(i % 2) * 2 + 1);
        // The edit pointer is copied into the handler because i ends with the loop. A cancelled
        // chooser returns nothing and leaves the field as it was.
        connect(browse, &QPushButton::clicked, this, [this, edit = m_icons[i]] {
            if (const auto chosen = ChooseOpenFile(GetSafeHwnd(), {{}, {}, kIconFilter})) SetEditText(edit, *chosen);
        });
    }
    Body()->addLayout(icons);

    auto* hotKeys = new QGridLayout;
    for (std::size_t i = 0; i < std::size(kHotKeyRows); ++i) {
        m_hotKeys[i] = new CHotKeyEdit(kHotKeyRows[i].id, this);
        const int row = static_cast<int>(i / 2), column = static_cast<int>(i % 2) * 2;
        hotKeys->addWidget(new QLabel(GbkToQString(kHotKeyRows[i].text), this), row, column);
        hotKeys->addWidget(m_hotKeys[i], row, column + 1);
    }
    Body()->addLayout(hotKeys);

    auto* storage = new QGroupBox(GbkToQString("配置(设置)信息保存在:"), this);
    auto* storageGrid = new QGridLayout(storage);
    m_inRegistry->setObjectName("1162");
    m_inXml->setObjectName("1163");
    storageGrid->addWidget(m_inRegistry, 0, 0);
    storageGrid->addWidget(m_inXml, 0, 1);
    const PathField xml = AddPathField(this, 1086, 1087, kMaxPathBytes,
                                       "Xml配置文件 (*.xml)|*.xml|All Files (*.*)|*.*||", "xml", "TovikCfg.xml");
    m_xmlPath = xml.edit;
    m_xmlBrowse = xml.browse;
    storageGrid->addWidget(new QLabel(GbkToQString("XML配置文件保存路径:"), storage), 1, 0);
    storageGrid->addLayout(xml.row, 1, 1, 1, 2);
    // Greyed in a settings dialog opened without the running program.
    m_myShares = DialogButton(this, 1001, "共享文件设置");
    m_myShares->setEnabled(false);
    connect(m_myShares, &QPushButton::clicked, this, [this] {
        if (m_pLinks != nullptr && m_pLinks->openMyShares) m_pLinks->openMyShares();
    });
    storageGrid->addWidget(m_myShares, 0, 2);
    Body()->addWidget(storage);

    // A radio button's clicked signal comes from the user and not from setChecked, which is why
    // Load calls UpdateXmlPathControls itself.
    for (QRadioButton* radio : {m_inRegistry, m_inXml})
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateXmlPathControls(); });
}

void CSystemPage::Load()
{
    // Decided on each load, since the constructor leaves the button disabled and the link may be
    // absent.
    m_myShares->setEnabled(m_pLinks != nullptr && m_pLinks->openMyShares != nullptr);
    const CSettings& settings = *m_pSettings;
    LoadSettingChecks(m_checks, settings);
    SetEditText(m_logPath, std::string(FixedFieldText(settings.LOGFILE_STR)));
    SetEditText(m_workDir, std::string(FixedFieldText(settings.SYSWORKDIR_STR)));
    for (std::size_t i = 0; i < std::size(kIconRows); ++i)
        SetEditText(m_icons[i], std::string(FixedFieldText(settings.*kIconRows[i].path)));
    for (int pair = 0; pair < 4; ++pair)
        m_hotKeys[pair]->SetValue(ControlValueOf(settings, pair));
    (settings.useXml ? m_inXml : m_inRegistry)->setChecked(true);
    SetEditText(m_xmlPath, std::string(FixedFieldText(settings.xmlPath)));
    // Local mode locks the log path, the work directory and the storage choice; check boxes, icons
    // and hot keys stay editable.
    const bool local = m_pLinks != nullptr && m_pLinks->localMode;
    for (QWidget* control : std::initializer_list<QWidget*>{m_logPath, m_logBrowse, m_workDir, m_workDirBrowse,
                                                            m_inRegistry, m_inXml})
        control->setEnabled(!local);
    // Has to follow the setChecked call above, because it reads which storage button is on.
    UpdateXmlPathControls();
}

void CSystemPage::UpdateXmlPathControls()
{
    const bool enable = m_inXml->isChecked() && !(m_pLinks != nullptr && m_pLinks->localMode);
    m_xmlPath->setEnabled(enable);
    m_xmlBrowse->setEnabled(enable);
}

// Returns FALSE when the user declines a question or a path is refused, and the steps after that
// point are then not run. Steps already done stay done, as each one writes straight into the
// settings.
BOOL CSystemPage::Apply()
{
    CSettings& settings = *m_pSettings;
    ApplySettingChecks(m_checks, settings);
    for (std::size_t i = 0; i < std::size(kIconRows); ++i) {
        const std::string path = EditText(m_icons[i]);
        char(&stored)[260] = settings.*kIconRows[i].path;
        // An unchanged path is skipped so that the tray icons are reloaded only when at least one
        // of the four differs.
        if (path == FixedFieldText(stored)) continue;
        CopyStringN(stored, path.c_str(), sizeof stored);
        m_bReloadTrayIcons = TRUE;
    }
    const std::string workDir = EditText(m_workDir);
    if (!SettleWorkDirectory(workDir)) return FALSE;
    // Must come before the copy below, because it takes the old directory from SYSWORKDIR_STR. It
    // must also come before the log path is read, because it may put a new path into that field.
    if (workDir != FixedFieldText(settings.SYSWORKDIR_STR)) MoveFilesToWorkDirectory(workDir);
    CopyStringN(settings.SYSWORKDIR_STR, workDir.c_str(), sizeof settings.SYSWORKDIR_STR);
    const std::string logPath = EditText(m_logPath);
    CopyStringN(settings.LOGFILE_STR, logPath.c_str(), sizeof settings.LOGFILE_STR);
    ApplyHotKeys();
    // Comes last because switching the storage saves the whole settings object, which by now holds
    // the hot keys and paths stored above.
    return ApplyStorage();
}

// Makes sure the work directory exists before files are moved into it. An existing path passes
// without a question; otherwise the user is asked, and No makes Apply return FALSE.
BOOL CSystemPage::SettleWorkDirectory(const std::string& workDir)
{
    if (IsFolder(workDir) || PathExists(workDir)) return TRUE;
    const std::string question = "设置的工作目录 " + workDir + " 无效.\r\n错误原因:未找到此目录.是否创建此目录？";
    if (MessageBox(GetSafeHwnd(), question.c_str(), "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    // An empty path is reported as a failed creation even after Yes.
    if (workDir.empty() || !CreateFolderTree(workDir)) {
        Tell(GetSafeHwnd(), "创建工作目录 " + workDir + " 失败.");
        return FALSE;
    }
    return TRUE;
}

// Offers to take the chat log and the XML file along when the work directory changes. A file
// qualifies only if its field still shows the stored path and it lies in the old directory's
// "tovik" folder. The results go into the fields, from which Apply and ApplyStorage store them.
void CSystemPage::MoveFilesToWorkDirectory(const std::string& workDir)
{
    CSettings& settings = *m_pSettings;
    const std::string oldWorkDir(FixedFieldText(settings.SYSWORKDIR_STR));
    // A path typed on the page at the same time is taken as typed.
    const std::string logPath = EditText(m_logPath);
    if (logPath == FixedFieldText(settings.LOGFILE_STR)) {
        // The target folder must exist before OfferFileMove writes the new log file into it.
        CreateFolderTree(JoinPathText(workDir, "tovik"));
        const std::string moved = MovedFilePath(logPath, oldWorkDir, workDir);
        // An empty result means there is nothing to offer. If the user declines, OfferFileMove
        // hands back the old path and the field keeps its text.
        if (!moved.empty()) SetEditText(m_logPath, OfferFileMove(GetSafeHwnd(), kChatLogMoveTexts, logPath, moved));
    }
    const std::string xmlPath = EditText(m_xmlPath);
    // While the registry is chosen the XML file is not in use, so no move is offered.
    if (m_inXml->isChecked() && xmlPath == FixedFieldText(settings.xmlPath)) {
        const std::string moved = MovedFilePath(xmlPath, oldWorkDir, workDir);
        if (!moved.empty()) SetEditText(m_xmlPath, OfferFileMove(GetSafeHwnd(), kXmlFileMoveTexts, xmlPath, moved));
    }
    // Stored before createDataFolders is called, so that the settings already name the new
    // directory while the callback runs.
    CopyStringN(settings.SYSWORKDIR_STR, workDir.c_str(), sizeof settings.SYSWORKDIR_STR);
    if (m_pLinks != nullptr && m_pLinks->createDataFolders) m_pLinks->createDataFolders(workDir);
}

void CSystemPage::ApplyHotKeys()
{
    CSettings& settings = *m_pSettings;
    for (int pair = 0; pair < 4; ++pair) {
        const WORD value = m_hotKeys[pair]->Value();
        // Only a changed hot key is registered again; the others are left alone.
        if (value == ControlValueOf(settings, pair)) continue;
        // The word 0x0241 puts 0x02 into virtualcode and 0x41 into modifiers. Both are stored
        // before the link is called, since it receives only the pair number.
        settings.virtualcode[pair] = static_cast<WORD>(value >> 8);
        settings.modifiers[pair] = static_cast<WORD>(value & 0xFF);
        if (m_pLinks != nullptr && m_pLinks->reregisterHotKey) m_pLinks->reregisterHotKey(pair);
    }
}

// Acts on a change of storage, not on the choice itself: registry to XML asks its questions and
// saves, XML to registry saves without asking. With the storage unchanged, only the path is stored
// at the end.
BOOL CSystemPage::ApplyStorage()
{
    CSettings& settings = *m_pSettings;
    const bool xmlChosen = m_inXml->isChecked();
    const std::string typed = EditText(m_xmlPath);
    const std::string path(TrimRightWhiteSpace(typed));
    if (xmlChosen) {
        if (path.empty()) {
            Tell(GetSafeHwnd(), "XML配置文件保存路径不能为空");
            return FALSE;
        }
        // Only the folder has to exist; the file itself may be new.
        if (!IsFolder(GetPathFolder(path))) {
            Tell(GetSafeHwnd(), "XML配置文件保存路径:" + path + " 无效.\r\n错误原因:未找到此目录.");
            return FALSE;
        }
    }
    if (xmlChosen && !settings.useXml) {
        if (FileExists(path)) {
            const std::string question = "您将把配置信息从注册表中保存进XML配置文件中，系统检测到" + path +
                                         "文件已存在，确定的话将替换原来的配置文件，你是否继续?";
            if (MessageBox(GetSafeHwnd(), question.c_str(), "提示", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return FALSE;
        }
        const int answer = MessageBox(
            GetSafeHwnd(),
            "您将把配置信息从注册表中保存进XML配置文件中，保存到XML配置文件后您是否要删除注册表中配置信息，点击是将同时删除注册表的配置信息，点击否将不删除注册表的配置信息",
            "提示", MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel is handled before the registry, useXml or the stored path is touched, so the old
        // storage stays in force.
        if (answer == IDCANCEL) return FALSE;
        if (answer == IDYES) {
            CConfigStore store(nullptr, nullptr, std::string(), FALSE);
            if (store.OpenRootKey(nullptr, nullptr)) store.DeleteKeyTree(kMakerKey);
        }
        settings.useXml = TRUE;
        CopyStringN(settings.xmlPath, path.c_str(), sizeof settings.xmlPath);
        // WriteStorageChoice takes no arguments, so useXml and xmlPath have to be set before it is
        // called.
        settings.WriteStorageChoice();
        settings.Save(kSaveEverything, TRUE, FALSE);
    } else if (!xmlChosen && settings.useXml) {
        settings.useXml = FALSE;
        settings.WriteStorageChoice();
        settings.Save(kSaveEverything, FALSE, TRUE);
    }
    // Also reached while the registry is chosen, so a path typed earlier is remembered, in that
    // case without the checks above.
    CopyStringN(settings.xmlPath, typed.c_str(), sizeof settings.xmlPath);
    return TRUE;
}
