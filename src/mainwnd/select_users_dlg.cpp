/*
 * The caller fills m_rows between construction and DoModal, which is why the list is set up in
 * OnInitDialog and not in the constructor. While the dialog is open the user's ticks live in the
 * list control; sorting and OK first copy them into m_rows with ReadPickTicks, and the caller
 * reads them there.
 */
#include "mainwnd/select_users_dlg.h"

#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "controls/dialog_fields.h"
#include "mainwnd/user_pick_rules.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// OnColumnClick flips this before it sorts, so the first click of a run sorts ascending.
BOOL CSelectUsersDlg::s_bSortAscending = FALSE;

namespace {

constexpr int kListId = 1081;

}  // namespace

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
    ShowTickedPickRows(m_list, m_rows);
}

void CSelectUsersDlg::OnColumnClick(int column)
{
    s_bSortAscending = !s_bSortAscending;
    // Must come before the sort: the refill below shows the ticks held in m_rows, and those made
    // since the last read would be lost.
    ReadPickTicks(m_list, m_rows);
    SortPickRows(m_rows, column, s_bSortAscending != FALSE);
    ShowTickedPickRows(m_list, m_rows);
}

void CSelectUsersDlg::OnOK()
{
    // The ticks are copied even if OK is then refused; without a ticked row the dialog stays open
    // after the message.
    ReadPickTicks(m_list, m_rows);
    for (const BuddyPickRow& row : m_rows) {
        if (row.ticked) {
            accept();
            return;
        }
    }
    MessageBox(GetSafeHwnd(), "您还没有选择要分组用户呢。", "提示", MB_ICONINFORMATION);
}
