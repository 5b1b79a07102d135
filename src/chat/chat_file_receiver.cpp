/*
 * Takes a peer's file offers into a waiting list and brings the front one to being received,
 * rejected or dropped. An arriving offer is listed, queued behind or refused. ReceiveAllFiles or
 * OnReceiveFile then settles the target, ticks the wanted files and calls StartFileReceive;
 * ContinueReceiveAll drops a finished offer and may go on to the next. These steps work on
 * m_offers.Front(), so a chosen row's offer is first brought to the front. Longer operations hold
 * an OperationScope, which puts off withdrawals and the listing of queued offers until the
 * outermost scope ends.
 */
#include "chat/chat_file_receiver.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet.h"

#include <cerrno>
#include <optional>

namespace {

constexpr const char* kWithdrawalHeard = "对方说已取消发送这些文件（如仍想要，可以再接收试试）: ";

}  // namespace

CChatFileReceiver::CChatFileReceiver(FileReceiveWindow& window) : m_window(window) {}

CChatFileReceiver::~CChatFileReceiver()
{
    // The receive goes first: its job may hold an opener taken from m_offerFolder (see
    // PrepareJob).
    m_active.reset();
    m_offerFolder.Close();
}

void CChatFileReceiver::Attach(CSettings* settings, CMsgManager* manager, const BuddyRecord* peer,
                               AutoReceiveBudget* budget, std::function<SourceClass(const HostId&)> classOfSource)
{
    m_classOfSource = std::move(classOfSource);
    m_pSettings = settings;
    m_pMsgManager = manager;
    m_autoRule.Attach(settings, peer, budget);
}

// Returns the number of items listed now. The result is 0 when the text does not decode, and also
// when the offer was queued behind or refused.
int CChatFileReceiver::AddOffer(const MsgPacket& packet, const std::string& listText, std::int64_t now)
{
    const OperationScope operation(*this);
    std::unique_ptr<FileShareRecord> files = DecodeAttachedFileList(listText);
    if (files == nullptr) return 0;
    // Kept with the offer because the packet is gone by the time PrepareJob tells the job how to
    // read names.
    const bool utf8 = m_pMsgManager != nullptr && m_pMsgManager->ReadsUtf8(packet);
    PendingOffer offer{std::move(files), packet.address, packet.port, static_cast<DWORD>(packet.packetNumber), now, utf8};
    if (m_offers.HasRoom()) return ListOffer(std::move(offer));
    switch (m_offers.PutBehind(std::move(offer))) {
        case PendingFileOffers::Queued::kRefused:
            RefuseOffer(packet);
            break;
        case PendingFileOffers::Queued::kFirstBehind:
            m_window.AddNoticeLine("对方发来的文件太多：已有 " + std::to_string(PendingFileOffers::kMaxWaitingOffers) +
                                       " 批文件等待接收，此后发来的文件排在后面，您接收或拒收了等待中的文件后依次列出。",
                                   kReceiveWarningColor);
            break;
        case PendingFileOffers::Queued::kBehind:
            break;
    }
    return 0;
}

int CChatFileReceiver::ListOffer(PendingOffer offer)
{
    // This and the count are read before List, which fills the rows and takes the offer's contents
    // away.
    const bool firstIntoEmpty = m_offers.Rows().empty();
    const int count = static_cast<int>(offer.files->files.size());
    const std::size_t firstRow = m_offers.List(
        std::move(offer), [this](const std::string& offered, const std::string& used) { TellRenamed(offered, used); });
    m_window.EnableOfferButtons(true, IsReceiving());
    m_window.RowsAdded(firstRow);
    // An automatic receive starts here only for an offer that finds the list empty; one that joins
    // waiting rows is reached later through ContinueReceiveAll.
    if (firstIntoEmpty && m_autoRule.Mode() != 0) {
        m_autoRule.SetManual(false);
        // An offer held for the user is not announced as received automatically.
        if (ReceiveAllFiles()) m_window.AutoReceiveStarted(count);
    }
    return count;
}

BOOL CChatFileReceiver::IsReceiving() const
{
    return m_offers.IsReceiving();
}

BOOL CChatFileReceiver::HasWaitingRow() const
{
    return m_offers.HasWaitingRow();
}

const FileReceiveJob* CChatFileReceiver::ActiveJob() const
{
    return m_active != nullptr ? &m_active->job : nullptr;
}

// Leaves the front offer listed for the user instead of receiving it. Both callers come here
// before a new m_active is made, so there is no job to stop.
void CChatFileReceiver::HoldForManualReceive(const std::string& why)
{
    m_offerFolder.Close();
    m_window.AddNoticeLine(why, kReceiveWarningColor);
    if (!m_offers.Empty()) {
        // With the ticks cleared, StartFileReceive finds no wanted file in this offer until the
        // user chooses again.
        for (const auto& file : m_offers.Front().files->files)
            file->selected = FALSE;
    }
    m_window.EnableOfferButtons(!m_offers.Empty(), false);
    m_window.RowsChanged();
}

// Starts the front offer as a whole. FALSE means just that the automatic rule held the offer for
// the user; TRUE also covers an empty list, a receive already running and a cancelled dialog.
BOOL CChatFileReceiver::ReceiveAllFiles()
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (IsReceiving() || m_offers.Empty() || m_offers.Front().files->files.empty()) return TRUE;
    // Both references lead to records held by pointer, so they stay good if an offer arriving
    // during a dialog moves the list's elements.
    FileShareRecord& offer = *m_offers.Front().files;
    SharedFileRecord& first = *offer.files.front();
    BatchTarget target;
    // The target is settled before the batch is restarted and the files are ticked, so a cancelled
    // dialog leaves both as they were.
    const TargetFound found = m_autoRule.Mode() != 0 ? AutomaticTarget(first, target) : UserTarget(first, target);
    if (found != TargetFound::kFound) return found == TargetFound::kNone;
    m_window.EnableOfferButtons(false, true);
    // The offers of one "全部接收" go on as one batch, with one summary at its end.
    if (!target.continuesRun) m_batch.Restart();
    for (const auto& file : offer.files)
        file->selected = TRUE;
    m_batchFolder = target.folder;
    RememberSaveFolder(target.folder);
    for (FileEntry& row : m_offers.Rows())
        CopyStringN(row.path, JoinPathText(m_saveFolder, row.name).c_str(), sizeof row.path);
    RenameItem(first, target.name);
    m_bContinueAll = TRUE;
    // TRUE tells StartFileReceive that the save dialog has named this item, so an existing file of
    // that name is replaced without a second question. After a folder choice it is FALSE, and
    // AskOverwrite may ask.
    StartFileReceive(target.namedByDialog);
    return TRUE;
}

CChatFileReceiver::TargetFound CChatFileReceiver::AutomaticTarget(const SharedFileRecord& first, BatchTarget& target)
{
    // This tests the offer as a whole; StartFileReceive still reserves room item by item and can
    // hold the rest back later.
    if (!m_autoRule.Fits(m_offers.Front().address, *m_offers.Front().files)) {
        HoldForManualReceive(kOverAutoReceiveLimits);
        return TargetFound::kHeld;
    }
    const FileEntry* row = m_offers.RowOf(first.fileId);
    if (row == nullptr) return TargetFound::kNone;
    target.folder = m_autoRule.MakeFolder(row->time, &m_offerFolder);
    if (target.folder.empty()) {
        // The text depends on errno as MakeFolder left it. It is chosen before
        // HoldForManualReceive runs, whose Close could change errno.
        HoldForManualReceive(errno == ENOSPC || errno == EDQUOT
                                 ? "磁盘空间不足，对方发来的文件未能自动接收，请手动接收。"
                                 : "无法创建自动接收文件的文件夹，对方发来的文件未能自动接收，请手动接收。");
        return TargetFound::kHeld;
    }
    // The automatic receive never overwrites: an existing name gets a new one.
    target.name = FreeReceiveName(target.folder, first.path);
    return TargetFound::kFound;
}

// Finds the target in one of three ways: the folder of the run under way, a folder dialog for
// several rows, or a save dialog for a single one. Returns kNone when the user cancels.
CChatFileReceiver::TargetFound CChatFileReceiver::UserTarget(const SharedFileRecord& first, BatchTarget& target)
{
    m_offerFolder.Close();
    target.name = first.path;
    target.namedByDialog = FALSE;
    if (m_offers.Front().chosen && !m_batchFolder.empty()) {
        // One folder for every offer the user took with "全部接收".
        target.folder = m_batchFolder;
        // m_bOverwriteAll is left alone on this path, so an "overwrite all" answer given for one
        // offer of the run still holds for the next.
        target.continuesRun = true;
        return TargetFound::kFound;
    }
    // The rows of all listed offers count, not just the front one's: two offers of one file each
    // already lead to the folder dialog.
    if (m_offers.Rows().size() > 1) {
        // Several items at once: the user chooses where they all go, not a name for the first.
        const std::optional<std::string> chosen = m_window.ChooseReceiveFolder();
        if (!chosen) return TargetFound::kNone;
        target.folder = *chosen;
        // Reset here because StartFileReceive does so only for an item named by the dialog.
        m_bOverwriteAll = FALSE;
    } else {
        const std::string extension = ItemKind(first.attributes) == kItemFolder ? "" : GetPathExtension(first.path);
        const std::optional<std::string> chosen = m_window.ChooseSavePath(first.path, extension);
        if (!chosen) return TargetFound::kNone;
        target.folder = GetPathFolder(*chosen);
        target.name = GetPathFileName(*chosen);
        target.namedByDialog = TRUE;
    }
    // Marked only after the dialog was confirmed, so cancelling does not commit the waiting offers
    // to a run.
    if (m_autoRule.Manual()) m_offers.SetChosen(true);
    return TargetFound::kFound;
}

void CChatFileReceiver::OnReceiveAll()
{
    m_autoRule.SetManual(true);
    ReceiveAllFiles();
}

void CChatFileReceiver::OnReceiveFile(int row)
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (row < 0 || row >= static_cast<int>(m_offers.Rows().size()) || IsReceiving()) return;
    // The same index is used on the rows afterwards, so BringToFront must reorder the offers and
    // leave the rows in place.
    if (!m_offers.BringToFront(row)) return;
    // A copy: rows of offers that arrive while the dialog is open may move the list.
    const FileEntry entry = m_offers.Rows()[row];
    if (!m_offers.Empty() && !m_offers.Front().files->files.empty()) {
        const std::string extension = entry.isFile ? GetPathExtension(entry.name) : "";
        if (const std::optional<std::string> chosen = m_window.ChooseSavePath(entry.name, extension)) {
            m_window.EnableOfferButtons(false, true);
            m_batch.Restart();
            m_batchFolder = GetPathFolder(*chosen);
            m_offerFolder.Close();
            RememberSaveFolder(m_batchFolder);
            for (const auto& file : m_offers.Front().files->files) {
                file->selected = file->fileId == entry.id ? TRUE : FALSE;
                if (file->selected) RenameItem(*file, GetPathFileName(*chosen));
            }
            // Must be cleared before the start: FinishItem reads it to decide whether to go on to
            // other files and offers.
            m_bContinueAll = FALSE;
            m_autoRule.SetManual(true);
            StartFileReceive(TRUE);
        }
    }
    m_window.RowsChanged();
}

void CChatFileReceiver::OnRejectFile(int row)
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (row < 0 || row >= static_cast<int>(m_offers.Rows().size()) || IsReceiving()) return;
    if (!m_window.AskYesNo("您是否真的要拒收您选中的这文件？")) return;
    if (!m_offers.BringToFront(row)) return;
    FileShareRecord& offer = *m_offers.Front().files;
    const DWORD rowId = m_offers.Rows()[row].id;
    for (int i = static_cast<int>(offer.files.size()) - 1; i >= 0; --i) {
        if (offer.files[i]->fileId != rowId) continue;
        m_offers.RemoveRow(row);
        RemoveSharedFile(&offer, i);
        m_window.RowsChanged();
        break;
    }
    // The sender is told only once the offer's last item is gone. Of three files, rejecting two
    // sends nothing and the third sends the release, before ContinueReceiveAll drops the front
    // that holds the address.
    if (offer.files.empty()) {
        TellSenderRejected();
        ContinueReceiveAll();
    }
}

void CChatFileReceiver::RejectAllFiles(BOOL ask)
{
    const OperationScope operation(*this);
    if (ask) m_window.SendPendingReadNotice();
    for (;;) {
        if (IsReceiving()) return;
        if (ask && !m_window.AskYesNo("您是否真的要拒收全部文件？")) return;
        if (m_offers.Empty() || m_offers.Front().files->files.empty()) return;
        // The order matters: the release needs the front offer's address and packet number, and
        // AdvanceOffer discards them.
        m_offers.RemoveRowsOf(m_offers.Front());
        m_offers.Front().files->files.clear();
        TellSenderRejected();
        ReleaseCurrentOffer();
        AdvanceOffer();
        m_window.RowsChanged();
        // "全部拒收" goes on to every offer, also after a single file was received or failed (which
        // ends "receive all"): otherwise the rows of later offers would stay.
        if (m_offers.Empty()) return;
        if (!m_window.AskYesNo("您还有未接收的文件,您是否继续全部拒收?")) return;
        // The user has just agreed to go on, so the next round skips the opening question.
        ask = FALSE;
    }
}

// Drops the front offer without sending a release for it. The names are collected before its rows
// go, and with goOn false the run ends after this offer.
void CChatFileReceiver::DropCurrentOffer(const std::string& why, bool goOn)
{
    const std::string names = PendingFileOffers::Names(m_offers.Front());
    m_offers.RemoveRowsOf(m_offers.Front());
    m_window.AddNoticeLine(why + names, kReceiveWarningColor);
    m_autoRule.SetManual(false);
    if (!goOn) m_bContinueAll = FALSE;
    ContinueReceiveAll();
}

void CChatFileReceiver::TellSenderRejected()
{
    if (m_offers.Empty()) return;
    const PendingOffer& offer = m_offers.Front();
    ReleaseAtSender(offer.address, offer.port, offer.packetNo);
}

void CChatFileReceiver::ReleaseAtSender(DWORD address, DWORD port, DWORD packetNo, DWORD options)
{
    // The release lets the sender drop the offer instead of keeping the files for us.
    if (m_pMsgManager == nullptr) return;
    HostId sender;
    sender.address = address;
    sender.port = port;
    m_pMsgManager->SendNumber(&sender, kCommandReleaseFiles | options, static_cast<int>(packetNo), 0, 0);
}

void CChatFileReceiver::RefuseOffer(const MsgPacket& packet)
{
    // The program's own refusal: the sender's user reads that too many offers wait, not a rejection.
    ReleaseAtSender(packet.address, packet.port, static_cast<DWORD>(packet.packetNumber), kOptionAutomatic);
    // The release above goes out for each refused offer; this check keeps the chat from getting a
    // line for each one too.
    if (!m_offers.FirstRefusal()) return;
    m_window.AddNoticeLine("对方发来的文件太多：已有 " + std::to_string(PendingFileOffers::kMaxWaitingOffers) +
                               " 批文件等待接收，此后发来的文件都被拒收，直到您接收或拒收了等待中的文件。",
                           kReceiveWarningColor);
}

// Stops the running receive but leaves the offer in the list. It has to come before AdvanceOffer,
// since m_active->file points into the front offer's records.
void CChatFileReceiver::ReleaseCurrentOffer()
{
    if (m_active != nullptr) {
        m_active->Stop();
        m_active.reset();
    }
}

void CChatFileReceiver::ListOffersBehind()
{
    while (std::optional<PendingOffer> offer = m_offers.TakeBehind())
        ListOffer(std::move(*offer));
}

void CChatFileReceiver::AdvanceOffer()
{
    m_offers.DropFront();
    m_window.EnableOfferButtons(!m_offers.Empty(), false);
}

// Drops the front offer, then goes on if a run is under way. With A finished, B chosen and C
// arrived later, B starts unasked and C brings up the question.
void CChatFileReceiver::ContinueReceiveAll()
{
    ReleaseCurrentOffer();
    AdvanceOffer();
    m_window.RowsChanged();
    if (!m_bContinueAll || m_offers.Empty()) return;
    if (m_autoRule.Mode() != 0)
        ReceiveAllFiles();
    else if (m_offers.Front().chosen)
        OnReceiveAll();
    // Only offers that came during the run ask; on yes they go into the run's folder, asked no more.
    else if (m_window.AskYesNo("您还有未接收的文件,您是否继续全部接收?")) {
        // The mark lets UserTarget reuse m_batchFolder instead of opening a dialog.
        m_offers.SetChosen(true);
        OnReceiveAll();
    }
}

// FinishItem asks this while the finished offer is still in front, hence index 1. The conditions
// must match those under which UserTarget sets continuesRun: if they differ, a run's summary is
// shown too early or its totals are lost.
bool CChatFileReceiver::RunTakesNextOffer() const
{
    return m_bContinueAll && m_autoRule.Mode() == 0 && Offers().size() > 1 && Offers()[1].chosen &&
           !m_batchFolder.empty();
}

void CChatFileReceiver::TellRenamed(const std::string& escapedOffered, const std::string& used)
{
    m_window.AddNoticeLine("对方发来的文件名“" + escapedOffered + "”不能直接使用，已改名为“" + used + "”。",
                           kReceiveWarningColor);
}

CChatFileReceiver::OperationScope::~OperationScope()
{
    if (--m_receiver.m_operationDepth > 0) return;
    while (!m_receiver.m_deferredWithdrawals.empty()) {
        // Copied and erased before the call, because OnOfferWithdrawn opens a scope of its own
        // whose end runs this same loop; an entry still in the list would be handled again without
        // end.
        const Withdrawal next = m_receiver.m_deferredWithdrawals.front();
        m_receiver.m_deferredWithdrawals.erase(m_receiver.m_deferredWithdrawals.begin());
        m_receiver.OnOfferWithdrawn(next.address, next.port, next.packetNo);
    }
    // Once the operation is over, the offers behind the list take the places it freed.
    if (m_receiver.m_offers.AnyBehind() && m_receiver.m_offers.HasRoom()) {
        // Keeps the depth above zero while listing. Otherwise the scope inside ReceiveAllFiles,
        // which ListOffer may call, would end at zero and start listing again from within the
        // loop.
        const OperationScope listing(m_receiver);
        m_receiver.ListOffersBehind();
    }
}

void CChatFileReceiver::OnOfferWithdrawn(DWORD address, DWORD port, DWORD packetNo)
{
    // An operation may be waiting in a dialog while it relies on the front offer, so the
    // withdrawal is kept and replayed when the outermost scope ends.
    if (m_operationDepth > 0) {
        m_deferredWithdrawals.push_back({address, port, packetNo});
        return;
    }
    const OperationScope operation(*this);
    // The datagram only marks the offer (anyone on the LAN can send it from the sender's place): a
    // receive under way ends by its stream, and a waiting offer stays to be asked for; a connection
    // the sender then closes before any byte ends it as withdrawn.
    const PendingOffer* marked = m_offers.MarkWithdrawn(address, port, packetNo);
    // No line is shown for an unknown offer, nor for the one being received: ReportFileReceiveEnd
    // reads the mark when that stream ends and reports it there.
    if (marked == nullptr || (marked == &Offers().front() && m_active != nullptr)) return;
    m_window.AddNoticeLine(kWithdrawalHeard + PendingFileOffers::Names(*marked), kReceiveWarningColor);
}
