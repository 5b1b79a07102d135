/*
 * Collects pictures that arrive in chunks, stores them and shows them where they belong.
 * OnRecvPictureData takes each chunk to the slot of its picture and sender; a missing slot is made
 * only after the disk was searched for a chat picture and the announced size was charged to the
 * sender. When the last chunk is in, the slot leaves the list, its bytes are put together and
 * Complete stores them as a chat picture or hands them to the head photos. Slots and the two
 * ledgers change together, in MakeSlot and TakeSlot, so the charges match what is being received.
 */
#include "media/picture_receiver.h"

#include "common/bitmap_files.h"
#include "common/file_helpers.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "media/head_photos.h"
#include "net/buddy_identity.h"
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

// Checks one header against the limits and against itself. EmptyPictureSlot relies on it for its
// sizes, so it has to pass before a slot is made.
bool PictureChunkFits(const PictureChunkHeader& header, long length)
{
    if (header.totalSize == 0 || header.totalSize > CPictureReceiver::kMaxTotalSize) return false;
    if (header.chunkCount < 1 || header.chunkCount > kMaxPictureChunks) return false;
    if (header.totalSize > static_cast<std::uint64_t>(header.chunkCount) * kMaxPictureChunk) return false;
    if (header.chunkNo < 1 || header.chunkNo > header.chunkCount) return false;
    if (length < 1 || length > kMaxPictureChunk || header.offset < 0) return false;
    // The sum is made in 64 bits so that it cannot wrap. With a total of 1000, offset 900 takes
    // 100 bytes but not 101.
    return static_cast<std::uint64_t>(header.offset) + static_cast<std::uint64_t>(length) <= header.totalSize;
}

PictureRecvSlot EmptyPictureSlot(const PictureChunkHeader& header)
{
    PictureRecvSlot slot;
    slot.pictureId = header.pictureId;
    slot.purpose = header.purpose;
    slot.sourceKind = header.sourceKind;
    slot.compression = header.compression;
    slot.totalSize = header.totalSize;
    slot.chunkCount = header.chunkCount;
    slot.groupId = header.groupId;
    // Left uninitialised: the pages cost memory only as the chunks fill them.
    slot.data.reset(new (std::nothrow) BYTE[header.totalSize]);
    // Null data is the sign of a failed allocation; the places are then left empty and MakeSlot
    // gives the slot up.
    if (slot.data != nullptr) slot.places.resize(static_cast<std::size_t>(header.chunkCount));
    return slot;
}

bool PlacePictureChunk(PictureRecvSlot& slot, int chunkNo, long offset, const BYTE* bytes, long length)
{
    if (slot.data == nullptr || chunkNo < 1 || chunkNo > static_cast<int>(slot.places.size())) return false;
    if (offset < 0 || length < 1 || static_cast<std::uint64_t>(offset) + length > slot.totalSize) return false;
    PictureChunkPlace& place = slot.places[static_cast<std::size_t>(chunkNo - 1)];
    // A repeated chunk is taken without being copied or counted again, so it can be acknowledged
    // once more and receivedCount stays the number of different chunks. Length 0 can mark a free
    // place because chunks shorter than one byte are refused above.
    if (place.length != 0) return true;
    std::memcpy(slot.data.get() + offset, bytes, static_cast<std::size_t>(length));
    place = {static_cast<DWORD>(offset), static_cast<DWORD>(length)};
    ++slot.receivedCount;
    return true;
}

std::vector<BYTE> AssemblePicture(const PictureRecvSlot& slot)
{
    std::vector<PictureChunkPlace> pieces;
    for (const PictureChunkPlace& place : slot.places)
        if (place.length != 0) pieces.push_back(place);
    std::sort(pieces.begin(), pieces.end(),
              [](const PictureChunkPlace& a, const PictureChunkPlace& b) { return a.offset < b.offset; });
    // Having every chunk number does not prove that every byte came, and the buffer starts
    // uninitialised, so the pieces must join without gap or overlap. For a total of 2500, pieces
    // of 1000, 1000 and 500 bytes at 0, 1000 and 2000 cover it; with the second at 900 the result
    // is empty.
    std::uint64_t covered = 0;
    for (const PictureChunkPlace& piece : pieces) {
        if (piece.offset != covered) return {};
        covered += piece.length;
    }
    if (covered != slot.totalSize || slot.data == nullptr) return {};
    return std::vector<BYTE>(slot.data.get(), slot.data.get() + slot.totalSize);
}

CPictureReceiver::CPictureReceiver(PictureReceiverContext engine, PictureReceiveLimits limits,
                                   ReceivedPictureLimits fileLimits, HeadPhotoBounds photoBounds)
    : m_engine(std::move(engine)),
      m_pictures(fileLimits),
      m_headPhotos(photoBounds),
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

// Null when the list is empty, the sender is not in it or the port returns no window; callers then
// show nothing.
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
    if (packet.address == m_engine.local().address) return false;
    return m_groupTarget.holdsGroup && m_groupTarget.holdsGroup(groupId);
}

void CPictureReceiver::ShowLost(const HostId& sender, DWORD groupId, DWORD pictureId)
{
    if (groupId == 0) {
        if (ChatEndpoint* chat = OpenChatOf(sender)) chat->ShowPictureLost(pictureId);
        return;
    }
    GroupPictureWindow* window = m_groupTarget.openWindow ? m_groupTarget.openWindow(groupId) : nullptr;
    if (window != nullptr) window->ShowPictureLost(pictureId);
}

void CPictureReceiver::OnRecvPictureData(const MsgPacket* packet)
{
    if (packet == nullptr || m_engine.manager == nullptr) return;
    const CSettings* settings = m_engine.settings;
    if (settings != nullptr && (settings->StatusValue & kStatusRefusesPictures)) return;
    PictureChunkHeader header;
    if (!ParsePictureChunkHeader(PacketBodyText(*packet), &header)) return;
    if (header.groupId != 0 && !TakesGroupPicture(*packet, header.groupId)) return;
    // Needed here because FoundOnDisk acknowledges this number without PictureChunkFits having
    // seen the header.
    if (header.chunkNo < 1 || header.chunkNo > kMaxPictureChunks) return;
    const bool acknowledges =
        header.purpose == kPictureForChat && header.groupId == 0 && (packet->command & kOptionNoPictureAck) == 0;

    // Run before the search, so that a late chunk does not join a slot whose time is over.
    DropExpiredSlots();
    // The id alone is not enough: two senders may use the same one, and their chunks must not mix.
    auto slot = std::find_if(m_slots.begin(), m_slots.end(), [&](const PictureRecvSlot& s) {
        return s.pictureId == header.pictureId && s.sender.address == packet->address;
    });
    PictureRecvSlot* target = slot != m_slots.end() ? &*slot : nullptr;
    if (target == nullptr) {
        if (header.purpose == kPictureForChat && FoundOnDisk(*packet, header)) return;
        target = MakeSlot(*packet, header);
        if (target == nullptr) return;
    }
    // The item number outlives the pointer, which can dangle as soon as a slot is erased or added.
    const SourceLedger::Item item = target->item;
    // A chunk not kept is not acknowledged: the sender sends it again.
    if (!TakeChunk(*target, header, reinterpret_cast<const BYTE*>(packet->data + packet->bodyLength),
                   packet->extensionLength)) {
        if (target->receivedCount == 0) TakeSlot(item);
        return;
    }
    if (target->receivedCount < target->chunkCount) {
        if (acknowledges) Acknowledge(*packet, header.pictureId, header.chunkNo);
        return;
    }
    // The last chunk is acknowledged only once the picture is kept: the sender never takes a picture
    // that was dropped for delivered.
    PictureRecvSlot whole = TakeSlot(item);
    const std::vector<BYTE> data = AssemblePicture(whole);
    // The assembled copy is enough from here on; dropping the buffer keeps the picture from lying
    // in memory twice while it is decoded.
    whole.data.reset();
    if (!data.empty() && Complete(whole, data)) {
        if (acknowledges) Acknowledge(*packet, header.pictureId, header.chunkNo);
        return;
    }
    if (whole.purpose == kPictureForChat) ShowLost(whole.sender, whole.groupId, whole.pictureId);
}

PictureRecvSlot* CPictureReceiver::FindSlot(SourceLedger::Item item)
{
    const auto found =
        std::find_if(m_slots.begin(), m_slots.end(), [item](const PictureRecvSlot& s) { return s.item == item; });
    return found != m_slots.end() ? &*found : nullptr;
}

bool CPictureReceiver::TakeChunk(PictureRecvSlot& slot, const PictureChunkHeader& header, const BYTE* bytes,
                                 long length)
{
    // Later chunks must repeat the totals the slot was made and charged with; their offset and
    // length are new to the slot and are checked each time.
    if (header.totalSize != slot.totalSize || header.chunkCount != slot.chunkCount) return false;
    if (!PictureChunkFits(header, length)) return false;
    return PlacePictureChunk(slot, header.chunkNo, header.offset, bytes, length);
}

// The item must be in the list, as the result of FindSlot is used unchecked. Erasing moves the
// slots behind it, so pointers into m_slots must not be used afterwards.
PictureRecvSlot CPictureReceiver::TakeSlot(SourceLedger::Item item)
{
    PictureRecvSlot* found = FindSlot(item);
    PictureRecvSlot slot = std::move(*found);
    m_slots.erase(m_slots.begin() + (found - m_slots.data()));
    m_pictureLedger.Release(slot.item);
    m_byteLedger.Release(slot.item);
    return slot;
}

void CPictureReceiver::LoseSlot(SourceLedger::Item item)
{
    if (FindSlot(item) == nullptr) return;
    const PictureRecvSlot lost = TakeSlot(item);
    if (lost.purpose == kPictureForChat) ShowLost(lost.sender, lost.groupId, lost.pictureId);
}

void CPictureReceiver::DropExpiredSlots()
{
    // Slots of pictures that never completed go after their time-out.
    const DWORD now = GetTickCount();
    // Collected first, because LoseSlot erases from the list the loop below walks.
    std::vector<SourceLedger::Item> expired;
    // The unsigned difference survives the wrap of the tick counter: started at 0xFFFFFF00 and now
    // at 0x00000100 gives 512 ms. The age counts from the making of the slot; later chunks do not
    // renew it.
    for (const PictureRecvSlot& slot : m_slots)
        if (now - slot.startTick > static_cast<DWORD>(slot.timeoutMs)) expired.push_back(slot.item);
    for (const SourceLedger::Item item : expired) LoseSlot(item);
}

// True means the chunk is dealt with and needs no slot. The file is looked for by id and type; the
// chunk's own bytes are not compared with it.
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
    // Chunk 1 or 2 can answer for the whole picture: with 5 announced, chunk 1 is answered with 1
    // and then 2, 3, 4 and 5, limits permitting. The announced count has not been through
    // PictureChunkFits here, so fixed limits bound the loop, and a count below 1 sends nothing
    // more. From chunk 3 on, each gets its own answer alone.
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
    const SourceLedger::Admission picture = m_pictureLedger.Charge(item, packet.address, sourceClass);
    // What made way is out of this ledger, admitted or not, so its slots go before the result is
    // looked at; TakeSlot frees their charge in the other ledger as well.
    for (const SourceLedger::Item evicted : picture.evicted) LoseSlot(evicted);
    m_pictureLedger.TakeDrops();  // the pictures that made way show as missing in their chats
    if (!picture.admitted) return nullptr;
    // The whole picture's bytes are charged at once, so that none of its chunks has to make way later.
    const SourceLedger::Admission bytes = m_byteLedger.Charge(item, packet.address, sourceClass, header.totalSize);
    for (const SourceLedger::Item evicted : bytes.evicted) LoseSlot(evicted);
    m_byteLedger.TakeDrops();
    // A refused byte charge leaves an empty slot, so refusal and failed allocation take the same
    // way out and both charges are released.
    PictureRecvSlot slot = bytes.admitted ? EmptyPictureSlot(header) : PictureRecvSlot{};
    if (slot.data == nullptr) {
        m_pictureLedger.Release(item);
        m_byteLedger.Release(item);
        return nullptr;
    }
    slot.sourceClass = sourceClass;
    slot.item = item;
    slot.startTick = GetTickCount();
    slot.sender = packet;
    m_slots.push_back(std::move(slot));
    // The pointer holds until the list changes again; evictions are all done before the slot is
    // added.
    return &m_slots.back();
}

void CPictureReceiver::TellDrops(SourceDrops dropped)
{
    if (!dropped.Empty() && m_tellDrops) m_tellDrops(dropped);
}

std::string CPictureReceiver::StorePicture(const PictureRecvSlot& slot, int type, const std::vector<BYTE>& bytes)
{
    const std::string folder = WorkFolder();
    if (!m_pictures.Open(folder)) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool stored =
        m_pictures.Store(PictureFileName(slot.pictureId, type), text, slot.sender.address, slot.sourceClass);
    // Reported whether or not the picture was stored, since others may have made way for it or it
    // may itself be the one refused.
    TellDrops(m_pictures.TakeDrops());
    return stored ? GetPictureFilePath(folder, slot.pictureId, type, FALSE, "RecvFace") : std::string();
}

// The result decides whether the last chunk may be acknowledged and whether a chat picture is
// shown as missing. Head and personal pictures return true whatever became of them.
bool CPictureReceiver::Complete(const PictureRecvSlot& slot, const std::vector<BYTE>& data)
{
    if (slot.purpose == kPictureForHead || slot.purpose == kPictureForPersonal) {
        CompleteBuddyPicture(slot, data);
        return true;
    }
    if (slot.purpose != kPictureForChat) return false;
    std::string path;
    if (slot.sourceKind == kPictureFile) {
        path = StorePicture(slot, kPictureGif, data);
    } else if (slot.sourceKind == kPictureCompressedBitmap || slot.sourceKind == kPictureUncompressedData) {
        HGLOBAL block = GlobalBlockOf(data);
        // For an uncompressed bitmap both names mean the same block, which the last GlobalFree
        // releases once; after decoding they are two blocks, and the coded one goes first.
        HGLOBAL dib = block;
        if (slot.sourceKind == kPictureCompressedBitmap) {
            dib = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
            GlobalFree(block);
        }
        const QImage picture = DibToBitmap(dib);
        GlobalFree(dib);
        // The file is encoded anew from the decoded picture; one that does not decode leaves the
        // path empty and counts as lost.
        if (!picture.isNull()) path = StorePicture(slot, kPictureBmp, EncodeBmpFileForScreen(picture));
    }
    if (path.empty()) return false;
    ShowPicture(slot.sender, slot.groupId, path, slot.pictureId);
    return true;
}

void CPictureReceiver::CompleteBuddyPicture(const PictureRecvSlot& slot, const std::vector<BYTE>& data)
{
    // Kept only for a listed sender, under the identity the list holds at its address and port (never
    // one the chunk names), and never for an identity the user marked at another place.
    if (m_engine.hosts.GetCount() == 0) return;
    BuddyRecord* buddy = m_engine.hosts.FindByAddress(&slot.sender);
    if (buddy == nullptr) return;
    if (m_engine.settings != nullptr && MemoStandingOf(*buddy, *m_engine.settings) == MemoStanding::kClaims) return;
    HGLOBAL block = GlobalBlockOf(data);
    HGLOBAL restored = block;
    // With any other compression value the bytes are taken as they came.
    if (slot.compression == kPictureLzwCompressed || slot.compression == kPictureJpegCompressed) {
        restored = slot.compression == kPictureLzwCompressed ? LzwDecompressGlobal(block) : JpegDecompressGlobal(block);
        GlobalFree(block);
    }
    if (restored == nullptr) return;
    // Two sizes go in: the restored image's size is charged, while the id is the number of bytes
    // received. 20,000 bytes that restore to 48,054 are charged as 48,054 and stored under
    // 00004e20.
    const BOOL stored = m_headPhotos.Store(WorkFolder(), GlobalLock(restored), GlobalSize(restored), slot.purpose,
                                           std::string(FixedFieldText(buddy->identity)),
                                           static_cast<DWORD>(data.size()), slot.sender.address, slot.sourceClass);
    GlobalFree(restored);
    TellDrops(m_headPhotos.TakeDrops());
    if (!stored) return;
    if (slot.purpose == kPictureForHead) {
        m_engine.port().BuddyViews().ShowBuddyHeadPhoto(buddy);
        return;
    }
    // Read back from the folder, so that the record holds the id found on disk, and set before the
    // chats refresh from the record.
    buddy->personalPictureLength =
        static_cast<LONG>(FindHeadPhotoFile(WorkFolder(), kPersonalPictureDigit,
                                             std::string(FixedFieldText(buddy->identity)), nullptr));
    m_engine.port().AnyChatWindow([buddy](ChatEndpoint& chat) {
        chat.RefreshPeerRecord(buddy);
        return FALSE;
    });
}

// Handles the other direction, answers to pictures sent from here: the open chat with that host
// gets the chunk number, and without one the answer is dropped.
void CPictureReceiver::OnRecvPictureAck(const MsgPacket* packet)
{
    DWORD pictureId = 0;
    int chunkNo = 0;
    if (packet == nullptr || !ParsePictureAck(PacketBodyText(*packet), &pictureId, &chunkNo)) return;
    if (ChatEndpoint* chat = OpenChatOf(*packet)) chat->OnPictureChunkAck(pictureId, chunkNo);
}
