#pragma once
// The small requests between two of the program's own that the engine answers or applies itself: the
// personal text and the head and personal pictures (sent back as a burst of chunks). The requests for
// a copy of the program or of a system library offer nothing here (see the dispatcher).
#include "net/picture_chunks.h"
#include "platform/win_types.h"

class CMsgEngine;
struct BuddyRecord;
struct MsgPacket;

class PeerRequests {
public:
    explicit PeerRequests(CMsgEngine& engine) : m_engine(engine) {}

    // Commands 0x77, 0x78, 0x7b and 0x7d.
    void OnRequest(const MsgPacket* packet);

private:
    void OnPersonalText(const MsgPacket& packet);
    void SendPicture(const MsgPacket& packet, int purpose);

    BuddyRecord* Sender(const MsgPacket& packet) const;

    CMsgEngine& m_engine;
};
