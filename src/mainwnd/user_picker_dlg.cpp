/*
 * Runs the modal picker over m_rows, which the list control displays item by item in the same
 * order. Ticks made by hand live in the list until ReadPickTicks brings them back, so sorting and
 * OK both begin with that call. After a sort the list is filled again from m_rows, and a pick that
 * stands ends up in m_result. The caller sets rows, title and required number before DoModal.
 */
#include "mainwnd/user_picker_dlg.h"

#include "controls/artwork.h"
#include "controls/gradient_button.h"
#include "controls/gradient_dialog_button.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/user_pick_rules.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

// Shared by all pickers and all columns: the first click sorts ascending, and a second click sorts
// descending even if it hits another column.
int CUserPickerDlg::s_sortDirection = 0;

namespace {

constexpr int kListId = 1043;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kButtonStrip = 25;  // below the list
constexpr int kButtonLift = 22;   // the buttons' top above the bottom edge

}  // namespace

CUserPickerDlg::CUserPickerDlg(QWidget* parent)
    : QDialog(parent),
      m_list(new CUserListCtrl(this)),
      m_tickAllButton(GradientDialogButton(this, 1004, "全选")),
      m_tickNoneButton(GradientDialogButton(this, 1005, "全不选")),
      m_okButton(GradientDialogButton(this, 1002, "确定")),
      m_cancelButton(GradientDialogButton(this, 1003, "取消"))
{
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kListId));
    m_okButton->setDefault(true);
    // The list and buttons must exist by now, because a resize event runs LayoutControls, which
    // uses them all.
    resize(560, 360);
    connect(m_tickAllButton, &QPushButton::clicked, this, [this] { OnTickAll(); });
    connect(m_tickNoneButton, &QPushButton::clicked, this, [this] { OnTickNone(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list->GetHeaderCtrl(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
}

CUserPickerDlg::~CUserPickerDlg()
{
    DestroyWindow();
}

int CUserPickerDlg::DoModal()
{
    // Runs before exec, so rows or a title set after DoModal has begun are not picked up here.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CUserPickerDlg::OnInitDialog()
{
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_list->UseAppImageList(FALSE);
    m_list->SetColumns("123456");
    setWindowIcon(LoadIconResourceSizes(IDI_TRAY_NORMAL));
    if (m_title.empty()) m_title = "请选择用户";
    setWindowTitle(GbkToQString(m_title));
    // The rows go in before the layout, since LayoutControls fits the columns only when the list
    // has items.
    ShowTickedPickRows(m_list, m_rows);
    LayoutControls();
}

void CUserPickerDlg::SetAllTicks(BOOL ticked)
{
    // Item i shows m_rows[i], so both sides are set together and stay in step.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].ticked = ticked;
        m_list->SetCheck(static_cast<int>(i), ticked);
    }
}

void CUserPickerDlg::OnTickAll()
{
    SetAllTicks(TRUE);
}

void CUserPickerDlg::OnTickNone()
{
    SetAllTicks(FALSE);
}

void CUserPickerDlg::OnColumnClick(int column)
{
    // Must come before the sort: the list is refilled from m_rows, and ticks not read back would
    // be lost.
    ReadPickTicks(m_list, m_rows);
    s_sortDirection = s_sortDirection == 0 ? 1 : 0;
    SortPickRows(m_rows, column, s_sortDirection == 1);
    ShowTickedPickRows(m_list, m_rows);
}

void CUserPickerDlg::OnOK()
{
    ReadPickTicks(m_list, m_rows);
    int count = 0;
    const std::string picked = TickedAddresses(m_rows, &count);
    const std::string refusal = PickRefusal(picked, count, m_required);
    if (!refusal.empty()) {
        MessageBox(GetSafeHwnd(), refusal, "提示", MB_ICONINFORMATION);
        return;
    }
    // Set only here, so a refusal or Cancel leaves m_result as it was.
    m_result = picked;
    accept();
}

void CUserPickerDlg::LayoutControls()
{
    const QRect client = rect();
    const int left = client.left(), top = client.top(), width = client.width();
    // Not QRect::bottom(), which is one less than top + height.
    const int bottom = client.top() + client.height();
    m_list->setGeometry(left, top, width, bottom - kButtonStrip - top);
    if (m_list->GetItemCount() > 0) m_list->AutoSizeColumns();
    CGradientButton* const buttons[] = {m_tickAllButton, m_tickNoneButton, m_okButton, m_cancelButton};
    for (int i = 0; i < 4; ++i) {
        // At a width of 560 the centres are 112, 224, 336 and 448, so the first button starts at
        // 87. At a height of 360 the list is 335 high and the buttons reach from 338 to 358.
        const int centre = left + (i + 1) * width / 5;
        buttons[i]->setGeometry(centre - kButtonWidth / 2, bottom - kButtonLift, kButtonWidth, kButtonHeight);
    }
}

void CUserPickerDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
}
