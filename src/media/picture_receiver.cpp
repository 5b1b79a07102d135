#include "media/picture_receiver.h"

#include "common/bitmap_files.h"
#include "common/file_helpers.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "media/head_photos.h"
#include "net/buddy_list.h"
#include "net/chat_endpoint.h"
#include "net/engine_port.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "transfer/screen_image_coding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// What keeping one chunk costs beyond its bytes, so that floods of tiny chunks are bounded too.
constexpr std::size_t kChunkBookkeeping = 128;

}  // namespace

bool PictureChunkFits(const PictureChunkHeader& header, long length)
{
    if (header.totalSize == 0 || header.totalSize > CPictureReceiver::kMaxTotalSize) return false;
    if (header.chunkCount < 1 || header.chunkCount > kMaxPictureChunks) return false;
    if (header.totalSize > static_cast<std::uint64_t>(header.chunkCount) * kMaxPictureChunk) return false;
    if (header.chunkNo < 1 || header.chunkNo > header.chunkCount) return false;
    if (length < 1 || length > kMaxPictureChunk || header.offset < 0) return false;
    return static_cast<std::uint64_t>(header.offset) + static_cast<std::uint64_t>(length) <= header.totalSize;
}

std::vector<BYTE> AssemblePicture(const PictureRecvSlot& slot)
{
    std::vector<const PictureChunkBytes*> pieces;
    for (const auto& [number, chunk] : slot.chunks) pieces.push_back(&chunk);
    std::sort(pieces.begin(), pieces.end(),
              [](const PictureChunkBytes* a, const PictureChunkBytes* b) { return a->offset < b->offset; });
    std::vector<BYTE> whole;
    whole.reserve(slot.totalSize);
    for (const PictureChunkBytes* piece : pieces) {
        if (static_cast<std::size_t>(piece->offset) != whole.size()) return {};
        whole.insert(whole.end(), piece->bytes.begin(), piece->bytes.end());
    }
    if (whole.size() != slot.totalSize) return {};
    return whole;
}

CPictureReceiver::CPictureReceiver(PictureReceiverContext engine, PictureReceiveLimits limits,
                                   ReceivedPictureLimits fileLimits)
    : m_engine(std::move(engine)),
      m_pictures(fileLimits),
      m_pictureLedger(limits.pictures),
      m_byteLedger(limits.bytes)
{
    // Pictures past their age go at start, not when the next one comes.
    m_pictures.Open(WorkFolder());
}

std::string CPictureReceiver::WorkFolder() const
{
    return PictureWorkFolder(m_engine.settings);
}

void CPictureReceiver::Acknowledge(const MsgPacket& packet, DWORD pictureId, int chunkNo)
{
    m_engine.manager->SendTo(&packet, kCommandPictureChunkAck, FormatPictureAck(pictureId, chunkNo).c_str(),
                             nullptr, 0, 0);
}

ChatEndpoint* CPictureReceiver::OpenChatOf(const HostId& sender) const
{
    if (m_engine.hosts.GetCount() == 0) return nullptr;
    BuddyRecord* buddy = m_engine.hosts.FindByAddress(&sender);
    return buddy != nullptr
               ? m_engine.port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone)
               : nullptr;
}

void CPictureReceiver::ShowInChat(const HostId& sender, const std::string& path, DWORD pictureId)
{
    if (ChatEndpoint* chat = OpenChatOf(sender)) chat->ReplacePicturePlaceholderFile(path, pictureId);
}

void CPictureReceiver::ShowPicture(const HostId& sender, DWORD groupId, const std::string& path, DWORD pictureId)
{
    if (groupId == 0) {
        ShowInChat(sender, path, pictureId);
        return;
    }
    GroupPictureWindow* window = m_groupTarget.openWindow ? m_groupTarget.openWindow(groupId) : nullptr;
    if (window != nullptr) window->ReplacePicturePlaceholderFile(path, pictureId);
}

bool CPictureReceiver::TakesGroupPicture(const MsgPacket& packet, DWORD groupId) const
{
    const CSettings* settings = m_engine.settings;
    if (settings != nullptr && settings->QunNoRecvBmp != 0) return false;
    // The multicast loop brings the user's own pictures back.
    if (packet.address == m_engine.manager->m_localAddress) return false;
    return m_groupTarget.holdsGroup && m_groupTarget.holdsGroup(groupId);
}

void CPictureReceiver::OnRecvPictureData(const MsgPacket* packet)
{
    if (packet == nullptr || m_engine.manager == nullptr) return;
    const CSettings* settings = m_engine.settings;
    if (settings != nullptr && (settings->StatusValue & kStatusRefusesPictures)) return;
    PictureChunkHeader header;
    if (!ParsePictureChunkHeader(PacketBodyText(*packet), &header)) return;
    if (header.groupId != 0 && !TakesGroupPicture(*packet, header.groupId)) return;
    if (header.chunkNo < 1 || header.chunkNo > kMaxPictureChunks) return;
    const bool acknowledges =
        header.purpose == kPictureForChat && header.groupId == 0 && (packet->command & kOptionNoPictureAck) == 0;

    DropExpiredSlots();
    auto slot = std::find_if(m_slots.begin(), m_slots.end(), [&](const PictureRecvSlot& s) {
        return s.pictureId == header.pictureId && s.sender.address == packet->address;
    });
    PictureRecvSlot* target = slot != m_slots.end() ? &*slot : nullptr;
    if (target == nullptr) {
        if (header.purpose == kPictureForChat && FoundOnDisk(*packet, header)) return;
        target = MakeSlot(*packet, header);
        if (target == nullptr) return;
    }
    const SourceLedger::Item item = target->item;
    const long length = packet->extensionLength;
    // A chunk not kept is not acknowledged: the sender sends it again.
    const bool taken = TakeChunk(item, header, reinterpret_cast<const BYTE*>(packet->data + packet->bodyLength), length);
    target = FindSlot(item);
    if (!taken) {
        if (target != nullptr && target->chunks.empty()) TakeSlot(item);
        return;
    }
    if (acknowledges) Acknowledge(*packet, header.pictureId, header.chunkNo);
    if (target->receivedCount == target->chunkCount) {
        PictureRecvSlot whole = TakeSlot(item);
        const std::vector<BYTE> data = AssemblePicture(whole);
        whole.chunks.clear();
        if (!data.empty()) Complete(whole, data);
    }
}

PictureRecvSlot* CPictureReceiver::FindSlot(SourceLedger::Item item)
{
    const auto found =
        std::find_if(m_slots.begin(), m_slots.end(), [item](const PictureRecvSlot& s) { return s.item == item; });
    return found != m_slots.end() ? &*found : nullptr;
}

bool CPictureReceiver::TakeChunk(SourceLedger::Item slotItem, const PictureChunkHeader& header, const BYTE* bytes,
                                 long length)
{
    PictureRecvSlot* slot = FindSlot(slotItem);
    if (header.totalSize != slot->totalSize || header.chunkCount != slot->chunkCount) return false;
    if (!PictureChunkFits(header, length)) return false;
    if (slot->chunks.count(header.chunkNo) != 0) return true;
    const std::size_t cost = static_cast<std::size_t>(length) + kChunkBookkeeping;
    const SourceLedger::Item chunkItem = ++m_lastItem;
    const SourceLedger::Admission admission =
        m_byteLedger.Charge(chunkItem, slot->sender.address, slot->sourceClass, cost);
    // A picture that loses a chunk cannot be finished: it goes whole.
    for (const SourceLedger::Item evicted : admission.evicted) {
        const auto owner = m_slotOfChunk.find(evicted);
        if (owner != m_slotOfChunk.end() && FindSlot(owner->second) != nullptr) TakeSlot(owner->second);
    }
    m_byteLedger.TakeDrops();  // its sender sends again what was not acknowledged
    slot = FindSlot(slotItem);
    if (!admission.admitted || slot == nullptr) {
        m_byteLedger.Release(chunkItem);
        return false;
    }
    m_slotOfChunk[chunkItem] = slotItem;
    slot->chunkItems.push_back(chunkItem);
    slot->chunks[header.chunkNo] = {header.offset, std::vector<BYTE>(bytes, bytes + length)};
    slot->heldBytes += cost;
    ++slot->receivedCount;
    return true;
}

PictureRecvSlot CPictureReceiver::TakeSlot(SourceLedger::Item item)
{
    PictureRecvSlot* found = FindSlot(item);
    PictureRecvSlot slot = std::move(*found);
    m_slots.erase(m_slots.begin() + (found - m_slots.data()));
    m_pictureLedger.Release(slot.item);
    for (const SourceLedger::Item chunk : slot.chunkItems) {
        m_byteLedger.Release(chunk);
        m_slotOfChunk.erase(chunk);
    }
    return slot;
}

void CPictureReceiver::DropExpiredSlots()
{
    // Slots of pictures that never completed go after their time-out.
    const DWORD now = GetTickCount();
    std::vector<SourceLedger::Item> expired;
    for (const PictureRecvSlot& slot : m_slots)
        if (now - slot.startTick > static_cast<DWORD>(slot.timeoutMs)) expired.push_back(slot.item);
    for (const SourceLedger::Item item : expired) TakeSlot(item);
}

bool CPictureReceiver::FoundOnDisk(const MsgPacket& packet, const PictureChunkHeader& header)
{
    const int type = header.sourceKind == kPictureFile ? kPictureGif : kPictureBmp;
    std::string path;
    for (const char* folder : {"CustomFace", "RecvFace"}) {
        const std::string candidate = GetPictureFilePath(WorkFolder(), header.pictureId, type, FALSE, folder);
        if (!candidate.empty() && FileExists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return false;
    // A group picture's placeholders are replaced with each chunk that comes.
    if (header.groupId != 0) {
        ShowPicture(packet, header.groupId, path, header.pictureId);
        return true;
    }
    const bool acknowledges = (packet.command & kOptionNoPictureAck) == 0;
    if (acknowledges) Acknowledge(packet, header.pictureId, header.chunkNo);
    if (header.chunkNo > 2) return true;
    // The sender stops resending once every chunk is acknowledged.
    if (acknowledges && m_wholeAcks.Allow(packet.address, GetTickCount()))
        for (int number = 1; number <= std::min({header.chunkCount, kMaxPictureChunks, kMaxWholeAckBurst}); ++number)
            if (number != header.chunkNo) Acknowledge(packet, header.pictureId, number);
    ShowInChat(packet, path, header.pictureId);
    return true;
}

PictureRecvSlot* CPictureReceiver::MakeSlot(const MsgPacket& packet, const PictureChunkHeader& header)
{
    // What a peer announces is bounded before any memory is taken for it.
    if (!PictureChunkFits(header, packet.extensionLength)) return nullptr;
    const SourceClass sourceClass = m_engine.classOf ? m_engine.classOf(packet) : SourceClass::kStranger;
    const SourceLedger::Item item = ++m_lastItem;
    const SourceLedger::Admission admission = m_pictureLedger.Charge(item, packet.address, sourceClass);
    for (const SourceLedger::Item evicted : admission.evicted) TakeSlot(evicted);
    m_pictureLedger.TakeDrops();  // their senders send again what was not acknowledged
    if (!admission.admitted) return nullptr;
    PictureRecvSlot slot;
    slot.sourceClass = sourceClass;
    slot.item = item;
    slot.pictureId = header.pictureId;
    slot.purpose = header.purpose;
    slot.sourceKind = header.sourceKind;
    slot.compression = header.compression;
    slot.totalSize = header.totalSize;
    slot.chunkCount = header.chunkCount;
    slot.groupId = header.groupId;
    slot.startTick = GetTickCount();
    slot.sender = packet;
    slot.senderIdentity = packet.macText;
    m_slots.push_back(std::move(slot));
    return &m_slots.back();
}

std::string CPictureReceiver::StorePicture(DWORD pictureId, int type, const std::vector<BYTE>& bytes)
{
    const std::string folder = WorkFolder();
    if (!m_pictures.Open(folder)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!m_pictures.Store(PictureFileName(pictureId, type), text)) return {};
    return GetPictureFilePath(folder, pictureId, type, FALSE, "RecvFace");
}

void CPictureReceiver::Complete(const PictureRecvSlot& slot, const std::vector<BYTE>& data)
{
    if (slot.purpose == kPictureForHead || slot.purpose == kPictureForPersonal) {
        CompleteBuddyPicture(slot, data);
        return;
    }
    if (slot.purpose != kPictureForChat) return;
    if (slot.sourceKind == kPictureFile) {
        const std::string path = StorePicture(slot.pictureId, kPictureGif, data);
        if (!path.empty()) ShowPicture(slot.sender, slot.groupId, path, slot.pictureId);
        return;
    }
    if (slot.sourceKind != kPictureCompressedBitmap && slot.sourceKind != kPictureUncompressedData) return;
    HGLOBAL block = GlobalBlockOf(data);
    HGLOBAL dib = block;
    if (slot.sourceKind == kPictureCompressedBitmap) {
        dib = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
        GlobalFree(block);
    }
    const QImage picture = DibToBitmap(dib);
    GlobalFree(dib);
    if (picture.isNull()) return;
    const std::string path = StorePicture(slot.pictureId, kPictureBmp, EncodeBmpFileForScreen(picture));
    if (!path.empty()) ShowPicture(slot.sender, slot.groupId, path, slot.pictureId);
}

void CPictureReceiver::CompleteBuddyPicture(const PictureRecvSlot& slot, const std::vector<BYTE>& data)
{
    // Kept only for a listed sender, so that the photos on disk stay one of each kind per buddy.
    if (m_engine.hosts.GetCount() == 0) return;
    BuddyRecord* buddy = m_engine.hosts.FindByAddress(&slot.sender);
    if (buddy == nullptr) return;
    HGLOBAL block = GlobalBlockOf(data);
    HGLOBAL restored = block;
    if (slot.compression == kPictureLzwCompressed || slot.compression == kPictureJpegCompressed) {
        restored = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
        GlobalFree(block);
    }
    if (restored == nullptr) return;
    const BOOL stored = StoreHeadPhoto(WorkFolder(), GlobalLock(restored), GlobalSize(restored), slot.purpose,
                                       slot.senderIdentity, static_cast<DWORD>(data.size()));
    GlobalFree(restored);
    if (!stored) return;
    if (slot.purpose == kPictureForHead) {
        m_engine.port().BuddyViews().ShowBuddyHeadPhoto(buddy);
        return;
    }
    buddy->personalPictureLength =
        static_cast<LONG>(FindHeadPhotoFile(WorkFolder(), kPersonalPictureDigit,
                                             std::string(FixedFieldText(buddy->identity)), nullptr));
    m_engine.port().AnyChatWindow([buddy](ChatEndpoint& chat) {
        chat.RefreshPeerRecord(buddy);
        return FALSE;
    });
}

void CPictureReceiver::OnRecvPictureAck(const MsgPacket* packet)
{
    DWORD pictureId = 0;
    int chunkNo = 0;
    if (packet == nullptr || !ParsePictureAck(PacketBodyText(*packet), &pictureId, &chunkNo)) return;
    if (ChatEndpoint* chat = OpenChatOf(*packet)) chat->OnPictureChunkAck(pictureId, chunkNo);
}
