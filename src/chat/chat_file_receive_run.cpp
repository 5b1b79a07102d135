// One item's receive in the chat window's receiver: its start (the target's name, the job and its
// bounds, the worker), its progress and faults, and its end with the batch's summary.
#include "chat/chat_file_receiver.h"

#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "transfer/file_request.h"
#include "transfer/received_name.h"

#include <algorithm>

namespace {

constexpr const char* kWithdrawnBySender = "对方已取消发送这些文件，无法接收: ";
constexpr const char* kSenderBusy = "对方正忙，暂时不能发送这些文件，请稍后再接收: ";

}  // namespace

BOOL CChatFileReceiver::StartFileReceive(BOOL firstOfBatch)
{
    if (m_offers.Empty() || m_pMsgManager == nullptr) return FALSE;
    PendingOffer& offer = m_offers.Front();
    const auto wanted = std::find_if(offer.files->files.begin(), offer.files->files.end(),
                                     [](const auto& file) { return file->selected != FALSE; });
    if (wanted == offer.files->files.end()) return FALSE;
    SharedFileRecord& file = **wanted;
    if (firstOfBatch) m_bOverwriteAll = FALSE;
    std::uint64_t reservation = 0;
    ReceiveAmount allowed;
    if (m_autoRule.Mode() != 0) {
        reservation = m_autoRule.Reserve(offer.address, file, allowed);
        if (reservation == 0) {
            HoldForManualReceive(kOverAutoReceiveLimits);
            return FALSE;
        }
    }
    // Every item goes into the batch's folder unless the user names another place for it.
    RememberSaveFolder(m_batchFolder);
    m_active = std::make_unique<ActiveFileReceive>();
    m_active->file = &file;
    m_active->serial = ++m_receiveSerial;
    m_active->budget = reservation != 0 ? m_autoRule.Budget() : nullptr;
    m_active->reservation = reservation;
    BOOL replace = FALSE;
    if (!SettleTargetName(file, firstOfBatch, replace)) {
        ReportFileReceiveEnd(ReceiveEnd::kSkipped);
        return TRUE;
    }
    PrepareJob(offer, file, replace, allowed);
    LaunchReceive(file);
    return TRUE;
}

void CChatFileReceiver::PrepareJob(const PendingOffer& offer, SharedFileRecord& file, BOOL replace,
                                   ReceiveAmount allowed)
{
    ActiveFileReceive& active = *m_active;
    if (m_pSettings != nullptr && m_pSettings->RECVTRANSMAX_STR >= 8)
        active.job.bufferSize = ReceiveBufferFor(m_pSettings->RECVTRANSMAX_STR);
    BeginReceive(active.job, file, m_saveFolder);
    active.job.replaceExisting = replace;
    if (m_saveFolder == m_batchFolder) active.job.openSaveFolder = m_offerFolder.Opener();
    active.job.namesInUtf8 = offer.namesInUtf8;
    if (active.reservation != 0) {
        // The job may write what was reserved and no more (0 would mean no bound at all).
        active.job.maxEntries = allowed.files;
        active.job.maxBytes = std::max<std::uint64_t>(allowed.bytes, 1);
        if (ItemKind(file.attributes) == kItemFolder) active.job.admitEntry = m_autoRule.EntryAdmission(active.reservation);
    }
    active.address = offer.address;
    active.port = offer.port;
    // Classed here, on the window's thread, where the host list may be read.
    if (m_classOfSource) {
        HostId sender{};
        sender.address = offer.address;
        sender.port = offer.port;
        active.sourceClass = m_classOfSource(sender);
    }
    active.job.timeBound = ReceiveTimeBoundFor(active.sourceClass);
    active.job.sourceClass = active.sourceClass;
    active.request = BuildFileRequest(*m_pMsgManager, offer.packetNo, file);
}

void CChatFileReceiver::LaunchReceive(SharedFileRecord& file)
{
    m_window.ShowProgress(0, "准备接收 " + file.path + " ...");
    SetRecvFileStatus(&file, kRowReceiving);
    m_active->startTick = GetTickCount();
    m_active->lastTick = m_active->startTick;
    m_batch.ItemBegan(m_active->startTick);
    m_active->Launch(m_window.ReceiveWindow());
}

BOOL CChatFileReceiver::SettleTargetName(SharedFileRecord& file, BOOL firstOfBatch, BOOL& replace)
{
    const std::string path = JoinPathText(m_saveFolder, file.path);
    if (!PathExists(path)) return TRUE;
    if (m_autoRule.Mode() != 0) {
        RenameItem(file, FreeReceiveName(m_saveFolder, file.path));
        return TRUE;
    }
    std::optional<std::string> other;
    if (ItemKind(file.attributes) == kItemFolder) {
        // A folder is never merged into one that exists: the user names another.
        other = m_window.ChooseSavePath(file.path, "");
    } else if (IsDirectory(path)) {
        // The job gives the file a free name beside the folder.
        return TRUE;
    } else if (firstOfBatch || m_bOverwriteAll) {
        // The save dialog asked already, or the user answered "全部覆盖".
        replace = TRUE;
        return TRUE;
    } else {
        const int answer = m_window.AskOverwrite("文件: " + path + " 已存在，您是否要覆盖此文件?");
        if (answer == kOverwriteAll) m_bOverwriteAll = TRUE;
        if (answer == kOverwriteFile || answer == kOverwriteAll) {
            replace = TRUE;
            return TRUE;
        }
        if (answer == kSkipFile) return FALSE;
        other = m_window.ChooseSavePath(file.path, GetPathExtension(file.path));
    }
    if (!other) return FALSE;
    RememberSaveFolder(GetPathFolder(*other));
    RenameItem(file, GetPathFileName(*other));
    return TRUE;
}

void CChatFileReceiver::RenameItem(SharedFileRecord& file, const std::string& name)
{
    file.path = name;
    if (FileEntry* row = m_offers.RowOf(file.fileId)) {
        CopyStringN(row->name, name.c_str(), sizeof row->name);
        CopyStringN(row->path, JoinPathText(m_saveFolder, name).c_str(), sizeof row->path);
    }
}

void CChatFileReceiver::RememberSaveFolder(const std::string& folder)
{
    // The settings remember where the last item was saved.
    m_saveFolder = folder;
    if (m_pSettings != nullptr) CopyStringN(m_pSettings->LASTSAVE_STR, folder.c_str(), MAX_PATH);
}

void CChatFileReceiver::UpdateTransferProgress()
{
    if (m_active == nullptr || !m_active->connected) return;
    int percent = 0;
    const std::string text = m_active->ProgressText(percent);
    m_window.ShowProgress(std::clamp(percent, 0, 100), text);
}

void CChatFileReceiver::OnWorkerEnd(WPARAM serial)
{
    const OperationScope operation(*this);
    if (m_active != nullptr && m_active->serial == serial && m_active->job.state >= kReceiveDone)
        ReportFileReceiveEnd(ReceiveEnd::kEnded);
}

void CChatFileReceiver::OnReceiveWaits(WPARAM serial)
{
    if (m_active == nullptr || m_active->serial != serial || m_active->connected) return;
    m_window.ShowProgress(0, "等待接收 " + m_active->file->path + " ...");
    m_window.AddNoticeLine("同时接收的文件太多，文件 " + m_active->file->path + " 正在等待接收，轮到时会自动开始。",
                           kReceiveWarningColor);
}

void CChatFileReceiver::OnStopTransfer()
{
    const OperationScope operation(*this);
    if (m_active == nullptr) return;
    // Nothing is released: the files wait, and the sender keeps them for a later receive.
    ReportFileReceiveEnd(ReceiveEnd::kStoppedByUser);
}

void CChatFileReceiver::ReportFault(ReceiveFault fault, const std::string& path)
{
    switch (fault) {
        case ReceiveFault::kCannotCreate:
            m_window.ShowError("创建文件失败", path + kPartialSuffix);
            break;
        case ReceiveFault::kTooDeep:
            m_window.AddNoticeLine(
                "接收的文件夹层次太深（超过" + std::to_string(kMaxReceivedFolderDepth) + "层），已停止接收。",
                kReceiveWarningColor);
            break;
        case ReceiveFault::kCannotWrite:
            m_window.ShowError("文件不能写", path);
            break;
        case ReceiveFault::kOverLimit:
            m_window.AddNoticeLine("接收的文件超出了自动接收的数量或大小限制，已停止接收。", kReceiveWarningColor);
            break;
        case ReceiveFault::kDiskFull:
            m_window.AddNoticeLine("磁盘空间不足，已停止接收。", kReceiveWarningColor);
            break;
        case ReceiveFault::kPeerClosed:
            m_window.AddNoticeLine("文件 " + path + " 接收中断：对方关闭了连接。", kReceiveWarningColor);
            break;
        case ReceiveFault::kTimedOut:
            m_window.AddNoticeLine("文件 " + path + " 接收超时：对方长时间没有发来数据，已停止接收。",
                                   kReceiveWarningColor);
            break;
        case ReceiveFault::kBadStream:
            m_window.AddNoticeLine("文件 " + path + " 接收中断：对方发来的数据不是文件夹条目，已停止接收。",
                                   kReceiveWarningColor);
            break;
        case ReceiveFault::kNoDescriptors:
            m_window.AddNoticeLine("文件 " + path + " 接收失败：同时打开的文件和连接太多，请稍后再接收。",
                                   kReceiveWarningColor);
            break;
        case ReceiveFault::kTooSlow:
            m_window.AddNoticeLine("文件 " + path + " 接收中断：对方发送得太慢。", kReceiveWarningColor);
            break;
        case ReceiveFault::kPushedOut:
            m_window.AddNoticeLine("文件 " + path + " 接收中断：同时接收的文件太多，已让位给其他发送人的文件。",
                                   kReceiveWarningColor);
            break;
        case ReceiveFault::kYielded:
            m_window.AddNoticeLine("文件 " + path + " 接收暂停：对方发送得慢，已让位给等待接收的其他文件。",
                                   kReceiveWarningColor);
            break;
        case ReceiveFault::kNone:
            break;
    }
}

void CChatFileReceiver::ReportFileReceiveEnd(ReceiveEnd end)
{
    const bool cancelled = end != ReceiveEnd::kEnded;
    if (m_active == nullptr) return;
    // Held to the end of the report: its reservation is settled only after the next item reserved.
    const std::unique_ptr<ActiveFileReceive> active = std::move(m_active);
    active->Stop();
    active->lastTick = GetTickCount();
    FileReceiveJob& job = active->job;
    m_batch.ItemEnded(active->lastTick, job.itemBytes, job.itemFiles);
    SharedFileRecord* file = active->file;
    TellItemNames(job, *file);
    const SharedFileRecord item = *file;  // the offer lets go of the file below
    // A close before any byte is told of once, below, not as a broken connection: the sender's
    // withdrawal when it said so, else a sender too busy to serve now.
    const bool refused = !cancelled && SenderRefusedItem(job);
    // A stream the sender ended after it said it withdrew: the offer goes, as the sender let it go.
    const bool withdrawn = !cancelled && job.state != kReceiveDone && job.fault == ReceiveFault::kPeerClosed &&
                           m_offers.Front().withdrawalHeard;
    const std::string target = JoinPathText(m_saveFolder, file->path);
    if (!refused && !withdrawn) ReportFault(job.fault, job.filePath.empty() ? target : job.filePath);
    m_window.ShowProgress(-1, "");
    if (job.state == kReceiveDone && !cancelled)
        FinishItem(file, item);
    else
        EndUnfinished(end, refused, withdrawn, job.partialBytes, file, item);
}

void CChatFileReceiver::TellItemNames(FileReceiveJob& job, SharedFileRecord& file)
{
    for (const RenamedItem& renamed : job.renamedItems)
        TellRenamed(renamed.offered, renamed.used);
    // A single file that could not take its name is found under the one it got.
    if (!job.isFolder && !job.renamedItems.empty()) RenameItem(file, job.renamedItems.back().used);
    const std::string target = JoinPathText(m_saveFolder, file.path);
    for (const std::string& left : job.renameFailures) {
        const std::string name = GetPathFileName(left);
        m_window.AddNoticeLine("文件 " + target + " 保存失败，如果文件正在使用，请关闭此文件，然后把该目录下的文件 " + name +
                                   " 重命名为 " + file.path + " ",
                               kReceiveWarningColor);
    }
}

void CChatFileReceiver::FinishItem(SharedFileRecord* file, const SharedFileRecord& item)
{
    PendingOffer& offer = m_offers.Front();
    SetRecvFileStatus(file, kRowReceived);
    const int position = FindSharedFileIndex(offer.files.get(), file);
    const bool another = m_bContinueAll &&
                         std::any_of(offer.files->files.begin(), offer.files->files.end(),
                                     [file](const auto& other) { return other.get() != file && other->selected; });
    if (position >= 0) RemoveSharedFile(offer.files.get(), position);
    if (another) {
        StartFileReceive(FALSE);
        return;
    }
    if (!RunTakesNextOffer()) {
        ShowSummary(m_batch.FinishedLine(m_bContinueAll != FALSE, item));
        m_batch.Restart();
    }
    m_offerFolder.Close();
    m_autoRule.SetManual(false);
    if (m_bContinueAll || offer.files->files.empty()) ContinueReceiveAll();
    m_window.EnableOfferButtons(!m_offers.Empty(), false);
}

void CChatFileReceiver::EndUnfinished(ReceiveEnd end, bool refused, bool withdrawn, std::uint64_t partialBytes,
                                      SharedFileRecord* file, const SharedFileRecord& item)
{
    const bool cancelled = end != ReceiveEnd::kEnded;
    // A batch that ends here leaves no empty folder of its own.
    m_offerFolder.Close();
    if (m_bContinueAll && !refused && !withdrawn && end != ReceiveEnd::kStoppedByUser) {
        m_window.AddNoticeLine("文件传送错误!", kReceiveSummaryColor);
        if (cancelled) m_window.AddNoticeLine("取消文件传送!", kReceiveSummaryColor);
    }
    if (!refused) ShowSummary(m_batch.UnfinishedLine(cancelled, partialBytes, item));
    if (withdrawn) {
        DropCurrentOffer(kWithdrawnBySender, true);
        return;
    }
    // A stopped or broken receive keeps its offer: only a refusal lets the sender go, so the user may
    // take the files again later, and a passing fault loses nothing.
    m_offers.SetChosen(false);
    PendingOffer& offer = m_offers.Front();
    for (const auto& other : offer.files->files)
        other->selected = FALSE;
    SetRecvFileStatus(file, kRowWaiting);
    if (refused) {
        m_window.AddNoticeLine(kSenderBusy + PendingFileOffers::Names(offer), kReceiveWarningColor);
    } else if (end != ReceiveEnd::kSkipped) {
        m_window.AddNoticeLine(std::string(end == ReceiveEnd::kStoppedByUser ? "您中断了文件传送，" : "") +
                                   "这些文件仍在等待接收，可以再次接收: " + PendingFileOffers::Names(offer),
                               kReceiveWarningColor);
    }
    m_autoRule.SetManual(false);
    m_window.EnableOfferButtons(true, false);
    m_window.RowsChanged();
}

void CChatFileReceiver::ShowSummary(const std::string& line)
{
    m_lastSummary = line;
    m_window.AddNoticeLine(line, kReceiveSummaryColor);
}

void CChatFileReceiver::SetRecvFileStatus(const SharedFileRecord* file, int state)
{
    m_offers.SetRowState(file, state, [this](const FileEntry& row) { m_window.ReceivedRowAdded(row); });
    m_window.RowsChanged();
}
