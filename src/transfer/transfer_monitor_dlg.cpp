/*
 * Shows the offered files in a list and lets the user withdraw offers. The manager calls the
 * dialog as its monitor: a progress, status or removal notice first changes m_rows, which gives
 * back a row index, and then the same row of the list. Row n of the list must therefore stay row n
 * of m_rows, so the list must not be sorted on its own. Those notices are dropped while the window
 * is hidden, so once it is shown again it needs FillList or RefreshIfVisible to catch up.
 * ManagerGone has to come before the manager is destroyed.
 */
#include "transfer/transfer_monitor_dlg.h"

#include "common/settings.h"
#include "platform/message_box.h"
#include "controls/artwork.h"
#include "controls/skinned_header.h"
#include "controls/skinned_list.h"
#include "desktop/window_opacity.h"
#include "platform/text_encoding.h"
#include "transfer/file_list_images.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

constexpr int kListId = 1081;
constexpr int kProgressColumn = 3;
// The percent travels beside the cell's text under its own role: ShowRow writes it and the
// delegate reads it.
constexpr int kProgressRole = Qt::UserRole + 1;
constexpr UINT kWindowIcon = 128;
constexpr int kNarrowWidth = 630;
// The parts add up to kNarrowWidth, so scaled columns fill the available width but for rounding.
// Their order is that of the titles and of texts in FillList.
constexpr int kColumnParts[] = {40, 180, 110, 180, 120};
const char* const kColumnTitles[] = {"序号", "文件", "大小", "进度状态", "发送用户"};
constexpr const char* kStopRunningQuestion = "选中的文件正在传送，您是否中断传送并删除？";

// The progress cell: a light cell, the done part as a bar, the text in red over it.
class ProgressCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != kProgressColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int percent = index.data(kProgressRole).toInt();
        painter->save();
        painter->fillRect(option.rect, QColor(203, 255, 255));
        // Both -1, for no progress, and 0 draw no bar. At 50, a cell 180 wide gets a bar of 90.
        if (percent >= 1 && percent <= 100) {
            QRect bar = option.rect;
            bar.setWidth(static_cast<int>(option.rect.width() * percent * 0.01));
            painter->fillRect(bar, QColor(122, 226, 255));
        }
        painter->setPen(QColor(255, 0, 0));
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }
};

QPushButton* DialogButton(QWidget* dialog, int id, const char* text)
{
    auto* button = new QPushButton(GbkToQString(text), dialog);
    button->setObjectName(QString::number(id));
    return button;
}

}  // namespace

CTransferMonitorDlg::CTransferMonitorDlg(CFileShareManager* manager, const CSettings* settings, QWidget* parent)
    : QDialog(parent),
      m_list(new CSkinListCtrl(this)),
      m_deleteButton(DialogButton(this, IDOK, "删除")),
      m_closeButton(DialogButton(this, IDCANCEL, "关闭")),
      m_pManager(manager),
      m_pSettings(settings)
{
    setWindowTitle(GbkToQString("文件传送监视"));
    setModal(false);
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kListId));
    m_list->setItemDelegate(new ProgressCellDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_deleteButton->setDefault(true);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { reject(); });
    // The window is still hidden here, so a refresh or progress notice that came before
    // OnInitDialog would be ignored.
    if (m_pManager != nullptr) m_pManager->SetMonitor(this);
    OnInitDialog();
}

CTransferMonitorDlg::~CTransferMonitorDlg()
{
    // Another monitor may have registered since, and it must keep its place. After ManagerGone the
    // pointer is null and the manager is not touched.
    if (m_pManager != nullptr && m_pManager->Monitor() == this) m_pManager->SetMonitor(nullptr);
    DestroyWindow();
}

void CTransferMonitorDlg::OnInitDialog()
{
    m_list->setColumnCount(static_cast<int>(std::size(kColumnTitles)));
    for (int column = 0; column < m_list->columnCount(); ++column) {
        auto* title = new QTableWidgetItem(GbkToQString(kColumnTitles[column]));
        title->setTextAlignment(Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(column, title);
    }
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    setWindowIcon(LoadIconResourceSizes(kWindowIcon));
    resize(650, 300);
    // The window keeps its size and height on the screen; its left edge goes to a tenth of the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() / 10, y());
    if (m_pSettings != nullptr) ApplyOpacityPercent(this, m_pSettings->OtherOpacity);
    m_images = FileListBaseImages();
    m_rows.Clear();
}

BOOL CTransferMonitorDlg::RefreshIfVisible()
{
    if (!isVisible()) return FALSE;
    FillList();
    return TRUE;
}

void CTransferMonitorDlg::FillList()
{
    // Starting again from the base images keeps the type icons added for an earlier fill from
    // piling up.
    m_images = FileListBaseImages();
    if (m_pManager != nullptr)
        m_rows.Fill(*m_pManager);
    else
        m_rows.Clear();
    // Going through 0 rows discards the old items with their icons, data and selection, so nothing
    // of the last fill remains.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_rows.Rows().size()));
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const TransferMonitorRow& entry = m_rows.Rows()[row];
        const int image = entry.isFolder ? kFileImageFolder : AppendFileTypeIcon(m_images, entry.path);
        const std::string texts[] = {entry.number, entry.fileName, entry.sizeText, entry.status,
                                     entry.hostText};
        for (int column = 0; column < static_cast<int>(std::size(texts)); ++column) {
            // SetItemText has to come first: the row is new, and item() has nothing to return
            // until the cell holds an item.
            m_list->SetItemText(row, column, texts[column]);
            m_list->item(row, column)->setTextAlignment(Qt::AlignCenter);
        }
        m_list->item(row, 0)->setIcon(m_images.value(image));
        m_list->SetItemData(row, entry.packetNo);
        ShowRow(row);
    }
}

void CTransferMonitorDlg::ShowRow(int row)
{
    const TransferMonitorRow& entry = m_rows.Rows()[row];
    m_list->SetItemText(row, kProgressColumn, entry.status);
    m_list->item(row, kProgressColumn)->setData(kProgressRole, entry.progress);
}

void CTransferMonitorDlg::UpdateProgress(const std::string& key, const std::string& text, int percent)
{
    if (!isVisible()) return;
    const int row = m_rows.UpdateProgress(key, text, percent);
    if (row >= 0 && row < m_list->rowCount()) ShowRow(row);
}

void CTransferMonitorDlg::SetEntryStatus(const std::string& key, const std::string& text)
{
    if (!isVisible()) return;
    const int row = m_rows.SetEntryStatus(key, text);
    if (row >= 0 && row < m_list->rowCount()) ShowRow(row);
}

void CTransferMonitorDlg::RemoveEntry(const std::string& key)
{
    if (!isVisible()) return;
    // m_rows goes first because it alone knows the row of the key; the rows below then move up in
    // both.
    const int row = m_rows.RemoveEntry(key);
    if (row >= 0 && row < m_list->rowCount()) m_list->removeRow(row);
}

void CTransferMonitorDlg::ManagerGone()
{
    // This runs even when the window is hidden, unlike the other notices: FillList, OnDelete and
    // the destructor would otherwise use the old pointer.
    m_pManager = nullptr;
    m_rows.Clear();
    m_list->setRowCount(0);
}

void CTransferMonitorDlg::Restore()
{
    showNormal();
    raise();
    activateWindow();
}

void CTransferMonitorDlg::OnDelete()
{
    if (m_pManager == nullptr) return;
    std::vector<int> selected;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        selected.push_back(index.row());
    if (RowsHaveRunningTransfer(*m_pManager, m_rows.Rows(), selected) &&
        MessageBox(GetSafeHwnd(), kStopRunningQuestion, "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ReleaseOffersOfRows(*m_pManager, m_rows.Rows(), selected);
    // An offer takes all its rows with it, selected or not, so the list is rebuilt rather than
    // trimmed.
    FillList();
}

void CTransferMonitorDlg::reject()
{
    // QDialog::reject is not called, so no result is set and no finished signal is sent; the
    // dialog lives on as the monitor and Restore can show it again.
    hide();
}

void CTransferMonitorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    m_list->setGeometry(5, 5, width - 10, height - 40);
    // At width 650 available is 630 and the parts are used as they stand; at 1280 it is 1260 and
    // each column doubles, the first from 40 to 80.
    const int available = width - 20;
    for (int column = 0; column < static_cast<int>(std::size(kColumnParts)); ++column) {
        const int part = kColumnParts[column];
        m_list->setColumnWidth(column, available > kNarrowWidth ? available * part / kNarrowWidth : part);
    }
    const QSize button = m_deleteButton->sizeHint();
    // Both buttons take the size of "删除", and their left edges lie two button widths to either
    // side of the middle.
    m_deleteButton->setGeometry(width / 2 - 2 * button.width(), height - 30, button.width(), button.height());
    m_closeButton->setGeometry(width / 2 + 2 * button.width(), height - 30, button.width(), button.height());
}
