#include "mainwnd/memo_users_dlg.h"

#include "common/random_id.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"
#include "controls/skinned_list.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "controls/dialog_fields.h"
#include "mainwnd/memo_name_dlg.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMemoList = 1217;
constexpr const char* kColumns[] = {"备注名", "办公电话", "家里电话", "手机",
                                    "邮箱",   "地址",     "其他",     "MAC地址"};
constexpr int kColumnWidths[] = {80, 80, 80, 80, 80, 80, 80, 160};

// The information text a dialog gave: kept when it holds more than separators and blanks.
std::string KeptInfo(const std::string& info)
{
    return MemoInfoHasContent(info) ? info : std::string();
}

}  // namespace

CMemoUsersDlg::CMemoUsersDlg(QWidget* parent) : QDialog(parent), m_list(new CSkinListCtrl(this))
{
    setWindowTitle(GbkToQString("查看所有备注用户资料信息"));
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kMemoList));
    m_list->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList captions;
    for (const char* caption : kColumns)
        captions << GbkToQString(caption);
    m_list->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(std::size(kColumnWidths)); ++i)
        m_list->setColumnWidth(i, kColumnWidths[i]);
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { OnEdit(); });

    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons,
                     {
                         {1001, "新增", [this] { OnAdd(); }},
                         {1002, "修改", [this] { OnEdit(); }},
                         {1003, "删除", [this] { OnDelete(); }},
                         {1004, "导出", [this] { OnExport(); }},
                         {1005, "导入", [this] { OnImport(); }},
                     });
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(760, 360);
}

CMemoUsersDlg::~CMemoUsersDlg()
{
    DestroyWindow();
}

int CMemoUsersDlg::DoModal()
{
    if (m_pSettings != nullptr) m_rows = ReadMemoRows(*m_pSettings);
    m_bChanged = FALSE;
    FillList();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMemoUsersDlg::FillList()
{
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_rows.size()));
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const MemoRow& record = m_rows[row];
        m_list->SetItemText(row, 0, record.name);
        const MemoInfoFields fields = SplitMemoInfo(record.info);
        for (int i = 0; i < kMemoInfoFields; ++i)
            m_list->SetItemText(row, i + 1, fields[i]);
        m_list->SetItemText(row, 7, DisplayedMemoKey(record.key));
    }
    m_list->resizeColumnsToContents();
}

int CMemoUsersDlg::SelectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? m_list->currentRow() : rows.front().row();
    return row >= 0 && row < static_cast<int>(m_rows.size()) && m_list->selectionModel()->hasSelection() ? row
                                                                                                         : -1;
}

std::string CMemoUsersDlg::OwnIdentity() const
{
    return m_pBuddyPanel != nullptr ? m_pBuddyPanel->Engine().Local().macText : std::string();
}

void CMemoUsersDlg::Tell(const char* text)
{
    MessageBox(GetSafeHwnd(), text, "提示", MB_OK | MB_ICONINFORMATION);
}

void CMemoUsersDlg::OnEdit()
{
    if (m_pSettings == nullptr) return;
    const int row = SelectedRow();
    if (row < 0) return Tell("您还没有选择要修改的记录!");
    CMemoNameDlg dialog(this);
    dialog.m_strOldName = m_rows[row].name;
    dialog.m_strMemoName = m_rows[row].name;
    dialog.m_strInfo = m_rows[row].info;
    if (dialog.DoModal() != IDOK) return;
    m_bChanged = TRUE;
    if (dialog.m_strMemoName.empty()) {
        m_rows.erase(m_rows.begin() + row);
    } else {
        m_rows[row].name = dialog.m_strMemoName;
        m_rows[row].info = KeptInfo(dialog.m_strInfo);
    }
    FillList();
}

void CMemoUsersDlg::OnDelete()
{
    if (m_pSettings == nullptr) return;
    const int row = SelectedRow();
    if (row < 0) return Tell("您还没有选择要删除的记录!");
    if (MessageBox(GetSafeHwnd(), "您是否真的要删除这条记录?", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_rows.erase(m_rows.begin() + row);
    m_bChanged = TRUE;
    FillList();
}

void CMemoUsersDlg::OnAdd()
{
    if (m_pSettings == nullptr) return;
    CMemoNameDlg dialog(this);
    if (dialog.DoModal() != IDOK || dialog.m_strMemoName.empty()) return;
    for (const MemoRow& row : m_rows) {
        if (row.name != dialog.m_strMemoName) continue;
        MessageBox(GetSafeHwnd(), "用户名:" + dialog.m_strMemoName + " 已存在，增加失败！", "提示", MB_OK);
        return;
    }
    m_bChanged = TRUE;
    m_rows.push_back(
        {HandMadeMemoKey(MakeRandomId(), MakeRandomId()), dialog.m_strMemoName, KeptInfo(dialog.m_strInfo)});
    FillList();
}

void CMemoUsersDlg::OnOK()
{
    if (m_bChanged && m_pSettings != nullptr) WriteMemoRows(*m_pSettings, m_rows);
    accept();
}

void CMemoUsersDlg::OnExport()
{
    if (m_pSettings == nullptr) return;
    const std::optional<std::string> path =
        ChooseSaveFile(GetSafeHwnd(), {"", "xml", "Xml Files (*.xml)|*.xml|"});
    if (!path) return;
    CXmlDocument document;
    document.SetDocText(ExportMemoDocument(m_rows, OwnIdentity()));
    if (document.Save(path->c_str()))
        MessageBox(GetSafeHwnd(), "导出成功！", "提示", MB_OK);
    else
        MessageBox(GetSafeHwnd(), "导出失败！" + document.GetResult(), "提示", MB_OK | MB_ICONWARNING);
}

void CMemoUsersDlg::OnImport()
{
    if (m_pSettings == nullptr || m_pBuddyPanel == nullptr || !m_pBuddyPanel->Engine().NetworkUp())
        return;
    const std::optional<std::string> path =
        ChooseOpenFile(GetSafeHwnd(), {"", "xml", "Xml Files (*.xml)|*.xml||"});
    if (!path) return;
    if (MessageBox(GetSafeHwnd(), "您是否真的要导入此分组及备注名数据?", "提示",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CXmlDocument document;
    if (!document.Load(path->c_str()) ||
        !ImportMemoDocument(*m_pSettings, document.GetDoc(), OwnIdentity())) {
        MessageBox(GetSafeHwnd(), "导入失败！", "提示", MB_OK);
        return;
    }
    m_bChanged = FALSE;
    m_rows = ReadMemoRows(*m_pSettings);
    FillList();
    MessageBox(GetSafeHwnd(), "导入成功！", "提示", MB_OK);
}
