#include "chat/chat_file_receiver.h"

#include "common/file_helpers.h"
#include "common/ip_address_text.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/size_text.h"
#include "common/string_helpers.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet.h"
#include "platform/async_select.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_window.h"
#include "transfer/file_request.h"
#include "transfer/receive_slots.h"
#include "transfer/received_name.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kConnectSteps = 120;
constexpr int kIdleSteps = 120;
constexpr std::uint64_t kMegabyte = 1 << 20;
constexpr const char* kUnsafeFileChars = "\\/:*?\"<>|";
constexpr const char* kOverAutoReceiveLimits = "对方发来的文件超出了自动接收的数量或大小限制，请手动接收。";
constexpr const char* kWithdrawnBySender = "对方已取消发送这些文件，无法接收: ";
constexpr const char* kWithdrawalHeard = "对方说已取消发送这些文件（如仍想要，可以再接收试试）: ";
constexpr const char* kSenderBusy = "对方正忙，暂时不能发送这些文件，请稍后再接收: ";

// The sender's display name as one component of a folder name.
std::string SenderFolderName(const BuddyRecord& peer)
{
    std::string name(FixedFieldText(peer.displayName));
    for (char& c : name) {
        if (c != 0 && std::strchr(kUnsafeFileChars, c) != nullptr) c = '_';
    }
    return CheckReceivedName(name).name;
}

std::string TimeText(std::int64_t localSeconds, const char* format)
{
    const std::time_t time = static_cast<std::time_t>(localSeconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string SizeText(std::uint64_t size)
{
    char text[64] = {};
    FormatSizeText(text, sizeof text, static_cast<std::int64_t>(size), 0);
    return text;
}

}  // namespace

std::string FreeReceiveName(const std::string& folder, const std::string& name)
{
    if (!PathExists(JoinPathText(folder, name))) return name;
    const std::string title = GetPathTitle(name);
    const std::string extension = GetPathExtension(name);
    for (int n = 1;; ++n) {
        std::string candidate = title + "(" + std::to_string(n) + ")";
        if (!extension.empty()) candidate += "." + extension;
        if (!PathExists(JoinPathText(folder, candidate))) return candidate;
    }
}

// The running receive of one offered item: its worker and the job it fills.
struct CChatFileReceiver::ActiveReceive {
    FileReceiveJob job;
    SharedFileRecord* file = nullptr;
    DWORD address = 0;
    DWORD port = 0;
    std::string request;
    SourceClass sourceClass = SourceClass::kStranger;
    std::atomic<bool> keepGoing{true};
    std::atomic<bool> connected{false};
    DWORD startTick = 0;
    std::atomic<DWORD> lastTick{0};
    std::thread thread;
    DWORD serial = 0;  // tells this receive's end message from a stopped one's
    // The automatic receive's reservation, settled with what the job wrote once it is over.
    AutoReceiveBudget* budget = nullptr;
    std::uint64_t reservation = 0;

    ~ActiveReceive()
    {
        Stop();
        if (budget != nullptr) budget->Settle(reservation, {job.itemFiles + job.itemFolders, job.itemBytes});
    }

    void Run(HWND window)
    {
        // Only so many receives run at once, by the sender's class; the others wait here, holding no
        // descriptor, and a receive the slots push out for another stops.
        job.running = true;
        const ReceiveSlot slot(
            SharedReceiveSlots(), address, sourceClass, keepGoing, [this] { job.running = false; },
            [this, window] { PostMessage(window, WM_RECEIVE_WAITS, serial, 0); });
        if (slot.Held() && job.running) job.socket = OpenFileRequest(address, port, request, keepGoing, kConnectSteps);
        if (job.socket == INVALID_SOCKET) {
            job.state = kReceiveFailed;
            job.fault = slot.PushedOut() ? ReceiveFault::kPushedOut : OpeningFault(WSAGetLastError(), ReceiveFault::kNone);
        } else {
            connected = true;
            ReceiveItem(job, kIdleSteps, [this, window, &slot](bool finished) {
                if (finished) return;
                slot.Touch(job.arrived);
                lastTick = GetTickCount();
                PostMessage(window, WM_RECEIVE_PROGRESS, 0, 0);
            });
            if (slot.PushedOut() && job.state != kReceiveDone) job.fault = ReceiveFault::kPushedOut;
            if (slot.Yielded() && job.state != kReceiveDone) job.fault = ReceiveFault::kYielded;
        }
        PostMessage(window, WM_RECEIVE_SOCKET, serial, FD_CLOSE);
    }

    void Stop()
    {
        keepGoing = false;
        job.running = false;
        if (thread.joinable()) thread.join();
        if (job.socket != INVALID_SOCKET) CloseSocket(job.socket);
        job.socket = INVALID_SOCKET;
    }
};

CChatFileReceiver::CChatFileReceiver(FileReceiveWindow& window) : m_window(window) {}

CChatFileReceiver::~CChatFileReceiver()
{
    m_active.reset();
    m_offerFolder.Close();
}

void CChatFileReceiver::Attach(CSettings* settings, CMsgManager* manager, const BuddyRecord* peer,
                               AutoReceiveBudget* budget, std::function<SourceClass(const HostId&)> classOfSource)
{
    m_classOfSource = std::move(classOfSource);
    m_pSettings = settings;
    m_pMsgManager = manager;
    m_pPeer = peer;
    m_pBudget = budget;
}

int CChatFileReceiver::AddOffer(const MsgPacket& packet, const std::string& listText, std::int64_t now)
{
    const OperationScope operation(*this);
    std::unique_ptr<FileShareRecord> files = DecodeAttachedFileList(listText);
    if (files == nullptr) return 0;
    const bool utf8 = m_pMsgManager != nullptr && m_pMsgManager->m_peerEncodings.ReadsUtf8(packet);
    PendingOffer offer{std::move(files), packet.address, packet.port, static_cast<DWORD>(packet.packetNumber), now, utf8};
    if (m_offers.size() < kMaxWaitingOffers) return ListOffer(std::move(offer));
    if (m_offersBehind.size() >= kMaxOffersBehind) {
        RefuseOffer(packet);
        return 0;
    }
    m_offersBehind.push_back(std::move(offer));
    if (!m_behindTold) {
        m_behindTold = true;
        m_window.AddNoticeLine("对方发来的文件太多：已有 " + std::to_string(kMaxWaitingOffers) +
                                   " 批文件等待接收，此后发来的文件排在后面，您接收或拒收了等待中的文件后依次列出。",
                               kReceiveWarningColor);
    }
    return 0;
}

int CChatFileReceiver::ListOffer(PendingOffer offer)
{
    std::unique_ptr<FileShareRecord>& files = offer.files;
    const bool firstIntoEmpty = m_recvRows.empty();
    const std::size_t firstRow = m_recvRows.size();
    const int offerNumber = static_cast<int>(m_offers.size()) + 1;
    for (const auto& file : files->files) {
        // The name is settled here once, so that the row, the request and the save all use the safe one.
        CheckedName checked = CheckReceivedName(file->path);
        if (checked.changed) TellRenamed(EscapedNameText(file->path), checked.name);
        file->path = std::move(checked.name);
        FileEntry row;
        row.status = kRowWaiting;
        row.isFile = ItemKind(file->attributes) == kItemFolder ? 0 : 1;
        CopyStringN(row.name, file->path.c_str(), sizeof row.name);
        row.size = file->size;
        row.record = file.get();
        m_nextRowId = NextFileId(m_nextRowId);
        row.id = file->fileId = m_nextRowId;
        row.time = offer.arrivalTime;
        row.offerNumber = offerNumber;
        m_recvRows.push_back(row);
    }
    const int count = static_cast<int>(files->files.size());
    m_offers.push_back(std::move(offer));
    m_window.EnableOfferButtons(true, IsReceiving());
    m_window.RowsAdded(firstRow);
    if (firstIntoEmpty && GetAutoRecvFileMode() != 0) {
        m_bManualReceive = FALSE;
        // An offer held for the user is not announced as received automatically.
        if (ReceiveAllFiles()) m_window.AutoReceiveStarted(count);
    }
    return count;
}

int CChatFileReceiver::GetAutoRecvFileMode() const
{
    if (m_bManualReceive || m_pSettings == nullptr || m_pPeer == nullptr) return 0;
    const auto group = m_pSettings->groupNameIndex.find(std::string(FixedFieldText(m_pPeer->localGroup)));
    if (group != m_pSettings->groupNameIndex.end()) {
        const long index = std::strtol(group->second.c_str(), nullptr, 10);
        if (index >= 0 && index < static_cast<long>(m_pSettings->MemberGroups.size())) {
            const int value = m_pSettings->MemberGroups[index].autoReceive;
            if (value / 10 != 0) return value % 10;
        }
    }
    return m_pSettings->AutoRecvFile;
}

std::string CChatFileReceiver::MakeAutoRecvFolder(std::int64_t offerTime, OfferFolder* made) const
{
    if (m_pSettings == nullptr || m_pPeer == nullptr) return {};
    std::string base;
    const std::string custom = m_pSettings->CustomRecvPath;
    if (m_pSettings->IsCustomFilePath != 0 && !custom.empty() &&
        (EnsureFolderExists(custom, TRUE) || IsDirectory(custom)))
        base = custom;
    else
        base = JoinPathText(JoinPathText(m_pSettings->SYSWORKDIR_STR, "tovik"), "AutoRecv Files");
    if (!CreateFolderTree(base)) return {};
    std::vector<std::string> levels;
    if (m_pSettings->AutoRecvPath != 0)
        levels = {SenderFolderName(*m_pPeer) + "(" + FormatIpAddress(ntohl(m_pPeer->address)) + ")",
                  TimeText(LocalUnixSeconds(), "%Y-%m-%d") + " " + TimeText(offerTime, "%H_%M_%S")};
    OfferFolder unkept(nullptr);
    if (!(made != nullptr ? *made : unkept).Make(base, levels)) return {};
    std::string path = base;
    for (const std::string& name : levels)
        path = JoinPathText(path, name);
    return path;
}

BOOL CChatFileReceiver::IsReceiving() const
{
    return std::any_of(m_recvRows.begin(), m_recvRows.end(),
                       [](const FileEntry& row) { return row.status == kRowReceiving; });
}

BOOL CChatFileReceiver::HasWaitingRow() const
{
    return std::any_of(m_recvRows.begin(), m_recvRows.end(),
                       [](const FileEntry& row) { return row.status == kRowWaiting; });
}

const FileReceiveJob* CChatFileReceiver::ActiveJob() const
{
    return m_active != nullptr ? &m_active->job : nullptr;
}

FileEntry* CChatFileReceiver::RowOf(DWORD rowId)
{
    for (FileEntry& row : m_recvRows) {
        if (row.id == rowId) return &row;
    }
    return nullptr;
}

ReceiveAmount CChatFileReceiver::AutoReceiveLimits() const
{
    return {static_cast<std::uint64_t>(std::max(m_pSettings->AutoRecvMaxFiles, 0)),
            static_cast<std::uint64_t>(std::max(m_pSettings->AutoRecvMaxMB, 0)) * kMegabyte};
}

bool CChatFileReceiver::OfferFitsAutoReceive(const PendingOffer& offer)
{
    if (m_pBudget == nullptr) return false;
    // What the peer says the offer holds; a folder counts as one file of its announced size.
    std::uint64_t bytes = 0;
    for (const auto& file : offer.files->files)
        bytes = file->size > UINT64_MAX - bytes ? UINT64_MAX : bytes + file->size;
    const ReceiveAmount left = m_pBudget->Left(offer.address, AutoReceiveLimits());
    // With no byte left even an offer of empty items waits: a folder among them could bring any.
    return offer.files->files.size() <= left.files && bytes <= left.bytes && left.bytes > 0;
}

std::uint64_t CChatFileReceiver::ReserveAutoReceive(const PendingOffer& offer, const SharedFileRecord& file,
                                                    ReceiveAmount& allowed)
{
    if (m_pBudget == nullptr) return 0;
    const ReceiveAmount limits = AutoReceiveLimits();
    // A file brings exactly its size. A folder's stream may bring anything: it starts with nothing
    // reserved and takes each file as it comes, bounded by what is left now, so that slow folders hold
    // only what they are writing.
    allowed = {1, file.size};
    if (ItemKind(file.attributes) != kItemFolder) return m_pBudget->Reserve(offer.address, allowed, limits);
    allowed = m_pBudget->Left(offer.address, limits);
    if (allowed.files == 0 || allowed.bytes == 0) return 0;
    return m_pBudget->Reserve(offer.address, {}, limits);
}

void CChatFileReceiver::HoldForManualReceive(const std::string& why)
{
    m_offerFolder.Close();
    m_window.AddNoticeLine(why, kReceiveWarningColor);
    if (!m_offers.empty()) {
        for (const auto& file : m_offers.front().files->files)
            file->selected = FALSE;
    }
    m_window.EnableOfferButtons(!m_offers.empty(), false);
    m_window.RowsChanged();
}

BOOL CChatFileReceiver::ReceiveAllFiles()
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (IsReceiving() || m_offers.empty() || m_offers.front().files->files.empty()) return TRUE;
    FileShareRecord& offer = *m_offers.front().files;
    SharedFileRecord& first = *offer.files.front();
    std::string folder, name;
    // A save dialog chose the only item's name; items taken into a folder keep theirs, and one that
    // exists there is asked about.
    BOOL namedByDialog = TRUE;
    bool continuesRun = false;
    if (GetAutoRecvFileMode() != 0) {
        if (!OfferFitsAutoReceive(m_offers.front())) {
            HoldForManualReceive(kOverAutoReceiveLimits);
            return FALSE;
        }
        const FileEntry* row = RowOf(first.fileId);
        if (row == nullptr) return TRUE;
        folder = MakeAutoRecvFolder(row->time, &m_offerFolder);
        if (folder.empty()) {
            HoldForManualReceive(errno == ENOSPC || errno == EDQUOT
                                     ? "磁盘空间不足，对方发来的文件未能自动接收，请手动接收。"
                                     : "无法创建自动接收文件的文件夹，对方发来的文件未能自动接收，请手动接收。");
            return FALSE;
        }
        // The automatic receive never overwrites: an existing name gets a new one.
        name = FreeReceiveName(folder, first.path);
    } else if (m_offers.front().chosen && !m_batchFolder.empty()) {
        // One folder for every offer the user took with "全部接收".
        m_offerFolder.Close();
        folder = m_batchFolder;
        name = first.path;
        namedByDialog = FALSE;
        continuesRun = true;
    } else {
        m_offerFolder.Close();
        if (m_recvRows.size() > 1) {
            // Several items at once: the user chooses where they all go, not a name for the first.
            const std::optional<std::string> chosen = m_window.ChooseReceiveFolder();
            if (!chosen) return TRUE;
            folder = *chosen;
            name = first.path;
            namedByDialog = FALSE;
            m_bOverwriteAll = FALSE;
        } else {
            const std::string extension = ItemKind(first.attributes) == kItemFolder ? "" : GetPathExtension(first.path);
            const std::optional<std::string> chosen = m_window.ChooseSavePath(first.path, extension);
            if (!chosen) return TRUE;
            folder = GetPathFolder(*chosen);
            name = GetPathFileName(*chosen);
        }
        if (m_bManualReceive)
            for (PendingOffer& waiting : m_offers) waiting.chosen = true;
    }
    m_window.EnableOfferButtons(false, true);
    // The offers of one "全部接收" go on as one batch, with one summary at its end.
    if (!continuesRun) StartNewBatch();
    for (const auto& file : offer.files)
        file->selected = TRUE;
    m_batchFolder = folder;
    RememberSaveFolder(folder);
    for (FileEntry& row : m_recvRows)
        CopyStringN(row.path, JoinPathText(m_saveFolder, row.name).c_str(), sizeof row.path);
    RenameItem(first, name);
    m_bContinueAll = TRUE;
    StartFileReceive(namedByDialog);
    return TRUE;
}

void CChatFileReceiver::OnReceiveAll()
{
    m_bManualReceive = TRUE;
    ReceiveAllFiles();
}

BOOL CChatFileReceiver::BringOfferToFront(int row)
{
    const int number = m_recvRows[row].offerNumber;
    if (number <= 1) return TRUE;
    const int k = number - 1;
    if (k >= static_cast<int>(m_offers.size())) return FALSE;
    std::swap(m_offers[0], m_offers[k]);
    for (FileEntry& entry : m_recvRows) {
        if (entry.offerNumber == 1)
            entry.offerNumber = k + 1;
        else if (entry.offerNumber == k + 1)
            entry.offerNumber = 1;
    }
    return TRUE;
}

void CChatFileReceiver::OnReceiveFile(int row)
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (row < 0 || row >= static_cast<int>(m_recvRows.size()) || IsReceiving()) return;
    if (!BringOfferToFront(row)) return;
    // A copy: rows of offers that arrive while the dialog is open may move the list.
    const FileEntry entry = m_recvRows[row];
    if (!m_offers.empty() && !m_offers.front().files->files.empty()) {
        const std::string extension = entry.isFile ? GetPathExtension(entry.name) : "";
        if (const std::optional<std::string> chosen = m_window.ChooseSavePath(entry.name, extension)) {
            m_window.EnableOfferButtons(false, true);
            StartNewBatch();
            m_batchFolder = GetPathFolder(*chosen);
            m_offerFolder.Close();
            RememberSaveFolder(m_batchFolder);
            for (const auto& file : m_offers.front().files->files) {
                file->selected = file->fileId == entry.id ? TRUE : FALSE;
                if (file->selected) RenameItem(*file, GetPathFileName(*chosen));
            }
            m_bContinueAll = FALSE;
            m_bManualReceive = TRUE;
            StartFileReceive(TRUE);
        }
    }
    m_window.RowsChanged();
}

void CChatFileReceiver::OnRejectFile(int row)
{
    const OperationScope operation(*this);
    m_window.SendPendingReadNotice();
    if (row < 0 || row >= static_cast<int>(m_recvRows.size()) || IsReceiving()) return;
    if (!m_window.AskYesNo("您是否真的要拒收您选中的这文件？")) return;
    if (!BringOfferToFront(row)) return;
    FileShareRecord& offer = *m_offers.front().files;
    const DWORD rowId = m_recvRows[row].id;
    for (int i = static_cast<int>(offer.files.size()) - 1; i >= 0; --i) {
        if (offer.files[i]->fileId != rowId) continue;
        m_recvRows.erase(m_recvRows.begin() + row);
        RemoveSharedFile(&offer, i);
        m_window.RowsChanged();
        break;
    }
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
        if (m_offers.empty() || m_offers.front().files->files.empty()) return;
        FileShareRecord& offer = *m_offers.front().files;
        for (int i = static_cast<int>(offer.files.size()) - 1; i >= 0; --i) {
            const DWORD rowId = offer.files[i]->fileId;
            std::erase_if(m_recvRows, [rowId](const FileEntry& row) { return row.id == rowId; });
            RemoveSharedFile(&offer, i);
        }
        TellSenderRejected();
        ReleaseCurrentOffer();
        AdvanceOffer();
        LowerOfferNumbers();
        m_window.RowsChanged();
        // "全部拒收" goes on to every offer, also after a single file was received or failed (which
        // ends "receive all"): otherwise the rows of later offers would stay.
        if (m_offers.empty()) return;
        if (!m_window.AskYesNo("您还有未接收的文件,您是否继续全部拒收?")) return;
        ask = FALSE;
    }
}

std::string CChatFileReceiver::OfferNames(const PendingOffer& offer)
{
    std::string names;
    for (const auto& file : offer.files->files)
        names += (names.empty() ? "" : ", ") + file->path;
    return names;
}

void CChatFileReceiver::DropCurrentOffer(const std::string& why, bool goOn)
{
    const std::string names = OfferNames(m_offers.front());
    for (const auto& file : m_offers.front().files->files) {
        const DWORD rowId = file->fileId;
        std::erase_if(m_recvRows, [rowId](const FileEntry& row) { return row.id == rowId; });
    }
    m_window.AddNoticeLine(why + names, kReceiveWarningColor);
    m_bManualReceive = FALSE;
    if (!goOn) m_bContinueAll = FALSE;
    ContinueReceiveAll();
}

void CChatFileReceiver::TellSenderRejected()
{
    if (m_offers.empty()) return;
    const PendingOffer& offer = m_offers.front();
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
    if (m_refusalTold) return;
    m_refusalTold = true;
    m_window.AddNoticeLine("对方发来的文件太多：已有 " + std::to_string(kMaxWaitingOffers) +
                               " 批文件等待接收，此后发来的文件都被拒收，直到您接收或拒收了等待中的文件。",
                           kReceiveWarningColor);
}

void CChatFileReceiver::ReleaseCurrentOffer()
{
    if (m_active != nullptr) {
        m_active->Stop();
        m_active.reset();
    }
}

void CChatFileReceiver::ListOffersBehind()
{
    bool listed = false;
    while (!m_offersBehind.empty() && m_offers.size() < kMaxWaitingOffers) {
        PendingOffer offer = std::move(m_offersBehind.front());
        m_offersBehind.pop_front();
        ListOffer(std::move(offer));
        listed = true;
    }
    if (listed && m_offersBehind.empty()) m_behindTold = false;
}

void CChatFileReceiver::AdvanceOffer()
{
    if (!m_offers.empty()) m_offers.erase(m_offers.begin());
    // Room again: the next refusal is told anew.
    m_refusalTold = false;
    m_window.EnableOfferButtons(!m_offers.empty(), false);
}

void CChatFileReceiver::LowerOfferNumbers()
{
    for (FileEntry& row : m_recvRows) {
        if (row.offerNumber > 0) --row.offerNumber;
    }
}

void CChatFileReceiver::ContinueReceiveAll()
{
    ReleaseCurrentOffer();
    AdvanceOffer();
    LowerOfferNumbers();
    m_window.RowsChanged();
    if (!m_bContinueAll || m_offers.empty()) return;
    if (GetAutoRecvFileMode() != 0)
        ReceiveAllFiles();
    else if (m_offers.front().chosen)
        OnReceiveAll();
    // Only offers that came during the run ask; on yes they go into the run's folder, asked no more.
    else if (m_window.AskYesNo("您还有未接收的文件,您是否继续全部接收?")) {
        for (PendingOffer& waiting : m_offers) waiting.chosen = true;
        OnReceiveAll();
    }
}

void CChatFileReceiver::StartNewBatch()
{
    m_batchBytes = 0;
    m_batchFiles = 0;
    m_batchStart = 0;
}

bool CChatFileReceiver::RunTakesNextOffer() const
{
    return m_bContinueAll && GetAutoRecvFileMode() == 0 && m_offers.size() > 1 && m_offers[1].chosen &&
           !m_batchFolder.empty();
}

void CChatFileReceiver::EndChosenRun()
{
    for (PendingOffer& offer : m_offers) offer.chosen = false;
}

CChatFileReceiver::OperationScope::~OperationScope()
{
    if (--m_receiver.m_operationDepth > 0) return;
    while (!m_receiver.m_deferredWithdrawals.empty()) {
        const Withdrawal next = m_receiver.m_deferredWithdrawals.front();
        m_receiver.m_deferredWithdrawals.erase(m_receiver.m_deferredWithdrawals.begin());
        m_receiver.OnOfferWithdrawn(next.address, next.port, next.packetNo);
    }
    // Once the operation is over, the offers behind the list take the places it freed.
    if (!m_receiver.m_offersBehind.empty() && m_receiver.m_offers.size() < kMaxWaitingOffers) {
        const OperationScope listing(m_receiver);
        m_receiver.ListOffersBehind();
    }
}

void CChatFileReceiver::OnOfferWithdrawn(DWORD address, DWORD port, DWORD packetNo)
{
    if (m_operationDepth > 0) {
        m_deferredWithdrawals.push_back({address, port, packetNo});
        return;
    }
    const OperationScope operation(*this);
    const auto withdrawn = [&](const PendingOffer& offer) {
        return offer.address == address && offer.port == port && offer.packetNo == packetNo;
    };
    // The datagram only marks the offer (anyone on the LAN can send it from the sender's place): a
    // receive under way ends by its stream, and a waiting offer stays to be asked for; a connection
    // the sender then closes before any byte ends it as withdrawn.
    const auto behind = std::find_if(m_offersBehind.begin(), m_offersBehind.end(), withdrawn);
    if (behind != m_offersBehind.end()) {
        behind->withdrawalHeard = true;
        return;
    }
    const auto found = std::find_if(m_offers.begin(), m_offers.end(), withdrawn);
    if (found == m_offers.end() || found->withdrawalHeard) return;
    found->withdrawalHeard = true;
    if (found == m_offers.begin() && m_active != nullptr) return;
    m_window.AddNoticeLine(kWithdrawalHeard + OfferNames(*found), kReceiveWarningColor);
}

void CChatFileReceiver::OnStopTransfer()
{
    const OperationScope operation(*this);
    if (m_active == nullptr) return;
    // Nothing is released: the files wait, and the sender keeps them for a later receive.
    ReportFileReceiveEnd(ReceiveEnd::kStoppedByUser);
}

BOOL CChatFileReceiver::SettleTargetName(SharedFileRecord& file, BOOL firstOfBatch, BOOL& replace)
{
    const std::string path = JoinPathText(m_saveFolder, file.path);
    if (!PathExists(path)) return TRUE;
    if (GetAutoRecvFileMode() != 0) {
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
    if (FileEntry* row = RowOf(file.fileId)) {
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

void CChatFileReceiver::TellRenamed(const std::string& escapedOffered, const std::string& used)
{
    m_window.AddNoticeLine("对方发来的文件名“" + escapedOffered + "”不能直接使用，已改名为“" + used + "”。",
                           kReceiveWarningColor);
}

BOOL CChatFileReceiver::StartFileReceive(BOOL firstOfBatch)
{
    if (m_offers.empty() || m_pMsgManager == nullptr) return FALSE;
    PendingOffer& offer = m_offers.front();
    const auto wanted = std::find_if(offer.files->files.begin(), offer.files->files.end(),
                                     [](const auto& file) { return file->selected != FALSE; });
    if (wanted == offer.files->files.end()) return FALSE;
    SharedFileRecord& file = **wanted;
    if (firstOfBatch) m_bOverwriteAll = FALSE;
    std::uint64_t reservation = 0;
    ReceiveAmount allowed;
    if (GetAutoRecvFileMode() != 0) {
        reservation = ReserveAutoReceive(offer, file, allowed);
        if (reservation == 0) {
            HoldForManualReceive(kOverAutoReceiveLimits);
            return FALSE;
        }
    }
    // Every item goes into the batch's folder unless the user names another place for it.
    RememberSaveFolder(m_batchFolder);
    m_active = std::make_unique<ActiveReceive>();
    m_active->file = &file;
    m_active->serial = ++m_receiveSerial;
    m_active->budget = reservation != 0 ? m_pBudget : nullptr;
    m_active->reservation = reservation;
    BOOL replace = FALSE;
    if (!SettleTargetName(file, firstOfBatch, replace)) {
        ReportFileReceiveEnd(ReceiveEnd::kSkipped);
        return TRUE;
    }
    ActiveReceive& active = *m_active;
    if (m_pSettings != nullptr && m_pSettings->RECVTRANSMAX_STR >= 8)
        active.job.bufferSize = ReceiveBufferFor(m_pSettings->RECVTRANSMAX_STR);
    BeginReceive(active.job, file, m_saveFolder);
    active.job.replaceExisting = replace;
    if (m_saveFolder == m_batchFolder) active.job.openSaveFolder = m_offerFolder.Opener();
    active.job.namesInUtf8 = offer.namesInUtf8;
    if (reservation != 0) {
        // The job may write what was reserved and no more (0 would mean no bound at all).
        active.job.maxEntries = allowed.files;
        active.job.maxBytes = std::max<std::uint64_t>(allowed.bytes, 1);
        if (ItemKind(file.attributes) == kItemFolder) {
            AutoReceiveBudget* budget = m_pBudget;
            const ReceiveAmount limits = AutoReceiveLimits();
            active.job.admitEntry = [budget, reservation, limits](std::uint64_t size) {
                return budget->Grow(reservation, {1, size}, limits);
            };
        }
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
    m_window.ShowProgress(0, "准备接收 " + file.path + " ...");
    SetRecvFileStatus(&file, kRowReceiving);
    active.startTick = GetTickCount();
    active.lastTick = active.startTick;
    if (m_batchStart == 0) m_batchStart = active.startTick;
    const HWND window = m_window.ReceiveWindow();
    active.thread = std::thread([&active, window] { active.Run(window); });
    return TRUE;
}

void CChatFileReceiver::UpdateTransferProgress()
{
    if (m_active == nullptr || !m_active->connected) return;
    const ActiveReceive& active = *m_active;
    const FileReceiveJob& job = active.job;
    const DWORD elapsed = active.lastTick - active.startTick;
    const bool ended = job.state >= kReceiveDone;
    char text[128] = {};
    int percent = 0;
    if (job.isFolder && active.file->size == 0) {
        FormatFolderTransferProgress(text, sizeof text, elapsed,
                                     static_cast<std::int64_t>(job.itemBytes + job.received),
                                     static_cast<int>(job.itemFiles));
    } else {
        const std::uint64_t total = job.isFolder ? active.file->size : job.item.size;
        const std::uint64_t done = ended ? total : (job.isFolder ? job.itemBytes + job.received : job.received.load());
        FormatTransferProgress(text, sizeof text, elapsed, static_cast<std::int64_t>(done),
                               static_cast<std::int64_t>(total));
        percent = static_cast<int>(done * 100 / std::max<std::uint64_t>(total, 1));
    }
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
    std::unique_ptr<ActiveReceive> active = std::move(m_active);
    active->Stop();
    active->lastTick = GetTickCount();
    m_batchEnd = active->lastTick;
    FileReceiveJob& job = active->job;
    m_batchBytes += job.itemBytes;
    m_batchFiles += job.itemFiles;
    SharedFileRecord* file = active->file;
    for (const RenamedItem& renamed : job.renamedItems)
        TellRenamed(renamed.offered, renamed.used);
    // A single file that could not take its name is found under the one it got.
    if (!job.isFolder && !job.renamedItems.empty()) RenameItem(*file, job.renamedItems.back().used);
    const SharedFileRecord item = *file;  // the offer lets go of the file below
    const std::string target = JoinPathText(m_saveFolder, file->path);
    for (const std::string& left : job.renameFailures) {
        const std::string name = GetPathFileName(left);
        m_window.AddNoticeLine("文件 " + target + " 保存失败，如果文件正在使用，请关闭此文件，然后把该目录下的文件 " + name +
                                   " 重命名为 " + file->path + " ",
                               kReceiveWarningColor);
    }
    // A close before any byte is told of once, below, not as a broken connection: the sender's
    // withdrawal when it said so, else a sender too busy to serve now.
    const bool refused = !cancelled && SenderRefusedItem(job);
    PendingOffer& offer = m_offers.front();
    // A stream the sender ended after it said it withdrew: the offer goes, as the sender let it go.
    const bool withdrawn = !cancelled && job.state != kReceiveDone && job.fault == ReceiveFault::kPeerClosed &&
                           offer.withdrawalHeard;
    if (!refused && !withdrawn) ReportFault(job.fault, job.filePath.empty() ? target : job.filePath);
    m_window.ShowProgress(-1, "");
    if (job.state == kReceiveDone && !cancelled) {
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
            WriteSummary(m_bContinueAll != FALSE, item);
            StartNewBatch();
        }
        m_offerFolder.Close();
        m_bManualReceive = FALSE;
        if (m_bContinueAll || offer.files->files.empty()) ContinueReceiveAll();
        m_window.EnableOfferButtons(!m_offers.empty(), false);
        return;
    }
    // A batch that ends here leaves no empty folder of its own.
    m_offerFolder.Close();
    if (m_bContinueAll && !refused && !withdrawn && end != ReceiveEnd::kStoppedByUser) {
        m_window.AddNoticeLine("文件传送错误!", kReceiveSummaryColor);
        if (cancelled) m_window.AddNoticeLine("取消文件传送!", kReceiveSummaryColor);
    }
    if (!refused) WriteUnfinishedSummary(cancelled, job.partialBytes, item);
    if (withdrawn) {
        DropCurrentOffer(kWithdrawnBySender, true);
        return;
    }
    // A stopped or broken receive keeps its offer: only a refusal lets the sender go, so the user may
    // take the files again later, and a passing fault loses nothing.
    EndChosenRun();
    for (const auto& other : offer.files->files)
        other->selected = FALSE;
    SetRecvFileStatus(file, kRowWaiting);
    if (refused) {
        m_window.AddNoticeLine(kSenderBusy + OfferNames(offer), kReceiveWarningColor);
    } else if (end != ReceiveEnd::kSkipped) {
        m_window.AddNoticeLine(std::string(end == ReceiveEnd::kStoppedByUser ? "您中断了文件传送，" : "") +
                                   "这些文件仍在等待接收，可以再次接收: " + OfferNames(offer),
                               kReceiveWarningColor);
    }
    m_bManualReceive = FALSE;
    m_window.EnableOfferButtons(true, false);
    m_window.RowsChanged();
}

std::string CChatFileReceiver::BatchFigures(std::uint64_t bytes) const
{
    const DWORD elapsed = std::max<DWORD>(m_batchEnd - m_batchStart, 1);
    std::string text = SizeText(bytes) + " 平均速度:" + SizeText(bytes * 1000 / elapsed);
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "/s 费时:%u", static_cast<unsigned>(elapsed / 1000));
    text += seconds;
    if (elapsed / 1000 < 20) {
        std::snprintf(seconds, sizeof seconds, ".%02u", static_cast<unsigned>((elapsed % 1000) / 10));
        text += seconds;
    }
    return text + "秒  共";
}

void CChatFileReceiver::WriteSummary(bool allForm, const SharedFileRecord& item)
{
    std::string line = allForm ? "文件全部接收完成。总共大小: " : "文件接收完成。总共大小: ";
    line += BatchFigures(m_batchBytes);
    if (m_batchFiles <= 1 && ItemKind(item.attributes) != kItemFolder)
        line += "1个文件:" + item.path;
    else
        line += std::to_string(m_batchFiles) + "个文件";
    ShowSummary(line);
}

void CChatFileReceiver::WriteUnfinishedSummary(bool cancelled, std::uint64_t partialBytes,
                                               const SharedFileRecord& item)
{
    // What came counts, the bytes of the removed unfinished file too, but only whole files are files.
    std::string line = cancelled ? "文件接收已中断。已接收: " : "文件接收失败。已接收: ";
    line += BatchFigures(m_batchBytes + partialBytes) + std::to_string(m_batchFiles) + "个完整的文件";
    if (ItemKind(item.attributes) != kItemFolder) line += "，未接收完: " + item.path;
    ShowSummary(line);
}

void CChatFileReceiver::ShowSummary(const std::string& line)
{
    m_lastSummary = line;
    m_window.AddNoticeLine(line, kReceiveSummaryColor);
}

void CChatFileReceiver::MoveToReceived(std::size_t row)
{
    FileEntry entry = m_recvRows[row];
    entry.record = nullptr;
    m_receivedRows.insert(m_receivedRows.begin(), entry);
    m_recvRows.erase(m_recvRows.begin() + static_cast<std::ptrdiff_t>(row));
    m_window.ReceivedRowAdded(entry);
}

void CChatFileReceiver::SetRecvFileStatus(const SharedFileRecord* file, int state)
{
    for (std::size_t i = m_recvRows.size(); i-- > 0;) {
        FileEntry& row = m_recvRows[i];
        if (row.status == kRowReceived) {
            MoveToReceived(i);
            continue;
        }
        if (row.record != file) continue;
        row.status = state;
        if (state == kRowReceived) {
            MoveToReceived(i);
        } else if (row.isFile) {
            row.size = file->size;
        }
        break;
    }
    m_window.RowsChanged();
}
