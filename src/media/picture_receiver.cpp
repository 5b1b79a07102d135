#include "media/picture_receiver.h"

#include "media/head_photos.h"
#include "common/bitmap_files.h"
#include "common/file_helpers.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "media/head_photos.h"
#include "net/chat_endpoint.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "transfer/screen_image_coding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kOptionNoPictureAck = 0x800;

}  // namespace

CPictureReceiver::CPictureReceiver(CMsgEngine& engine) : m_engine(engine)
{
    m_engine.m_handlers.media = this;
}

CPictureReceiver::~CPictureReceiver()
{
    if (m_engine.m_handlers.media == this) m_engine.m_handlers.media = nullptr;
}

std::string CPictureReceiver::WorkFolder() const
{
    return PictureWorkFolder(m_engine.m_pSettings);
}

void CPictureReceiver::Acknowledge(const MsgPacket& packet, DWORD pictureId, int chunkNo)
{
    m_engine.m_pMsgManager->SendTo(&packet, kCommandPictureChunkAck, FormatPictureAck(pictureId, chunkNo).c_str(),
                                   nullptr, 0, 0);
}

ChatEndpoint* CPictureReceiver::OpenChatOf(const HostId& sender) const
{
    if (m_engine.m_buddyList.GetCount() == 0) return nullptr;
    BuddyRecord* buddy = m_engine.m_buddyList.FindByAddress(&sender);
    return buddy != nullptr ? m_engine.Port().OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kNone)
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
    const CSettings* settings = m_engine.m_pSettings;
    if (settings != nullptr && settings->QunNoRecvBmp != 0) return false;
    // The multicast loop brings the user's own pictures back.
    if (packet.address == m_engine.m_pMsgManager->m_localAddress) return false;
    return m_groupTarget.holdsGroup && m_groupTarget.holdsGroup(groupId);
}

void CPictureReceiver::OnRecvPictureData(const MsgPacket* packet)
{
    if (packet == nullptr || m_engine.m_pMsgManager == nullptr) return;
    const CSettings* settings = m_engine.m_pSettings;
    if (settings != nullptr && (settings->StatusValue & kStatusRefusesPictures)) return;
    PictureChunkHeader header;
    if (!ParsePictureChunkHeader(PacketBodyText(*packet), &header)) return;
    if (header.groupId != 0 && !TakesGroupPicture(*packet, header.groupId)) return;
    if (header.chunkNo < 1 || header.chunkNo > kMaxPictureChunks) return;
    const bool acknowledges = header.groupId == 0 && (packet->command & kOptionNoPictureAck) == 0;
    if (header.purpose == kPictureForChat && acknowledges) Acknowledge(*packet, header.pictureId, header.chunkNo);

    auto slot = std::find_if(m_slots.begin(), m_slots.end(),
                             [&](const PictureRecvSlot& s) { return s.pictureId == header.pictureId; });
    PictureRecvSlot* target = slot != m_slots.end() ? &*slot : nullptr;
    if (target == nullptr) {
        if (header.purpose == kPictureForChat && FoundOnDisk(*packet, header)) return;
        target = MakeSlot(*packet, header);
        if (target == nullptr) return;
    }
    const long length = packet->extensionLength;
    if (header.offset < 0 || static_cast<std::uint64_t>(header.offset) + length > target->data.size()) return;
    if (!target->received[header.chunkNo - 1]) {
        ++target->receivedCount;
        if (length > 0) std::memcpy(target->data.data() + header.offset, packet->data + packet->bodyLength, length);
        target->received[header.chunkNo - 1] = 1;
    }
    if (target->receivedCount == target->chunkCount) {
        PictureRecvSlot whole = std::move(*target);
        m_slots.erase(m_slots.begin() + (target - m_slots.data()));
        Complete(whole);
    }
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
    if (header.chunkNo > 2) return true;
    // The sender stops resending once every chunk is acknowledged.
    if ((packet.command & kOptionNoPictureAck) == 0)
        for (int number = 1; number <= std::min(header.chunkCount, kMaxPictureChunks); ++number)
            if (number != header.chunkNo) Acknowledge(packet, header.pictureId, number);
    ShowInChat(packet, path, header.pictureId);
    return true;
}

PictureRecvSlot* CPictureReceiver::MakeSlot(const MsgPacket& packet, const PictureChunkHeader& header)
{
    // Slots of pictures that never completed go after their time-out.
    const DWORD now = GetTickCount();
    std::erase_if(m_slots, [now](const PictureRecvSlot& s) { return now - s.startTick > static_cast<DWORD>(s.timeoutMs); });
    // What a peer announces is bounded before memory is taken for it.
    if (m_slots.size() >= kMaxSlots || header.totalSize == 0 || header.totalSize > kMaxTotalSize ||
        header.chunkCount < 1 || header.chunkCount > kMaxPictureChunks)
        return nullptr;
    PictureRecvSlot slot;
    slot.pictureId = header.pictureId;
    slot.purpose = header.purpose;
    slot.sourceKind = header.sourceKind;
    slot.compression = header.compression;
    slot.chunkCount = header.chunkCount;
    slot.groupId = header.groupId;
    slot.startTick = now;
    slot.sender = packet;
    slot.senderIdentity = packet.macText;
    try {
        slot.data.assign(header.totalSize, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    m_slots.push_back(std::move(slot));
    return &m_slots.back();
}

void CPictureReceiver::Complete(PictureRecvSlot& slot)
{
    if (slot.purpose == kPictureForHead || slot.purpose == kPictureForPersonal) {
        CompleteBuddyPicture(slot);
        return;
    }
    if (slot.purpose != kPictureForChat) return;
    const std::string folder = WorkFolder();
    if (slot.sourceKind == kPictureFile) {
        const std::string path = GetPictureFilePath(folder, slot.pictureId, kPictureGif, FALSE, "RecvFace");
        HGLOBAL block = GlobalBlockOf(slot.data);
        if (!FileExists(path)) SaveGlobalToFile(block, path);
        GlobalFree(block);
        ShowPicture(slot.sender, slot.groupId, path, slot.pictureId);
        return;
    }
    if (slot.sourceKind != kPictureCompressedBitmap && slot.sourceKind != kPictureUncompressedData) return;
    HGLOBAL block = GlobalBlockOf(slot.data);
    HGLOBAL dib = block;
    if (slot.sourceKind == kPictureCompressedBitmap) {
        dib = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
        GlobalFree(block);
    }
    const QImage picture = DibToBitmap(dib);
    GlobalFree(dib);
    if (picture.isNull()) return;
    const std::string path = GetPictureFilePath(folder, slot.pictureId, kPictureBmp, FALSE, "RecvFace");
    if (!SaveBitmapToBmpFile(picture, path)) return;
    ShowPicture(slot.sender, slot.groupId, path, slot.pictureId);
}

void CPictureReceiver::CompleteBuddyPicture(const PictureRecvSlot& slot)
{
    HGLOBAL block = GlobalBlockOf(slot.data);
    HGLOBAL restored = block;
    if (slot.compression == kPictureLzwCompressed || slot.compression == kPictureJpegCompressed) {
        restored = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
        GlobalFree(block);
    }
    if (restored == nullptr) return;
    const BOOL stored = StoreHeadPhoto(WorkFolder(), GlobalLock(restored), GlobalSize(restored), slot.purpose,
                                       slot.senderIdentity, static_cast<DWORD>(slot.data.size()));
    GlobalFree(restored);
    if (!stored || m_engine.m_buddyList.GetCount() == 0) return;
    BuddyRecord* buddy = m_engine.m_buddyList.FindByAddress(&slot.sender);
    if (buddy == nullptr) return;
    if (slot.purpose == kPictureForHead) {
        m_engine.Port().ShowBuddyHeadPhoto(buddy);
        return;
    }
    buddy->personalPictureLength =
        static_cast<LONG>(FindHeadPhotoFile(WorkFolder(), kPersonalPictureDigit,
                                             std::string(FixedFieldText(buddy->identity)), nullptr));
    m_engine.Port().AnyChatWindow([buddy](ChatEndpoint& chat) {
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
