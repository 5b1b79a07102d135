#include "mainwnd/select_users_dlg.h"

#include "common/string_helpers.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

BOOL CSelectUsersDlg::s_bSortAscending = FALSE;

namespace {

constexpr int kListId = 1081;

}  // namespace

int ComparePickRows(const BuddyPickRow& a, const BuddyPickRow& b, int column)
{
    // Texts compare byte by byte as unsigned GBK bytes; the address as the number it is stored as,
    // which puts the fourth octet first.
    switch (column) {
        case 0:
            return FixedFieldText(a.name).compare(FixedFieldText(b.name));
        case 1:
            return FixedFieldText(a.host).compare(FixedFieldText(b.host));
        case 2:
            return FixedFieldText(a.loginName).compare(FixedFieldText(b.loginName));
        case 3:
            return FixedFieldText(a.peerGroup).compare(FixedFieldText(b.peerGroup));
        case 4:
            return FixedFieldText(a.ownGroup).compare(FixedFieldText(b.ownGroup));
        case 5:
            return a.address < b.address ? -1 : (a.address > b.address ? 1 : 0);
        default:
            return 0;
    }
}

CSelectUsersDlg::CSelectUsersDlg(QWidget* parent)
    : QDialog(parent),
      m_list(new CUserListCtrl(this)),
      m_okButton(DialogButton(this, IDOK, "确定")),
      m_cancelButton(DialogButton(this, IDCANCEL, "取消"))
{
    setWindowTitle(GbkToQString("请选择用户"));
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kListId));
    m_okButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list->GetHeaderCtrl(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
}

CSelectUsersDlg::~CSelectUsersDlg()
{
    DestroyWindow();
}

int CSelectUsersDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSelectUsersDlg::OnInitDialog()
{
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                             LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    m_list->UseAppImageList(FALSE);
    m_list->SetColumns("123456");
    FillList();
}

void CSelectUsersDlg::FillList()
{
    FillPickRows(m_list, m_rows);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_list->SetCheck(static_cast<int>(i), m_rows[i].ticked);
    m_list->AutoSizeColumns();
}

void CSelectUsersDlg::ReadTicks()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].ticked = m_list->GetCheck(static_cast<int>(i));
}

void CSelectUsersDlg::OnColumnClick(int column)
{
    s_bSortAscending = !s_bSortAscending;
    ReadTicks();
    // An exchange sort: rows that compare equal may change places relative to each other.
    const int direction = s_bSortAscending ? 1 : -1;
    for (std::size_t i = 0; i + 1 < m_rows.size(); ++i) {
        for (std::size_t j = i + 1; j < m_rows.size(); ++j) {
            if (direction * ComparePickRows(m_rows[i], m_rows[j], column) > 0)
                std::swap(m_rows[i], m_rows[j]);
        }
    }
    FillList();
}

void CSelectUsersDlg::OnOK()
{
    ReadTicks();
    for (const BuddyPickRow& row : m_rows) {
        if (row.ticked) {
            accept();
            return;
        }
    }
    MessageBox(GetSafeHwnd(), "您还没有选择要分组用户呢。", "提示", MB_ICONINFORMATION);
}
