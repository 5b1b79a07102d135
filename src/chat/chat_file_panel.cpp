/*
 * Runs the file side of a chat window: the files to send, the peer's offers and the finished
 * receptions, each in a table found in the host by its numeric id. The offers belong to
 * m_receiver, which calls back here to redraw rows, ask the user and show progress, while window
 * messages about running receptions are passed on to it. Table rows and the vectors behind them
 * share one index, so a change to a vector must be followed by a refill or an append. The host
 * takes part through optional callbacks, each tested before it is called. A host may have the send
 * list alone, and then the receiving controls stay unconnected.
 */
#include "chat/chat_file_panel.h"

#include "chat/chat_link_opening.h"
#include "controls/command_table.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/size_text.h"
#include "controls/icon_menu.h"
#include "controls/menu_table.h"
#include "controls/skinned_list.h"
#include "desktop/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/file_list_images.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* kCaption = "提示";
// Each of these ids appears in a menu and again in RegisterCommands, and the two must agree. None
// may be 0, which TrackMenu takes as no choice.
constexpr UINT kMenuReceive = 32835;
constexpr UINT kMenuReject = 32837;
constexpr UINT kMenuOpenFile = 32838;
constexpr UINT kMenuOpenFolder = 32839;
constexpr UINT kMenuDelete = 32842;
constexpr UINT kMenuDeletePermanently = 32800;

// Blank text must return early, because substr throws when it starts at npos. For "  a b " the
// first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A folder of size 0 gets an empty cell, while an empty file still shows its size.
std::string RowSizeText(std::uint64_t size, bool folder)
{
    if (folder && size == 0) return {};
    char text[64] = {};
    FormatSizeText(text, sizeof text, static_cast<std::int64_t>(size), 0);
    return text;
}

// No time zone is applied here, so the seconds must already be in local time; 3661 gives 01:01:01.
// Using localtime_r would shift them a second time.
std::string RowTimeText(std::int64_t localSeconds)
{
    const std::time_t time = static_cast<std::time_t>(localSeconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

// Text colours by row state: the current offer blue, a later one red, running light blue, done black.
QColor RowColor(const FileEntry& row)
{
    if (row.status == kRowWaiting) return row.offerNumber <= 1 ? QColor(0, 0, 255) : QColor(255, 0, 0);
    if (row.status == kRowReceiving) return QColor(0, 130, 255);
    return QColor(0, 0, 0);
}

// Null when the host has no such list; the constructor and the fill methods test for that.
CSkinListCtrl* ListOf(QWidget* host, UINT id)
{
    return host->findChild<CSkinListCtrl*>(QString::number(id));
}

}  // namespace

// Blocks until the user answers. Each button stores its own value and accepts the dialog; closing
// the dialog in another way counts as the answer "否", so an existing file is not overwritten by a
// dismissed question.
int AskFileExists(QWidget* owner, const std::string& text)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(GbkToQString(kCaption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(GbkToQString(text), &dialog));
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    int answer = kOtherName;
    const std::pair<const char*, int> choices[] = {
        {"是", kOverwriteFile}, {"否", kOtherName}, {"取消", kSkipFile}, {"全部覆盖", kOverwriteAll}};
    for (const auto& [label, value] : choices) {
        auto* button = new QPushButton(GbkToQString(label), &dialog);
        buttons->addWidget(button);
        // The dialog and the answer can be captured by reference because exec() returns before
        // either goes out of scope; the value is copied, as the loop variable is gone by the time
        // of a click.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, value = value] {
            answer = value;
            dialog.accept();
        });
    }
    return dialog.exec() == QDialog::Accepted ? answer : kOtherName;
}

// Keeps a reference to the caller's sendFiles, which must outlive the panel. The host's child
// widgets must exist already, since they are looked up here once for the lists and for the button
// connections.
CChatFilePanel::CChatFilePanel(QWidget* host, std::vector<DroppedFile>& sendFiles)
    : m_host(host),
      m_sendList(ListOf(host, kChatSendList)),
      m_recvList(ListOf(host, kChatRecvList)),
      m_receivedList(ListOf(host, kChatReceivedList)),
      m_receiver(*this),
      m_sendFiles(sendFiles)
{
    CreateWindowHandle();
    host->setAcceptDrops(true);
    m_dropSpots.insert(host);
    // A scroll area's viewport that accepts drops receives them itself, before the host sees
    // anything, so it needs the filter as well.
    for (QAbstractScrollArea* box : host->findChildren<QAbstractScrollArea*>()) {
        if (box->viewport()->acceptDrops()) m_dropSpots.insert(box->viewport());
    }
    for (QObject* spot : m_dropSpots) spot->installEventFilter(this);
    Connect(kChatAddFile, [this] { OnAddSendFiles(); });
    Connect(kChatAddFolder, [this] { OnAddSendFolder(); });
    Connect(kChatSendCancel, [this] { OnSendCancel(); });
    Connect(kChatMonitor, [this] {
        if (m_showMonitor) m_showMonitor();
    });
    if (m_sendList == nullptr) return;
    m_sendList->SetExtendedStyle(m_sendList->GetExtendedStyle() | LVS_EX_CHECKBOXES);
    m_sendList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sendList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 0 carries the tick. The choice is remembered by path and not by row, so it survives
    // refills and the removal of other rows.
    connect(m_sendList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0 || item->row() >= static_cast<int>(m_sendFiles.size())) return;
        const std::string& path = m_sendFiles[item->row()].path;
        if (item->checkState() == Qt::Checked)
            m_unticked.erase(path);
        else
            m_unticked.insert(path);
    });
    // A window with a send list only (the multi-person window) has ids of its own for the rest.
    if (m_recvList == nullptr || m_receivedList == nullptr) return;
    Connect(kChatReceive, [this] { m_receiver.OnReceiveFile(SelectedRecvRow()); });
    Connect(kChatRecvCancel, [this] { m_receiver.OnRejectFile(SelectedRecvRow()); });
    Connect(kChatReceiveAll, [this] { m_receiver.OnReceiveAll(); });
    Connect(kChatRejectAll, [this] { m_receiver.RejectAllFiles(TRUE); });
    Connect(kChatStopTransfer, [this] { m_receiver.OnStopTransfer(); });
    Connect(kChatRecvFolder, [this] { OnOpenReceivedFolder(); });
    Connect(kChatRecvOpen, [this] { OnOpenReceivedFile(); });
    Connect(kChatRecvClose, [this] { OnClearReceivedList(); });
    // With no offer listed there is nothing to act on; EnableOfferButtons, OnRecvListClick and
    // ShowProgress switch the buttons on later.
    for (UINT id : {kChatReceive, kChatRecvCancel, kChatReceiveAll, kChatRejectAll, kChatStopTransfer}) {
        if (QPushButton* button = Button(id)) button->setEnabled(false);
    }
    for (CSkinListCtrl* list : {m_recvList, m_receivedList}) {
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    connect(m_recvList, &QTableWidget::itemSelectionChanged, this, [this] { OnRecvListClick(); });
    connect(m_recvList, &QTableWidget::cellDoubleClicked, this, [this] { OnRecvListDblClk(); });
    connect(m_receivedList, &QTableWidget::cellDoubleClicked, this, [this] { OnOpenReceivedFolder(); });
    m_recvList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_recvList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = SelectedRecvRow();
        // An offer can be taken or refused from the menu only while it waits and no reception is
        // running, the same condition that OnRecvListClick applies to the buttons.
        if (row < 0 || m_receiver.Rows()[row].status != kRowWaiting || m_receiver.IsReceiving()) return;
        // The command carries no row, so the handlers in RegisterCommands read it from here.
        m_nMenuRecvRow = row;
        TrackMenu(BuildMenu({MenuCommand(kMenuReceive, "接收(&A)"), MenuCommand(kMenuReject, "取消(&C)")}),
                  m_recvList->viewport()->mapToGlobal(at));
    });
    m_receivedList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_receivedList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (SelectedReceivedRow() < 0) return;
        TrackMenu(BuildMenu({MenuCommand(kMenuOpenFile, "打开文件(&F)"), MenuCommand(kMenuOpenFolder, "打开目录(&D)"),
                             MenuCommand(kMenuDelete, "删除文件(夹)(&D)"),
                             MenuCommand(kMenuDeletePermanently, "永久删除文件(夹)")}),
                  m_receivedList->viewport()->mapToGlobal(at));
    });
}

// The host gets the menu before it opens. The chosen id goes out through m_command and is not
// acted on here; a result of 0 is dropped.
void CChatFilePanel::TrackMenu(std::unique_ptr<QMenu> menu, const QPoint& at)
{
    if (m_initMenuPopup) m_initMenuPopup(menu.get());
    const UINT id = TrackChatMenu(menu.get(), at);
    if (id != 0 && m_command) m_command(id);
}

// The two offer commands use the row stored when the menu was opened; the four for received files
// read the current selection when they run.
void CChatFilePanel::RegisterCommands(CommandTable& table)
{
    table.Add(kMenuReceive, 0, [this](UINT) {
        if (m_nMenuRecvRow >= 0) m_receiver.OnReceiveFile(m_nMenuRecvRow);
    });
    table.Add(kMenuReject, 0, [this](UINT) {
        if (m_nMenuRecvRow >= 0) m_receiver.OnRejectFile(m_nMenuRecvRow);
    });
    table.Add(kMenuOpenFile, 0, [this](UINT) { OnOpenReceivedFile(); });
    table.Add(kMenuOpenFolder, 0, [this](UINT) { OnOpenReceivedFolder(); });
    table.Add(kMenuDelete, 0, [this](UINT) { OnDeleteReceived(FALSE); });
    table.Add(kMenuDeletePermanently, 0, [this](UINT) { OnDeleteReceived(TRUE); });
}

CChatFilePanel::~CChatFilePanel()
{
    if (m_host != nullptr) m_host->removeEventFilter(this);
    DestroyWindow();
}

// A missing button is passed over, which lets hosts with fewer controls share the constructor.
void CChatFilePanel::Connect(UINT id, const std::function<void()>& action)
{
    if (QPushButton* button = Button(id)) connect(button, &QPushButton::clicked, this, action);
}

QPushButton* CChatFilePanel::Button(UINT id) const
{
    return m_host->findChild<QPushButton*>(QString::number(id));
}

// Brings the receiver's messages to it with wParam untouched; other messages go to the base class.
LRESULT CChatFilePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RECEIVE_PROGRESS) {
        m_receiver.UpdateTransferProgress();
        return 0;
    }
    if (message == WM_RECEIVE_SOCKET) {
        m_receiver.OnWorkerEnd(wParam);
        return 0;
    }
    if (message == WM_RECEIVE_WAITS) {
        m_receiver.OnReceiveWaits(wParam);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

// The two choosers and the drop filter all add files through here, so the table is refilled after
// each addition.
void CChatFilePanel::AddSendPaths(const std::vector<std::string>& paths)
{
    AppendUnlistedFiles(m_sendFiles, GatherDroppedFiles(paths));
    FillSendFileList();
}

// Rebuilds the table from m_sendFiles and restores the ticks from m_unticked. A path not in that
// set is ticked, so newly added files start ticked.
void CChatFilePanel::FillSendFileList()
{
    if (m_sendList == nullptr) return;
    if (!m_sendFiles.empty() && m_showPanel) m_showPanel();
    ImageList images = FileListBaseImages();
    // Without this, writing a fresh cell could reach the itemChanged handler while its box is
    // still unchecked, and the path would be recorded as unticked before its tick is set below.
    const QSignalBlocker quiet(m_sendList);
    m_sendList->setRowCount(0);
    m_sendList->setRowCount(static_cast<int>(m_sendFiles.size()));
    for (int row = 0; row < m_sendList->rowCount(); ++row) {
        const DroppedFile& file = m_sendFiles[row];
        // The icon is appended to this call's own image list and the returned index is valid for
        // that list only.
        const int image = file.isFile ? AppendFileTypeIcon(images, file.path) : kFileImageFolder;
        m_sendList->SetItemText(row, 0, Trimmed(file.name));
        m_sendList->SetItemText(row, 1, file.isFile ? "文件" : "目录");
        m_sendList->SetItemText(row, 2, file.isFile ? Trimmed(RowSizeText(file.size, false)) : "");
        m_sendList->SetItemText(row, 3, Trimmed(file.path));
        m_sendList->item(row, 0)->setIcon(images.value(image));
        m_sendList->SetCheck(row, m_unticked.count(file.path) == 0);
    }
    m_sendList->resizeColumnsToContents();
}

void CChatFilePanel::OnAddSendFiles()
{
    AddSendPaths(ChooseOpenFiles(GetSafeHwnd(), true));
}

void CChatFilePanel::OnAddSendFolder()
{
    AddSendPaths(ChooseFolder(GetSafeHwnd(), "增加文件夹:"));
}

// Removes the ticked files and keeps the unticked: with a, b and c listed and b unticked, b
// remains.
void CChatFilePanel::OnRemoveCheckedFiles()
{
    std::erase_if(m_sendFiles, [this](const DroppedFile& file) { return m_unticked.count(file.path) == 0; });
    FillSendFileList();
}

// Ticked files are taken off the list first. Only with none ticked does the button turn to a
// running transmission: m_sendingToPeer(false) asks whether there is one, and
// m_sendingToPeer(true) stops it once the user agrees. With neither, the list is merely refilled.
void CChatFilePanel::OnSendCancel()
{
    if (!CheckedSendPaths().empty() || !m_sendingToPeer || !m_sendingToPeer(false)) {
        OnRemoveCheckedFiles();
        return;
    }
    if (AskYesNo("您是否要中断正在发送给对方的文件？")) m_sendingToPeer(true);
}

// Paths come in list order; the result is empty when every row is unticked.
std::vector<std::string> CChatFilePanel::CheckedSendPaths() const
{
    std::vector<std::string> paths;
    for (const DroppedFile& file : m_sendFiles) {
        if (m_unticked.count(file.path) == 0) paths.push_back(file.path);
    }
    return paths;
}

void CChatFilePanel::RemoveSentFiles()
{
    OnRemoveCheckedFiles();
}

void CChatFilePanel::FillFileRows(CSkinListCtrl* list, const std::vector<FileEntry>& rows, bool withTime)
{
    if (list == nullptr) return;
    // Dropping all rows first also drops the selection, so callers must not count on a selected
    // row afterwards.
    list->setRowCount(0);
    AppendFileRows(list, rows, 0, withTime);
    list->resizeColumnsToContents();
}

// Writes the rows from first to the end and leaves earlier ones as they are, so the table must
// already show those correctly. With first at 0 it writes the whole list.
void CChatFilePanel::AppendFileRows(CSkinListCtrl* list, const std::vector<FileEntry>& rows,
                                    std::size_t first, bool withTime)
{
    ImageList images = FileListBaseImages();
    list->setRowCount(static_cast<int>(rows.size()));
    for (int row = static_cast<int>(first); row < list->rowCount(); ++row) {
        const FileEntry& entry = rows[row];
        int image = kFileImageArrow;
        // A row being received shows the arrow in place of its file type or folder icon.
        if (entry.status != kRowReceiving) {
            const std::string name = entry.name;
            const auto dot = name.find('.');
            image = !entry.isFile ? kFileImageFolder
                                  : AppendFileTypeIcon(images, dot == std::string::npos ? "" : name.substr(dot));
        }
        const std::string texts[] = {Trimmed(entry.name), entry.isFile ? "文件" : "目录",
                                     Trimmed(RowSizeText(entry.size, !entry.isFile)), Trimmed(entry.path),
                                     withTime ? RowTimeText(entry.time) : ""};
        // A narrow panel hides the time column: the tip tells two offers of one file apart.
        const QString tip = withTime ? GbkToQString("收到时间: " + RowTimeText(entry.time)) : QString();
        for (int column = 0; column < 5; ++column) {
            // The text goes in first because item() returns null for a cell that has no item yet.
            list->SetItemText(row, column, texts[column]);
            list->item(row, column)->setForeground(RowColor(entry));
            list->item(row, column)->setBackground(QColor(255, 255, 255));
            list->item(row, column)->setToolTip(tip);
        }
        list->item(row, 0)->setIcon(images.value(image));
    }
}

// Columns grow here and never shrink: at 80 pixels, new rows needing 60 and 95 give 95, while 60
// alone leaves 80.
void CChatFilePanel::WidenColumnsFor(CSkinListCtrl* list, std::size_t first)
{
    // Measured over the new rows only, so that a row costs the same however many are listed.
    for (int column = 0; column < list->columnCount(); ++column) {
        int width = list->columnWidth(column);
        for (int row = static_cast<int>(first); row < list->rowCount(); ++row) {
            width = std::max(width, list->sizeHintForIndex(list->model()->index(row, column)).width());
        }
        list->setColumnWidth(column, width);
    }
}

void CChatFilePanel::AttachReceiver(CSettings* settings, CMsgManager* manager, const BuddyRecord* peer,
                                    AutoReceiveBudget* budget, std::function<SourceClass(const HostId&)> classOfSource)
{
    m_receiver.Attach(settings, manager, peer, budget, std::move(classOfSource));
}

int CChatFilePanel::AddFileOffer(const MsgPacket& packet, const std::string& listText, std::int64_t now)
{
    return m_receiver.AddOffer(packet, listText, now);
}

void CChatFilePanel::OnOfferWithdrawn(DWORD address, DWORD port, DWORD packetNo)
{
    m_receiver.OnOfferWithdrawn(address, port, packetNo);
}

std::size_t CChatFilePanel::OfferedRowCount() const
{
    return m_receiver.Rows().size();
}

void CChatFilePanel::FillRecvFileList()
{
    // The first offer into an empty list opens the panel that shows it.
    if (m_recvList != nullptr && m_recvList->rowCount() == 0 && !m_receiver.Rows().empty() && m_showPanel)
        m_showPanel();
    // Keeps the refill from calling the selection handler with a half-filled table. That handler
    // does nothing without a selected row anyway, so the two buttons that act on the selection are
    // switched off by hand below.
    const QSignalBlocker quiet(m_recvList);
    FillFileRows(m_recvList, m_receiver.Rows(), true);
    SetEnabled(kChatReceive, false);
    SetEnabled(kChatRecvCancel, false);
}

void CChatFilePanel::FillReceivedFileList()
{
    FillFileRows(m_receivedList, m_receivedRows, true);
}

// Gives -1 when no row can be acted on. The current row alone is not enough, since Qt can keep one
// that is not selected, and the bound covers a table that holds more rows than the receiver does.
int CChatFilePanel::SelectedRecvRow() const
{
    if (m_recvList == nullptr) return -1;
    const int row = m_recvList->currentRow();
    const bool selected = row >= 0 && m_recvList->selectionModel()->isRowSelected(row, {});
    return selected && row < static_cast<int>(m_receiver.Rows().size()) ? row : -1;
}

// The same tests as for offers, against m_receivedRows.
int CChatFilePanel::SelectedReceivedRow() const
{
    if (m_receivedList == nullptr) return -1;
    const int row = m_receivedList->currentRow();
    const bool selected = row >= 0 && m_receivedList->selectionModel()->isRowSelected(row, {});
    return selected && row < static_cast<int>(m_receivedRows.size()) ? row : -1;
}

// Both buttons follow the selected row: enabled for a waiting offer while nothing is being
// received, disabled for other rows. With no selection they stay as they were.
void CChatFilePanel::OnRecvListClick()
{
    const int row = SelectedRecvRow();
    if (row < 0) return;
    const bool waiting = m_receiver.Rows()[row].status == kRowWaiting && !m_receiver.IsReceiving();
    SetEnabled(kChatReceive, waiting);
    SetEnabled(kChatRecvCancel, waiting);
}

// A double click obeys the condition of the receive button, so it cannot start a second reception.
void CChatFilePanel::OnRecvListDblClk()
{
    const int row = SelectedRecvRow();
    if (row >= 0 && m_receiver.Rows()[row].status == kRowWaiting && !m_receiver.IsReceiving())
        m_receiver.OnReceiveFile(row);
}

void CChatFilePanel::OnOpenReceivedFile()
{
    const int row = SelectedReceivedRow();
    // The desktop's handler opens it; nothing received is ever run by the program itself.
    if (row >= 0) OpenReceivedItem(GetSafeHwnd(), m_receivedRows[row].path, false);
}

void CChatFilePanel::OnOpenReceivedFolder()
{
    const int row = SelectedReceivedRow();
    if (row >= 0) OpenReceivedItem(GetSafeHwnd(), GetPathFolder(m_receivedRows[row].path), true);
}

void CChatFilePanel::OnDeleteReceived(BOOL permanent)
{
    const int row = SelectedReceivedRow();
    if (row < 0) return;
    const FileEntry& entry = m_receivedRows[row];
    const std::string question = std::string(permanent ? "您是否真的要永久删除此" : "您是否真的要删除此") +
                                 (entry.isFile ? "文件.文件名为 " : "文件夹.文件夹名为 ") + entry.path;
    if (MessageBox(GetSafeHwnd(), question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // A nonzero result means failure: the user is told and the row stays listed, so the deletion
    // can be tried again.
    if (ShellDeleteFile(entry.path, permanent) != 0) {
        MessageBox(GetSafeHwnd(), entry.isFile ? "删除文件失败" : "删除文件夹失败", kCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_receivedRows.erase(m_receivedRows.begin() + row);
    FillReceivedFileList();
}

// Takes finished entries off the list and leaves the files on disk alone. The host is told through
// m_filesUnlisted when neither offers nor received rows remain.
void CChatFilePanel::OnClearReceivedList()
{
    std::erase_if(m_receivedRows, [](const FileEntry& row) { return row.status == kRowReceived; });
    FillReceivedFileList();
    if (m_receiver.Rows().empty() && m_receivedRows.empty() && m_filesUnlisted) m_filesUnlisted();
}

HWND CChatFilePanel::ReceiveWindow()
{
    return GetSafeHwnd();
}

std::optional<std::string> CChatFilePanel::ChooseSavePath(const std::string& name, const std::string& extension)
{
    return ChooseSaveFile(GetSafeHwnd(), {name, extension, "All Files (*.*)|*.*||"});
}

std::optional<std::string> CChatFilePanel::ChooseReceiveFolder()
{
    const std::vector<std::string> chosen = ChooseFolder(GetSafeHwnd(), "选择保存接收文件的文件夹", FolderUse::kSaveInto);
    // An empty choice becomes nullopt, which also keeps front() from being called on an empty
    // vector.
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
}

int CChatFilePanel::AskOverwrite(const std::string& text)
{
    return AskFileExists(m_host, text);
}

bool CChatFilePanel::AskYesNo(const std::string& text)
{
    // The chat window may be hidden at this point, as closing it can merely hide it, so it is
    // shown before the question appears.
    m_host->window()->show();
    return MessageBox(GetSafeHwnd(), text, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CChatFilePanel::ShowError(const std::string& text, const std::string& caption)
{
    MessageBox(GetSafeHwnd(), text, caption, MB_OK);
}

void CChatFilePanel::AddNoticeLine(const std::string& text, COLORREF colour)
{
    if (m_noticeLine) m_noticeLine(text, colour);
}

void CChatFilePanel::SendPendingReadNotice()
{
    if (m_readNotice) m_readNotice();
}

void CChatFilePanel::RowsChanged()
{
    FillRecvFileList();
}

// Appends only when the table holds exactly the rows before first; that keeps the selection and
// spares a rebuild. With first at 3 and five offers, a table of 3 rows gets rows 3 and 4, but a
// table of 2 is refilled. A first of 0 also takes the full path, which opens the panel.
void CChatFilePanel::RowsAdded(std::size_t first)
{
    if (m_recvList == nullptr || first == 0 || static_cast<int>(first) != m_recvList->rowCount()) {
        FillRecvFileList();
        return;
    }
    const QSignalBlocker quiet(m_recvList);
    AppendFileRows(m_recvList, m_receiver.Rows(), first, true);
    WidenColumnsFor(m_recvList, first);
}

// The newest reception goes to the top. The argument must not be an element of m_receivedRows: the
// insertion moves those, and row is read again for the notice line.
void CChatFilePanel::ReceivedRowAdded(const FileEntry& row)
{
    m_receivedRows.insert(m_receivedRows.begin(), row);
    FillReceivedFileList();
    AddNoticeLine(std::string(row.isFile ? "文件 " : "文件夹 ") + row.name + " 接收完成，保存路径: " + row.path,
                  kReceiveSummaryColor);
}

// A percentage outside 0 to 100 ends the display, so 100 still shows and 101 or -1 hides it. A
// host with a progress view of its own gets -1 for hiding; otherwise the panel's bar is used if
// there is one.
void CChatFilePanel::ShowProgress(int percent, const std::string& text)
{
    const bool showing = percent >= 0 && percent <= 100;
    if (m_progressView) {
        m_progressView(showing ? percent : -1, text);
    } else if (auto* bar = m_host->findChild<QProgressBar*>(QString::number(kChatProgress))) {
        if (showing) {
            bar->setRange(0, 100);
            bar->setValue(percent);
            bar->setFormat(GbkToQString(text));
        }
        bar->setVisible(showing);
    }
    // The offer buttons give way while progress is shown and come back when it ends.
    for (UINT id : {kChatReceive, kChatRecvCancel, kChatReceiveAll, kChatRejectAll}) {
        if (QPushButton* button = Button(id)) button->setVisible(!showing);
    }
    SetEnabled(kChatStopTransfer, showing);
    // Offers left waiting after a reception can be taken or refused together again.
    if (!showing && m_receiver.HasWaitingRow()) {
        SetEnabled(kChatReceiveAll, true);
        SetEnabled(kChatRejectAll, true);
    }
}

void CChatFilePanel::SetEnabled(UINT id, bool enabled) const
{
    if (QPushButton* button = Button(id)) button->setEnabled(enabled);
}

void CChatFilePanel::AutoReceiveStarted(int fileCount)
{
    if (m_autoReceiveNotice) m_autoReceiveNotice(fileCount);
}

void CChatFilePanel::EnableOfferButtons(bool waiting, bool stoppable)
{
    SetEnabled(kChatReceiveAll, waiting);
    SetEnabled(kChatRejectAll, waiting);
    SetEnabled(kChatStopTransfer, stoppable);
}

// The local paths of a drop, GBK; empty when it carries none.
std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // In a mixed drop the local files are kept and remote addresses are passed over.
        if (url.isLocalFile()) paths.push_back(QStringToGbk(url.toLocalFile()));
    }
    return paths;
}

// Handles the three drag events at the registered spots and leaves the rest to the base class.
// With no local path in the drag, the event ends at the host but goes on to a text box's own
// handling.
bool CChatFilePanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_dropSpots.count(watched) == 0 ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    // Qt derives the enter and move events from QDropEvent, so this cast holds for all three
    // types.
    auto* drag = static_cast<QDropEvent*>(event);
    const std::vector<std::string> paths = DroppedPaths(drag->mimeData());
    // Other drags (text, pictures) stay with the text boxes.
    if (paths.empty()) return watched == m_host;
    // Entering and moving must be accepted too, or Qt delivers no drop.
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The files are listed before m_sendNow runs, so they are already in m_sendFiles when the
        // host is told to send.
        AddSendPaths(paths);
        if (m_sendNow) m_sendNow();
    }
    return true;
}
