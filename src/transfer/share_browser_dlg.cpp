/*
 * Shows shared items in a table with tick boxes and turns clicks into requests to their sharers.
 * Row n of the table stands for m_items[n], and the handlers rely on that to get from a row to its
 * item, so a change to m_items has to be followed by FillList, ShowItemsFrom or ClearItems.
 * Opening a folder moves the trail, empties the list and sends a folder request. The derived
 * window supplies the sharer, the folder command and what happens while a listing is awaited.
 */
#include "transfer/share_browser_dlg.h"

#include "common/size_text.h"
#include "controls/skinned_list.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/file_list_images.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

struct Column {
    const char* title;
    int width;
};
// Indexed by column number. A window shows the first m_columns of them, so that count must not
// exceed five.
constexpr Column kColumns[] = {
    {"名称(可双击打开目录)", 150}, {"类型", 50}, {"大小", 60}, {"修改时间", 130}, {"来自于", 800}};

constexpr int kListId = 1081;
constexpr int kTimeColumn = 3;

}  // namespace

CShareBrowserDlg::CShareBrowserDlg(const char* caption, int columns, ShareBrowserLinks links, QWidget* parent)
    : QDialog(parent), m_links(std::move(links)), m_listCtrl(new CSkinListCtrl(this)), m_columns(columns)
{
    setWindowTitle(GbkToQString(caption));
    CreateWindowHandle();
    m_listCtrl->setObjectName(QString::number(kListId));
    m_listCtrl->setColumnCount(m_columns);
    QStringList titles;
    for (int i = 0; i < m_columns; ++i) titles << GbkToQString(kColumns[i].title);
    m_listCtrl->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < m_columns; ++i) m_listCtrl->setColumnWidth(i, kColumns[i].width);
    // The whole time shows, whatever the font's width.
    const int timeWidth = m_listCtrl->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-16 00:00:00")) + 16;
    m_listCtrl->setColumnWidth(kTimeColumn, std::max(kColumns[kTimeColumn].width, timeWidth));
    m_listCtrl->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                                 LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
    m_listCtrl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listCtrl->setMinimumSize(420, 260);
    QObject::connect(m_listCtrl, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnOpenRow(row); });
    QObject::connect(m_listCtrl->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int column) { OnSortColumn(column); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listCtrl);
    resize(m_columns > 4 ? 720 : 480, 360);
    // The window keeps its height on the screen; its left edge goes to a tenth of the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().width() / 10, y());
}

CShareBrowserDlg::~CShareBrowserDlg()
{
    DestroyWindow();
}

// Needs the layout made in the constructor. The window's own buttons go between the two ticking
// buttons and the stretch, which keeps the last three apart from them.
void CShareBrowserDlg::AddButtons(const std::vector<DialogButtonSpec>& extra)
{
    auto* row = new QHBoxLayout;
    std::vector<DialogButtonSpec> buttons{{1150, "全选", [this] { OnTickAll(true); }},
                                          {1149, "全不选", [this] { OnTickAll(false); }}};
    buttons.insert(buttons.end(), extra.begin(), extra.end());
    AddDialogButtons(this, row, buttons);
    row->addStretch();
    AddDialogButtons(this, row,
                     {{1006, "下载", [this] { OnDownload(); }},
                      {1151, "刷新", [this] { OnRefresh(); }},
                      {1005, "取消", [this] { close(); }}});
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void CShareBrowserDlg::FillList()
{
    // Dropping the rows first discards their cells and ticks, so nothing of an earlier order is
    // left behind.
    m_listCtrl->setRowCount(0);
    ShowItemsFrom(0);
}

// Rows before first must already match m_items, as only the later ones are written. With 30 items
// shown and 20 appended, a call with 30 grows the table to 50 rows and fills rows 30 to 49.
void CShareBrowserDlg::ShowItemsFrom(std::size_t first)
{
    ImageList images = FileListBaseImages();
    m_listCtrl->setRowCount(static_cast<int>(m_items.size()));
    for (std::size_t index = first; index < m_items.size(); ++index) {
        const SharedItem& item = m_items[index];
        const int row = static_cast<int>(index);
        char size[64] = {};
        // A folder of size 0 keeps an empty cell, while an empty file still gets its size text.
        if (item.isFile || item.size != 0) FormatSizeText(size, sizeof size, item.size, 0);
        const std::string texts[] = {item.name, SharedItemKindText(item), size, item.modified, item.source};
        for (int column = 0; column < m_columns; ++column) m_listCtrl->SetItemText(row, column, texts[column]);
        const int image = item.isFile ? AppendFileTypeIcon(images, item.name) : kFileImageFolder;
        m_listCtrl->item(row, 0)->setIcon(images.value(image));
        m_listCtrl->SetCheck(row, FALSE);
    }
}

void CShareBrowserDlg::ClearItems()
{
    m_items.clear();
    m_listCtrl->setRowCount(0);
}

void CShareBrowserDlg::OnTickAll(bool ticked)
{
    for (int row = 0; row < m_listCtrl->GetItemCount(); ++row) m_listCtrl->SetCheck(row, ticked ? TRUE : FALSE);
}

// Also false when the opener gave no send function, because calling an empty std::function would
// throw.
bool CShareBrowserDlg::SendRequest(const HostId& sharer, DWORD command, const std::string& body)
{
    return m_links.send && m_links.send(sharer, command, body);
}

void CShareBrowserDlg::OnOpenRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_items.size())) return;
    // A copy, because ClearItems below destroys the elements of m_items while the item is still
    // needed to find its sharer.
    const SharedItem item = m_items[static_cast<std::size_t>(row)];
    if (item.isFile) return;
    // Both calls can move the trail. No request from Leave means the top level is reached; no
    // request from Enter means the item cannot be opened, and the list stays as it is.
    const std::optional<std::string> request = item.IsWayUp() ? m_trail.Leave(item) : m_trail.Enter(item);
    if (!request) {
        if (item.IsWayUp()) ShowTopLevel();
        return;
    }
    // The list stays empty until the sharer answers; a refused request leaves it so ("刷新" or ".." helps).
    ClearItems();
    if (SendRequest(SharerOf(item), FolderCommand(), WithSharePassword(Password(), *request)))
        AwaitListing(SharerOf(item));
}

// A click on a shown column flips the direction whichever column it hits, so a second column
// clicked after an ascending sort comes out descending. The cast needs the enumerators numbered in
// the order of the columns. Refilling the list clears the ticks.
void CShareBrowserDlg::OnSortColumn(int column)
{
    if (column < 0 || column >= m_columns) return;
    SortSharedItems(m_items, static_cast<SharedItemColumn>(column), NextShareSortAscending());
    FillList();
}

void CShareBrowserDlg::OnDownload()
{
    // One request to each sharer of the ticked items.
    std::map<std::uint64_t, std::vector<const SharedItem*>> bySharer;
    for (int row = 0; row < m_listCtrl->GetItemCount() && row < static_cast<int>(m_items.size()); ++row)
        if (m_listCtrl->GetCheck(row)) {
            const SharedItem& item = m_items[static_cast<std::size_t>(row)];
            // These pointers lead into m_items, which must not change until the requests below are
            // built and sent.
            bySharer[HostKey(SharerOf(item))].push_back(&item);
        }
    bool asked = false, sent = false;
    for (const auto& [key, items] : bySharer) {
        const std::optional<ShareRequest> request = BuildShareDownloadRequest(items, m_trail.FolderPath(), Password());
        if (!request) continue;
        asked = true;
        // SendRequest stands on the left so that it runs for each sharer; to the right of a true
        // sent, || would skip it. One request that went out is enough to close the window.
        sent = SendRequest(SharerOf(*items.front()), request->command, request->body) || sent;
    }
    // Tells a selection without a usable item, such as a lone "..", from requests that reached no
    // sharer.
    if (!asked) {
        MessageBox(GetSafeHwnd(), "您还没有选择要下载的文件呢。", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!sent) {
        MessageBox(GetSafeHwnd(), "对方已不在用户列表中，无法下载。", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    close();
}
