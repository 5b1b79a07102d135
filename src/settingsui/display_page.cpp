/*
 * Edits the display settings: five tick lists with an order, the template for user details, a
 * custom forum link and the list's column widths. Load fills the controls from the settings and
 * Apply writes them back; in between, order and ticks live only in the tree rows, from which
 * TreeItems rebuilds them. An order is stored as digits that pick entries from a name table,
 * counted from 1. One index selects a row of kOrderTrees and its widget in m_trees. Column widths
 * take a separate path and are saved as soon as their button is pressed.
 */
#include "settingsui/display_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/settings_dlg_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr const char* kBuddyFieldNames[] = {"用户名", "登录名", "主机名", "IP地址", "对方组名", "个性签名"};
constexpr const char* kListColumnNames[] = {"用户名", "主机名", "登录名", "对方组名", "自定义组", "IP地址"};
constexpr const char* kTemplateFields[] = {
    "备注名", "用户名", "主机名", "登录名", "备注组名", "对方组名", "IP地址",
    "个性签名", "对方电话", "住宅电话", "手机", "邮箱", "地址", "其他信息",
};
// Counted in GBK bytes after the line ends are expanded, so a line break takes two bytes and a
// Chinese character two.
constexpr std::size_t kMaxTemplateBytes = 258;

// One order tree: where its string lives, its default, its field names, its ids and its title.
struct OrderTreeSpec {
    // A member pointer lets the loops reach each order string through one expression. The length
    // is part of the type, so only fields declared as char[12] fit the table.
    char (CSettings::*order)[12];
    const char* defaultOrder;
    const char* const* names;
    int treeId, upId, downId;
    const char* title;
};
// The position in this table is the index used throughout the page, also by kListColumns and
// kIdentity, so rows cannot be reordered alone. In the first row "13" picks names[0] and names[2],
// the user name and the host name.
constexpr OrderTreeSpec kOrderTrees[] = {
    {&CSettings::TreeStryleLargeIcon1_STR, "13", kBuddyFieldNames, 1223, 1001, 1003, "大图标时 第一行内容"},
    {&CSettings::TreeStryleLargeIcon2_STR, "64", kBuddyFieldNames, 1224, 1004, 1005, "第二行内容"},
    {&CSettings::TreeStryleSmallIcon_STR, "1364", kBuddyFieldNames, 1225, 1006, 1007, "小图标时"},
    {&CSettings::ListColStryle_STR, "123456", kListColumnNames, 1226, 1008, 1009, "列表风格"},
    {&CSettings::GetMacStryle_STR, "43", kBuddyFieldNames, 1227, 1010, 1011, "对方计算机标识"},
};

std::string OrderOf(const CSettings& settings, int which)
{
    return std::string(FixedFieldText(settings.*kOrderTrees[which].order));
}

// The template's line ends are "\r\n" in the settings and "\n" in the edit.
QString TemplateToEdit(const std::string& stored)
{
    return GbkToQString(ReplaceAll(stored, "\r\n", "\n"));
}

}  // namespace

CDisplayPage::CDisplayPage(QWidget* parent)
    : CSettingsPage(376, "显示设置", parent),
      m_autoWidth(DialogCheckBox(this, 1072, "自动列宽")),
      m_template(new QPlainTextEdit(this)),
      m_fieldNames(new QComboBox(this)),
      m_customForum(DialogCheckBox(this, 1275, "自定义论坛链接(下次运行有效)")),
      m_forumName(DialogEdit(this, 1276, 20)),
      m_forumWeb(DialogEdit(this, 1277, 250))
{
    auto* trees = new QGridLayout;
    for (int which = 0; which < kOrderTreeCount; ++which) {
        const OrderTreeSpec& spec = kOrderTrees[which];
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(QString::number(spec.treeId));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->setFixedSize(110, 130);
        m_trees[which] = tree;
        QPushButton* up = DialogButton(this, spec.upId, "↑");
        QPushButton* down = DialogButton(this, spec.downId, "↓");
        for (QPushButton* arrow : {up, down})
            arrow->setFixedWidth(28);
        // The index is captured by value, since the click comes long after the loop variable is
        // gone.
        connect(up, &QPushButton::clicked, this, [this, which] { MoveSelected(which, false); });
        connect(down, &QPushButton::clicked, this, [this, which] { MoveSelected(which, true); });
        auto* arrows = new QVBoxLayout;
        arrows->addStretch();
        arrows->addWidget(up);
        arrows->addWidget(down);
        arrows->addStretch();
        auto* cell = new QGridLayout;
        cell->addWidget(new QLabel(GbkToQString(spec.title), this), 0, 0, 1, 2);
        cell->addWidget(tree, 1, 0);
        cell->addLayout(arrows, 1, 1);
        // Three cells to a row: index 2 lands at row 0, column 2, and index 4 at row 1, column 1.
        // That leaves row 1, column 2 free for the width controls added after the loop.
        trees->addLayout(cell, which / 3, which % 3);
    }
    auto* widths = new QVBoxLayout;
    widths->addStretch();
    widths->addWidget(m_autoWidth);
    QPushButton* saveWidths = DialogButton(this, 1002, "保存当前列宽度");
    widths->addWidget(saveWidths);
    trees->addLayout(widths, 1, 2);
    Body()->addLayout(trees);

    auto* tooltip = new QGroupBox(GbkToQString("对方资料自定义内容"), this);
    auto* tooltipRow = new QHBoxLayout(tooltip);
    m_template->setObjectName("1256");
    m_template->setFixedHeight(90);
    tooltipRow->addWidget(m_template, 1);
    m_fieldNames->setObjectName("1045");
    for (const char* field : kTemplateFields)
        m_fieldNames->addItem(GbkToQString(field));
    auto* templateButtons = new QVBoxLayout;
    templateButtons->addWidget(m_fieldNames);
    QPushButton* insert = DialogButton(this, 1085, "增加");
    QPushButton* restore = DialogButton(this, 1086, "默认");
    templateButtons->addWidget(insert);
    templateButtons->addWidget(restore);
    tooltipRow->addLayout(templateButtons);
    Body()->addWidget(tooltip);

    auto* forum = new QHBoxLayout;
    forum->addWidget(m_customForum);
    forum->addWidget(new QLabel(GbkToQString("名称"), this));
    forum->addWidget(m_forumName);
    forum->addWidget(new QLabel(GbkToQString("网址"), this));
    forum->addWidget(m_forumWeb, 1);
    Body()->addLayout(forum);

    connect(saveWidths, &QPushButton::clicked, this, [this] { SaveColumnWidths(); });
    connect(insert, &QPushButton::clicked, this, [this] {
        if (m_fieldNames->currentText().isEmpty()) return;
        // Inserts the field as a "##name##" mark at the cursor, replacing any selected text.
        m_template->insertPlainText("##" + m_fieldNames->currentText() + "##");
    });
    // Changes only the edit; the settings keep the old template until Apply.
    connect(restore, &QPushButton::clicked, this,
            [this] { m_template->setPlainText(TemplateToEdit(kDefaultUserInfoTemplate)); });
}

// Rebuilds the tree from nothing. Digits must lie between 1 and 6, the length of both name tables:
// digit 4 shows names[3].
void CDisplayPage::FillTree(int which, const std::vector<OrderItem>& items)
{
    QTreeWidget* tree = m_trees[which];
    tree->clear();
    for (const OrderItem& item : items) {
        auto* row = new QTreeWidgetItem(tree, QStringList{GbkToQString(kOrderTrees[which].names[item.digit - 1])});
        // The digit travels with the row, so TreeItems can read the order back without comparing
        // the displayed names.
        row->setData(0, Qt::UserRole, item.digit);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<OrderItem> CDisplayPage::TreeItems(int which) const
{
    std::vector<OrderItem> items;
    const QTreeWidget* tree = m_trees[which];
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = tree->topLevelItem(row);
        items.push_back({item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked});
    }
    return items;
}

void CDisplayPage::MoveSelected(int which, bool down)
{
    // The identity tree has arrows like the others, but they do nothing: only its ticks can be
    // changed.
    if (which == kIdentity) return;
    QTreeWidget* tree = m_trees[which];
    if (tree->currentItem() == nullptr) return;
    std::vector<OrderItem> items = TreeItems(which);
    // FillTree deletes the row objects, so the old current item cannot be used afterwards. The
    // returned index finds the moved row again, and selecting it lets the user press the arrow
    // repeatedly.
    const int moved = MoveOrderItem(items, tree->indexOfTopLevelItem(tree->currentItem()), down);
    FillTree(which, items);
    tree->setCurrentItem(tree->topLevelItem(moved));
    tree->setFocus();
}

void CDisplayPage::Load()
{
    const CSettings& settings = *m_pSettings;
    m_autoWidth->setChecked(settings.AutoWidth != 0);
    m_template->setPlainText(TemplateToEdit(std::string(FixedFieldText(settings.CustomShowUserInfo))));
    m_customForum->setChecked(settings.IsCustomBBS != 0);
    SetEditText(m_forumName, settings.CustomBBSName);
    SetEditText(m_forumWeb, settings.CustomBBSWeb);
    for (int which = 0; which < kOrderTreeCount; ++which) {
        const std::string order = OrderOf(settings, which);
        // The identity string has its own reader; the other four trees share one.
        FillTree(which, which == kIdentity ? MacFieldOrderItems(order) : FieldOrderItems(order));
    }
}

BOOL CDisplayPage::Apply()
{
    CSettings& settings = *m_pSettings;
    settings.AutoWidth = m_autoWidth->isChecked() ? 1 : 0;
    for (int which = 0; which < kOrderTreeCount; ++which) {
        const OrderTreeSpec& spec = kOrderTrees[which];
        const std::string order = ReadOrderItems(TreeItems(which), spec.defaultOrder);
        // An unchanged order sets no flag, so the views are not rebuilt for nothing. The
        // comparison has to come before the copy, which overwrites the old value.
        if (order == OrderOf(settings, which)) continue;
        // The expression names the array itself, so sizeof gives 12, the full field, and not the
        // size of a pointer.
        CopyStringN(settings.*spec.order, order.c_str(), sizeof(settings.*spec.order));
        if (which == kListColumns)
            m_bRebuildColumns = TRUE;
        else if (which == kIdentity)
            m_bRefresh = TRUE;
        else
            m_bRedrawTree = TRUE;
    }
    // toPlainText separates lines with a bare "\n", so this replacement cannot double an existing
    // "\r". It reverses TemplateToEdit.
    const std::string typed = ReplaceAll(QStringToGbk(m_template->toPlainText()), "\n", "\r\n");
    // The extra byte beyond the limit is room for the terminating zero.
    CopyStringN(settings.CustomShowUserInfo, typed.c_str(), static_cast<int>(kMaxTemplateBytes + 1));
    settings.IsCustomBBS = m_customForum->isChecked() ? 1 : 0;
    settings.CustomBBSName = EditText(m_forumName);
    settings.CustomBBSWeb = EditText(m_forumWeb);
    return TRUE;
}

void CDisplayPage::SaveColumnWidths()
{
    // The widths come through a link that may not be set, in which case the button does nothing.
    if (m_pSettings == nullptr || m_pLinks == nullptr || !m_pLinks->listColumnWidths) return;
    const std::vector<int> widths = m_pLinks->listColumnWidths();
    // The order must match that of the returned widths: widths[0] goes to SENDNICKNAME_STR and
    // widths[5] to SENDIPADDR_STR.
    int CSettings::*const stored[] = {
        &CSettings::SENDNICKNAME_STR,  &CSettings::SENDHOSTNAME_STR, &CSettings::SENDUSERNAME_STR,
        &CSettings::SENDGROUPNAME_STR, &CSettings::SENDTYPENAME_STR, &CSettings::SENDIPADDR_STR,
    };
    // Stops at the shorter of the two lists, and a negative width keeps the stored value. Widths
    // of 80, -1 and 120 set the first and third fields and leave the other four alone.
    for (std::size_t field = 0; field < std::size(stored) && field < widths.size(); ++field)
        if (widths[field] >= 0) m_pSettings->*stored[field] = widths[field];
    m_pSettings->Save(kSaveColumnWidths, TRUE, FALSE);
    MessageBox(GetSafeHwnd(), "保存列宽度成功!", "提示", MB_OK | MB_ICONINFORMATION);
}
