#pragma once
// The engine's receiving side of pictures: chunks of message pictures are kept in a slot per picture
// as they arrive and acknowledged once kept. A picture's slot is charged its announced size when its
// first chunk comes, to the sender's address by its class (net/source_ledger.h), so a picture admitted
// never loses a chunk to its own later ones and senders that start pictures and never finish them
// leave a colleague's picture room. Once whole, a picture is restored (LZW or JPEG), stored in
// "RecvFace" under its id and shown in the sender's open chat window (a group picture in its room's
// open window); its last chunk is acknowledged only once the picture is stored, and a picture that
// cannot be kept shows as missing at once. A chat picture already on disk is acknowledged whole at
// once, group pictures are never acknowledged. Acknowledgements of pictures sent go to the chat window
// that sent them.
#include "media/companion_context.h"
#include "media/group_picture_window.h"
#include "media/head_photos.h"
#include "media/received_picture_folder.h"
#include "net/buddy_record.h"
#include "net/engine_handlers.h"
#include "net/picture_chunks.h"
#include "net/request_rate.h"
#include "net/source_ledger.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChatEndpoint;

// Where the pictures of group messages go: taken only for a room the user holds, shown in the room's
// window while it is open. Without a target every group picture is dropped.
struct GroupPictureTarget {
    std::function<bool(DWORD groupId)> holdsGroup;
    std::function<GroupPictureWindow*(DWORD groupId)> openWindow;
};

// Where a chunk that came lies in its picture; a length of 0 for one not here yet.
struct PictureChunkPlace {
    DWORD offset = 0;
    DWORD length = 0;
};

struct PictureRecvSlot {
    DWORD pictureId = 0;
    int purpose = kPictureForChat;
    int sourceKind = kPictureUncompressedData;
    int compression = kPictureLzwCompressed;
    DWORD totalSize = 0;  // as announced; the chunks must make it up exactly
    int chunkCount = 0;
    DWORD startTick = 0;
    int timeoutMs = 60000;
    int receivedCount = 0;
    DWORD groupId = 0;
    // The picture's bytes, filled in place as chunks come (pages untouched until then), and where
    // each chunk lies, by chunk number - 1: a repeat or an overlap takes no more memory.
    std::unique_ptr<BYTE[]> data;
    std::vector<PictureChunkPlace> places;
    HostId sender;
    SourceClass sourceClass = SourceClass::kStranger;
    SourceLedger::Item item = 0;  // what the picture and its announced bytes are charged under
};

// A slot for the picture a chunk header announces: its data allocated, nothing placed yet.
PictureRecvSlot EmptyPictureSlot(const PictureChunkHeader& header);
// Copies a chunk into the slot at its offset; false when the chunk's number or bytes lie outside the
// picture. A chunk number that came before keeps its first place.
bool PlacePictureChunk(PictureRecvSlot& slot, int chunkNo, long offset, const BYTE* bytes, long length);

// How much of the pictures still arriving is held, by the sender's class: their announced bytes and
// the pictures themselves. The strangers together have room for the largest picture, one address and
// the marked hosts' part for two (a message may carry more than one, and a sender's newer picture
// would otherwise push out its older one still arriving). A picture held longest without finishing
// gives way when every sender holds its share, and shows as missing in its chat.
struct PictureReceiveLimits {
    SourceBounds bytes{.perAddress = std::size_t{8} << 20,
                       .strangers = std::size_t{4} << 20,
                       .inAll = std::size_t{16} << 20,
                       .forMarked = std::size_t{8} << 20,
                       .oldestGivesWay = true};
    SourceBounds pictures{.perAddress = 8, .strangers = 16, .inAll = 64, .oldestGivesWay = true};
};

// A picture already on disk is acknowledged whole at once so that its sender stops resending; the
// header that asks for it may carry a forged address, so such bursts are bounded per address and in
// size. Chunks beyond a burst are acknowledged one by one as they are sent again.
constexpr int kWholeAckBurstsPerPeriod = 4;
constexpr DWORD kWholeAckPeriodMs = 10000;
constexpr int kMaxWholeAckBurst = 512;

// Whether a chunk's header and length describe a picture a receiver may take: an announced size
// within bounds that its chunks can carry, a chunk number within the count, a chunk of at least one
// byte lying inside the picture.
bool PictureChunkFits(const PictureChunkHeader& header, long length);

// The picture made of a slot's chunks when they cover its announced size exactly, without gaps or
// overlaps; empty otherwise.
std::vector<BYTE> AssemblePicture(const PictureRecvSlot& slot);

class CPictureReceiver : public MediaHandler {
public:
    // A picture may be at most this big (the senders' own limit, 4,096,000 bytes, fits).
    static constexpr DWORD kMaxTotalSize = 4u << 20;

    // The shell registers it with the engine while it lives.
    explicit CPictureReceiver(PictureReceiverContext engine, PictureReceiveLimits limits = {},
                              ReceivedPictureLimits fileLimits = {}, HeadPhotoBounds photoBounds = {});
    CPictureReceiver(const CPictureReceiver&) = delete;
    CPictureReceiver& operator=(const CPictureReceiver&) = delete;

    void SetGroupTarget(GroupPictureTarget target) { m_groupTarget = std::move(target); }
    // Who is told of the received pictures and head photos that made way or found no room.
    void SetDropsHandler(std::function<void(const SourceDrops&)> handler) { m_tellDrops = std::move(handler); }

    void OnRecvPictureData(const MsgPacket* packet) override;
    void OnRecvPictureAck(const MsgPacket* packet) override;

    const std::vector<PictureRecvSlot>& Slots() const { return m_slots; }

private:
    void Acknowledge(const MsgPacket& packet, DWORD pictureId, int chunkNo);
    // TRUE when the picture was on disk and the chunk is taken care of.
    bool FoundOnDisk(const MsgPacket& packet, const PictureChunkHeader& header);
    // A new slot, charged to its sender; the pictures it pushes out go.
    PictureRecvSlot* MakeSlot(const MsgPacket& packet, const PictureChunkHeader& header);
    PictureRecvSlot* FindSlot(SourceLedger::Item item);
    // Keeps a chunk that matches its slot; a repeat is taken as it was.
    static bool TakeChunk(PictureRecvSlot& slot, const PictureChunkHeader& header, const BYTE* bytes, long length);
    // The slot out of the store, its charges given back.
    PictureRecvSlot TakeSlot(SourceLedger::Item item);
    // A slot that made way for another: its picture cannot come whole, and its window says so.
    void LoseSlot(SourceLedger::Item item);
    void DropExpiredSlots();
    // TRUE when the picture was stored (and shown where its window is open).
    bool Complete(const PictureRecvSlot& slot, const std::vector<BYTE>& data);
    // A head or personal picture of a listed sender: restored, kept under its identity and shown.
    void CompleteBuddyPicture(const PictureRecvSlot& slot, const std::vector<BYTE>& data);
    // Writes a received picture's file, charged to its sender: its path, or "" when it could not be kept.
    std::string StorePicture(const PictureRecvSlot& slot, int type, const std::vector<BYTE>& bytes);
    // What the stores of files dropped, told.
    void TellDrops(SourceDrops dropped);
    // The sender's chat window when one is open.
    ChatEndpoint* OpenChatOf(const HostId& sender) const;
    void ShowInChat(const HostId& sender, const std::string& path, DWORD pictureId);
    // The picture in the window it was sent to: the sender's chat, or the room's window.
    void ShowPicture(const HostId& sender, DWORD groupId, const std::string& path, DWORD pictureId);
    // The picture will not come: its placeholders in that window show it missing.
    void ShowLost(const HostId& sender, DWORD groupId, DWORD pictureId);
    // A group picture is taken only for a held room, not from this machine itself, and not while the
    // user refuses group pictures.
    bool TakesGroupPicture(const MsgPacket& packet, DWORD groupId) const;
    std::string WorkFolder() const;

    PictureReceiverContext m_engine;
    ReceivedPictureFolder m_pictures;
    HeadPhotoStore m_headPhotos;
    std::function<void(const SourceDrops&)> m_tellDrops;
    std::vector<PictureRecvSlot> m_slots;
    SourceLedger m_pictureLedger;
    SourceLedger m_byteLedger;
    SourceLedger::Item m_lastItem = 0;
    GroupPictureTarget m_groupTarget;
    RequestRate m_wholeAcks{kWholeAckBurstsPerPeriod, kWholeAckPeriodMs};
};
