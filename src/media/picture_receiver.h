#pragma once
// The engine's receiving side of pictures: chunks of message pictures are acknowledged, put together
// by offset in a slot per picture and, once whole, restored (LZW or JPEG), stored in "RecvFace" under
// their id and shown in the sender's open chat window (a group picture in its room's open window); a
// chat picture already on disk is acknowledged whole at once, group pictures are never acknowledged. Acknowledgements of pictures sent go to the chat window that sent them.
#include "media/group_picture_window.h"
#include "net/engine_handlers.h"
#include "net/picture_chunks.h"
#include "net/buddy_record.h"

#include <functional>
#include <string>
#include <vector>

class ChatEndpoint;
class CMsgEngine;

// Where the pictures of group messages go: taken only for a room the user holds, shown in the room's
// window while it is open. Without a target every group picture is dropped.
struct GroupPictureTarget {
    std::function<bool(DWORD groupId)> holdsGroup;
    std::function<GroupPictureWindow*(DWORD groupId)> openWindow;
};

struct PictureRecvSlot {
    DWORD pictureId = 0;
    int purpose = kPictureForChat;
    int sourceKind = kPictureUncompressedData;
    int compression = kPictureLzwCompressed;
    std::vector<BYTE> data;  // TotalSize bytes, filled by offset
    int chunkCount = 0;
    DWORD startTick = 0;
    int timeoutMs = 60000;
    int receivedCount = 0;
    DWORD groupId = 0;
    std::vector<BYTE> received = std::vector<BYTE>(kMaxPictureChunks, 0);
    HostId sender;
    std::string senderIdentity;  // the MAC text of the sender's header
};

class CPictureReceiver : public MediaHandler {
public:
    // A picture may be at most this big; more slots than this are not kept at once.
    static constexpr DWORD kMaxTotalSize = static_cast<DWORD>(kMaxPictureChunks) * 16384;
    static constexpr std::size_t kMaxSlots = 64;

    // Registers itself with the engine for as long as it lives.
    explicit CPictureReceiver(CMsgEngine& engine);
    ~CPictureReceiver() override;
    CPictureReceiver(const CPictureReceiver&) = delete;
    CPictureReceiver& operator=(const CPictureReceiver&) = delete;

    void SetGroupTarget(GroupPictureTarget target) { m_groupTarget = std::move(target); }

    void OnRecvPictureData(const MsgPacket* packet) override;
    void OnRecvPictureAck(const MsgPacket* packet) override;

    const std::vector<PictureRecvSlot>& Slots() const { return m_slots; }

private:
    void Acknowledge(const MsgPacket& packet, DWORD pictureId, int chunkNo);
    // TRUE when the picture was on disk and the chunk is taken care of.
    bool FoundOnDisk(const MsgPacket& packet, const PictureChunkHeader& header);
    PictureRecvSlot* MakeSlot(const MsgPacket& packet, const PictureChunkHeader& header);
    void Complete(PictureRecvSlot& slot);
    // A head or personal picture: restored, kept under the sender's identity and shown.
    void CompleteBuddyPicture(const PictureRecvSlot& slot);
    // The sender's chat window when one is open.
    ChatEndpoint* OpenChatOf(const HostId& sender) const;
    void ShowInChat(const HostId& sender, const std::string& path, DWORD pictureId);
    // The picture in the window it was sent to: the sender's chat, or the room's window.
    void ShowPicture(const HostId& sender, DWORD groupId, const std::string& path, DWORD pictureId);
    // A group picture is taken only for a held room, not from this machine itself, and not while the
    // user refuses group pictures.
    bool TakesGroupPicture(const MsgPacket& packet, DWORD groupId) const;
    std::string WorkFolder() const;

    CMsgEngine& m_engine;
    std::vector<PictureRecvSlot> m_slots;
    GroupPictureTarget m_groupTarget;
};
